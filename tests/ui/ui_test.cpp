// Tests of the windowing layer on the offscreen platform: layout building, control lookup,
// notifications, texts and languages, timers, messages, menus, display scale.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/debug_sink.h"
#include "ui/builder.h"
#include "ui/color_palette.h"
#include "ui/control.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/style.h"
#include "ui/texts.h"
#include "ui/tray_menu.h"
#include "ui/window.h"

// The test library finds a printer through the namespace of the argument's type. QString lives in
// the global namespace, so this has to stay outside zova::ui; inside it, a failed comparison would
// not show the text readably.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
// Prints a list of notifications on one line, as [click OkBtn, selectchanged free_check], so that
// a failed comparison of orders can be read.
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace zova::ui {
namespace {

// Falls back to the current folder when the variable is not set, so the tests can also be started
// by hand from the top of the source tree.
QString SourceDir() {
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".");
}

// A control of a class registered with the factory; records its attributes.
class CTestControlUI : public QWidget, public IControlUI {
 public:
  using QWidget::QWidget;
  // The short name, without the C and UI around it. The layout uses this name while the factory
  // knows the class as "CTestControlUI", so the tests cover the step from one to the other.
  QString GetClass() const override { return QStringLiteral("TestControl"); }
  // Stored as "name=value", for example "Shape=round". Returning true tells the caller that the
  // attribute was taken.
  bool SetAttribute(const QString& name, const QString& value) override {
    attributes.append(name + u'=' + value);
    return true;
  }
  // Records the id and returns true; the timer test expects that no "timer" notification reaches
  // the window as well.
  bool OnTimer(int id) override {
    timer_ids.append(id);
    return true;
  }
  QStringList attributes;
  QList<int> timer_ids;
};

// A copy of what a test compares. The sender is kept as its name and not as a pointer, so a note
// stays readable after its control is deleted.
struct Note {
  QString type;
  QString name;
  std::intptr_t w = 0;
};

// Records what the layers below tell a window: classes asked for, notifications, messages and the
// threads they ran on. Tests clear the lists just before the action they look at, so that set-up
// traffic does not count.
class TestWnd : public WindowImplBase {
 public:
  QString GetSkinFile() const override { return QStringLiteral("xml_test"); }
  // Returning null hands the class on to the factory and to Qt. The names are recorded before the
  // choice, which shows that the window is asked first even for classes Qt knows.
  QWidget* CreateControl(const QString& class_name, QWidget* parent) override {
    asked.append(class_name);
    if (class_name == QStringLiteral("OwnThing")) return new QLabel(QStringLiteral("own"), parent);
    return nullptr;
  }
  // An empty name means that the class is not a placeholder and is built in the normal way.
  QString GetPlaceholderFile(const QString& class_name) override {
    return class_name == QStringLiteral("PartPlaceholder") ? QStringLiteral("XML_PART") : QString();
  }
  // The note is stored before the hook runs, so a hook that changes something and causes further
  // notifications leaves them in the order they happened.
  void Notify(TNotifyUI& msg) override {
    notes.push_back({msg.sType, SenderName(msg), msg.wParam});
    if (on_notify) on_notify(msg);
  }
  std::intptr_t HandleMessage(const TMessage& msg, bool& handled) override {
    messages.push_back(msg);
    message_threads.push_back(QThread::currentThread());
    // Two cases are claimed: the close message while keep_open is set, which refuses the close,
    // and the test's own ids from 0x400 up. Everything else is only recorded and goes on to the
    // window's default handling.
    handled = (msg.id == kMsgClose && keep_open) || msg.id >= 0x400;
    // Twice wParam, so that a sender can tell a real answer from a default zero: 21 gives 42.
    return msg.id >= 0x400 ? static_cast<std::intptr_t>(msg.wParam * 2) : 0;
  }
  // The notifications of one type, or all but the focus changes (clicks move the focus).
  QStringList Types(const QString& type_filter = QString()) const {
    QStringList out;
    for (const Note& n : notes) {
      const bool focus =
          n.type == QStringLiteral("setfocus") || n.type == QStringLiteral("killfocus");
      // Without a filter the focus changes are left out; with one, the type has to be equal, so
      // asking for "setfocus" still finds them.
      if (type_filter.isEmpty() ? !focus : n.type == type_filter)
        out.append(n.type + u' ' + n.name);
    }
    return out;
  }
  // As Types() but with the focus changes, for the tests that are about focus or that must show
  // nothing else happened.
  QStringList All() const {
    QStringList out;
    for (const Note& n : notes) out.append(n.type + u' ' + n.name);
    return out;
  }
  QStringList asked;
  std::vector<Note> notes;
  std::vector<TMessage> messages;
  std::vector<QThread*> message_threads;
  std::function<void(TNotifyUI&)> on_notify;
  bool keep_open = false;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resource manager is one object for the whole process, so it is reset first or a test
    // would inherit the language and paths of the one before. The path must be set before the
    // lists are loaded, and the language follows once they are there.
    auto& res = CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(SourceDir() + QStringLiteral("/tests/ui/skin"));
    ASSERT_TRUE(res.LoadResource());
    ASSERT_TRUE(res.LoadLanguage(QStringLiteral("lan_a.xml")));
    // Must come before the window is created: the layout contains a "TestControl", which the
    // builder can only make through this entry.
    CControlFactory::Instance().RegistControl(
        QStringLiteral("CTestControlUI"),
        [](QWidget* parent) { return new CTestControlUI(parent); });
    // The stopping flag is static and shared by the windows; sends and queued calls give up while
    // it is set.
    WindowImplBase::SetStopping(false);
    wnd = std::make_unique<TestWnd>();
    ASSERT_TRUE(wnd->Create(nullptr, QStringLiteral("hello_key")));
    wnd->ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
    // "windowinit" is delivered through the event loop. Without this it would arrive in the middle
    // of a test, after the notes were cleared.
    QCoreApplication::processEvents();  // "windowinit"
  }
  void TearDown() override { wnd.reset(); }
  template <typename T = QWidget>
  T* Find(const char* name) {
    // Looks up by name and type. A missing control is reported by name, and null is still
    // returned, so a test that cannot go on asserts on the result itself.
    T* w = wnd->FindControl<T>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::unique_ptr<TestWnd> wnd;
};

// ---- building and lookup

TEST_F(UiTest, BuilderAsksTheCallbackReplacesPlaceholdersAndUsesTheFactory) {
  // The callback is asked for every element class, including those Qt knows.
  EXPECT_TRUE(wnd->asked.contains(QStringLiteral("QPushButton")));
  // The placeholder element became the root of part.ui, under the element's name.
  QWidget* slot = Find("part_slot");
  // The slot is the placeholder element after replacement; the part's own button must be a direct
  // child of it, with no extra widget in between.
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(
      WindowImplBase::FindSubControlByName(slot, QStringLiteral("part_button"))->parentWidget(),
      slot);
  // Elements inside the placeholder's own file are created by the same callback.
  auto* own = Find<QLabel>("part_own");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->text(), QStringLiteral("own"));
  // "TestControl" resolved through the factory as "CTestControlUI"; its dynamic property
  // reached SetAttribute.
  auto* made = dynamic_cast<CTestControlUI*>(Find("factory_made"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->attributes.contains(QStringLiteral("Shape=round")));
  // Our own controls answer with their GetClass(). For Qt's widgets the names are mapped: a push
  // button is a "Button", and a check box is an "Option" just as a radio button would be.
  EXPECT_EQ(GetClassOf(made), QStringLiteral("TestControl"));
  EXPECT_EQ(GetClassOf(Find("OkBtn")), QStringLiteral("Button"));
  EXPECT_EQ(GetClassOf(Find("free_check")), QStringLiteral("Option"));
}

TEST_F(UiTest, UnknownOrEscapingLayoutsAreRefused) {
  CDialogBuilder builder;
  // An unknown name gives null and a text for the error, so the caller can report why no window
  // came up.
  EXPECT_EQ(builder.Create(QStringLiteral("XML_NOPE")), nullptr);
  EXPECT_FALSE(builder.ErrorText().isEmpty());
  // Names that climb out of the skin folder with "..", or that are absolute, do not resolve, even
  // where such a file exists.
  EXPECT_EQ(builder.Create(QStringLiteral("../CMakeLists.txt")), nullptr);
  EXPECT_TRUE(
      CResourceManager::Instance().ResolvePath(QStringLiteral("../../etc/passwd")).isEmpty());
  EXPECT_TRUE(CResourceManager::Instance().ResolvePath(QStringLiteral("/etc/passwd")).isEmpty());
  // A name of an included list resolves, without regard to case.
  EXPECT_TRUE(CResourceManager::Instance()
                  .GetSkinFile(QStringLiteral("xml_Part"))
                  .endsWith(QStringLiteral("/parts/part.ui")));
}

TEST_F(UiTest, FindControlIgnoresAsciiCase) {
  QWidget* ok = Find("OkBtn");
  EXPECT_EQ(wnd->FindControl(QStringLiteral("okbtn")), ok);
  EXPECT_EQ(wnd->FindControl(QStringLiteral("OKBTN")), ok);
  EXPECT_EQ(wnd->FindControl(QStringLiteral("ROOT")), wnd->GetRoot());
  // Only the case of letters is ignored. Spaces count, and an empty name finds nothing, although
  // many widgets have an empty object name.
  EXPECT_EQ(wnd->FindControl(QStringLiteral("okbtn ")), nullptr);
  EXPECT_EQ(wnd->FindControl(QString()), nullptr);
  // The typed lookup gives null for a control that exists but is of another class, so the result
  // can be used without a cast.
  EXPECT_EQ(wnd->FindControl<QSlider>(QStringLiteral("okbtn")), nullptr);  // wrong type
  EXPECT_EQ(WindowImplBase::FindSubControlByName(Find("pages"), QStringLiteral("PAGE_1")),
            Find("page_1"));
  // The search stays below the given control: "okbtn" is in the window but not inside the pages.
  EXPECT_EQ(WindowImplBase::FindSubControlByName(Find("pages"), QStringLiteral("okbtn")), nullptr);
}

// ---- notifications

TEST_F(UiTest, WindowInitComesFirstAndOnce) {
  // It was delivered while SetUp ran the event loop, so it is already the first note here.
  ASSERT_FALSE(wnd->notes.empty());
  EXPECT_EQ(wnd->notes.front().type, QStringLiteral("windowinit"));
  EXPECT_EQ(wnd->Types(QStringLiteral("windowinit")).size(), 1);
  wnd->notes.clear();
  // A change of size is reported in the name of the root control. The list may hold other notes as
  // well, so the test asks whether it contains this one.
  wnd->resize(wnd->width() + 30, wnd->height());
  QCoreApplication::processEvents();
  EXPECT_TRUE(wnd->Types().contains(QStringLiteral("windowsize root")));
}

TEST_F(UiTest, ButtonClickNotifiesClick) {
  wnd->notes.clear();
  QTest::mouseClick(Find<QPushButton>("OkBtn"), Qt::LeftButton);
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("click OkBtn")});
}

TEST_F(UiTest, OptionInAGroupClicksThenSelectsAndClearsTheOtherSilently) {
  auto* a = Find<QRadioButton>("mode_option_0");
  auto* b = Find<QRadioButton>("mode_option_1");
  // A point on the round mark itself. The button may be wider than its mark and text, and a click
  // on the empty part to the right would not count as a hit.
  const QPoint indicator(6, b->height() / 2);
  wnd->notes.clear();
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  // Option 0 loses its mark without a note of its own, so a handler hears only of the option that
  // was chosen.
  EXPECT_EQ(wnd->Types(), (QStringList{QStringLiteral("click mode_option_1"),
                                       QStringLiteral("selectchanged mode_option_1")}));
  // Searched from the back, so this is the latest "selectchanged"; its value 1 means selected.
  EXPECT_EQ(std::find_if(wnd->notes.rbegin(), wnd->notes.rend(),
                         [](const Note& n) { return n.type == QStringLiteral("selectchanged"); })
                ->w,
            1);
  // Clicking the selected option of a group keeps it selected: a click, no change.
  wnd->notes.clear();
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("click mode_option_1")});
  // Programmatic selection: with and without a notification; the group follows either way.
  wnd->notes.clear();
  // The last argument says whether to notify. Loading stored settings into a page needs the silent
  // form, or every option set would look like a choice of the user.
  SetSelected(a, true, false);
  EXPECT_TRUE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
  EXPECT_TRUE(wnd->notes.empty());
  SetSelected(b, true, true);
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("selectchanged mode_option_1")});
  // A group may be cleared entirely by the program.
  SetSelected(b, false, false);
  // Qt ignores unchecking the checked button of an exclusive group, so SetSelected has to do more
  // than pass the state on for both to be off here.
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
}

TEST_F(UiTest, UngroupedOptionTogglesWithSelectChangedBothWays) {
  auto* check = Find<QCheckBox>("free_check");
  const QPoint indicator(6, check->height() / 2);
  wnd->notes.clear();
  // Two clicks on a box that belongs to no group: on, then off. Unlike a group, both changes are
  // notified.
  QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, indicator);
  QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_EQ(wnd->Types(),
            (QStringList{
                QStringLiteral("click free_check"), QStringLiteral("selectchanged free_check"),
                QStringLiteral("click free_check"), QStringLiteral("selectchanged free_check")}));
  const auto selects = std::count_if(wnd->notes.begin(), wnd->notes.end(), [](const Note& n) {
    return n.type == QStringLiteral("selectchanged");
  });
  ASSERT_EQ(selects, 2);
  std::vector<std::intptr_t> states;
  for (const Note& n : wnd->notes) {
    if (n.type == QStringLiteral("selectchanged")) states.push_back(n.w);
  }
  // The value carries the new state, 1 after the first click and 0 after the second, so a handler
  // need not ask the control.
  EXPECT_EQ(states, (std::vector<std::intptr_t>{1, 0}));
}

TEST_F(UiTest, SliderDragSendsMoveValuesThenOneValueChangedOnRelease) {
  auto* slider = Find<QSlider>("DPI_slider_3");
  // The slider's own way to fill in a style option is protected, so the fields that decide where
  // the handle is drawn are copied by hand. They have to match the slider, or the press would miss
  // the handle.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->value();
  option.sliderValue = slider->value();
  const QPoint handle =
      slider->style()
          ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
          .center();
  wnd->notes.clear();
  // The press has to land on the handle to start a drag; on the groove it would be a page step
  // instead.
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
  QTest::mouseMove(slider, handle + QPoint(60, 0));
  QTest::mouseMove(slider, handle + QPoint(120, 0));
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(120, 0));
  const QStringList types = wnd->Types();
  // At least one move and the release. The number of moves is left open, since two mouse moves
  // need not give exactly two changes of the value.
  ASSERT_GE(types.size(), 2);
  EXPECT_GT(slider->value(), 0);
  // Everything but the last note must be a move, so handlers can preview on "movevaluechanged" and
  // store once on "valuechanged".
  for (int i = 0; i + 1 < types.size(); ++i) {
    EXPECT_EQ(types[i], QStringLiteral("movevaluechanged DPI_slider_3")) << i;
  }
  EXPECT_EQ(types.back(), QStringLiteral("valuechanged DPI_slider_3"));
  // A key step is a user change too; a programmatic one notifies only when asked.
  wnd->notes.clear();
  slider->setFocus();
  // The value was checked above to be over 0, so one step down really changes it. There is no
  // release to wait for, so a key step gives "valuechanged" straight away.
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(wnd->Types(QStringLiteral("valuechanged")),
            QStringList{QStringLiteral("valuechanged DPI_slider_3")});
  wnd->notes.clear();
  // Neither our helper without its flag nor Qt's own setter may notify; otherwise a page that
  // shows the device's values would send them back to it.
  SetValue(slider, 10);
  slider->setValue(20);
  EXPECT_TRUE(wnd->Types(QStringLiteral("valuechanged")).isEmpty());
  SetValue(slider, 30, true);
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("valuechanged DPI_slider_3")});
  SetValue(slider, 1000);
  // A value out of range is held at the slider's maximum, 100, and not refused.
  EXPECT_EQ(slider->value(), 100);
}

TEST_F(UiTest, ComboSelectionByTheUserSendsItemSelect) {
  auto* combo = Find<QComboBox>("light_combo_modeSelect");
  combo->setFocus();
  wnd->notes.clear();
  // On a closed combo the key moves the selection by one, here from 0 to 1, which counts as a
  // choice by the user.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(wnd->Types(QStringLiteral("itemselect")),
            QStringList{QStringLiteral("itemselect light_combo_modeSelect")});
  wnd->notes.clear();
  EXPECT_TRUE(SelectItem(combo, 2, false));
  EXPECT_TRUE(wnd->notes.empty());
  EXPECT_TRUE(SelectItem(combo, 0, true));
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("itemselect light_combo_modeSelect")});
  EXPECT_EQ(wnd->notes.back().w, 0);
  // The combo has three items, so 3 is just past the end. Indexes outside the range, -1 included,
  // are refused with false even when a notification is asked for.
  EXPECT_FALSE(SelectItem(combo, 3, true));
  EXPECT_FALSE(SelectItem(combo, -1, true));
  // Items carry user data.
  const int i = AddItem(combo, QStringLiteral("hello_key"), 42);
  EXPECT_EQ(GetItemData(combo, i).toInt(), 42);
  EXPECT_EQ(combo->itemText(i), QStringLiteral("Hello"));
  // An index past the end gives an invalid value and no failure.
  EXPECT_FALSE(GetItemData(combo, 99).isValid());
  // Lists: selection and activation.
  auto* list = Find<QListWidget>("macro_name_list");
  wnd->notes.clear();
  EXPECT_TRUE(SelectItem(list, 1, true));
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("itemselect macro_name_list")});
  wnd->notes.clear();
  list->setCurrentRow(0);  // by the program: no notification
  EXPECT_TRUE(wnd->notes.empty());
  // The list must hold the real focus for what follows, and a window that is not active does not
  // give it.
  wnd->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd.get()));
  list->setFocus();
  wnd->notes.clear();
  QTest::keyClick(list, Qt::Key_Down);  // by the user
  EXPECT_EQ(GetCurSel(list), 1);
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("itemselect macro_name_list")});
  // Tab layouts show a page and never notify.
  auto* pages = Find<QStackedWidget>("pages");
  wnd->notes.clear();
  // Showing a page is something the program does, so it is silent even though SelectItem() is
  // called here without saying so.
  EXPECT_TRUE(SelectItem(pages, 1));
  EXPECT_EQ(GetCurSel(pages), 1);
  EXPECT_TRUE(wnd->notes.empty());
}

TEST_F(UiTest, FocusChangeSendsKillFocusThenSetFocus) {
  // Focus moves between controls only in an active window; without waiting for it, neither note
  // would be sent.
  wnd->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd.get()));
  auto* a = Find<QLineEdit>("edit_a");
  auto* b = Find<QLineEdit>("edit_b");
  // Edit a is focused and the notes are cleared before the real step, so the lists below hold just
  // the move from a to b.
  a->setFocus();
  QCoreApplication::processEvents();
  wnd->notes.clear();
  b->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd->All(),
            (QStringList{QStringLiteral("killfocus edit_a"), QStringLiteral("setfocus edit_b")}));
  // Typing notifies "textchanged"; the number-only edit refuses letters and the range.
  wnd->notes.clear();
  QTest::keyClicks(b, QStringLiteral("x"));
  EXPECT_EQ(wnd->All(), QStringList{QStringLiteral("textchanged edit_b")});
  a->setFocus();
  // The letter is dropped on its own and the digits around it stay: "2a9" becomes "29".
  QTest::keyClicks(a, QStringLiteral("2a9"));
  EXPECT_EQ(a->text(), QStringLiteral("29"));
  QTest::keyClicks(a, QStringLiteral("9"));
  EXPECT_EQ(a->text(), QStringLiteral("29"));  // 299 > 255
}

TEST_F(UiTest, SendNotifyDeliversOwnTypes) {
  wnd->notes.clear();
  // A type the layer does not know travels the same way as the built-in ones, so pages can define
  // their own.
  wnd->SendNotify(Find("OkBtn"), QStringLiteral("click_select_end"), 5, 6);
  ASSERT_EQ(wnd->notes.size(), 1u);
  EXPECT_EQ(wnd->notes[0].type, QStringLiteral("click_select_end"));
  EXPECT_EQ(wnd->notes[0].w, 5);
  // The owner is found from any depth: this button comes from the placeholder's file. A widget
  // that was never put in a window has no owner.
  EXPECT_EQ(WindowImplBase::OwnerOf(Find("part_button")), wnd.get());
  QLabel orphan;
  EXPECT_EQ(WindowImplBase::OwnerOf(&orphan), nullptr);
}

// ---- texts and languages

TEST_F(UiTest, LanguageKeysResolveAndFollowTheLanguage) {
  auto* probe = Find<QLabel>("text_test");
  // Setting a text looks it up as a language key first.
  SetText(probe, QStringLiteral("hello_key"));
  EXPECT_EQ(GetText(probe), QStringLiteral("Hello"));
  SetText(probe, QStringLiteral("no_such_key"));
  EXPECT_EQ(GetText(probe), QStringLiteral("no_such_key"));  // unknown keys show as themselves

  auto* title = Find<QLabel>("title_label");
  auto* edit = Find<QLineEdit>("edit_a");
  auto* combo = Find<QComboBox>("light_combo_modeSelect");
  EXPECT_EQ(title->text(), QStringLiteral("Hello"));  // from the layout
  EXPECT_EQ(title->toolTip(), QStringLiteral("Type here"));
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("Type here"));
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Hello"));
  EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Hello"));
  // The key is kept beside the shown text; it is what a later change of language looks up again.
  EXPECT_EQ(GetTextKey(title), QStringLiteral("hello_key"));

  auto* button = Find<QPushButton>("OkBtn");
  // This goes past SetText(), so the stored key is out of date. At the change of language the
  // current text differs from what was resolved before and is taken as the key: the button then
  // shows the text for "tip_key".
  button->setText(QStringLiteral("tip_key"));  // through Qt: becomes the new key at the change
  // The content of an edit belongs to the user. Even when it happens to equal a key, it must not
  // be translated; just the placeholder text follows the language.
  edit->setText(QStringLiteral("hello_key"));  // what a user typed stays as typed

  ASSERT_TRUE(CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_b.xml")));
  SetText(probe, QStringLiteral("hello_key"));
  EXPECT_EQ(GetText(probe), QStringLiteral("你好"));
  EXPECT_EQ(title->text(), QStringLiteral("你好"));
  EXPECT_EQ(title->toolTip(), QStringLiteral("在此输入"));
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("在此输入"));
  EXPECT_EQ(combo->itemText(0), QStringLiteral("你好"));
  // The item "b" is no key, so it stays as it is while its neighbour changes.
  EXPECT_EQ(combo->itemText(1), QStringLiteral("b"));
  EXPECT_EQ(wnd->windowTitle(), QStringLiteral("你好"));
  EXPECT_EQ(button->text(), QStringLiteral("在此输入"));
  EXPECT_EQ(edit->text(), QStringLiteral("hello_key"));
  EXPECT_EQ(Find<QPushButton>("part_button")->text(), QStringLiteral("你好"));
  EXPECT_EQ(CResourceManager::Instance().GetLanguageName(), QStringLiteral("B"));

  // A language file that cannot be read leaves the texts as they are.
  EXPECT_FALSE(CResourceManager::Instance().LoadLanguage(QStringLiteral("missing.xml")));
  EXPECT_EQ(title->text(), QStringLiteral("你好"));
}

TEST(LanguageTable, ReadsTheShippedTableAndToleratesBadFiles) {
  // Reads the table that ships with the program, not a test copy, so the order of its entries is
  // checked too: the first must be lan_cn.xml.
  const auto table =
      ReadLanguageTable(SourceDir() + QStringLiteral("/DefaultData/Language.config"));
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table[0].file, QStringLiteral("lan_cn.xml"));
  EXPECT_FALSE(table[1].name.isEmpty());
  EXPECT_TRUE(ReadLanguageTable(QStringLiteral("/nonexistent/Language.config")).empty());
  QTemporaryDir dir;
  QFile bad(dir.filePath(QStringLiteral("Language.config")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The object is cut off in the middle and its value is a number instead of a list. Like the
  // missing file above, this gives an empty table and no exception.
  bad.write("{\"Language\": 5");
  bad.close();
  EXPECT_TRUE(ReadLanguageTable(bad.fileName()).empty());
}

// ---- timers

TEST_F(UiTest, ControlTimerFiresUntilKilledAndRestartReplacesThePendingOne) {
  QWidget* ok = Find("OkBtn");
  int fired = 0;
  wnd->on_notify = [&](TNotifyUI& msg) {
    if (msg.sType == QStringLiteral("timer") && msg.pSender == ok && msg.wParam == 7) {
      ++fired;
      // A timer repeats until it is killed. At 10 ms it could fire about 15 times in the wait of
      // 150 ms, so the count of 1 shows that killing it from inside its own notification works.
      wnd->KillTimer(ok, 7);  // handlers stop their timer first, as the pages do
    }
  };
  wnd->SetTimer(ok, 7, 10);
  EXPECT_TRUE(wnd->HasTimer(ok, 7));
  QTest::qWait(150);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(wnd->HasTimer(ok, 7));

  // Started again before it fires: the first start is replaced (one firing, after the second).
  fired = 0;
  wnd->SetTimer(ok, 7, 300);
  QTest::qWait(20);
  // Same control and id, so this replaces the first start. The check 400 ms later is about 420 ms
  // after the first start, past its 300 ms, and well before the second one is due at about 720 ms.
  wnd->SetTimer(ok, 7, 700);
  QTest::qWait(400);  // past the first deadline
  EXPECT_EQ(fired, 0);
  QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);

  // Killed before it fires: nothing.
  fired = 0;
  wnd->SetTimer(ok, 7, 20);
  // Killed at once, before the event loop has run; the wait of 80 ms is four times the period.
  wnd->KillTimer(ok, 7);
  QTest::qWait(80);
  EXPECT_EQ(fired, 0);
}

TEST_F(UiTest, ControlsOfOurOwnReceiveTheirTimersAndWindowTimersBecomeMessages) {
  auto* made = dynamic_cast<CTestControlUI*>(Find("factory_made"));
  ASSERT_NE(made, nullptr);
  wnd->notes.clear();
  wnd->SetTimer(made, 3, 5);
  QTRY_VERIFY_WITH_TIMEOUT(!made->timer_ids.isEmpty(), 2000);
  wnd->KillTimer(made, 3);
  EXPECT_EQ(made->timer_ids.front(), 3);
  // The control handled its timer itself, so the window is not told a second time.
  EXPECT_TRUE(wnd->Types(QStringLiteral("timer")).isEmpty());

  wnd->messages.clear();
  // Without a control the timer belongs to the window. It arrives as a kMsgTimer message with the
  // id in wParam, not as a notification.
  wnd->SetTimer(1011, 5);
  QTRY_VERIFY_WITH_TIMEOUT(!wnd->messages.empty(), 2000);
  wnd->KillTimer(1011);
  EXPECT_EQ(wnd->messages.front().id, kMsgTimer);
  EXPECT_EQ(wnd->messages.front().wParam, 1011u);

  // A control that goes away takes its timers with it.
  auto* temp = new QLabel(wnd->GetRoot());
  // The wait after the deletion is six periods long, so a timer that survived its control would
  // fire and be noticed.
  wnd->SetTimer(temp, 9, 5);
  delete temp;
  QTest::qWait(30);
  EXPECT_FALSE(wnd->HasTimer(temp, 9));
}

TEST_F(UiTest, DeletingAWindowWithControlTimersRunning) {
  // The window's controls are deleted after the window's own members (by QWidget), while their
  // timers are still running.
  wnd->SetTimer(Find("OkBtn"), 7, 1000);
  // Short periods and a short wait: these timers have already fired when the window goes, while
  // the one of a second is still pending. Both states are covered.
  wnd->SetTimer(Find("factory_made"), 3, 5);
  wnd->SetTimer(1011, 5);
  QTest::qWait(20);
  // Qt deletes children in the order they were added. This label comes after the timer objects, so
  // its clean-up runs when they are already gone.
  auto* late = new QLabel(wnd.get());  // deleted after the timers
  wnd->SetTimer(late, 1, 1000);
  const QList<QTimer*> timers = wnd->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
  // One for each start above: two controls, the window itself and the late label.
  ASSERT_GE(timers.size(), 4);
  int gone = 0;
  for (QTimer* timer : timers) QObject::connect(timer, &QObject::destroyed, [&gone] { ++gone; });
  wnd.reset();
  // Timers that were handed to deleteLater() would still be waiting, as this test runs no event
  // loop after the reset; sending the deferred deletions lets them be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gone, timers.size());  // every timer went with the window
}

// ---- messages

TEST_F(UiTest, MessagesFromWorkersRunOnTheUserInterfaceThread) {
  wnd->messages.clear();
  wnd->message_threads.clear();
  // -1 marks "no answer yet"; the handler returns twice wParam, so it cannot give that value here.
  std::atomic<std::intptr_t> answer{-1};
  std::thread worker([&] {
    wnd->PostMessage(0xC11, 1, 2, QByteArray("abc"));
    // A post returns at once, while a send waits until the user-interface thread has handled the
    // message.
    answer = wnd->SendMessage(0xC12, 21, 0);
  });
  // This wait runs the event loop, which is what answers the worker. Joining first would block
  // both threads on each other.
  QTRY_VERIFY_WITH_TIMEOUT(answer.load() != -1, 5000);
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  ASSERT_EQ(wnd->messages.size(), 2u);
  EXPECT_EQ(wnd->messages[0].id, 0xC11u);
  // The bytes travel with the message, so the worker's own array need not live until it is
  // handled. The post was made first and is also handled first.
  EXPECT_EQ(wnd->messages[0].data, QByteArray("abc"));
  EXPECT_EQ(wnd->messages[1].id, 0xC12u);
  for (QThread* t : wnd->message_threads) EXPECT_EQ(t, QThread::currentThread());
  // On the user-interface thread itself a send is a direct call.
  EXPECT_EQ(wnd->SendMessage(0x500, 4), 8);
}

TEST_F(UiTest, BlockedSendReturnsEarlyWhenTheProgramStops) {
  std::atomic<bool> returned{false};
  std::atomic<std::intptr_t> result{-1};
  std::thread worker([&] {
    result = wnd->SendMessage(0x600, 1);
    returned = true;
  });
  // The user-interface thread does not run its event loop here, so the send stays blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Still waiting after 50 ms, so the return below is caused by the flag and not by an answer.
  EXPECT_FALSE(returned.load());
  WindowImplBase::SetStopping(true);
  // Waits up to one second by sleeping. It must not process events, since that would answer the
  // send and hide what is tested.
  for (int i = 0; i < 200 && !returned; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(returned.load());
  worker.join();
  // A send that was given up returns 0; had the message been handled, the answer would be 2.
  EXPECT_EQ(result.load(), 0);
  QCoreApplication::processEvents();  // the queued call finds the program stopping: no handling
  for (const TMessage& m : wnd->messages) EXPECT_NE(m.id, 0x600u);
  // The flag is shared by the windows of the process, so it is taken back before the window is
  // used or destroyed.
  WindowImplBase::SetStopping(false);
}

TEST_F(UiTest, WithoutATrayTheWindowIsMinimisedInsteadOfHidden) {
  CTrayIcon tray;
  const bool shown = tray.CreateTrayIcon(wnd.get(), QIcon(), QStringLiteral("AT42 ZOVA"));
  EXPECT_EQ(shown, CTrayIcon::IsAvailable());
  EXPECT_EQ(tray.IsVisible(), shown);
  // The window is told whether an icon is there. With none, a hidden window could not be brought
  // back, so it is minimised and the answer is false.
  EXPECT_EQ(wnd->HideToTray(tray.IsVisible()), shown);
  if (shown) {
    EXPECT_FALSE(wnd->isVisible());
  } else {  // the offscreen platform has no tray
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(wnd->isMinimized());
  }
  wnd->ShowWindow();
  EXPECT_FALSE(wnd->isMinimized());
  // HideToTray() trusts its argument and does not look for a tray itself, so the hiding can be
  // tested on a platform that has none.
  EXPECT_TRUE(wnd->HideToTray(true));
  EXPECT_FALSE(wnd->isVisible());
}

TEST_F(UiTest, LookupFollowsDeletedAndRenamedControls) {
  QWidget* ok = Find("OkBtn");
  ASSERT_EQ(wnd->FindControl(QStringLiteral("okbtn")), ok);
  ok->setObjectName(QStringLiteral("renamed"));
  // The lookup must not answer from a remembered name: after renaming, the old name finds nothing
  // and the new one finds the control.
  EXPECT_EQ(wnd->FindControl(QStringLiteral("okbtn")), nullptr);
  EXPECT_EQ(wnd->FindControl(QStringLiteral("RENAMED")), ok);
  // Deleted behind the window's back; the lookup must not return the old pointer.
  delete ok;
  EXPECT_EQ(wnd->FindControl(QStringLiteral("renamed")), nullptr);
  auto* added = new QPushButton(wnd->GetRoot());
  added->setObjectName(QStringLiteral("OkBtn"));
  added->show();
  // A control made by hand is not known to the window's bridging of signals until it is attached.
  // Attaching comes after the name is set and makes its clicks arrive as notifications.
  wnd->AttachControl(added);
  EXPECT_EQ(wnd->FindControl(QStringLiteral("okbtn")), added);
  wnd->notes.clear();
  QTest::mouseClick(added, Qt::LeftButton);  // bridged once attached
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("click OkBtn")});
}

TEST_F(UiTest, PagesAreBuiltAddedByIndexAndRemoved) {
  auto* pages = Find<QStackedWidget>("pages");
  // Built without a parent, so the page belongs to nobody until it is inserted. The window's
  // callbacks are used all the same: "part_own" is the label made by CreateControl().
  QWidget* page = wnd->BuildLayout(QStringLiteral("XML_PART"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("part_own"))->text(), QStringLiteral("own"));
  EXPECT_TRUE(InsertChild(pages, page, 1));
  // Attached after the insertion, when the page is part of the window; this resolves its texts and
  // connects its controls.
  wnd->AttachControl(page);
  EXPECT_EQ(GetChildCount(pages), 3);
  EXPECT_EQ(GetChildAt(pages, 1), page);
  // Inserting at 1 moved the old page 1 up to 2.
  EXPECT_EQ(GetChildIndex(pages, Find("page_1")), 2);
  QPushButton* inside = page->findChild<QPushButton*>(QStringLiteral("part_button"));
  EXPECT_EQ(inside->text(), QStringLiteral("Hello"));  // texts resolved on attach
  // The page has to be the current one for a click to be a realistic one; the note of the click
  // then comes from a control inside it.
  SelectItem(pages, 1);
  wnd->notes.clear();
  QTest::mouseClick(inside, Qt::LeftButton);
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("click part_button")});
  EXPECT_TRUE(RemoveChild(pages, page));
  // The second removal finds that the page is no longer a child and says so.
  EXPECT_FALSE(RemoveChild(pages, page));
  EXPECT_EQ(GetChildCount(pages), 2);
  EXPECT_EQ(wnd->BuildLayout(QStringLiteral("XML_NONE")), nullptr);

  // A box layout counts its widgets only, not its spacers; a plain container its children.
  QWidget* root = wnd->GetRoot();
  const int count = GetChildCount(root);
  auto* first = new QLabel(QStringLiteral("first"));
  EXPECT_TRUE(InsertChild(root, first, 0));
  EXPECT_EQ(GetChildAt(root, 0), first);
  EXPECT_EQ(GetChildAt(root, 1), Find("text_test"));
  EXPECT_EQ(GetChildCount(root), count + 1);
  // An index past the end is refused and not rounded down to "append".
  EXPECT_FALSE(InsertChild(root, new QLabel(root), count + 5));
  QWidget* box = Find("fixed_box");
  ASSERT_EQ(GetChildCount(box), 1);
  auto* placed = new QLabel;
  // This box has no layout, so its order is that of its children. Index 0 therefore means placing
  // the new label in front of an existing sibling.
  EXPECT_TRUE(InsertChild(box, placed, 0));
  EXPECT_EQ(GetChildAt(box, 0), placed);
  EXPECT_EQ(GetChildAt(box, 1), Find("placed_label"));
  EXPECT_EQ(GetChildAt(box, 2), nullptr);
  // No container at all is answered with null, like an index past the end.
  EXPECT_EQ(GetChildAt(nullptr, 0), nullptr);
}

TEST_F(UiTest, LooksAndImagesOfControls) {
  auto* ok = Find<QPushButton>("OkBtn");
  SetBkColor(ok, QColor(0x11, 0x22, 0x33));
  SetForeImage(ok, QStringLiteral("common/badge.png"));
  // The colour is written with its alpha first: opaque 0x11, 0x22, 0x33 becomes #ff112233.
  EXPECT_TRUE(ok->styleSheet().contains(QStringLiteral("#ff112233")));
  // A relative image name is resolved into the skin folder, so the sheet holds the full path.
  EXPECT_TRUE(ok->styleSheet().contains(QStringLiteral("/tests/ui/skin/common/badge.png")));
  SetForeImage(ok, QString());  // clearing one part keeps the others
  // The looks of a control are kept as separate parts and the sheet is written anew from them, so
  // clearing the image takes out its line and leaves the colour.
  EXPECT_FALSE(ok->styleSheet().contains(QStringLiteral("image:")));
  EXPECT_TRUE(ok->styleSheet().contains(QStringLiteral("#ff112233")));
  // An absolute path, as of a picture the user picked, is used as it is, with its space.
  SetBkImage(Find("root"), QStringLiteral("/tmp/user chosen.png"));
  EXPECT_TRUE(Find("root")->styleSheet().contains(QStringLiteral("/tmp/user chosen.png")));
  SetBkColor(nullptr, Qt::red);  // missing controls are ignored
  QTemporaryDir dir;
  QPixmap a(8, 8), b(8, 8);
  a.fill(Qt::red);
  b.fill(Qt::green);
  ASSERT_TRUE(a.save(dir.filePath(QStringLiteral("a.png"))));
  ASSERT_TRUE(b.save(dir.filePath(QStringLiteral("b.png"))));
  auto* option = Find<QRadioButton>("mode_option_1");
  SetOptionImages(option, dir.filePath(QStringLiteral("a.png")),
                  dir.filePath(QStringLiteral("b.png")));
  // The two pictures become the unchecked and checked states of one icon, so the change of look
  // needs no handler. Red is expected for off and green for on.
  const QImage off = option->icon().pixmap(8, 8, QIcon::Normal, QIcon::Off).toImage();
  const QImage on = option->icon().pixmap(8, 8, QIcon::Normal, QIcon::On).toImage();
  EXPECT_EQ(off.pixel(4, 4), QColor(Qt::red).rgb());
  EXPECT_EQ(on.pixel(4, 4), QColor(Qt::green).rgb());
}

TEST_F(UiTest, PaletteAndListUserActionsNotify) {
  auto* palette = new CColorPaletteUI(wnd->GetRoot());
  palette->setObjectName(QStringLiteral("deng_Color_Pallet"));
  palette->resize(200, 150);
  palette->show();
  wnd->AttachControl(palette);
  wnd->notes.clear();
  // A colour set by the program is stored without a notification, as with the other controls.
  palette->SetSelectColor(QColor(0, 255, 0));
  EXPECT_TRUE(wnd->notes.empty());
  EXPECT_EQ(palette->GetSelectColor().rgb(), QColor(0, 255, 0).rgb());
  QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));  // red, saturated
  EXPECT_EQ(wnd->Types(), QStringList{QStringLiteral("colorchanged deng_Color_Pallet")});
  // The point near the top left corner is red at nearly full strength. The bounds leave room
  // because the click is two pixels in, not exactly on the corner.
  EXPECT_LE(palette->GetSelectColor().hue(), 5);
  EXPECT_GT(palette->GetSelectColor().saturation(), 240);

  auto* list = Find<QListWidget>("macro_name_list");
  wnd->notes.clear();
  // Row 1 is not the current one at the start, so the first press also gives an "itemselect"
  // before the activation.
  const QPoint second = list->visualItemRect(list->item(1)).center();
  // A double click as the platform delivers it: press, release, press, double click, release.
  for (QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The buttons argument describes the state after the event, so it is empty for a release.
    const bool down = type != QEvent::MouseButtonRelease;
    // Sent to the viewport, because in a scrolling view that is the widget which receives the
    // mouse, and the position is in its coordinates.
    QMouseEvent event(type, QPointF(second), QPointF(list->viewport()->mapToGlobal(second)),
                      Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
  }
  const QStringList types = wnd->Types();
  EXPECT_EQ(types.front(), QStringLiteral("itemselect macro_name_list"));
  EXPECT_EQ(types.back(), QStringLiteral("itemactivate macro_name_list"))
      << types.join(u',').toStdString();
  // The activation carries the row, 1, in its value.
  EXPECT_EQ(wnd->notes.back().w, 1);
}

TEST_F(UiTest, CloseIsOfferedToTheWindowFirst) {
  wnd->keep_open = true;
  // The close message is claimed by the test window, so the window stays.
  wnd->close();
  EXPECT_TRUE(wnd->isVisible());
  wnd->keep_open = false;
  wnd->messages.clear();
  // Must be set before ShowModal(), which runs its own event loop and does not return until the
  // window is closed. The number given to Close() comes back as its result.
  QTimer::singleShot(20, wnd.get(), [this] { wnd->Close(7); });
  EXPECT_EQ(wnd->ShowModal(), 7);
  EXPECT_FALSE(wnd->isVisible());
  std::vector<std::uint32_t> ids;  // activation changes may come in between
  for (const TMessage& m : wnd->messages) {
    if (m.id != kMsgActivate) ids.push_back(m.id);
  }
  // The order matters to handlers: the window is asked with kMsgClose while it can still refuse,
  // and kMsgDestroy follows when it is really going.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{kMsgClose, kMsgDestroy}));
}

// ---- menus

TEST_F(UiTest, MenuItemsArriveAsMenuCommandsWithTheirNames) {
  QMenu* menu = CMenuWnd::Build(QStringLiteral("XML_MENU"), wnd.get());
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (QAction* a : menu->actions())
    names.append(a->isSeparator() ? QStringLiteral("-") : a->objectName());
  // The sub-menu shows up as an action without a name, hence the empty entry; its own items are
  // not in this list.
  EXPECT_EQ(names, (QStringList{QStringLiteral("setwnd_menu"), QStringLiteral("-"), QString(),
                                QStringLiteral("exit")}));  // the sub-menu's action is unnamed
  QMenu* sub = menu->findChild<QMenu*>(QStringLiteral("more"));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->actions().size(), 1);
  EXPECT_EQ(sub->actions()[0]->text(), QStringLiteral("About"));  // a language key
  // Building makes just the menu. Only after this step does a triggered action reach the window.
  CMenuWnd::Connect(menu, wnd.get());
  wnd->messages.clear();
  sub->actions()[0]->trigger();
  // The command is posted and not sent, so the window sees it once events are processed.
  QCoreApplication::processEvents();
  ASSERT_EQ(wnd->messages.size(), 1u);
  EXPECT_EQ(wnd->messages[0].id, kMsgMenuCommand);
  // The item's object name is the command, carried as bytes; renaming an item in the layout
  // changes what the handlers have to compare with.
  EXPECT_EQ(wnd->messages[0].data, QByteArray("about_menu"));
  EXPECT_EQ(CMenuWnd::Build(QStringLiteral("XML_NONE"), wnd.get()), nullptr);
  delete menu;
}

// ---- display scale and style

TEST_F(UiTest, DisplayScaleScalesSizesAndComesBack) {
  QWidget* box = Find("fixed_box");
  QWidget* placed = Find("placed_label");
  // 144 over 96 is a scale of 1.5. The box of 100 by 40 becomes 150 by 60, the label at 10, 4 of
  // 60 by 20 moves to 15, 6 with 90 by 30, the spacing goes from 4 to 6 and the font from 14 to 21
  // pixels.
  wnd->SetDPI(144);
  EXPECT_EQ(wnd->GetDPI(), 144);
  EXPECT_EQ(box->minimumSize(), QSize(150, 60));
  EXPECT_EQ(placed->geometry(), QRect(15, 6, 90, 30));
  // The window takes the scaled size unless its content needs more.
  EXPECT_EQ(wnd->size(), QSize(600, 450).expandedTo(wnd->minimumSizeHint()));
  EXPECT_EQ(Find("root")->layout()->spacing(), 6);
  EXPECT_DOUBLE_EQ(WindowImplBase::ScaleOf(box), 1.5);
  EXPECT_TRUE(wnd->styleSheet().contains(QStringLiteral("21px")));
  // Going back must give the exact old numbers, so sizes are to be worked out from their unscaled
  // values, not from the last scaled ones, where rounding would add up.
  wnd->SetDPI(96);
  EXPECT_EQ(box->minimumSize(), QSize(100, 40));
  EXPECT_EQ(placed->geometry(), QRect(10, 4, 60, 20));
  EXPECT_EQ(wnd->size(), QSize(400, 300).expandedTo(wnd->minimumSizeHint()));
  EXPECT_EQ(Find("root")->layout()->spacing(), 4);
  // A scale of zero would shrink everything to nothing; the call is ignored and the old value
  // stays.
  wnd->SetDPI(0);  // refused
  EXPECT_EQ(wnd->GetDPI(), 96);
}

TEST_F(UiTest, ASizeFromTheStyleSheetIsScaledOnceForAControlAddedAtAScale) {
  wnd->SetDPI(144);
  auto* tall = new QLabel(Find("root"));
  // The style sheet selects by this property, so it has to be set before the label is polished.
  tall->setProperty("class", QStringLiteral("tall"));
  // Styled at the window's scale before it is attached, as a page built later is.
  tall->ensurePolished();
  wnd->AttachControl(tall);
  // 20 in the sheet gives 30 at 1.5. The sheet was already scaled when it set this height, and
  // scaling the control again on attach would make it 45.
  EXPECT_EQ(tall->minimumHeight(), 30);
  wnd->SetDPI(96);
  // The attached label took 20 as its unscaled height, which is what the way back to 96 and up
  // again relies on.
  EXPECT_EQ(tall->minimumHeight(), 20);
  wnd->SetDPI(144);
  EXPECT_EQ(tall->minimumHeight(), 30);
}

// Counts the restyles (style changes) a control receives.
class StyleChangeCounter : public QObject {
 public:
  int count = 0;

 protected:
  // Returning false lets the event go on to the control: the filter counts and changes nothing.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StyleChange) ++count;
    return false;
  }
};

TEST_F(UiTest, AnUnchangedDisplayScaleOrFaceDoesNotRestyleTheControls) {
  auto* label = Find<QLabel>("title_label");
  // A first polish may itself send style changes, so it is done before the counter is installed.
  label->ensurePolished();
  StyleChangeCounter counter;
  label->installEventFilter(&counter);
  // The display scale is applied at 96 DPI and then at the chosen one: both 96 here.
  wnd->SetDPI(96);
  wnd->SetDPI(96);
  // Setting the face that is already in use has to be noticed as no change, as with the scale.
  wnd->SetFontFace(wnd->GetFontFace());
  EXPECT_EQ(counter.count, 0);
  // A real change still restyles them.
  wnd->SetDPI(144);
  // Shows that the counter works at all; without it the zero above could pass for the wrong
  // reason.
  EXPECT_GT(counter.count, 0);
  EXPECT_TRUE(wnd->styleSheet().contains(QStringLiteral("21px")));
  label->removeEventFilter(&counter);
}

// Counts the restyles of controls that were already styled: each one costs a full polish.
class RestyleOfStyledCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // The attribute is set once a widget has been polished, so a style change before that is the
    // normal first styling and is not counted. The type is checked before the cast because an
    // application-wide filter also sees objects that are no widgets.
    if (event->type() == QEvent::StyleChange && object->isWidgetType() &&
        static_cast<QWidget*>(object)->testAttribute(Qt::WA_WState_Polished)) {
      ++count;
    }
    return false;
  }
};

TEST_F(UiTest, APageBuiltIntoItsContainerIsStyledOnce) {
  // The page holds a stacked widget whose first page scrolls a combo and a label, as the device
  // pages do: a scroll area styles its body as it takes it.
  auto* pages = Find<QStackedWidget>("pages");
  RestyleOfStyledCounter counter;
  // Installed on the application, since the controls to watch do not exist yet.
  qApp->installEventFilter(&counter);
  // Given its final container as parent from the start. Built without one, the page would be
  // styled by itself and then again when it moved under the window's sheet.
  QWidget* page = wnd->BuildLayout(QStringLiteral("XML_SCROLLED_PAGES"), pages);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(InsertChild(pages, page, 1));
  wnd->AttachControl(page);
  SelectItem(pages, 1, false);
  // Taken off before the checks below, which polish a label themselves.
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(counter.count, 0);
  // Every part was made where it stays.
  EXPECT_EQ(page->parentWidget(), pages);
  auto* inner = page->findChild<QStackedWidget*>(QStringLiteral("inner_pages"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->count(), 2);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("inner_page_1"))->parentWidget(), inner);
  auto* area = page->findChild<QScrollArea*>(QStringLiteral("inner_scroll"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget(), page->findChild<QWidget*>(QStringLiteral("inner_body")));
  // A scroll area moves its body under its viewport; that is the place where the body must have
  // been styled.
  EXPECT_EQ(area->widget()->parentWidget(), area->viewport());
  // And it wears the window's sheet, by class too where the layout showed the control before
  // its class was read.
  auto* label = page->findChild<QLabel*>(QStringLiteral("inner_label"));
  label->ensurePolished();
  EXPECT_EQ(label->font().pixelSize(), 14);
  // The label with the class gets its 30 pixels, while the plain one has the window's 14. A
  // control styled before its class was known would have kept the plain size.
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("inner_big"))->font().pixelSize(), 30);
}

TEST_F(UiTest, ResolvedTextsResizeTheLayoutsOfAPageNotShown) {
  // The scroll area sizes its body while the buttons still hold their long text keys; once the
  // texts are resolved the row must ask for the room of the resolved texts only.
  auto* pages = Find<QStackedWidget>("pages");
  QWidget* page = wnd->BuildLayout(QStringLiteral("XML_SCROLLED_PAGES"), pages);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(InsertChild(pages, page, 1));
  wnd->AttachControl(page);
  // The page is not the current one. Layouts of hidden widgets are not worked out again by
  // themselves, so sizes from the time of the long keys could remain.
  EXPECT_FALSE(page->isVisible());
  auto* row = page->findChild<QWidget*>(QStringLiteral("inner_row"));
  auto* go = page->findChild<QPushButton*>(QStringLiteral("inner_go"));
  auto* stop = page->findChild<QPushButton*>(QStringLiteral("inner_stop"));
  ASSERT_TRUE(row && go && stop);
  EXPECT_EQ(go->text(), QStringLiteral("Go"));
  const QMargins margins = row->layout()->contentsMargins();
  const int spacing = row->layout()->spacing();
  // Push buttons do not shrink below their size hint.
  const int expected = margins.left() + go->sizeHint().width() + spacing +
                       stop->sizeHint().width() + margins.right();
  // The row must need its margins, both buttons and one gap, and not a pixel more; any excess
  // would be left from the text keys.
  EXPECT_EQ(row->minimumSizeHint().width(), expected);
  // And so does the scrolled body around it: its widest part, within its margins.
  QWidget* body = page->findChild<QScrollArea*>(QStringLiteral("inner_scroll"))->widget();
  const QMargins body_margins = body->layout()->contentsMargins();
  int widest = 0;
  for (const char* name : {"inner_row", "inner_combo", "inner_label"}) {
    // In a column the widest part decides the width, so the largest of the three minimum widths is
    // what the body may ask for.
    widest = std::max(
        widest, page->findChild<QWidget*>(QString::fromLatin1(name))->minimumSizeHint().width());
  }
  EXPECT_EQ(body->minimumSizeHint().width(), body_margins.left() + widest + body_margins.right());
}

TEST_F(UiTest, FontFaceFollowsTheLanguageChoice) {
  auto* label = Find<QLabel>("title_label");
  // The face is added to the window's sheet as a rule of its own, and the check on the 14 pixels
  // shows that the skin's rules are still there.
  wnd->SetFontFace(QStringLiteral("Noto Sans Thai"));
  EXPECT_EQ(wnd->GetFontFace(), QStringLiteral("Noto Sans Thai"));
  EXPECT_TRUE(wnd->styleSheet().contains(QStringLiteral("font-family: \"Noto Sans Thai\"")));
  EXPECT_TRUE(wnd->styleSheet().contains(QStringLiteral("font-size: 14px")));  // the skin stays
  label->ensurePolished();
  // The request is what is checked, not the font really drawn, so the test passes on a machine
  // without this face too.
  EXPECT_TRUE(label->font().families().contains(QStringLiteral("Noto Sans Thai")) ||
              label->font().family() == QStringLiteral("Noto Sans Thai"));
  // An empty name takes the rule out again and the skin's own face is back.
  wnd->SetFontFace(QString());
  EXPECT_FALSE(wnd->styleSheet().contains(QStringLiteral("Noto Sans Thai")));
}

TEST_F(UiTest, DialogsCentreOverTheirOwner) {
  wnd->move(100, 80);
  wnd->resize(400, 300);
  TestWnd dialog;
  ASSERT_TRUE(dialog.Create(wnd.get(), QStringLiteral("dialog")));
  dialog.resize(200, 100);
  // Called after the resize, since the position is worked out from the current size. For equal
  // centres a dialog of 200 by 100 sits 100 to the right of and 100 below the corner of an owner
  // of 400 by 300.
  dialog.CenterWindow();
  EXPECT_EQ(dialog.frameGeometry().center(), wnd->frameGeometry().center());
}

TEST(Style, LengthsScaleAndUrlsPointIntoTheSkin) {
  const QString in = QStringLiteral(
      "QLabel { font-size: 14px; margin: 0.5px 3px; image: url(common/a.png); }"
      " QPushButton { image: url(':/res/b.png'); border: 0px; }");
  const QString out = PrepareStyleSheet(in, 1.5, QStringLiteral("/skin"));
  // 14 times 1.5 is 21.
  EXPECT_TRUE(out.contains(QStringLiteral("font-size: 21px"))) << out.toStdString();
  // Lengths are rounded to whole pixels: 0.5 gives 0.75 and becomes 1, and 3 gives 4.5 and becomes
  // 5.
  EXPECT_TRUE(out.contains(QStringLiteral("margin: 1px 5px"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("url(/skin/common/a.png)"))) << out.toStdString();
  // The quotes are dropped, and a path into Qt's built-in resources is not put under the skin
  // folder.
  EXPECT_TRUE(out.contains(QStringLiteral("url(:/res/b.png)"))) << out.toStdString();
  // Zero stays zero, so a border that was switched off does not come back at a larger scale.
  EXPECT_TRUE(out.contains(QStringLiteral("border: 0px"))) << out.toStdString();
  EXPECT_EQ(PrepareStyleSheet(QStringLiteral("a{width:10px}"), 1.0, QString()),
            QStringLiteral("a{width:10px}"));
}

TEST(Builder, LoadsNoDesignerPluginAndKeepsTheLibraryPaths) {
  const QStringList paths = QCoreApplication::libraryPaths();
  CDialogBuilder builder;
  // The builder looks for designer plugins by itself, so its paths have to be emptied. The
  // process-wide library paths must stay, as Qt finds its other plugins through them.
  EXPECT_TRUE(builder.pluginPaths().isEmpty());
  EXPECT_EQ(QCoreApplication::libraryPaths(), paths);
  // Qt Quick comes only with its designer plugin; nothing else of ours needs it.
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  // The map lists the libraries loaded into this process. It covers what earlier tests loaded too,
  // so it fails if any layout built before pulled the library in.
  EXPECT_FALSE(maps.readAll().contains("libQt6Quick"));
}

// ---- fonts

TEST(Fonts, MissingAndBrokenFilesAreSkipped) {
  QTemporaryDir dir;
  // The broken file bears the name of one of the program's fonts, or it would not be tried at all.
  QFile broken(dir.filePath(QStringLiteral("Simplified_Chinese.ttf")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a font");
  broken.close();
  EXPECT_EQ(LoadFontFolder(dir.path(), ProgramFontFiles()), 0);
  EXPECT_EQ(LoadFontFolder(QStringLiteral("/nonexistent"), ProgramFontFiles()), 0);
  EXPECT_EQ(ProgramFontFiles().size(), 6);  // four faces of languages, two of the interface
  const QString face = ResolveFontFace(QStringLiteral("No Such Face 123"));
  EXPECT_FALSE(face.isEmpty());
  // An unknown face is answered with the name of a usable one, never with an empty name and not
  // with the name asked for.
  EXPECT_NE(face, QStringLiteral("No Such Face 123"));
}

// The interface face the build cuts from Noto Sans CJK SC: it is put in front of that face only,
// has every character of the Chinese language file, and draws our texts pixel for pixel as the
// full face does.
TEST(Fonts, TheInterfaceFaceDrawsOurTextsAsTheFaceItWasCutFrom) {
  const QString full = QStringLiteral("Noto Sans CJK SC");
  const QString cut = QStringLiteral("AT42 ZOVA Sans CJK");
  if (!QFontDatabase::families().contains(full)) GTEST_SKIP() << "no Noto Sans CJK SC installed";
  ASSERT_GE(PrepareProgramFonts(QString::fromLocal8Bit(qgetenv("ZOVA_BUILT_FONT_DIR"))), 2);
  ASSERT_TRUE(QFontDatabase::families().contains(cut));
  // The cut face stands first and the full one follows it, for characters the cut does not have. A
  // face that is not resolved to the full one is left alone.
  EXPECT_EQ(InterfaceFaces(QStringLiteral("汉仪菱心体简")), (QStringList{cut, full}));
  EXPECT_EQ(InterfaceFaces(QStringLiteral("DejaVu Sans")),
            QStringList{QStringLiteral("DejaVu Sans")});

  QFile language(QString::fromLocal8Bit(qgetenv("ZOVA_SOURCE_DIR")) +
                 QStringLiteral("/skin/lan_cn.xml"));
  ASSERT_TRUE(language.open(QIODevice::ReadOnly));
  const QString texts = QString::fromUtf8(language.readAll());
  QString wide;
  for (const QChar c : texts) {
    // Collects each character beyond ASCII once, in order of first use.
    if (c.unicode() > 0x7F && !wide.contains(c)) wide += c;
  }
  // Guards against an empty or unread file, with which the comparisons below would pass without
  // testing anything.
  ASSERT_GT(wide.size(), 100);
  for (const bool bold : {false, true}) {
    QFont cut_font(cut, 13, bold ? QFont::Bold : QFont::Normal);
    QFont full_font(full, 13, bold ? QFont::Bold : QFont::Normal);
    // Asks for the face really used. If Qt fell back to another one, both drawings could be equal
    // for the wrong reason.
    ASSERT_EQ(QFontInfo(cut_font).family(), cut);
    const QFontMetrics metrics(cut_font);
    // Checked one by one, because a missing character would be drawn from a fallback face and
    // might not show as a difference.
    for (const QChar c : wide) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
    // Lines of 40 characters, the ASCII range after them.
    QStringList lines;
    for (qsizetype at = 0; at < wide.size(); at += 40) lines << wide.mid(at, 40);
    lines << QStringLiteral("AT42 ZOVA 0123456789 !#%&()*+,-./:;<=>?@[]_{|}~ abcxyz");
    auto draw = [&](const QFont& font) {
      // One band of 24 pixels per line, with the baseline 18 down: the first line is at 18, the
      // second at 42.
      QImage image(800, 24 * static_cast<int>(lines.size()), QImage::Format_ARGB32);
      image.fill(Qt::black);
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(Qt::white);
      for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(4, 18 + 24 * static_cast<int>(i), lines[i]);
      return image;
    };
    EXPECT_TRUE(draw(cut_font) == draw(full_font)) << (bold ? "bold" : "regular");
  }
}

TEST(Fonts, FamilyListsAreQuotedAndCleaned) {
  // Names end up inside a quoted list of a style sheet, so quotes and backslashes are removed from
  // them, x"y\z becoming xyz, and an empty name is left out instead of giving an empty pair of
  // quotes.
  EXPECT_EQ(FontFamilyList({QStringLiteral("A b"), QStringLiteral("x\"y\\z"), QString()}),
            QStringLiteral("\"A b\", \"xyz\""));
  EXPECT_EQ(FontFamilyList({}), QString());
}

TEST(Fonts, EachLanguageFaceHasItsProgramFile) {
  // The last two have no file of their own and give an empty name, which callers take to mean that
  // there is nothing to load.
  const std::pair<const char*, const char*> cases[] = {
      {"Noto Sans Thai", "NotoSansThai-Regular.ttf"},
      {"Noto Sans CJK TC Regular", "NotoSansCJKtc-Regular.otf"},
      {"汉仪菱心体简", "Simplified_Chinese.ttf"},
      {"Verdana Unicode MS", ""},
      {"", ""},
  };
  for (const auto& [face, file] : cases) {
    EXPECT_EQ(ProgramFontFileFor(QString::fromUtf8(face)), QString::fromLatin1(file)) << face;
  }
}

TEST(Fonts, AFaceFileIsLoadedOnlyWhenNeededAndOnce) {
  const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (!QFile::exists(dejavu)) GTEST_SKIP() << "no DejaVu Sans installed";
  QTemporaryDir dir;
  // A real font under the file name of a face no machine has installed, and a broken file for
  // a face that is installed: the installed face must not even try its file.
  ASSERT_TRUE(QFile::copy(dejavu, dir.filePath(QStringLiteral("Simplified_Chinese.ttf"))));
  QFile broken(dir.filePath(QStringLiteral("NotoSansThai-Regular.ttf")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a font");
  // Closed before it is used, so that the bytes are on disk when the loader opens the file.
  broken.close();
  // Both files are of faces a language asks for: nothing is loaded at start.
  EXPECT_EQ(PrepareProgramFonts(dir.path()), 0);
  // Starts the count of log lines afresh, so that the broken file's line can be counted below.
  clear_debug_lines();
  EXPECT_EQ(EnsureFontFace(QStringLiteral("DejaVu Sans")), FaceSource::installed);
  EXPECT_EQ(EnsureFontFace(QStringLiteral("汉仪菱心体简")), FaceSource::loaded);
  // The file was loaded once and is not loaded again. The font inside it bears another family
  // name, so the face asked for is still not there.
  EXPECT_EQ(EnsureFontFace(QStringLiteral("汉仪菱心体简")), FaceSource::unavailable);
  EXPECT_EQ(EnsureFontFace(QStringLiteral("Verdana Unicode MS")), FaceSource::unavailable);
  // The outcome depends on the machine. Without the face the broken file is tried and leaves one
  // line; with it the file is not touched and the log stays empty.
  if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans Thai"))) {
    EXPECT_EQ(EnsureFontFace(QStringLiteral("Noto Sans Thai")), FaceSource::unavailable);
    EXPECT_EQ(debug_lines().size(), 1u);  // the broken file, told once
  } else {
    EXPECT_EQ(EnsureFontFace(QStringLiteral("Noto Sans Thai")), FaceSource::installed);
    EXPECT_TRUE(debug_lines().empty());
  }
}

}  // namespace
}  // namespace zova::ui

int main(int argc, char** argv) {
  // Widgets and fonts need the application object, so it is made before any test runs, and being a
  // local of main it outlives them.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
