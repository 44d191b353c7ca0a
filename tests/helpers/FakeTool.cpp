// The test suite's stand-in for the encoder and the length probes. Linked into a folder as
// "ffmpeg", "mplayer" or "ffprobe", it acts as the name it was started under, and the source file
// it is given says what it does: each line "TOOL: STEP" is a step for that tool.
//   say TEXT    write TEXT and a line feed (escapes: \r \n \\)
//   put TEXT    write TEXT alone (same escapes)
//   sleep MS    pause MS milliseconds
//   hang        wait until killed
//   spawn       start a child of its own that logs "NAME-child PID" and waits until killed, as
//               a wrapper script's encoder would
//   exit CODE   end with CODE at once
//   die SIGNAL  kill itself with SIGNAL
//   vanish      (encoder) remove its output file and write no more to it
//   empty       (encoder) leave its output file empty
// Every start appends its arguments to "calls.log" in its own folder: one line per start,
// the arguments separated by \x1f; and "NAME PID" to "pids.log" there. On Windows it is
// "ffmpeg.exe" and so on, takes its arguments from its UTF-16 command line, and also appends
// that command line as it came to "commandlines.log". The encoder creates its
// output file (its last argument) at the start with "partial\n" and adds "complete\n" when it ends
// with 0. Each source line "3gp: STEP" goes into that output as "ffprobe: STEP", so that the
// stand-in ffprobe, run on the output, answers as the source says. A source that cannot be read
// makes either tool say so and end with 1.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/ProgramArguments.h"
#include "tests/helpers/Utf8Path.h"
#ifdef _WIN32
#include "platform/win32/Utf16.h"
#endif

namespace {

// Standard output, unbuffered, so each write reaches the reader as the tool makes it.
void Say(const std::string& Text) {
  if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size()) std::_Exit(98);
  std::fflush(stdout);
}

using marlovent::testing::Fs;

std::string Unescaped(const std::string& Text) {
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\\' || I + 1 == Text.size()) {
      Out += Text[I];
      continue;
    }
    const char Next = Text[++I];
    Out += Next == 'r' ? '\r' : Next == 'n' ? '\n' : Next;
  }
  return Out;
}

#ifdef _WIN32
const char* const Separators = "\\/";
const char* const ExecutableSuffix = ".exe";
unsigned long ProcessId() {
  return ::GetCurrentProcessId();
}
#else
const char* const Separators = "/";
const char* const ExecutableSuffix = "";
long ProcessId() {
  return ::getpid();
}
#endif

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.find_last_of(Separators);
  return Slash == std::string::npos ? std::string("./") : Path.substr(0, Slash + 1);
}

// The name the tool was started under, without the system's ".exe".
std::string ToolName(const std::string& Path) {
  std::string Name = Path.substr(FolderOf(Path).size());
  const std::string Suffix = ExecutableSuffix;
  if (!Suffix.empty() && Name.size() > Suffix.size() &&
      Name.compare(Name.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
    Name.resize(Name.size() - Suffix.size());
  return Name;
}

void Append(const std::string& Path, const std::string& Line) {
  std::ofstream Log(Fs(Path), std::ios::binary | std::ios::app);
  if (!(Log << Line << '\n')) std::_Exit(97);
}

void Log(const std::vector<std::string>& Arguments, const std::string& Name) {
  std::string Line;
  for (std::size_t I = 0; I < Arguments.size(); ++I) Line += (I ? "\x1f" : "") + Arguments[I];
  const std::string Folder = FolderOf(Arguments[0]);
  Append(Folder + "calls.log", Line);
  Append(Folder + "pids.log", Name + " " + std::to_string(ProcessId()));
#ifdef _WIN32
  Append(Folder + "commandlines.log", marlovent::platform::Utf8(::GetCommandLineW()));
#endif
}

[[noreturn]] void Hang() {
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Ends the tool as the signal would; Windows has no signals, so there it is an abnormal exit.
[[noreturn]] void Die(int Signal) {
#ifdef _WIN32
  ::TerminateProcess(::GetCurrentProcess(), UINT(128 + Signal));
#else
  ::kill(::getpid(), Signal);
#endif
  Hang();
}

std::string SourceOf(const std::vector<std::string>& Arguments, const std::string& Name) {
  if (Name == "ffprobe") return Arguments.back();
  if (Name != "ffmpeg") return Arguments.size() > 7 ? Arguments[7] : std::string();
  for (std::size_t I = 1; I + 1 < Arguments.size(); ++I)
    if (Arguments[I] == "-i") return Arguments[I + 1];
  return {};
}

// Where the tool logs, and the name it runs under.
std::string LogFolder, RunningAs;

void LogChild() {
  Append(LogFolder + "pids.log", RunningAs + "-child " + std::to_string(ProcessId()));
}

void SpawnChild() {
#ifdef _WIN32
  wchar_t Self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, Self, MAX_PATH);
  // The folder ends in a backslash, which a plain pair of quotes would not survive.
  std::wstring CommandLine =
      L"\"" + std::wstring(Self) + L"\" --child " + marlovent::platform::Utf16(RunningAs) + L" " +
      marlovent::platform::Utf16(marlovent::platform::QuoteAlways(LogFolder));
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &Startup, &Process))
    std::_Exit(96);
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
#else
  const pid_t Child = ::fork();
  if (Child < 0) std::_Exit(96);
  if (Child == 0) {
    LogChild();
    Hang();
  }
#endif
}

// The encoder's output, and whether a step has taken it out of the encoder's hands.
std::ofstream Output;
std::string OutputPath;
bool OutputDone = false;

void Step(const std::string& Command, const std::string& Argument) {
  if (Command == "say") Say(Unescaped(Argument) + "\n");
  if (Command == "put") Say(Unescaped(Argument));
  if (Command == "sleep")
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Argument.c_str())));
  if (Command == "hang") Hang();
  if (Command == "spawn") SpawnChild();
  if (Command == "exit") std::_Exit(std::atoi(Argument.c_str()));
  if (Command == "die") Die(std::atoi(Argument.c_str()));
  if ((Command == "vanish" || Command == "empty") && !OutputPath.empty()) {
    Output.close();
    OutputDone = true;
    std::error_code Ignored;
    if (Command == "vanish") std::filesystem::remove(Fs(OutputPath), Ignored);
    if (Command == "empty") std::ofstream(Fs(OutputPath), std::ios::binary | std::ios::trunc);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // a line ends in "\n" alone, as on POSIX
#endif
  const std::vector<std::string> Arguments = marlovent::platform::ProgramArguments(Argc, Argv);
  if (Arguments.size() == 4 && Arguments[1] == "--child") {  // Windows: a spawned child
    RunningAs = Arguments[2];
    LogFolder = Arguments[3];
    LogChild();
    Hang();
  }
  const std::string Name = ToolName(Arguments[0]);
  LogFolder = FolderOf(Arguments[0]);
  RunningAs = Name;
  Log(Arguments, Name);
  const bool Encoder = Name == "ffmpeg";
  const std::string Source = SourceOf(Arguments, Name);
  std::ifstream Script(Fs(Source));
  if (!Script) {
    Say(Source + ": No such file or directory\n");
    return 1;
  }
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(Script, Line);) Lines.push_back(Line);
  if (Encoder) {
    OutputPath = Arguments.back();
    Output.open(Fs(OutputPath), std::ios::binary | std::ios::trunc);
    Output << "partial\n";
    const std::string Probed = "3gp: ";
    for (const std::string& Line : Lines)
      if (Line.compare(0, Probed.size(), Probed) == 0)
        Output << "ffprobe: " << Line.substr(Probed.size()) << '\n';
    if (!(Output << std::flush)) {
      Say(Arguments.back() + ": cannot be written\n");
      return 1;
    }
  }
  const std::string Prefix = Name + ": ";
  for (const std::string& Line : Lines) {
    if (Line.compare(0, Prefix.size(), Prefix) != 0) continue;
    const std::string Rest = Line.substr(Prefix.size());
    const std::size_t Blank = Rest.find(' ');
    Step(Rest.substr(0, Blank),
         Blank == std::string::npos ? std::string() : Rest.substr(Blank + 1));
  }
  if (Encoder && !OutputDone) Output << "complete\n";
  return 0;
}
