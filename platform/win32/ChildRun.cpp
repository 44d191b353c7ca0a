#include "platform/ChildRun.h"

#include <windows.h>

#include <atomic>
#include <vector>

#include "platform/ChildReaper.h"
#include "platform/win32/Orphan.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Utf16.h"

namespace marlovent::platform {

namespace {

constexpr DWORD InitialBufferSize = 1024;
// A large pipe lets a fast child write a lot before the worker has to wake.
constexpr DWORD OutputPipeSize = 1 << 20;
// What the job's processes end with when a run is stopped: the code a POSIX shell reports
// for a child killed by SIGKILL.
constexpr UINT KilledExitCode = 128 + 9;

[[noreturn]] void Fail(const char* Call) {
  throw SystemError(Call, static_cast<int>(::GetLastError()));
}

// Anonymous pipes cannot be waited on, so the output comes through a named pipe of its own
// whose server end is read with overlapped reads.
std::wstring UniquePipeName() {
  static std::atomic<unsigned> Counter{0};
  return L"\\\\.\\pipe\\marlovent-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(Counter.fetch_add(1));
}

UniqueHandle MakeKillingJob() {
  UniqueHandle Job(::CreateJobObjectW(nullptr, nullptr));
  if (!Job.Valid()) Fail("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits{};
  Limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(Job.Get(), JobObjectExtendedLimitInformation, &Limits,
                                 sizeof Limits))
    Fail("SetInformationJobObject");
  return Job;
}

// The attribute list that lets the child inherit exactly Handles.
class InheritOnly {
 public:
  InheritOnly(HANDLE* Handles, std::size_t Count) {
    SIZE_T Size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &Size);
    FStorage.resize(Size);
    if (!::InitializeProcThreadAttributeList(List(), 1, 0, &Size))
      Fail("InitializeProcThreadAttributeList");
    FReady = true;
    if (!::UpdateProcThreadAttribute(List(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, Handles,
                                     Count * sizeof(HANDLE), nullptr, nullptr))
      Fail("UpdateProcThreadAttribute");
  }
  ~InheritOnly() {
    if (FReady) ::DeleteProcThreadAttributeList(List());
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST List() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(FStorage.data());
  }

 private:
  std::vector<char> FStorage;
  bool FReady = false;
};

}  // namespace

struct ChildRun::Impl {
  UniqueHandle Process;
  UniqueHandle Job;     // the child's tree; closing it kills what is left of it
  UniqueHandle Output;  // the named pipe's server end, overlapped
  UniqueHandle Input;   // kept and never written: a child that reads its input waits
  UniqueHandle ReadDone = UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Pending{};
  bool ReadPending = false;  // a read into Buffer is under way
  bool PipeOpen = true;
  bool Reaped = false;
  std::optional<ChildEnd> End;
  std::vector<char> Buffer = std::vector<char>(InitialBufferSize, '\0');

  void StartRead();
  // The bytes of the read under way, once it has finished; Wait: wait for it (after
  // cancelling it, so that it ends with what it has).
  DWORD FinishRead(bool Cancel);
  DWORD ReadMore(DWORD Offset);
  void CancelRead() {
    if (ReadPending) FinishRead(true);
  }
};

void ChildRun::Impl::StartRead() {
  if (ReadPending || !PipeOpen) return;
  Pending = OVERLAPPED{};
  Pending.hEvent = ReadDone.Get();
  if (::ReadFile(Output.Get(), Buffer.data(), static_cast<DWORD>(Buffer.size()), nullptr,
                 &Pending) ||
      ::GetLastError() == ERROR_IO_PENDING) {
    ReadPending = true;  // a read that finished at once is taken by the next Read
    return;
  }
  PipeOpen = false;  // every writer has gone
}

DWORD ChildRun::Impl::FinishRead(bool Cancel) {
  DWORD Count = 0;
  if (Cancel) ::CancelIoEx(Output.Get(), &Pending);
  if (::GetOverlappedResult(Output.Get(), &Pending, &Count, Cancel ? TRUE : FALSE)) {
    ReadPending = false;
    return Count;
  }
  const DWORD Error = ::GetLastError();
  if (Error == ERROR_IO_INCOMPLETE) return 0;
  ReadPending = false;
  if (Error != ERROR_OPERATION_ABORTED) PipeOpen = false;
  return 0;
}

// Takes what waits in the pipe behind Offset bytes already in Buffer.
DWORD ChildRun::Impl::ReadMore(DWORD Offset) {
  DWORD Waiting = 0;
  if (!PipeOpen || !::PeekNamedPipe(Output.Get(), nullptr, 0, nullptr, &Waiting, nullptr) ||
      Waiting == 0)
    return Offset;
  if (Offset + Waiting > Buffer.size()) Buffer.resize(Offset + Waiting);
  Pending = OVERLAPPED{};
  Pending.hEvent = ReadDone.Get();
  DWORD Count = 0;
  if (!::ReadFile(Output.Get(), Buffer.data() + Offset, Waiting, nullptr, &Pending) &&
      ::GetLastError() != ERROR_IO_PENDING)
    return Offset;
  // The bytes are there: this wait is only for the copy.
  if (!::GetOverlappedResult(Output.Get(), &Pending, &Count, TRUE)) return Offset;
  return Offset + Count;
}

ChildRun::ChildRun(const std::string& CommandLine) : FImpl(std::make_unique<Impl>()) {
  if (!FImpl->ReadDone.Valid()) Fail("CreateEventW");
  const std::wstring PipeName = UniquePipeName();
  FImpl->Output = UniqueHandle(::CreateNamedPipeW(
      PipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
      OutputPipeSize, 0, nullptr));
  if (!FImpl->Output.Valid()) Fail("CreateNamedPipeW");
  SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const UniqueHandle OutputWrite(::CreateFileW(PipeName.c_str(), GENERIC_WRITE, 0, &Inheritable,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!OutputWrite.Valid()) Fail("CreateFileW (output pipe)");
  HANDLE InputRead = nullptr;
  HANDLE InputWrite = nullptr;
  if (!::CreatePipe(&InputRead, &InputWrite, &Inheritable, 0)) Fail("CreatePipe");
  const UniqueHandle InputReadOwner(InputRead);
  FImpl->Input = UniqueHandle(InputWrite);
  ::SetHandleInformation(InputWrite, HANDLE_FLAG_INHERIT, 0);

  FImpl->Job = MakeKillingJob();
  HANDLE Inherited[2] = {InputRead, OutputWrite.Get()};
  InheritOnly Attributes(Inherited, 2);
  STARTUPINFOEXW Startup{};
  Startup.StartupInfo.cb = sizeof Startup;
  Startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  Startup.StartupInfo.wShowWindow = SW_HIDE;
  Startup.StartupInfo.hStdInput = InputRead;
  Startup.StartupInfo.hStdOutput = OutputWrite.Get();
  Startup.StartupInfo.hStdError = OutputWrite.Get();
  Startup.lpAttributeList = Attributes.List();
  // The child splits its command line itself; CreateProcessW may write into it.
  std::wstring Line = Utf16(CommandLine);
  Line.push_back(L'\0');
  PROCESS_INFORMATION Started{};
  // Suspended until it is in its job, so that everything it starts is in the job too.
  if (!::CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                            CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &Startup.StartupInfo, &Started))
    throw ChildStartError("CreateProcessW " + CommandLine, static_cast<int>(::GetLastError()));
  FImpl->Process = UniqueHandle(Started.hProcess);
  const UniqueHandle Thread(Started.hThread);
  if (!::AssignProcessToJobObject(FImpl->Job.Get(), Started.hProcess)) {
    const int Error = static_cast<int>(::GetLastError());
    ::TerminateProcess(Started.hProcess, KilledExitCode);
    FImpl->End = ChildEnd{static_cast<int>(KilledExitCode), 0};
    throw SystemError("AssignProcessToJobObject", Error);
  }
  ::ResumeThread(Started.hThread);
}

ChildRun::ChildRun(ChildRun&&) noexcept = default;

ChildRun::~ChildRun() {
  if (!FImpl) return;
  if (FImpl->Process.Valid() && !FImpl->Reaped && !HasEnded()) {
    Abandon();
    return;
  }
  FImpl->CancelRead();  // the read must not outlive its buffer
}

unsigned long ChildRun::ProcessId() const {
  return ::GetProcessId(FImpl->Process.Get());
}

std::optional<ChildEnd> ChildRun::Ended() const {
  if (FImpl->End) return FImpl->End;
  if (::WaitForSingleObject(FImpl->Process.Get(), 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD Code = 0;
  ::GetExitCodeProcess(FImpl->Process.Get(), &Code);
  return ChildEnd{static_cast<int>(Code), 0};
}

std::string_view ChildRun::Read() {
  Impl& Run = *FImpl;
  DWORD Count = 0;
  if (Run.ReadPending) {
    // A child that has ended wrote everything already: what the read under way has not
    // taken is still in the pipe, so cancelling loses nothing and waits for nothing.
    const bool Ended = ::WaitForSingleObject(Run.Process.Get(), 0) == WAIT_OBJECT_0;
    Count = Run.FinishRead(Ended);
    if (Run.ReadPending) return {};
  }
  Count = Run.ReadMore(Count);
  return {Run.Buffer.data(), Count};
}

void ChildRun::Wait(WakeEvent& Wake, int TimeoutMs) {
  Impl& Run = *FImpl;
  Run.StartRead();
  HANDLE Handles[3];
  DWORD Count = 0;
  if (Run.ReadPending) Handles[Count++] = Run.ReadDone.Get();
  Handles[Count++] = Run.Process.Get();
  Handles[Count++] = Wake.Native();
  const DWORD Result = ::WaitForMultipleObjects(
      Count, Handles, FALSE, TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs));
  if (Result == WAIT_FAILED) Fail("WaitForMultipleObjects");
  if (Result == WAIT_OBJECT_0 + Count - 1) Wake.Clear();
}

void ChildRun::KillTree() {
  if (!FImpl->Reaped) ::TerminateJobObject(FImpl->Job.Get(), KilledExitCode);
}

ChildEnd ChildRun::Reap() {
  if (!FImpl->Reaped) {
    ::WaitForSingleObject(FImpl->Process.Get(), INFINITE);
    FImpl->End = Ended();
    FImpl->Reaped = true;
    FImpl->CancelRead();
    // The job goes with the child: whatever the child left running goes with it.
    FImpl->Job.Reset();
  }
  return *FImpl->End;
}

void ChildRun::Abandon() {
  if (FImpl->Reaped || !FImpl->Process.Valid()) return;
  FImpl->CancelRead();
  ChildReaper::Instance().Adopt(
      Orphan{std::move(FImpl->Process), std::move(FImpl->Job), std::move(FImpl->Output)});
  FImpl->Reaped = true;
}

}  // namespace marlovent::platform
