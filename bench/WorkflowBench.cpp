// Workflow figures, taken through the real window (offscreen) with the real encoder and
// player on generated RealMedia sources:
//   1. batch overhead: ten 20-second sources converted by the window's batch, against the
//      same ten encoder commands run one after another by a shell (best of five rounds each, taken
//      in turn);
//   2. the interface thread's CPU time during the batch;
//   3. add latency: from the accepted dialog to the new row, against the time mplayer
//      alone takes to print ID_LENGTH (medians of nine);
//   4. a queue of 10,000 entries measured by the test suite's stand-in player: the
//      memory it costs, the time to add the last one, and the time to redraw the list.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/EncoderCommand.h"
#include "platform/FileSystem.h"
#include "qt/Application.h"
#include "qt/Dialogs.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"
#include "ui/Main.h"

namespace {

namespace fs = std::filesystem;
using namespace marlovent;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration Span) {
  return std::chrono::duration<double>(Span).count();
}

double Milliseconds(Clock::duration Span) {
  return std::chrono::duration<double, std::milli>(Span).count();
}

// Takes its values by copy, sorts them and returns the middle one; for an even count that is the
// upper of the two middle values (four values give index 2). The vector must not be empty.
double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so sh sees one word: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& Text) {
  std::string Quoted = "'";
  for (const char C : Text) Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Quoted + "'";
}

// Throws on any nonzero status from std::system, which covers a failed command as well as a shell
// that could not run.
void Run(const std::string& Command) {
  // The benchmark's own set-up, before any run: nothing else uses the process meanwhile.
  if (std::system(Command.c_str()) != 0)  // NOLINT(concurrency-mt-unsafe)
    throw std::runtime_error("failed: " + Command);
}

// RUSAGE_THREAD counts only the calling thread; user and system time are added and converted to
// seconds.
double ThreadCpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_THREAD, &Usage);
  return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// The second field of /proc/self/statm is the resident size in pages; 25,600 pages of 4096 bytes
// give 100 MiB.
double ResidentMiB() {
  std::ifstream Statm("/proc/self/statm");
  long Size = 0, Resident = 0;
  Statm >> Size >> Resident;
  return double(Resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Answers the open-file dialog from a queue and stamps the moment it was accepted.
class TBenchDialogs final : public qt::TDialogs {
 public:
  // Answers are taken from the front in order; an empty queue makes OpenFile answer as if the
  // dialog were cancelled.
  std::deque<std::string> Files;
  // Set at each answer; the add latencies are measured from this moment.
  Clock::time_point Accepted;

  std::optional<std::string> OpenFile(QWidget*, const std::string&) override {
    if (Files.empty()) return std::nullopt;
    std::string File = Files.front();
    Files.pop_front();
    Accepted = Clock::now();
    return File;
  }
  std::optional<std::string> BrowseForFolder(QWidget*, const std::string&,
                                             const std::string&) override {
    return std::nullopt;
  }
  void ShowMessage(QWidget*, const std::string& Text) override { Report(Text); }
  void ShowError(QWidget*, const std::string& Text) override { Report(Text); }
  void ShowErrorDialog(QWidget*, const std::string& Text) override { Report(Text); }
  // Every question is answered no.
  bool AskYesNo(QWidget*, const std::string&) override { return false; }
  int AskChoice(QWidget*, const std::string& Text, const std::vector<std::string>&, int,
                int) override {
    Report(Text);
    return 0;
  }
  void ShowText(QWidget*, const std::string&, const std::string& Text) override { Report(Text); }

 private:
  // Any message the window shows ends the benchmark by throwing with its text; main catches it,
  // reports it and still removes the work folder.
  static void Report(const std::string& Text) {
    throw std::runtime_error("the window showed a message: " + Text);
  }
};

// The time mplayer alone takes from its start to printing ID_LENGTH.
double PlayerAnswerMs(const std::string& Source) {
  // identify=6 makes mplayer print its ID_ lines, -vo none and -ao none keep it from opening any
  // output, and 2>&1 lets the pipe read both streams.
  const std::string Command =
      "mplayer -msglevel identify=6 -vo none -ao none " + ShellQuoted(Source) + " 2>&1";
  const auto Start = Clock::now();
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) throw std::runtime_error("popen failed");
  char Line[4096];
  double Result = -1;
  while (fgets(Line, sizeof Line, Pipe)) {
    if (std::string(Line).rfind("ID_LENGTH=", 0) == 0) {
      Result = Milliseconds(Clock::now() - Start);
      break;
    }
  }
  // Let the player run out rather than leave it behind.
  while (fgets(Line, sizeof Line, Pipe)) {
  }
  // pclose waits for the player to exit, after the loop above has read the rest of its output.
  pclose(Pipe);
  if (Result < 0) throw std::runtime_error("mplayer printed no ID_LENGTH");
  return Result;
}

// Root is the temporary work folder; Dialogs points at the dialogs that the application owns;
// Sources is filled by MakeSources.
struct TBench {
  std::string Root;
  TBenchDialogs* Dialogs = nullptr;
  std::vector<std::string> Sources;
};

void MakeSources(TBench& Bench, int Count) {
  for (int Index = 0; Index < Count; ++Index) {
    // The file name contains a space, so the path reaches ffmpeg as one argument only through
    // ShellQuoted.
    const std::string Path = Bench.Root + "/src/clip " + std::to_string(Index) + ".rm";
    // Twenty seconds of test video and a sine tone whose frequency differs per source, 300 + 40 ×
    // Index, so the tenth source (index 9) plays 660 Hz.
    Run("ffmpeg -v error -y -f lavfi -i testsrc=duration=20:size=352x288:rate=25 -f lavfi -i "
        "sine=duration=20:sample_rate=44100:frequency=" +
        std::to_string(300 + 40 * Index) + " -c:v rv20 -b:v 400k -c:a ac3 -b:a 96k -f rm " +
        ShellQuoted(Path));
    Bench.Sources.push_back(Path);
  }
}

double ShellBatchSeconds(const TBench& Bench, const std::string& Out) {
  std::string Script;
  for (const std::string& Source : Bench.Sources) {
    const std::vector<std::string> Arguments = [&] {
      TEncoderSettings Settings{"120K", "14.985", "176x144", "8000", "12.2K", 0};
      return std::vector<std::string>{"ffmpeg",
                                      "-i",
                                      Source,
                                      "-vcodec",
                                      "mpeg4",
                                      "-f",
                                      "3gp",
                                      "-b",
                                      Settings.VideoKbps,
                                      "-r",
                                      Settings.VideoFrame,
                                      "-s",
                                      Settings.VideoSize,
                                      "-ar",
                                      Settings.AudioSample,
                                      "-ab",
                                      Settings.AudioKbps,
                                      "-ac",
                                      "1",
                                      "-y",
                                      OutputPath(Out, Source)};
    }();
    // Every argument is quoted, and "|| exit 1" stops the script at the first failed encode, which
    // makes Run throw.
    for (const std::string& Argument : Arguments) Script += ShellQuoted(Argument) + " ";
    Script += "2>/dev/null || exit 1\n";
  }
  const auto Start = Clock::now();
  Run("sh -c " + ShellQuoted(Script));
  return Seconds(Clock::now() - Start);
}

struct TWindowBatch {
  double Wall = 0, InterfaceCpu = 0;
};

// Wall time and interface-thread CPU are taken around the click on btnConvert; afterwards every
// row must be StatusDone, otherwise the row's FailReason is thrown.
TWindowBatch WindowBatch(TFrmMain& Form, const std::string& Out) {
  Form.edtSaveDir->setText(qt::PathToQt(Out));
  TWindowBatch Result;
  const double CpuBefore = ThreadCpuSeconds();
  const auto Start = Clock::now();
  Form.btnConvert->click();
  Result.Wall = Seconds(Clock::now() - Start);
  Result.InterfaceCpu = ThreadCpuSeconds() - CpuBefore;
  for (int Index = 0; Index < static_cast<int>(Form.FFileList->size()); ++Index) {
    if (Form.GetFileInfo(Index).Status != StatusDone)
      throw std::runtime_error("a conversion failed: " + Form.GetFileInfo(Index).FailReason);
  }
  return Result;
}

void BatchFigures(TBench& Bench, qt::TApplication& App) {
  MakeSources(Bench, 10);
  TFrmMain Form(App);
  Form.FormCreate();
  Form.FAppDir = Bench.Root + "/no tools/";  // the tools on PATH
  Form.AddFiles(Bench.Sources);

  // The CPU figure and its wall time come from the same round as the best window time, so figure 2
  // describes that round.
  double BestShell = 1e9, BestWindow = 1e9, WindowCpu = 0, WindowWall = 0;
  for (int Round = 0; Round < 5; ++Round) {
    // Shell and window batches alternate within each round, so load from elsewhere on the machine
    // tends to fall on both.
    const double Shell = ShellBatchSeconds(Bench, Bench.Root + "/out-shell/");
    BestShell = std::min(BestShell, Shell);
    const TWindowBatch Batch = WindowBatch(Form, Bench.Root + "/out-window/");
    std::printf("   round %d: window %.3f s, shell %.3f s\n", Round + 1, Batch.Wall, Shell);
    if (Batch.Wall < BestWindow) {
      BestWindow = Batch.Wall;
      WindowCpu = Batch.InterfaceCpu;
      WindowWall = Batch.Wall;
    }
  }
  std::printf(
      "1. batch of ten 20 s sources: window %.3f s, shell %.3f s, ratio %.3f "
      "(target <= 1.03)\n",
      BestWindow, BestShell, BestWindow / BestShell);
  std::printf(
      "2. interface thread CPU during that batch: %.1f ms of %.3f s wall, %.3f%% "
      "(target < 1%%)\n",
      WindowCpu * 1000, WindowWall, 100 * WindowCpu / WindowWall);

  // Each round times the player alone, then GetVideoDuration alone, then a full add through the
  // dialog. The same source is added again each time, so the list grows by one row per round, and
  // the check compares the row count against the count from before the click.
  std::vector<double> Player, Window, Probe;
  for (int Round = 0; Round < 9; ++Round) {
    Player.push_back(PlayerAnswerMs(Bench.Sources[0]));
    const auto ProbeStart = Clock::now();
    Form.GetVideoDuration(Bench.Sources[0]);
    Probe.push_back(Milliseconds(Clock::now() - ProbeStart));
    Bench.Dialogs->Files.push_back(Bench.Sources[0]);
    const std::size_t Before = Form.FFileList->size();
    Form.btnAdd->click();
    if (Form.lvwFiles->ItemCount() != static_cast<int>(Before) + 1)
      throw std::runtime_error("the add made no row");
    // Measured from the moment OpenFile answered to the moment the click returns.
    Window.push_back(Milliseconds(Clock::now() - Bench.Dialogs->Accepted));
  }
  std::printf(
      "3. add latency: dialog to row %.1f ms (the probe alone %.1f ms), mplayer alone "
      "to ID_LENGTH %.1f ms, %+.1f ms (target <= +50 ms)\n",
      Median(Window), Median(Probe), Median(Player), Median(Window) - Median(Player));
}

void QueueFigures(TBench& Bench, qt::TApplication& App) {
  const std::string Tools = Bench.Root + "/tools/";
  fs::create_directories(Tools);
  fs::create_symlink(MARLOVENT_FAKETOOL, Tools + "mplayer");
  std::vector<std::string> Files;
  for (int Index = 0; Index < 10000; ++Index) {
    const std::string Path =
        Bench.Root + "/many/a fairly ordinary video file name " + std::to_string(Index) + ".rmvb";
    std::ofstream(Path) << "mplayer: say ID_LENGTH=" << (60 + Index % 600) << "\n";
    Files.push_back(Path);
  }
  TFrmMain Form(App);
  Form.FormCreate();
  Form.FAppDir = Tools;
  Form.show();
  App.ProcessMessages();
  // Memory is read after the window is shown and its events are processed, so only the queue's
  // cost counts.
  const double MemoryBefore = ResidentMiB();

  const std::string Last = Files.back();
  // 9,999 files go in through AddFiles; the last one is held back and added through the dialog,
  // which times a single add into an almost full queue.
  Files.pop_back();
  const auto FillStart = Clock::now();
  Form.AddFiles(Files);
  const double Fill = Seconds(Clock::now() - FillStart);
  Bench.Dialogs->Files.push_back(Last);
  Form.btnAdd->click();
  const double AddLast = Milliseconds(Clock::now() - Bench.Dialogs->Accepted);
  if (Form.lvwFiles->ItemCount() != 10000) throw std::runtime_error("the queue is not full");
  App.ProcessMessages();
  const double MemoryAfter = ResidentMiB();

  std::vector<double> Redraws;
  for (int Round = 0; Round < 9; ++Round) {
    // Half of the rounds at the top, half at the bottom of the list.
    QScrollBar* Bar = Form.lvwFiles->verticalScrollBar();
    // Even rounds scroll to the top and odd rounds to the bottom, so of nine rounds five are at
    // the top and four at the bottom.
    Bar->setValue(Round % 2 ? Bar->maximum() : 0);
    App.ProcessMessages();
    const auto Start = Clock::now();
    // The timed span covers Refresh followed by a synchronous repaint of the viewport.
    Form.lvwFiles->Refresh();
    Form.lvwFiles->viewport()->repaint();
    Redraws.push_back(Milliseconds(Clock::now() - Start));
  }
  std::printf(
      "4. queue of 10,000 (stand-in player): %.1f MiB extra (target < 50 MB), "
      "9,999 adds in %.1f s, last add %.1f ms, redraw median %.2f ms max %.2f ms "
      "(target < 50 ms)\n",
      MemoryAfter - MemoryBefore, Fill, AddLast, Median(Redraws),
      *std::max_element(Redraws.begin(), Redraws.end()));
  Form.close();
}

}  // namespace

int main(int Argc, char** Argv) {
  // Passing 0 as the last argument keeps any platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // NOLINT(concurrency-mt-unsafe): no thread yet
  // mkdtemp replaces the XXXXXX in place and creates the folder, so Template then holds its path.
  char Template[] = "/tmp/marlovent-workflow-bench-XXXXXX";
  if (!mkdtemp(Template)) return 1;
  TBench Bench;
  Bench.Root = Template;
  for (const char* Folder : {"/src", "/many", "/no tools", "/out-shell"})
    fs::create_directories(Bench.Root + Folder);
  int Status = 0;
  // The application lives only inside the try block, so it is destroyed before the folder is
  // removed, whether the figures succeed or throw.
  try {
    qt::TApplication App(Argc, Argv);
    App.SetTitle(ApplicationTitle);
    auto Dialogs = std::make_unique<TBenchDialogs>();
    Bench.Dialogs = Dialogs.get();
    App.SetDialogs(std::move(Dialogs));
    BatchFigures(Bench, App);
    QueueFigures(Bench, App);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "workflow_bench: %s\n", Error.what());
    Status = 1;
  }
  std::error_code Ignored;
  // The error_code overload reports removal failures into Ignored instead of throwing.
  fs::remove_all(Bench.Root, Ignored);
  return Status;
}
