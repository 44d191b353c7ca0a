#include "platform/Console.h"

#include <windows.h>

#include <cstdio>

namespace marlovent::platform {

namespace {

// Whether a standard handle leads somewhere already (a file or a pipe it was redirected to).
bool Leads(DWORD Which) {
  const HANDLE Handle = ::GetStdHandle(Which);
  return Handle != nullptr && Handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(Handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void AnswerOnParentConsole() {
  const bool Output = Leads(STD_OUTPUT_HANDLE), Errors = Leads(STD_ERROR_HANDLE);
  if ((Output && Errors) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* Ignored = nullptr;
  if (!Output) ::freopen_s(&Ignored, "CONOUT$", "w", stdout);
  if (!Errors) ::freopen_s(&Ignored, "CONOUT$", "w", stderr);
}

}  // namespace marlovent::platform
