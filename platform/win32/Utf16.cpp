/*
 * Converts between the program's UTF-8 strings and Windows' UTF-16 in two passes: the first call
 * only measures, the second fills a buffer of exactly that size.
 */
#include "platform/win32/Utf16.h"

#include <windows.h>

namespace marlovent::platform {

std::wstring Utf16(const std::string& Text) {
  // Empty input returns at once, because the Windows conversion fails on a length of zero.
  if (Text.empty()) return {};
  const int Length =
      ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  // Passing the input's size rather than -1 leaves no terminator in Length, so the string holds
  // only the text.
  std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(),
                        Length);
  return Wide;
}

std::string Utf8(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int Length = ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string Narrow(static_cast<std::size_t>(Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Narrow.data(),
                        Length, nullptr, nullptr);
  return Narrow;
}

}  // namespace marlovent::platform
