/*
 * Turns a Windows error code into readable text and builds SystemError from it: the failing call's
 * name, a colon, then that text.
 */
#include "platform/SystemError.h"

#include <windows.h>

#include "platform/win32/Utf16.h"

namespace marlovent::platform {

std::string SystemErrorText(int Code) {
  wchar_t Text[512] = {};
  const DWORD Length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(Code), 0, Text,
                                        static_cast<DWORD>(std::size(Text)), nullptr);
  // Length counts the characters written and is zero when the system has no message for the code,
  // which leaves Message empty.
  std::wstring Message(Text, Length);
  // Trailing line breaks, spaces and full stops are dropped so the text ends cleanly after "What:
  // ".
  while (!Message.empty() && (Message.back() == L'\n' || Message.back() == L'\r' ||
                              Message.back() == L' ' || Message.back() == L'.'))
    Message.pop_back();
  // With no text from the system, code 5 reads "error 5".
  if (Message.empty()) return "error " + std::to_string(Code);
  return Utf8(Message);
}

SystemError::SystemError(const std::string& What, int Code)
    : std::runtime_error(What + ": " + SystemErrorText(Code)), FErrno(Code) {}

}  // namespace marlovent::platform
