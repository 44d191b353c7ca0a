// The window's services: the folder chooser, the runners' end handlers served through
// the event loop, the default exception handler, the real message boxes and dialogs,
// and the virtual list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include "WindowTestSupport.h"
#include "platform/MainThreadQueue.h"
#include "platform/posix/FileDescriptor.h"
#include "qt/ProgressBar.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"

namespace marlovent::testing {
namespace {

using qt::ToQt;
using TAnswer = TScriptedDialogs::TAnswer;

// One scripted run of the folder button. Answers are queued in order and consumed one per press;
// each holds a path, std::nullopt for a cancel, or std::nullopt with true for a failing dialog, as
// the case names read.
struct TFolderCase {
  const char* Name;
  std::vector<TAnswer> Answers;  // one per press of the button
  const char* Field;             // what edtSaveDir shows afterwards
};

// Each case gets fresh scripted dialogs and a fresh window, so neither the recorded titles nor an
// earlier choice carry over from the case before.
TEST(FolderChooserTest, ButtonPutsTheChosenFolderWithOneTrailingSlash) {
  const TFolderCase Cases[] = {
      {"a folder gets its slash", {{"/home/u/Video"}}, "/home/u/Video/"},
      {"the root stays as it is", {{"/"}}, "/"},
      {"a slash already there is kept single", {{"/srv/out/"}}, "/srv/out/"},
      {"blanks and Chinese pass unchanged", {{"/home/u/我的 视频"}}, "/home/u/我的 视频/"},
      {"cancel keeps the earlier choice", {{"/home/u/Video"}, {std::nullopt}}, "/home/u/Video/"},
      {"cancel at first leaves it empty", {{std::nullopt}}, ""},
      {"an empty path counts as no choice", {{"/a"}, {""}}, "/a/"},
      {"a failing dialog keeps the earlier choice", {{"/a"}, {std::nullopt, true}}, "/a/"},
      {"a later choice replaces the earlier", {{"/a"}, {"/b/c"}}, "/b/c/"},
  };
  for (const TFolderCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScriptedDialogs& Dialogs = FreshDialogs();
    Dialogs.Folders.assign(Case.Answers.begin(), Case.Answers.end());
    const auto Form = StartWindow();
    // One press per scripted answer, so every answer is used; the field then shows what the last
    // press that gave a non-empty path chose.
    for (std::size_t Press = 0; Press < Case.Answers.size(); ++Press) Form->Button8->click();
    EXPECT_EQ(Form->edtSaveDir->text(), ToQt(Case.Field));
    EXPECT_EQ(Dialogs.FolderTitles, std::vector<std::string>(Case.Answers.size(), "请选择文件"));
    EXPECT_TRUE(Dialogs.NothingShown());  // not even for the failing dialog
  }
}

TEST(FolderChooserTest, ChooseFolderGivesNothingForAFailure) {
  TScriptedDialogs Dialogs;
  Dialogs.Folders.push_back({std::nullopt, true});
  EXPECT_EQ(ChooseFolder(Dialogs, nullptr, "t", ""), "");
}

// The runners call their end handlers on their workers; the bar is set on the interface
// thread through the request queue, which the Qt event loop serves by itself.
TEST(RunnerHandlersTest, EncoderEndResetsTheBarThroughTheEventLoop) {
  FreshDialogs();
  const auto Form = StartWindow();
  // 40 is a value the encoder's end must change, so a bar already at 0 cannot pass the check below
  // by accident.
  Form->ProgressBar1->setValue(40);
  Form->CommandRunner1->CommandLine = "/bin/true";
  Form->CommandRunner1->Execute();
  // Only the event loop serves the request here: Stop, which serves it too, comes after.
  EXPECT_TRUE(RunLoopUntil([&] { return Form->ProgressBar1->value() == 0; }));
  EXPECT_TRUE(RunLoopUntil([&] { return !Form->CommandRunner1->IsRunning(); }));
  Form->CommandRunner1->Stop();
}

// The probe runner's end only sets the workflow's atomic flag; the 40 still shown after Stop means
// this end leaves the bar alone, unlike the encoder's.
TEST(RunnerHandlersTest, ProbeEndSetsTheFlagAndLeavesTheBar) {
  FreshDialogs();
  const auto Form = StartWindow();
  Form->ProgressBar1->setValue(40);
  Form->CommandRunner2->CommandLine = "/bin/true";
  Form->CommandRunner2->Execute();
  EXPECT_TRUE(RunLoopUntil([&] { return Form->FWorkflow->FProbeFinished.load(); }));
  Form->CommandRunner2->Stop();
  EXPECT_EQ(Form->ProgressBar1->value(), 40);
}

// The worker sets Ready before it calls Wake, so the check that the wake triggers already finds
// the predicate true.
TEST(WaitUntilTest, AWakeFromAnotherThreadEndsTheSleepAndTheDeadlineEndsTheWait) {
  std::atomic<bool> Ready{false};
  std::thread Worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Ready = true;
    platform::MainThreadQueue::Instance().Wake();
  });
  const auto Start = std::chrono::steady_clock::now();
  // Far beyond the wake: only the wake can end this wait in time.
  const bool Done = App().WaitUntil([&] { return Ready.load(); }, Start + std::chrono::seconds(30));
  Worker.join();
  EXPECT_TRUE(Done);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));

  // For a predicate that never holds, WaitUntil returns false, and only once the 120 ms deadline
  // has passed, neither early nor long after.
  const auto Again = std::chrono::steady_clock::now();
  EXPECT_FALSE(App().WaitUntil([] { return false; }, Again + std::chrono::milliseconds(120)));
  const auto Waited = std::chrono::steady_clock::now() - Again;
  EXPECT_GE(Waited, std::chrono::milliseconds(120));
  EXPECT_LT(Waited, std::chrono::seconds(5));
}

// SetPosition clamps to the bar's range: 99 shows as the maximum 10 and -3 as the minimum 0; with
// the range 0..0, any position shows as 0.
TEST(ProgressBarTest, PositionsOutsideTheRangeShowAsItsNearerEnd) {
  qt::TProgressBar Bar(nullptr);
  Bar.setRange(0, 10);
  struct {
    int Position, Shown;
  } const Cases[] = {{4, 4}, {99, 10}, {-3, 0}, {10, 10}, {0, 0}};
  for (const auto& Case : Cases) {
    Bar.SetPosition(Case.Position);
    EXPECT_EQ(Bar.value(), Case.Shown) << Case.Position;
  }
  Bar.setRange(0, 0);
  Bar.SetPosition(7);
  EXPECT_EQ(Bar.value(), 0);
}

// Guard runs each callable and turns an escaping exception's message into one recorded error box;
// the second Guard still running means the first exception went no further.
TEST(DefaultExceptionHandlerTest, AHandlersExceptionBecomesAnErrorBox) {
  TScriptedDialogs& Dialogs = FreshDialogs();
  bool After = false;
  App().Guard([] { throw std::runtime_error("建立目录：/x出错！"); });
  App().Guard([&] { After = true; });
  EXPECT_EQ(Dialogs.Errors, std::vector<std::string>{"建立目录：/x出错！"});
  EXPECT_TRUE(After);
}

// The queued lambda throws while the event loop delivers it; the wait ends once the message shows
// up among the scripted dialogs' errors.
TEST(DefaultExceptionHandlerTest, AnExceptionLeavingAnEventReachesTheHandlerNotQt) {
  TScriptedDialogs& Dialogs = FreshDialogs();
  QObject Target;
  QMetaObject::invokeMethod(
      &Target, [] { throw std::runtime_error("from an event"); }, Qt::QueuedConnection);
  EXPECT_TRUE(RunLoopUntil([&] { return !Dialogs.Errors.empty(); }));
  EXPECT_EQ(Dialogs.Errors, std::vector<std::string>{"from an event"});
}

// Answers the next modal dialog with Answer, once it shows.
void WhenModalShows(const std::function<void(QWidget&)>& Answer) {
  // The timer is armed before the blocking call that opens the dialog and fires inside that call's
  // own modal loop, polling every 10 ms. Answer is copied into the lambda, so the caller's
  // function object may die first.
  auto Owned = std::make_unique<QTimer>();
  Owned->setParent(qApp);  // the application owns it until it has answered
  QTimer* const Poll = Owned.release();
  QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
    if (QWidget* Modal = QApplication::activeModalWidget()) {
      // Stopping before Answer runs keeps the timer from firing again for the same box, which
      // stays active until Answer closes it; deleteLater waits until this handler has returned to
      // the event loop.
      Poll->stop();
      Poll->deleteLater();
      Answer(*Modal);
    }
  });
  Poll->start(10);
}

// Qt's own texts read Chinese as the program's do: the question box's buttons and the file
// dialogs. The command line's stay English, as the program's answers on the terminal are.
TEST(QtTextsTest, QtsOwnTextsAreSimplifiedChinese) {
  // One armed poll serves only the first modal box, so it is set up right before AskYesNo; it
  // records the Yes and No texts and then clicks No.
  qt::TQtDialogs Dialogs(ApplicationTitle);
  QStringList Buttons;
  WhenModalShows([&Buttons](QWidget& Modal) {
    auto& Box = dynamic_cast<QMessageBox&>(Modal);
    Buttons << Box.button(QMessageBox::Yes)->text() << Box.button(QMessageBox::No)->text();
    Box.button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(Dialogs.AskYesNo(nullptr, "正在转换，确定要退出吗？"));
  EXPECT_EQ(Buttons, QStringList({ToQt("是(&Y)"), ToQt("否(&N)")}));

  QFileDialog Files;
  Files.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(Files.labelText(QFileDialog::LookIn), ToQt("查找范围："));
  EXPECT_EQ(Files.labelText(QFileDialog::Accept), ToQt("打开(&O)"));
  EXPECT_EQ(Files.labelText(QFileDialog::Reject), ToQt("取消"));

  // translate returns its source text when no translation exists for that context, so an unchanged
  // English string means the command line's texts were left untranslated.
  EXPECT_EQ(QCoreApplication::translate("QCommandLineParser", "Usage: %1"),
            QStringLiteral("Usage: %1"));
}

// Return and Enter press the focused push button, as on Windows, once per press; a button
// that Qt presses itself (a dialog's) is not pressed twice.
TEST(ReturnKeyTest, ReturnAndEnterPressTheFocusedButton) {
  // Clicks is how often TheButton must be clicked over one press and release. AutoDefault makes it
  // a dialog-style button, which Qt itself presses on Return.
  struct TCase {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    bool AutoRepeat;
    bool Enabled;
    bool AutoDefault;
    int Clicks;
  };
  const TCase Cases[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, false, true, false, 1},
      {"Enter", Qt::Key_Enter, Qt::NoModifier, false, true, false, 1},
      {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, false, true, false, 1},
      {"a held key's repeats press no more", Qt::Key_Return, Qt::NoModifier, true, true, false, 0},
      {"Ctrl+Return is no press", Qt::Key_Return, Qt::ControlModifier, false, true, false, 0},
      {"another key is no press", Qt::Key_A, Qt::NoModifier, false, true, false, 0},
      {"a dialog's button, pressed by Qt", Qt::Key_Return, Qt::NoModifier, false, true, true, 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QWidget Window;
    QPushButton OtherButton(QStringLiteral("other"), &Window);  // goes before Window
    QPushButton TheButton(ToQt("新增"), &Window);
    QPushButton* const Other = &OtherButton;
    QPushButton* const Button = &TheButton;
    Button->move(0, 40);
    Button->setAutoDefault(Case.AutoDefault);
    int Clicks = 0;
    int OtherClicks = 0;
    QObject::connect(Button, &QPushButton::clicked, [&Clicks] { ++Clicks; });
    QObject::connect(Other, &QPushButton::clicked, [&OtherClicks] { ++OtherClicks; });
    Window.show();
    // The window is made active and the button focused so the events below reach the button; the
    // assert ends the case if focus landed elsewhere.
    QApplication::setActiveWindow(&Window);
    Button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Button);
    // Press and release are both sent, so a button acting on either one, or on both, is counted;
    // the expected 1 rules out a double press.
    QKeyEvent Press(QEvent::KeyPress, Case.Key, Case.Modifiers, QString(), Case.AutoRepeat);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &Press);
    QKeyEvent Release(QEvent::KeyRelease, Case.Key, Case.Modifiers, QString(), Case.AutoRepeat);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &Release);
    EXPECT_EQ(Clicks, Case.Clicks);
    EXPECT_EQ(OtherClicks, 0);
  }
}

// A disabled button, or a control that is no push button, takes Return as before.
TEST(ReturnKeyTest, ReturnLeavesOtherControlsAlone) {
  QPushButton Disabled(QStringLiteral("off"));
  int Clicks = 0;
  QObject::connect(&Disabled, &QPushButton::clicked, [&Clicks] { ++Clicks; });
  Disabled.setEnabled(false);
  QKeyEvent Return(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&Disabled, &Return);
  EXPECT_EQ(Clicks, 0);

  // The same Return event goes to a line edit, whose single returnPressed signal means Return
  // still reaches such a control unchanged.
  QLineEdit Field;
  int Returns = 0;
  QObject::connect(&Field, &QLineEdit::returnPressed, [&Returns] { ++Returns; });
  QCoreApplication::sendEvent(&Field, &Return);
  EXPECT_EQ(Returns, 1);
}

// In the window: Return on the folder button opens the folder chooser.
TEST(ReturnKeyTest, ReturnOnTheWindowsButtonPressesIt) {
  TScriptedDialogs& Dialogs = FreshDialogs();
  Dialogs.Folders.push_back({"/home/u/Video"});
  const auto Form = StartWindow();
  QKeyEvent Return(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The event goes straight to Button8; the scripted chooser opens once, and its path comes back
  // with the trailing slash.
  QCoreApplication::sendEvent(Form->Button8, &Return);
  EXPECT_EQ(Dialogs.FolderTitles.size(), 1u);
  EXPECT_EQ(Form->edtSaveDir->text(), ToQt("/home/u/Video/"));
}

TEST(QtDialogsTest, MessageBoxesCarryTheApplicationTitle) {
  qt::TQtDialogs Dialogs(ApplicationTitle);
  struct TSeen {
    QString Caption, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
  };
  // Each Answer call arms one poll that fills Seen when its box shows and then clicks Button; Seen
  // is captured by reference and lives until the checks below.
  const auto Answer = [](TSeen& Seen, QMessageBox::StandardButton Button) {
    WhenModalShows([&Seen, Button](QWidget& Modal) {
      auto& Box = dynamic_cast<QMessageBox&>(Modal);
      Seen = {Box.windowTitle(), Box.text(), Box.icon()};
      Box.button(Button)->click();
    });
  };
  TSeen Plain, Error, ErrorKind, Question;
  // Each answer is armed just before its own call, because a poll answers only the first modal box
  // it finds.
  Answer(Plain, QMessageBox::Ok);
  Dialogs.ShowMessage(nullptr, "请选择保存的文件夹");
  Answer(Error, QMessageBox::Ok);
  Dialogs.ShowError(nullptr, "出错！");
  Answer(ErrorKind, QMessageBox::Ok);
  Dialogs.ShowErrorDialog(nullptr, "建立目录：/x/出错！\r\n\r\n请检查目录名是否正确。");
  Answer(Question, QMessageBox::Yes);
  const bool Yes = Dialogs.AskYesNo(nullptr, "正在转换，确定要退出吗？");

  EXPECT_EQ(Plain.Caption, ToQt(ApplicationTitle));
  EXPECT_EQ(Plain.Text, ToQt("请选择保存的文件夹"));
  EXPECT_EQ(Plain.Icon, QMessageBox::NoIcon);
  EXPECT_EQ(Error.Caption, ToQt(ApplicationTitle));
  EXPECT_EQ(Error.Icon, QMessageBox::Critical);
  // The error kind of message dialog has its own caption.
  EXPECT_EQ(ErrorKind.Caption, QStringLiteral("Error"));
  EXPECT_EQ(ErrorKind.Text, ToQt("建立目录：/x/出错！\r\n\r\n请检查目录名是否正确。"));
  EXPECT_EQ(ErrorKind.Icon, QMessageBox::Critical);
  EXPECT_EQ(Question.Caption, ToQt(ApplicationTitle));
  EXPECT_EQ(Question.Icon, QMessageBox::Question);
  EXPECT_TRUE(Yes);
}

// Types Path into the file dialog's name field and presses Enter, as a user does.
void TypeIntoFileDialog(const QString& Path, QString* Title = nullptr) {
  // The name field is found by its object name in Qt's own dialog, and the ASSERT inside this
  // lambda returns only from the lambda. accept is invoked through the meta-object system, as if
  // Enter had been pressed.
  WhenModalShows([Path, Title](QWidget& Modal) {
    auto& Dialog = dynamic_cast<QFileDialog&>(Modal);
    if (Title) *Title = Dialog.windowTitle();
    auto* Name = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(Name, nullptr);
    Name->setText(Path);
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
}

class QtFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder's name keeps test processes that run at once from sharing a
    // folder; TearDown removes the folder with everything in it.
    Root = std::filesystem::temp_directory_path() /
           ("marlovent-dialogs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root / "old");
  }
  void TearDown() override { std::filesystem::remove_all(Root); }
  std::filesystem::path Root;
  qt::TQtDialogs Dialogs{ApplicationTitle};
};

TEST_F(QtFileDialogsTest, FolderBrowserTakesAnExistingOrANewFolder) {
  QString Title;
  TypeIntoFileDialog(ToQt((Root / "old").string()), &Title);
  EXPECT_EQ(Dialogs.BrowseForFolder(nullptr, "请选择文件", Root.string()), (Root / "old").string());
  EXPECT_EQ(Title, ToQt("请选择文件"));

  // A folder that does not exist yet: the conversion creates it.
  TypeIntoFileDialog(ToQt((Root / "new" / "sub").string()));
  EXPECT_EQ(Dialogs.BrowseForFolder(nullptr, "t", Root.string()), (Root / "new" / "sub").string());
  // A typed path that does not exist comes back as typed, and the dialog creates nothing, not even
  // the parent folder.
  EXPECT_FALSE(std::filesystem::exists(Root / "new"));
}

TEST_F(QtFileDialogsTest, OpenDialogFindsRealMediaInAnyLetterCase) {
  for (const char* Name : {"clip.RMVB", "Film.rm", "other.txt"}) std::ofstream(Root / Name) << "x";
  // Shown is shared, so the poll's copy of the lambda and the test see one set.
  const auto Shown = std::make_shared<std::set<QString>>();
  WhenModalShows([Shown](QWidget& Modal) {
    auto& Dialog = dynamic_cast<QFileDialog&>(Modal);
    Shown->insert(Dialog.nameFilters().join(u';'));
    Dialog.reject();
  });
  // The first dialog is rejected, so OpenFile gives no file, and the "|"-style filter shows as one
  // Qt filter holding both patterns.
  EXPECT_EQ(Dialogs.OpenFile(nullptr, "RM Files|*.RM;*.RMVB"), std::nullopt);
  EXPECT_EQ(*Shown, std::set<QString>{"RM Files (*.RM *.RMVB)"});

  TypeIntoFileDialog(ToQt((Root / "Film.rm").string()));
  EXPECT_EQ(Dialogs.OpenFile(nullptr, "RM Files|*.RM;*.RMVB"), (Root / "Film.rm").string());
}

// Reading a file's contents can block for good (a device's log under /proc, a dead network
// share), so neither dialog may open a file while it lists a folder: inotify sees every open.
TEST_F(QtFileDialogsTest, ListingAFolderNeverOpensAFile) {
  // Names that say nothing of the kind of file: a type guess would have to read them.
  for (const char* Name : {"notes", "Makefile", "data.unknownkind", "clip.rm"})
    std::ofstream(Root / Name) << "#!/bin/sh\nexit 0\n";
  std::filesystem::create_directories(Root / "sub");
  std::ofstream(Root / "sub" / "inner") << "x";
  // The watch is nonblocking, so the read loop below ends once the queued events are drained
  // instead of waiting for more. IN_OPEN and IN_ACCESS on both folders catch any open or read of a
  // file in them.
  const platform::UniqueFd Watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(Watch.Valid());
  for (const auto& Folder : {Root, Root / "sub"})
    ASSERT_GE(::inotify_add_watch(Watch.Get(), Folder.c_str(), IN_OPEN | IN_ACCESS), 0);

  // Shows the folder, waits until its model has listed it (icons and types included), and
  // cancels.
  const auto ListRootAndCancel = [this] {
    WhenModalShows([this](QWidget& Modal) {
      auto& Dialog = dynamic_cast<QFileDialog&>(Modal);
      auto* Model = Dialog.findChild<QFileSystemModel*>();
      ASSERT_NE(Model, nullptr);
      QObject::connect(
          Model, &QFileSystemModel::directoryLoaded, &Dialog,
          [&Dialog](const QString&) { QTimer::singleShot(200, &Dialog, &QDialog::reject); });
      Dialog.setDirectory(ToQt(Root.string()));
      Dialog.selectFile(ToQt((Root / "sub" / "in").string()));  // as typed, for the completer
    });
  };
  ListRootAndCancel();
  EXPECT_EQ(Dialogs.OpenFile(nullptr, "RM Files|*.RM;*.RMVB"), std::nullopt);
  ListRootAndCancel();
  EXPECT_EQ(Dialogs.BrowseForFolder(nullptr, "t", "/"), std::nullopt);

  std::vector<std::string> Opened;
  alignas(inotify_event) char Buffer[4096];
  // Each record is an inotify_event header followed by len bytes of name, so the step is the
  // header size plus len. Events on a watched folder itself carry no name, and IN_ISDIR drops the
  // sub folder, which leaves only the files that were opened or read.
  for (ssize_t Count; (Count = ::read(Watch.Get(), Buffer, sizeof Buffer)) > 0;) {
    for (char* At = Buffer; At < Buffer + Count;) {
      const auto* Event = reinterpret_cast<const inotify_event*>(At);
      if (Event->len > 0 && (Event->mask & IN_ISDIR) == 0) Opened.emplace_back(Event->name);
      At += sizeof(inotify_event) + Event->len;
    }
  }
  EXPECT_TRUE(Opened.empty()) << "opened: " << ::testing::PrintToString(Opened);
}

// The part before "|" becomes the label, and the ";"-separated patterns go into parentheses
// separated by spaces; a string without "|" passes unchanged.
TEST(QtNameFilterTest, WindowsFilterBecomesAQtFilter) {
  EXPECT_EQ(qt::QtNameFilter("RM Files|*.RM;*.RMVB"), "RM Files (*.RM *.RMVB)");
  EXPECT_EQ(qt::QtNameFilter("All (*)"), "All (*)");
}

class VirtualListTest : public ::testing::Test {
 protected:
  // Column A has width 0 and B width 80. OnData counts each request, records its row, and fills a
  // caption and one sub-item from the index; row 7, for example, gives "row 7" and "s7".
  void SetUp() override {
    View.AddColumn("A", 0);
    View.AddColumn("B", 80);
    View.resize(331, 200);
    View.OnData = [this](qt::TListItem& Item) {
      ++Asked;
      AskedRows.insert(Item.Index);
      Item.Caption = "row " + std::to_string(Item.Index);
      Item.SubItems.push_back("s" + std::to_string(Item.Index));
    };
  }
  QWidget Parent;
  qt::TVirtualListView View{&Parent};
  int Asked = 0;
  std::set<int> AskedRows;
};

TEST_F(VirtualListTest, AsksOnlyForTheRowsItShows) {
  // Of 10,000 rows, a 200-pixel-high view paints fewer than 40, all at the top. A direct model
  // query for row 9999 still fetches it through OnData: column 1 gives the sub-item and column 0
  // the caption.
  View.SetItemCount(10000);
  Parent.show();
  View.grab();  // paints
  EXPECT_GT(Asked, 0);
  EXPECT_LT(AskedRows.size(), 40u);
  EXPECT_LT(*AskedRows.rbegin(), 40);
  const QModelIndex Last = View.model()->index(9999, 1);
  EXPECT_EQ(View.model()->data(Last).toString(), "s9999");
  EXPECT_EQ(View.model()->data(View.model()->index(9999, 0)).toString(), "row 9999");
}

TEST_F(VirtualListTest, CountChangesKeepTheSelectedIndex) {
  View.SetItemCount(3);
  // Row 1 stays selected when the list grows to 4 rows and shrinks to 2, where it still exists. At
  // 1 row it is gone and the index becomes -1, and selecting row 5 of 1 leaves -1.
  View.SetItemIndex(1);
  View.SetItemCount(4);
  EXPECT_EQ(View.ItemIndex(), 1);
  View.SetItemCount(2);
  EXPECT_EQ(View.ItemIndex(), 1);
  View.SetItemCount(1);
  EXPECT_EQ(View.ItemIndex(), -1);  // the selected row went
  View.SetItemIndex(5);
  EXPECT_EQ(View.ItemIndex(), -1);
}

TEST_F(VirtualListTest, AFailingRowStaysEmptyAndIsReportedOnceAfterThePaint) {
  TScriptedDialogs& Dialogs = FreshDialogs();
  View.SetItemCount(3);
  // Row 1's OnData throws; the error is held during the paint and reported after it through the
  // event loop, only once although the second paint asks for the row again.
  View.OnData = [](qt::TListItem& Item) {
    if (Item.Index == 1) throw std::runtime_error("List index out of bounds (1)");
    Item.Caption = "fine";
  };
  Parent.show();
  View.grab();
  EXPECT_TRUE(Dialogs.Errors.empty());  // not from inside the paint
  View.grab();
  // RunLoopUntil waits for the first report; ProcessMessages then serves anything still queued, so
  // a second report of the same error would show in the check below.
  RunLoopUntil([&] { return !Dialogs.Errors.empty(); });
  App().ProcessMessages();
  EXPECT_EQ(Dialogs.Errors, std::vector<std::string>{"List index out of bounds (1)"});
  EXPECT_EQ(View.model()->data(View.model()->index(1, 0)).toString(), "");
  EXPECT_EQ(View.model()->data(View.model()->index(2, 0)).toString(), "fine");
}

// Outside a paint the list asks again each time, so a changed row never shows stale.
TEST_F(VirtualListTest, ChangedRowShowsWithoutACountChange) {
  View.SetItemCount(1);
  std::string Status = "准备就绪";
  // OnData reads Status by reference, so changing Status changes the next answer without any call
  // to SetItemCount.
  View.OnData = [&](qt::TListItem& Item) { Item.SubItems = {Status}; };
  EXPECT_EQ(View.model()->data(View.model()->index(0, 1)).toString(), ToQt("准备就绪"));
  Status = "完成";
  EXPECT_EQ(View.model()->data(View.model()->index(0, 1)).toString(), ToQt("完成"));
}

TEST_F(VirtualListTest, RefreshAsksAgain) {
  View.SetItemCount(2);
  int Generation = 0;
  View.OnData = [&](qt::TListItem& Item) { Item.Caption = std::to_string(Generation); };
  EXPECT_EQ(View.model()->data(View.model()->index(0, 0)).toString(), "0");
  Generation = 1;
  View.Refresh();
  EXPECT_EQ(View.model()->data(View.model()->index(0, 0)).toString(), "1");
}

}  // namespace
}  // namespace marlovent::testing
