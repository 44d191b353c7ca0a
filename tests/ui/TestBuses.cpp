/*
 * Gives a test D-Bus buses of its own. Each requested bus is a dbus-daemon started with a
 * generated config in the test's folder, and each bus left out is named by an address that no
 * client can reach. The constructor saves the two bus address variables, starts the daemons and
 * points the variables at them. It then starts the desktop-services helper and blocks until the
 * helper's tab-separated log shows a "ready" line. Events rereads that log on every call and
 * WaitFor polls it from the event loop. Freeze stops a daemon with SIGSTOP; the destructor resumes
 * it, stops the helper and then both daemons, and puts the saved addresses back.
 */
#include "tests/ui/TestBuses.h"

#include <signal.h>

#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/helpers/ScopedPath.h"
#include "tests/ui/WindowTestSupport.h"

namespace marlovent::testing {
namespace {

// No file can be under /dev/null: a bus there is refused at once.
const char* const NoBusAddress = "unix:path=/dev/null/no-bus";

std::string Environment(const char* Name) {
  const char* Value = std::getenv(Name);  // NOLINT(concurrency-mt-unsafe): between runs
  return Value ? Value : "";
}

// A bus that only the test uses: anyone may own any name and send anything; no service is
// ever started on demand, so a name nobody owns stays unanswered as on a bare desktop.
std::string BusConfig(const std::string& Socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         Socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Does nothing for an empty pointer or an ended process. Otherwise it asks the process to end and
// waits up to 5 s; only then does it kill it and wait up to another 5 s, so a stop takes at most
// about 10 s.
void Stop(std::unique_ptr<QProcess>& Process) {
  if (!Process || Process->state() == QProcess::NotRunning) return;
  Process->terminate();
  if (!Process->waitForFinished(5000)) {
    Process->kill();
    Process->waitForFinished(5000);
  }
}

}  // namespace

const char* const TTestBuses::NoBus = NoBusAddress;

// FFolder is declared before FLog in the class, so the folder exists by the time FLog takes its
// path. The old addresses are read before anything below changes them.
TTestBuses::TTestBuses(const TSetUp& SetUp)
    : FLog(FFolder.Path() + "/services.log"),
      FOldSystem(Environment("DBUS_SYSTEM_BUS_ADDRESS")),
      FOldSession(Environment("DBUS_SESSION_BUS_ADDRESS")) {
  // A bus left out gets NoBus, so a client in this process or in a child fails to connect at once
  // instead of reaching the desktop's real bus.
  const std::string System = SetUp.SystemBus ? StartBus(FSystem, "system") : NoBus;
  const std::string Session = SetUp.SessionBus ? StartBus(FSession, "session") : NoBus;
  SetEnvironment("DBUS_SYSTEM_BUS_ADDRESS", System);
  SetEnvironment("DBUS_SESSION_BUS_ADDRESS", Session);
  if (!SetUp.SystemBus && !SetUp.SessionBus) return;
  // The helper takes the log path, then the system address or "-", then the session address or
  // "-", then one argument per service; the default set-up gives six arguments.
  QStringList Arguments{QString::fromStdString(FLog),
                        QString::fromStdString(SetUp.SystemBus ? System : "-"),
                        QString::fromStdString(SetUp.SessionBus ? Session : "-")};
  for (const std::string& Service : SetUp.Services) Arguments << QString::fromStdString(Service);
  FServices = std::make_unique<QProcess>();
  FServices->setProcessChannelMode(QProcess::ForwardedChannels);
  FServices->start(QStringLiteral(MARLOVENT_DESKTOPSERVICES), Arguments);
  if (!FServices->waitForStarted(10000))
    throw std::runtime_error("the desktop services did not start");
  if (!WaitFor("ready")) throw std::runtime_error("the desktop services are not ready");
}

TTestBuses::~TTestBuses() {
  // A stopped process does not act on the terminate request until it is continued, so SIGCONT
  // comes first; without it each frozen daemon would wait out the 5 s and then be killed.
  for (QProcess* Daemon : FFrozen) {
    if (Daemon->state() == QProcess::Running && Daemon->processId() > 0)
      ::kill(static_cast<pid_t>(Daemon->processId()), SIGCONT);
  }
  Stop(FServices);
  Stop(FSession);
  Stop(FSystem);
  SetEnvironment("DBUS_SYSTEM_BUS_ADDRESS", FOldSystem);
  SetEnvironment("DBUS_SESSION_BUS_ADDRESS", FOldSession);
}

void TTestBuses::Freeze(bool System) {
  QProcess* Daemon = (System ? FSystem : FSession).get();
  if (!Daemon || Daemon->state() != QProcess::Running || Daemon->processId() <= 0)
    throw std::logic_error("no bus of the test's own to freeze");
  ::kill(static_cast<pid_t>(Daemon->processId()), SIGSTOP);
  FFrozen.push_back(Daemon);
}

// The config goes to Name.conf and the socket to Name in the test's folder; PATH is searched
// first, then /usr/bin and /bin. --nofork keeps the daemon as this QProcess's child so Stop can
// end it, and --print-address=1 writes the address and a newline to standard output.
std::string TTestBuses::StartBus(std::unique_ptr<QProcess>& Daemon, const std::string& Name) {
  const std::string Config = FFolder.Path() + "/" + Name + ".conf";
  std::ofstream(Config) << BusConfig(FFolder.Path() + "/" + Name);
  QString Program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (Program.isEmpty()) {
    Program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"),
                                             {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
  }
  if (Program.isEmpty()) throw std::runtime_error("dbus-daemon is not installed");
  Daemon = std::make_unique<QProcess>();
  Daemon->setProcessChannelMode(QProcess::SeparateChannels);
  Daemon->start(Program, {QStringLiteral("--config-file=") + QString::fromStdString(Config),
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
  // The address comes once the bus listens.
  std::string Address;
  // Output may arrive in pieces, so reads collect until a newline shows; the loop also ends when
  // nothing comes for 10 s or the daemon exits.
  while (Daemon->waitForReadyRead(10000)) {
    Address += Daemon->readAllStandardOutput().toStdString();
    if (Address.find('\n') != std::string::npos) break;
  }
  const std::size_t End = Address.find('\n');
  if (End == std::string::npos) {
    throw std::runtime_error("dbus-daemon gave no address: " +
                             Daemon->readAllStandardError().toStdString());
  }
  return Address.substr(0, End);
}

std::vector<TTestBuses::TEvent> TTestBuses::Events(const std::string& Kind) const {
  std::vector<TEvent> Found;
  std::ifstream File(FLog);
  std::string Text(std::istreambuf_iterator<char>(File), {});
  // A line the services are still writing is not there yet.
  Text.erase(Text.rfind('\n') == std::string::npos ? 0 : Text.rfind('\n') + 1);
  std::stringstream Log(Text);
  for (std::string Line; std::getline(Log, Line);) {
    TEvent Event;
    std::stringstream Fields(Line);
    for (std::string Field; std::getline(Fields, Field, '\t');) Event.push_back(Field);
    if (!Event.empty() && (Kind.empty() || Event[0] == Kind)) Found.push_back(std::move(Event));
  }
  return Found;
}

bool TTestBuses::WaitFor(const std::string& Kind, std::size_t Count,
                         std::chrono::milliseconds Limit) const {
  return RunLoopUntil([&] { return Events(Kind).size() >= Count; }, Limit);
}

// A missing process or an unreadable fd folder leaves the iterator at its end, so the answer is
// false; a link that cannot be read yields an empty path.
bool HoldsFile(const std::string& Pid, const std::string& Name) {
  namespace fs = std::filesystem;
  std::error_code Error;
  for (const auto& Entry : fs::directory_iterator("/proc/" + Pid + "/fd", Error)) {
    std::error_code Unreadable;
    if (fs::read_symlink(Entry.path(), Unreadable).string() == Name) return true;
  }
  return false;
}

}  // namespace marlovent::testing
