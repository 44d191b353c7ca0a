/*
 * Starts a hidden helper program that reads, on its standard input, what the program sends through
 * a pipe, and answers process queries. Start makes the pipe, keeps the write end in Impl and hands
 * only the read end to the child; Send writes through the kept end until everything has gone.
 */
#include "platform/HelperProcess.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <vector>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"

namespace marlovent::platform {

struct HelperProcess::Impl {
  UniqueHandle Input;  // the pipe's write end
};

HelperProcess::HelperProcess(std::unique_ptr<Impl> Own) : FImpl(std::move(Own)) {}
HelperProcess::~HelperProcess() = default;

namespace {

// Starts CommandLine hidden with Input as its standard input, the only handle it inherits;
// outside the program's job when the job allows it.
bool StartWithInput(std::wstring CommandLine, HANDLE Input) {
  // This first call only reports the size the attribute list needs; its failure is expected.
  SIZE_T Size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &Size);
  std::vector<unsigned char> Storage(Size);
  auto* List = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(Storage.data());
  if (!::InitializeProcThreadAttributeList(List, 1, 0, &Size)) return false;
  HANDLE Inherited[] = {Input};
  bool Started = false;
  if (::UpdateProcThreadAttribute(List, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, Inherited,
                                  sizeof Inherited, nullptr, nullptr)) {
    STARTUPINFOEXW Startup{};
    Startup.StartupInfo.cb = sizeof Startup;
    Startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    Startup.StartupInfo.hStdInput = Input;
    Startup.lpAttributeList = List;
    const DWORD Flags =
        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
    // Breaking away from the program's job comes first, so the helper outlives that job; a job
    // that forbids breakaway makes that call fail, and it is tried again without the flag.
    for (const DWORD Breakaway : {DWORD(CREATE_BREAKAWAY_FROM_JOB), DWORD(0)}) {
      PROCESS_INFORMATION Process{};
      if (::CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, Flags | Breakaway,
                           nullptr, nullptr, &Startup.StartupInfo, &Process)) {
        ::CloseHandle(Process.hThread);
        ::CloseHandle(Process.hProcess);
        Started = true;
        break;
      }
    }
  }
  ::DeleteProcThreadAttributeList(List);
  return Started;
}

}  // namespace

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string& CommandLine) {
  SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE Read = nullptr, Write = nullptr;
  if (!::CreatePipe(&Read, &Write, &Inheritable, 0)) return nullptr;
  const UniqueHandle ReadEnd(Read);
  auto Own = std::make_unique<Impl>();
  Own->Input = UniqueHandle(Write);
  // Only the helper inherits the read end; the write end stays the program's alone.
  ::SetHandleInformation(Write, HANDLE_FLAG_INHERIT, 0);
  // Either way ReadEnd drops the program's copy of the read end, leaving the helper's inherited
  // copy; on failure Own drops the write end too.
  if (!StartWithInput(Utf16(CommandLine), Read)) return nullptr;
  return std::make_unique<HelperProcess>(std::move(Own));
}

bool HelperProcess::Send(std::string_view Text) {
  while (!Text.empty()) {
    DWORD Written = 0;
    // WriteFile may take fewer bytes than asked, so the loop moves past what it took and writes
    // the rest.
    if (!::WriteFile(FImpl->Input.Get(), Text.data(), DWORD(Text.size()), &Written, nullptr))
      return false;
    Text.remove_prefix(Written);
  }
  return true;
}

unsigned long CurrentProcessId() {
  return ::GetCurrentProcessId();
}

void WaitForChildrenOf(unsigned long Parent, int TimeoutMs) {
  const UniqueHandle Snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!Snapshot.Valid()) return;
  std::vector<UniqueHandle> Children;
  PROCESSENTRY32W Entry{};
  Entry.dwSize = sizeof Entry;
  for (BOOL More = ::Process32FirstW(Snapshot.Get(), &Entry); More;
       More = ::Process32NextW(Snapshot.Get(), &Entry)) {
    // The program itself is skipped even when its own parent id matches.
    if (Entry.th32ParentProcessID != Parent || Entry.th32ProcessID == ::GetCurrentProcessId())
      continue;
    UniqueHandle Child(::OpenProcess(SYNCHRONIZE, FALSE, Entry.th32ProcessID));
    if (Child.Valid()) Children.push_back(std::move(Child));
  }
  // One deadline covers all the children: each wait gets what is left, so with 1000 ms and a first
  // child that takes 700, the second waits at most 300.
  const DWORD Start = ::GetTickCount();
  for (const UniqueHandle& Child : Children) {
    const DWORD Spent = ::GetTickCount() - Start;
    const DWORD Left = Spent >= DWORD(TimeoutMs) ? 0 : DWORD(TimeoutMs) - Spent;
    ::WaitForSingleObject(Child.Get(), Left);
  }
}

// Does nothing on Windows.
void EndProcessGroup(unsigned long, int) {}

}  // namespace marlovent::platform
