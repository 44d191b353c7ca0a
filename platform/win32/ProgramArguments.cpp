/*
 * Builds the program's argument list on Windows from the process's UTF-16 command line instead of
 * from argv, so every argument reaches the program as UTF-8.
 */
#include "platform/ProgramArguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "platform/SystemError.h"
#include "platform/win32/Utf16.h"

namespace marlovent::platform {

// The int and char** parameters are ignored; GetCommandLineW supplies the text.
std::vector<std::string> ProgramArguments(int, char**) {
  int Count = 0;
  // LocalFree frees the array CommandLineToArgvW allocates, on every exit, including an exception
  // from Utf8.
  const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> Words(
      ::CommandLineToArgvW(::GetCommandLineW(), &Count), &::LocalFree);
  if (!Words) throw SystemError("CommandLineToArgvW", static_cast<int>(::GetLastError()));
  std::vector<std::string> Arguments;
  Arguments.reserve(std::size_t(Count));
  for (int At = 0; At < Count; ++At) Arguments.push_back(Utf8(Words.get()[At]));
  return Arguments;
}

}  // namespace marlovent::platform
