#include "ui/CommandLineOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "qt/Text.h"
#include "ui/Main.h"
#include "ui/Version.h"

namespace marlovent {

namespace {

// The parser's help with the program's name in its usage line: without an application
// object the parser does not know it ("<executable_name>"), and with one it would name
// whatever program holds that object.
QString HelpText(const QCommandLineParser& Parser, const QString& ProgramName) {
  QString Text = Parser.helpText();
  const qsizetype Start = Text.indexOf(QLatin1Char(' ')) + 1;  // after "Usage:"
  const qsizetype End = Text.indexOf(QStringLiteral(" [options]"));
  if (Start > 0 && End > Start) Text.replace(Start, End - Start, ProgramName);
  return Text;
}

// A file named on the command line: its absolute path when the queue takes it, else empty.
// A name that does not exist gets a note, since it is most likely mistyped; other files are
// passed over quietly, as a drop passes over them.
std::string StartFile(const QString& Name, const QString& ProgramName, std::string& Errors) {
  const QFileInfo File(Name);
  if (!File.exists()) {
    Errors += qt::FromQt(ProgramName + QStringLiteral(": ") + Name +
                         QStringLiteral(": no such file; not added\n"));
    return {};
  }
  std::string Path = qt::PathFromQt(QDir::cleanPath(File.absoluteFilePath()));
  if (File.isDir() || !IsRealMediaName(Path)) return {};
  return Path;
}

// Takes Qt's "-platform NAME" out of Words, into QtArguments. False when the last word is
// "-platform" without its value.
bool TakeQtArguments(QStringList& Words, std::vector<std::string>& QtArguments) {
  const QString Platform = QStringLiteral("-platform");
  for (qsizetype At = 1; At < Words.size();) {
    if (Words[At] != Platform) {
      ++At;
      continue;
    }
    if (At + 1 == Words.size()) return false;
    QtArguments.push_back(qt::FromQt(Words[At]));
    QtArguments.push_back(qt::FromQt(Words[At + 1]));
    Words.remove(At, 2);
  }
  return true;
}

}  // namespace

TCommandLineOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
  QStringList Words;
  for (const std::string& Argument : Arguments) Words.push_back(qt::PathToQt(Argument));
  const QString ProgramName =
      Words.isEmpty() ? QStringLiteral("marlovent") : QFileInfo(Words.front()).fileName();
  QCoreApplication::setApplicationVersion(QStringLiteral(MARLOVENT_VERSION));

  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      QStringLiteral("Converts RealMedia videos (.rm, .rmvb) into 3GP files for mobile phones."));
  // Our own help option rather than addHelpOption's, which also offers --help-all for Qt's
  // options; those are not taken here.
  const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  Parser.addOption(Help);
  const QCommandLineOption Version = Parser.addVersionOption();
  Parser.addPositionalArgument(
      QStringLiteral("files"),
      QStringLiteral("RealMedia files (.rm, .rmvb) to queue; other files are ignored."),
      QStringLiteral("[files...]"));

  TCommandLineOptions Options;
  const bool PlatformComplete = TakeQtArguments(Words, Options.QtArguments);
  if (!PlatformComplete || !Parser.parse(Words)) {
    const QString Error =
        PlatformComplete ? Parser.errorText() : QStringLiteral("Missing value after '-platform'.");
    Options.Exit = true;
    Options.ExitCode = BadCommandLine;
    Options.Errors = qt::FromQt(ProgramName + QStringLiteral(": ") + Error + QLatin1Char('\n') +
                                HelpText(Parser, ProgramName));
    return Options;
  }
  if (Parser.isSet(Help)) {
    Options.Exit = true;
    Options.Output = qt::FromQt(HelpText(Parser, ProgramName));
    return Options;
  }
  if (Parser.isSet(Version)) {
    Options.Exit = true;
    Options.Output = qt::FromQt(ProgramName + QLatin1Char(' ') +
                                QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    return Options;
  }
  for (const QString& Name : Parser.positionalArguments()) {
    std::string Path = StartFile(Name, ProgramName, Options.Errors);
    if (!Path.empty()) Options.Files.push_back(std::move(Path));
  }
  return Options;
}

}  // namespace marlovent
