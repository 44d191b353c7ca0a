// The main window as a fresh start shows it: defaults, layout, captions, tab order,
// hidden groups, pick-only lists, the skin, the banner page and closing.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <cstdlib>

#include "WindowTestSupport.h"
#include "qt/Label.h"
#include "qt/ProgressBar.h"
#include "qt/Text.h"
#include "qt/VirtualListView.h"

namespace marlovent::testing {
namespace {

using qt::ToQt;

QStringList Items(const QComboBox* Box) {
  QStringList Result;
  for (int At = 0; At < Box->count(); ++At) Result << Box->itemText(At);
  return Result;
}

QStringList List(std::initializer_list<const char*> Texts) {
  QStringList Result;
  for (const char* Text : Texts) Result << ToQt(Text);
  return Result;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dialogs = &FreshDialogs();
    Form = StartWindow();
  }
  TScriptedDialogs* Dialogs = nullptr;
  std::unique_ptr<TFrmMain> Form;
};

TEST_F(MainWindowTest, FreshStartShowsDefaultsAndAnEmptyQueue) {
  EXPECT_EQ(Form->cmbVideoKbps->currentText(), "120K");
  EXPECT_EQ(Form->cmbVideoFrame->currentText(), "14.985");
  EXPECT_EQ(Form->cmbVideoSize->currentText(), "176x144");
  EXPECT_EQ(Form->cmbAudioKbps->currentText(), "12.2K");
  EXPECT_EQ(Form->cmbAudioSample->currentText(), "8000");
  EXPECT_EQ(Form->cmbAudioTrack->currentText(), "1 - Mono");

  ASSERT_NE(Form->FFileList, nullptr);
  EXPECT_TRUE(Form->FFileList->empty());
  EXPECT_EQ(Form->lvwFiles->ItemCount(), 0);
  EXPECT_TRUE(Form->edtSaveDir->text().isEmpty());
  EXPECT_TRUE(Form->edtSaveDir->isReadOnly());
  EXPECT_EQ(Form->lblInfo->text(), ToQt("准备就绪"));
  EXPECT_EQ(Form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(Form->ProgressBar1->maximum(), 100);
  EXPECT_EQ(Form->ProgressBar1->value(), 0);
  EXPECT_FALSE(Form->FWorkflow->FProbeFinished);

  ASSERT_NE(Form->CommandRunner1, nullptr);
  ASSERT_NE(Form->CommandRunner2, nullptr);
  EXPECT_TRUE(Form->CommandRunner1->OnNewLine);
  EXPECT_TRUE(Form->CommandRunner1->OnTerminated);
  EXPECT_FALSE(Form->CommandRunner2->OnNewLine);  // the probe reads Lines instead
  EXPECT_TRUE(Form->CommandRunner2->OnTerminated);

  EXPECT_EQ(Form->FAppDir, AppDirOf(qt::TApplication::ExeName()));
  EXPECT_EQ(Form->FAppDir.back(), platform::PathSeparator);
  EXPECT_TRUE(Dialogs->NothingShown());
}

TEST_F(MainWindowTest, CaptionTitleAndFixedSize) {
  EXPECT_EQ(Form->windowTitle(), "Marlovent 5.2.1  e-mail:marlovent@example.com");
  EXPECT_EQ(App().Title(), "Marlovent 5.2  e-mail:marlovent@example.com");
  EXPECT_EQ(Form->Label3->text(), "e-mail marlovent@example.com ");

  EXPECT_EQ(Form->minimumSize(), QSize(533, 441));
  EXPECT_EQ(Form->maximumSize(), QSize(533, 441));
  const Qt::WindowFlags Flags = Form->windowFlags();
  EXPECT_FALSE(Flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(Flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(Flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(Form->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(Form->font().pixelSize(), 12);
  EXPECT_EQ(Form->font().families().value(0), "SimSun");
}

// Label3's address must be readable in full: it ends inside the window.
TEST_F(MainWindowTest, ContactAddressFitsTheWindow) {
  const QFontMetrics Metrics(Form->Label3->font());
  const int TextWidth = Metrics.horizontalAdvance(Form->Label3->text());
  EXPECT_LE(Form->Label3->x() + TextWidth, Form->width());
  EXPECT_LE(Form->Label3->geometry().bottom(), Form->height());
}

struct TPlace {
  const char* Name;
  const char* Parent;
  int Left, Top, Width, Height;
};

// Every control with a given size, at its place in its parent.
const TPlace Places[] = {
    {"WebBrowser1", "FrmMain", 0, 0, 533, 161},
    {"GroupBox3", "FrmMain", 0, 161, 533, 120},
    {"GroupBox6", "FrmMain", 0, 281, 533, 48},
    {"GroupBox2", "FrmMain", 0, 329, 533, 64},
    {"btnConvert", "FrmMain", 218, 401, 97, 33},
    {"Panel1", "GroupBox3", 2, 14, 331, 104},
    {"GroupBox5", "GroupBox3", 333, 14, 198, 104},
    {"GroupBox4", "GroupBox3", 529, 30, 255, 88},
    {"lvwFiles", "Panel1", 0, 0, 331, 80},
    {"Panel2", "Panel1", 0, 80, 331, 24},
    {"btnAdd", "Panel2", 16, 0, 75, 25},
    {"btnDelete", "Panel2", 107, 0, 75, 25},
    {"btnClear", "Panel2", 198, 0, 75, 25},
    {"GroupBox1", "Panel1", 312, 88, 178, 72},
    {"btnMoveToUp", "GroupBox1", 328, 16, 75, 25},
    {"btnMoveToDown", "GroupBox1", 416, 16, 75, 25},
    {"cmbVideoKbps", "GroupBox5", 72, 8, 120, 20},
    {"cmbVideoFrame", "GroupBox5", 72, 32, 120, 20},
    {"cmbVideoSize", "GroupBox5", 72, 56, 120, 20},
    {"cmbAudioKbps", "GroupBox4", 72, 8, 120, 20},
    {"cmbAudioSample", "GroupBox4", 72, 32, 120, 20},
    {"cmbAudioTrack", "GroupBox4", 72, 56, 120, 20},
    {"edtSaveDir", "GroupBox6", 72, 16, 353, 20},
    {"Button8", "GroupBox6", 440, 16, 85, 25},
    {"ProgressBar1", "GroupBox2", 112, 35, 409, 18},
};

// Labels size themselves to their text; only their corner is given.
const TPlace LabelCorners[] = {
    {"Label7", "GroupBox5", 8, 16, 0, 0},    {"Label8", "GroupBox5", 8, 38, 0, 0},
    {"Label9", "GroupBox5", 8, 60, 0, 0},    {"Label4", "GroupBox4", 8, 16, 0, 0},
    {"Label5", "GroupBox4", 8, 38, 0, 0},    {"Label6", "GroupBox4", 8, 60, 0, 0},
    {"Label10", "GroupBox6", 16, 20, 0, 0},  {"Label1", "GroupBox2", 16, 16, 0, 0},
    {"lblInfo", "GroupBox2", 112, 16, 0, 0}, {"Label2", "GroupBox2", 16, 40, 0, 0},
    {"Label3", "FrmMain", 384, 424, 150, 0},
};

TEST_F(MainWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
  for (const TPlace& Place : Places) {
    SCOPED_TRACE(Place.Name);
    const auto* Control = Form->findChild<QWidget*>(QString::fromLatin1(Place.Name));
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->parentWidget()->objectName(), Place.Parent);
    EXPECT_EQ(Control->geometry(), QRect(Place.Left, Place.Top, Place.Width, Place.Height));
  }
  for (const TPlace& Place : LabelCorners) {
    SCOPED_TRACE(Place.Name);
    const auto* Control = Form->findChild<QLabel*>(QString::fromLatin1(Place.Name));
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->parentWidget()->objectName(), Place.Parent);
    EXPECT_EQ(Control->pos(), QPoint(Place.Left, Place.Top));
    if (Place.Width > 0) {
      EXPECT_EQ(Control->width(), Place.Width);
    }
    // Nothing of the text is cut off.
    EXPECT_GE(Control->width(), Control->fontMetrics().horizontalAdvance(Control->text()));
    EXPECT_GE(Control->height(), Control->fontMetrics().height());
  }
}

TEST_F(MainWindowTest, CaptionsOfGroupsAndButtons) {
  const std::pair<const char*, const char*> Captions[] = {
      {"GroupBox3", "设置"},      {"GroupBox6", "输出"},     {"GroupBox2", "进度"},
      {"GroupBox5", "视频选项"},  {"GroupBox4", "音频选项"}, {"GroupBox1", ""},
      {"btnAdd", "新增"},         {"btnDelete", "删除"},     {"btnClear", "清空"},
      {"btnMoveToUp", "上移"},    {"btnMoveToDown", "下移"}, {"Button8", "设置输出目录"},
      {"btnConvert", "立即转换"}, {"Label7", "质量(KBps)"},  {"Label8", "视频帧频"},
      {"Label9", "视频大小"},     {"Label4", "质量(KBps)"},  {"Label5", "音频采样率"},
      {"Label6", "音频声道数"},   {"Label10", "输出目录"},   {"Label1", "当前操作描述"},
      {"Label2", "当前文件进度"}};
  for (const auto& [Name, Caption] : Captions) {
    SCOPED_TRACE(Name);
    const QObject* Control = Form->findChild<QObject*>(QString::fromLatin1(Name));
    ASSERT_NE(Control, nullptr);
    QString Text;
    if (const auto* Box = qobject_cast<const QGroupBox*>(Control)) Text = Box->title();
    if (const auto* Button = qobject_cast<const QPushButton*>(Control)) Text = Button->text();
    if (const auto* Label = qobject_cast<const QLabel*>(Control)) Text = Label->text();
    EXPECT_EQ(Text, ToQt(Caption));
  }
  const QAbstractItemModel* Model = Form->lvwFiles->model();
  EXPECT_EQ(Model->columnCount(), 2);
  EXPECT_EQ(Model->headerData(0, Qt::Horizontal).toString(), ToQt("文件路径"));
  EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), ToQt("状态"));
}

TEST_F(MainWindowTest, ComboBoxesOfferOnlyTheirItems) {
  const std::pair<QComboBox*, QStringList> Lists[] = {
      {Form->cmbVideoKbps, List({"40K", "80K", "120K", "256K", "512K"})},
      {Form->cmbVideoFrame, List({"7", "14.985", "23.975", "25.000", "29.970"})},
      {Form->cmbVideoSize,
       List({"128x96", "128x160", "176x144", "320x240", "352x288", "704x576", "1408x1152"})},
      {Form->cmbAudioKbps,
       List({"4.75K", "5.15K", "6.9K", "6.7K", "7.4K", "7.95K", "10.2K", "12.2K"})},
      {Form->cmbAudioSample, List({"8000"})},
      {Form->cmbAudioTrack, List({"1 - Mono"})}};
  for (const auto& [Box, Expected] : Lists) {
    SCOPED_TRACE(Box->objectName().toStdString());
    EXPECT_EQ(Items(Box), Expected);
    EXPECT_FALSE(Box->isEditable());
    EXPECT_EQ(Box->lineEdit(), nullptr);  // nothing to type into
  }
}

// The widgets Tab reaches from Start, in order, as Qt walks the focus chain, until it
// comes back to Start.
std::vector<std::string> TabWalk(QWidget* Start) {
  std::vector<std::string> Names;
  for (QWidget* At = Start->nextInFocusChain(); At != Start; At = At->nextInFocusChain()) {
    if ((At->focusPolicy() & Qt::TabFocus) && At->isVisible() && At->isEnabled())
      Names.push_back(At->objectName().toStdString());
  }
  return Names;
}

TEST_F(MainWindowTest, TabGoesBitrateFrameSizeFrameRateThenOnThroughTheWindow) {
  Form->show();
  const std::vector<std::string> Expected = {
      "cmbVideoSize", "cmbVideoFrame", "lvwFiles",   "btnAdd",     "btnDelete",
      "btnClear",     "Button8",       "edtSaveDir", "btnConvert", "WebBrowser1"};
  EXPECT_EQ(TabWalk(Form->cmbVideoKbps), Expected);
}

TEST_F(MainWindowTest, HiddenGroupsStayHiddenWhenTheWindowShows) {
  Form->show();
  EXPECT_TRUE(Form->isVisible());
  const std::vector<QWidget*> Hiddens = {
      Form->GroupBox1,    Form->btnMoveToUp,    Form->btnMoveToDown, Form->GroupBox4,
      Form->cmbAudioKbps, Form->cmbAudioSample, Form->cmbAudioTrack};
  for (QWidget* Hidden : Hiddens) {
    SCOPED_TRACE(Hidden->objectName().toStdString());
    EXPECT_FALSE(Hidden->isVisible());
  }
  const std::vector<QWidget*> Showns = {
      Form->lvwFiles,      Form->btnAdd,       Form->btnDelete,  Form->btnClear, Form->cmbVideoKbps,
      Form->cmbVideoFrame, Form->cmbVideoSize, Form->edtSaveDir, Form->Button8,  Form->btnConvert,
      Form->ProgressBar1,  Form->WebBrowser1,  Form->Label3};
  for (QWidget* Shown : Showns) {
    SCOPED_TRACE(Shown->objectName().toStdString());
    EXPECT_TRUE(Shown->isVisible());
  }
}

TEST_F(MainWindowTest, StartAppliesTheThirdSkinAndOpensTheBanner) {
  ASSERT_EQ(Form->SkinStore1.Store.size(), 5u);
  for (std::size_t At = 0; At < 5; ++At) {
    EXPECT_EQ(Form->SkinStore1.Store[At].Name, "SkinItem" + std::to_string(At));
    EXPECT_FALSE(Form->SkinStore1.Store[At].Data.empty());
  }
  EXPECT_TRUE(Form->SkinData1.Active());
  EXPECT_EQ(Form->SkinData1.Skin(), Form->SkinStore1.Store[2].Data);
  EXPECT_EQ(Form->styleSheet(), ToQt(Form->SkinStore1.Store[2].Data));

  EXPECT_EQ(Form->WebBrowser1->source().toString(), "qrc:/banner.html");
  const QString Page = Form->WebBrowser1->toPlainText();
  EXPECT_TRUE(Page.contains("Marlovent"));
  EXPECT_TRUE(Page.contains("marlovent@example.com"));
  EXPECT_TRUE(Form->WebBrowser1->openExternalLinks());
}

// The pixels that differ clearly (not a mere shade) between two pictures of the same size.
int StrongChanges(const QImage& Before, const QImage& After) {
  if (Before.size() != After.size()) return -1;
  int Count = 0;
  for (int Y = 0; Y < Before.height(); ++Y)
    for (int X = 0; X < Before.width(); ++X) {
      const QRgb A = Before.pixel(X, Y);
      const QRgb B = After.pixel(X, Y);
      const int Distance = std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) +
                           std::abs(qBlue(A) - qBlue(B));
      if (Distance >= 150) ++Count;
    }
  return Count;
}

// Every skin marks the focused control (a button, a pick list, the field, the queue) so that
// it can be seen, without moving anything: the control and the queue's rows stay where they were.
TEST_F(MainWindowTest, EverySkinMarksTheFocusedControl) {
  Form->show();
  QApplication::setActiveWindow(Form.get());
  QCoreApplication::processEvents();
  // Offscreen it always is; a real window system (Windows under Wine) may keep the focus.
  if (!Form->isActiveWindow()) GTEST_SKIP() << "the window system gave the window no focus";
  QWidget* const Controls[] = {Form->btnAdd, Form->cmbVideoKbps, Form->edtSaveDir, Form->lvwFiles};
  for (std::size_t At = 0; At < Form->SkinStore1.Store.size(); ++At) {
    SCOPED_TRACE("SkinItem" + std::to_string(At));
    Form->SkinData1.LoadFromCollection(Form->SkinStore1, int(At));
    Form->SkinData1.SetActive(true);
    for (QWidget* Control : Controls) {
      SCOPED_TRACE(Control->objectName().toStdString());
      Form->btnConvert->setFocus();
      QCoreApplication::processEvents();
      const QRect Place = Control->geometry();
      const QRect Rows = Form->lvwFiles->viewport()->geometry();
      const QImage Plain = Control->grab().toImage();
      Control->setFocus();
      QCoreApplication::processEvents();
      ASSERT_EQ(QApplication::focusWidget(), Control);
      // At least half a ring around the control turns a clearly different colour.
      EXPECT_GE(StrongChanges(Plain, Control->grab().toImage()), Place.width() + Place.height());
      EXPECT_EQ(Control->geometry(), Place);
      EXPECT_EQ(Form->lvwFiles->viewport()->geometry(), Rows);
    }
  }
}

TEST(SkinStoreTest, FewerThanThreeSkinsLoadNothingAndRaiseNothing) {
  FreshDialogs();
  TFrmMain Form(App());
  Form.SkinStore1.Store.resize(2);
  EXPECT_NO_THROW(Form.FormCreate());
  EXPECT_TRUE(Form.SkinData1.Active());
  EXPECT_TRUE(Form.SkinData1.Skin().empty());
  EXPECT_TRUE(Form.styleSheet().isEmpty());
  EXPECT_NE(Form.FFileList, nullptr);  // the later steps ran
  EXPECT_EQ(Form.cmbVideoKbps->currentText(), "120K");
}

TEST(AppDirTest, FolderOfTheExecutableWithItsTrailingSlash) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/opt/m/marlovent", "/opt/m/"},
      {"/marlovent", "/"},
      {"/home/u/视频 工具/marlovent", "/home/u/视频 工具/"},
      {"marlovent", ""}};
  for (const auto& [Exe, Dir] : Cases) EXPECT_EQ(AppDirOf(Exe), Dir) << Exe;
}

// Closing the main window ends the program's message loop.
TEST_F(MainWindowTest, ClosingWithAnEmptyQueueEndsWithoutAMessage) {
  App().SetMainForm(*Form);
  ASSERT_EQ(App().MainForm(), Form.get());
  QTimer Limit;  // a loop that does not end fails the test instead of hanging it
  Limit.setSingleShot(true);
  QObject::connect(&Limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  Limit.start(10000);
  QMetaObject::invokeMethod(
      Form.get(), [&] { Form->close(); }, Qt::QueuedConnection);
  EXPECT_EQ(App().Run(), 0);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->FFileList, nullptr);
  EXPECT_TRUE(Dialogs->NothingShown());
}

// The current operation's text can be a whole path, or the reason a tool is missing: the label
// keeps its band above the progress bar and elides the middle of a longer text, so that the
// file name stays in sight; the whole text is its tooltip and its accessible name. A text set
// through a QLabel pointer (QLabel::setText is not virtual) shows the same.
TEST_F(MainWindowTest, InfoLabelElidesALongTextInItsMiddle) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Start;  // what stays visible of the text's start and its end
    const char* End;
    bool ThroughQLabel;
  };
  const TCase Cases[] = {
      {"a long path",
       "正在转换 /home/u/视频/一个很长的文件夹名字/又一个很长的文件夹/第一季/剧集/a rather long "
       "film name.rmvb",
       "正在转换 /home", "film name.rmvb", false},
      {"a long path set through a QLabel pointer",
       "正在转换 /home/u/视频/一个很长的文件夹名字/又一个很长的文件夹/第一季/剧集/another long "
       "film name.rm",
       "正在转换 /home", "film name.rm", true},
      {"a missing tool's reason",
       "找不到程序 mplayer 和 ffprobe（在 /opt/tools/with/a/very/long/folder/name/for/marlovent/ "
       "和 PATH 中）",
       "找不到程序 mplayer", "和 PATH 中）", true},
  };
  qt::TLabel* Label = Form->lblInfo;
  const QRect Band = Label->geometry();
  EXPECT_EQ(Band.topLeft(), QPoint(112, 16));
  EXPECT_EQ(Band.width(), Form->ProgressBar1->width());
  EXPECT_LT(Band.bottom(), Form->ProgressBar1->y());
  const auto SetText = [&](const QString& Text, bool ThroughQLabel) {
    if (ThroughQLabel)
      static_cast<QLabel*>(Label)->setText(Text);
    else
      Label->setText(Text);
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QString Text = ToQt(Case.Text);
    SetText(Text, Case.ThroughQLabel);
    ASSERT_GT(Label->fontMetrics().horizontalAdvance(Text), Band.width());
    // Hovered before it was drawn with this text, it already tells the whole text.
    QHelpEvent Hover(QEvent::ToolTip, QPoint(5, 5), Label->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(Label, &Hover);
    EXPECT_EQ(Label->toolTip(), Text);
    (void)Label->grab();
    EXPECT_EQ(Label->geometry(), Band);
    EXPECT_EQ(Label->text(), Text);
    const QString Shown = Label->ShownText();
    EXPECT_TRUE(Shown.startsWith(ToQt(Case.Start))) << Shown.toStdString();
    EXPECT_TRUE(Shown.endsWith(ToQt(Case.End))) << Shown.toStdString();
    EXPECT_TRUE(Shown.contains(QChar(0x2026))) << Shown.toStdString();
    EXPECT_LE(Label->fontMetrics().horizontalAdvance(Shown), Band.width());
    EXPECT_EQ(Label->toolTip(), Text);
    QAccessibleInterface* Access = QAccessible::queryAccessibleInterface(Label);
    ASSERT_NE(Access, nullptr);
    EXPECT_EQ(Access->text(QAccessible::Name), Text);

    // A text that fits shows whole, without a tooltip, in the same band.
    SetText(ToQt("转换完成"), Case.ThroughQLabel);
    (void)Label->grab();
    EXPECT_EQ(Label->ShownText(), ToQt("转换完成"));
    EXPECT_TRUE(Label->toolTip().isEmpty());
    EXPECT_EQ(Label->geometry(), Band);
  }
  // A path with markup in its name is shown as it is.
  SetText(ToQt("正在转换 /home/u/<b>a</b>.rm"), true);
  EXPECT_EQ(Label->textFormat(), Qt::PlainText);
}

// Qt's own texts are Chinese as the window's are, on Linux from Qt's translations, on Windows
// from the "translations" folder beside the program.
TEST(QtTextsTest, TheQuestionBoxSaysYesAndNoInChinese) {
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), ToQt("是(&Y)"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), ToQt("否(&N)"));
}

// The captions keep sizing themselves to their text, from their corner.
TEST_F(MainWindowTest, CaptionsFitTheirText) {
  for (const qt::TLabel* Caption : {Form->Label1, Form->Label2, Form->Label7, Form->Label10}) {
    SCOPED_TRACE(Caption->objectName().toStdString());
    EXPECT_FALSE(Caption->Elides());
    EXPECT_EQ(Caption->size(), Caption->sizeHint());
  }
  EXPECT_TRUE(Form->lblInfo->Elides());
}

}  // namespace
}  // namespace marlovent::testing
