#include "qt/Dialogs.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "qt/Text.h"

namespace marlovent::qt {
namespace {

// Icons and type names from a file's name and kind alone. Qt's own provider sniffs a
// file's contents to tell its type, and reading some files blocks for good (a device's
// log under /proc, a file on a dead network share): the dialog would freeze the window.
class TNameOnlyIcons final : public QAbstractFileIconProvider {
 public:
  TNameOnlyIcons() { setOptions(DontUseCustomDirectoryIcons); }

  QIcon icon(IconType Type) const override { return QAbstractFileIconProvider::icon(Type); }
  QIcon icon(const QFileInfo& Info) const override {
    if (Info.isRoot()) return icon(Drive);
    return icon(Info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& Info) const override {
    if (Info.isDir()) return QStringLiteral("Folder");
    const QString Suffix = Info.suffix();
    return Suffix.isEmpty() ? QStringLiteral("File") : Suffix.toUpper() + QStringLiteral(" File");
  }
};

// Whether the window lives on Windows' own window system, whose shell dialogs the program
// shows there: the open-file dialog and the folder picker that Windows users know, which take
// a typed path. Elsewhere (Linux, or Qt's offscreen platform) the program shows Qt's own.
bool HasShellDialogs() {
  return QGuiApplication::platformName() == QStringLiteral("windows");
}

// The program's own file dialogs: Qt's, never a Linux desktop's (whose look and whose file
// reading the program does not control), with icons by name only.
void MakeSafe(QFileDialog& Dialog) {
  static TNameOnlyIcons Icons;
  Dialog.setOption(QFileDialog::DontUseNativeDialog);  // makes the dialog's own file model
  Dialog.setIconProvider(&Icons);
  Dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
}

// The folder browser. Qt's directory dialog refuses a path that does not exist; this one
// takes it, since the conversion creates a missing output folder itself.
class TFolderDialog final : public QFileDialog {
 public:
  TFolderDialog(QWidget* Owner, const QString& Title) : QFileDialog(Owner, Title) {
    MakeSafe(*this);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
  }

  QString Chosen() const { return FTyped.isEmpty() ? selectedFiles().value(0) : FTyped; }

  void accept() override {
    const QString Typed = selectedFiles().value(0);
    if (!Typed.isEmpty() && !QFileInfo::exists(Typed)) {
      FTyped = Typed;
      done(QDialog::Accepted);
      return;
    }
    QFileDialog::accept();
  }

 private:
  QString FTyped;
};

// Windows' folder picker, which lists only the file system's folders. A drive's root keeps
// its "\\".
std::optional<std::string> ShellFolder(QWidget* Owner, const std::string& Title,
                                       const std::string& Root) {
  QFileDialog Dialog(Owner, ToQt(Title));
  Dialog.setFileMode(QFileDialog::Directory);
  Dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!Root.empty()) Dialog.setDirectory(PathToQt(Root));
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathFromQt(Dialog.selectedFiles().first());
}

QString WithoutTrailingSlash(QString Path) {
  while (Path.size() > 1 && Path.endsWith(u'/')) Path.chop(1);
  return Path;
}

void ShowBox(QWidget* Owner, const std::string& Caption, QMessageBox::Icon Icon,
             const std::string& Text) {
  QMessageBox Box(Icon, ToQt(Caption), ToQt(Text), QMessageBox::Ok, Owner);
  Box.setTextFormat(Qt::PlainText);  // a path with <...> in it stays a path
  Box.exec();
}

}  // namespace

std::string QtNameFilter(const std::string& Filter) {
  const QString Text = ToQt(Filter);
  const qsizetype Bar = Text.indexOf(u'|');
  if (Bar < 0) return Filter;
  const QStringList Patterns = Text.mid(Bar + 1).split(u';', Qt::SkipEmptyParts);
  return FromQt(Text.left(Bar) + QStringLiteral(" (") + Patterns.join(u' ') + u')');
}

std::optional<std::string> TQtDialogs::OpenFile(QWidget* Owner, const std::string& Filter) {
  QFileDialog Dialog(Owner);
  // Windows' own dialog where there is one: the one its users know.
  if (!HasShellDialogs()) MakeSafe(Dialog);
  Dialog.setFileMode(QFileDialog::ExistingFile);
  // Shows the filter by its caption alone, as "RM Files".
  Dialog.setOption(QFileDialog::HideNameFilterDetails);
  Dialog.setNameFilter(ToQt(QtNameFilter(Filter)));
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathFromQt(Dialog.selectedFiles().first());
}

std::optional<std::string> TQtDialogs::BrowseForFolder(QWidget* Owner, const std::string& Title,
                                                       const std::string& Root) {
  if (HasShellDialogs()) return ShellFolder(Owner, Title, Root);
  TFolderDialog Dialog(Owner, ToQt(Title));
  Dialog.setDirectory(Root.empty() ? QDir::homePath() : PathToQt(Root));
  if (Dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString Chosen = Dialog.Chosen();
  if (Chosen.isEmpty()) return std::nullopt;
  return PathFromQt(WithoutTrailingSlash(Chosen));
}

void TQtDialogs::ShowMessage(QWidget* Owner, const std::string& Text) {
  ShowBox(Owner, FTitle, QMessageBox::NoIcon, Text);
}

void TQtDialogs::ShowError(QWidget* Owner, const std::string& Text) {
  ShowBox(Owner, FTitle, QMessageBox::Critical, Text);
}

void TQtDialogs::ShowErrorDialog(QWidget* Owner, const std::string& Text) {
  ShowBox(Owner, ErrorDialogCaption, QMessageBox::Critical, Text);
}

bool TQtDialogs::AskYesNo(QWidget* Owner, const std::string& Text) {
  QMessageBox Box(QMessageBox::Question, ToQt(FTitle), ToQt(Text),
                  QMessageBox::Yes | QMessageBox::No, Owner);
  Box.setTextFormat(Qt::PlainText);
  Box.setDefaultButton(QMessageBox::No);
  return Box.exec() == QMessageBox::Yes;
}

int TQtDialogs::AskChoice(QWidget* Owner, const std::string& Text,
                          const std::vector<std::string>& Buttons, int Default, int Escape) {
  QMessageBox Box(QMessageBox::Question, ToQt(FTitle), ToQt(Text), QMessageBox::NoButton, Owner);
  Box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> Made;
  for (const std::string& Caption : Buttons)
    Made.push_back(Box.addButton(ToQt(Caption), QMessageBox::ActionRole));
  const auto At = [&](int Index) -> QPushButton* {
    return Index >= 0 && static_cast<std::size_t>(Index) < Made.size() ? Made[Index] : nullptr;
  };
  if (QPushButton* Button = At(Default)) Box.setDefaultButton(Button);
  if (QPushButton* Button = At(Escape)) Box.setEscapeButton(Button);
  Box.exec();
  for (std::size_t Index = 0; Index < Made.size(); ++Index)
    if (Box.clickedButton() == Made[Index]) return static_cast<int>(Index);
  return Escape;
}

void TQtDialogs::ShowText(QWidget* Owner, const std::string& Title, const std::string& Text) {
  QDialog Dialog(Owner);
  Dialog.setWindowTitle(ToQt(Title));
  Dialog.resize(640, 400);
  QPlainTextEdit View(&Dialog);
  View.setReadOnly(true);
  View.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  View.setLineWrapMode(QPlainTextEdit::NoWrap);
  View.setPlainText(ToQt(Text));
  QDialogButtonBox Close(QDialogButtonBox::Close, &Dialog);
  QObject::connect(&Close, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  QVBoxLayout Layout(&Dialog);
  Layout.addWidget(&View);
  Layout.addWidget(&Close);
  Dialog.exec();
}

}  // namespace marlovent::qt
