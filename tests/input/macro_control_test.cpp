// The macro page built from its layout, on a temporary macro library: what the rows show, what
// a recording and the editing operations write to the macro's file, the messages, the recording
// look and the right click on an action.

#include <gtest/gtest.h>
#include <json/json.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "input/macro_control_ui.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::input {
namespace {

namespace fs = std::filesystem;

// Drives the macro page the way a user would, on a macro library in a temporary folder, and
// compares both the widgets and the JSON files on disk with what is expected. The fixture writes
// an index and one event file, loads the skin, builds the window and swaps dialogs and clock for
// lambdas that record into or read from its fields. Only then does it point the page at the
// folder, which opens the first macro. The derived fixtures run that setup first, then add a
// folder outside the library, or three macros and two profiles.
QString SourceDir() {
  // Without the variable the skin is looked for relative to the working directory, so the tests
  // must then be started from the source root.
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".");
}

void WriteText(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read back by the next one. An existing file is replaced.
  std::ofstream(path) << text;
}

Json::Value ReadJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value v;
  // A file that cannot be opened gives empty text and leaves the value null. Looking up a member
  // of null gives null again, so a test fails at its comparison, not with an exception.
  Json::Reader().parse(text.str(), v);
  return v;
}

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

// A window whose layout is the macro page; it keeps the notifications it gets.
class MacroWnd : public ui::WindowImplBase {
 public:
  QString GetSkinFile() const override {
    return QStringLiteral("XML\\CustomControlXML\\MacroControl.xml");
  }
  void Notify(ui::TNotifyUI& msg) override {
    // Stores copies of the type and of the sender's name, in that order, so tests can look at them
    // after the call has returned.
    notes.emplace_back(msg.sType.toStdString(), ui::SenderName(msg).toStdString());
  }
  std::vector<std::pair<std::string, std::string>> notes;
};

// Names the macro in the index and is also the base name of its event file, so both must be built
// from this one constant.
constexpr const char* kGuid = "2026_01_02_03_04_05_006";

class MacroControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    RegisterMacroControl();
    auto& res = ui::CResourceManager::Instance();
    // The resource manager is one instance for the whole process, so each test resets it and loads
    // the skin and language again before a window is created.
    res.Reset();
    res.SetResourcePath(SourceDir() + "/skin");
    res.LoadResource();
    res.LoadLanguage(QStringLiteral("lan_en.xml"));
    folder_ = fs::path(dir_.path().toStdString());
    WriteText(folder_ / "macro.config",
              std::string(R"({"MacroInfo":[{"MacroName":"walk","Guid":")") + kGuid + R"("}]})");
    // One key pressed and released, then a mouse button press. The first delay, 70000, lies above
    // the limit of 65535 on purpose; the tests for opening and saving depend on it.
    WriteText(MacroFile(), R"({"Events":[
        {"Type":10,"Button":4,"Action":"down","Delay":"70000"},
        {"Type":10,"Button":4,"Action":"up","Delay":"10"},
        {"Type":1,"Button":1,"Action":"down","Delay":"20"}],
        "Guid":"x","MacroName":"walk","Version":64})");
    wnd_ = std::make_unique<MacroWnd>();
    ASSERT_TRUE(wnd_->Create(nullptr, QStringLiteral("macro")));
    // The cast gives null when the layout's root is of another class. The window keeps the
    // ownership; ui_ is only a view of it and must not be deleted.
    ui_ = qobject_cast<CMacroControlUI*>(wnd_->GetRoot());
    ASSERT_NE(ui_, nullptr) << "the layout's root is not the macro page";
    // The page hands over the text's key, not the translated text, so the expected messages do not
    // depend on the loaded language.
    ui_->SetMessageBox([this](const QString& key) { messages_.push_back(key.toStdString()); });
    // The lambda reads the field at each call. A test moves time forward with tick_ += n, and
    // recorded delays come out exact without any waiting.
    ui_->SetTickSource([this] { return tick_; });
    ui_->SetSavedCallback([this] { ++saved_; });
    ui_->SetQuestionBox([this](const QString& key) {
      // The question is noted before its answer is taken, so questions_ also holds the ones
      // answered with no.
      questions_.push_back(key.toStdString());
      const bool yes = !answers_.empty() && answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return yes;
    });
    // The flag tells a save dialog (true, export) from an open dialog (false, import). An empty
    // chosen_ plays the cancelled dialog.
    ui_->SetFileChooser([this](bool save) {
      chooser_saves_.push_back(save);
      return chosen_;
    });
    // Comes after the files are written and the callbacks are set: this call reads the library and
    // opens its first macro, so tests start with "walk" on the page.
    ui_->SetFolder(folder_);
    wnd_->ShowWindow();
  }

  fs::path MacroFile() const { return folder_ / (std::string(kGuid) + ".mac"); }
  QListWidget* Actions() const {
    return ui::WindowImplBase::FindSubControlByName<QListWidget>(ui_, "macro_action_list");
  }
  // Looks the row up on each call, so a test gets the current widget even after the list has been
  // filled again. Do not keep the pointer across such a refill.
  QWidget* Row(int i) const { return Actions()->itemWidget(Actions()->item(i)); }
  QString DelayText(int i) const {
    return Row(i)->findChild<QLineEdit*>(QStringLiteral("macro_delay"))->text();
  }
  QWidget* Control(const char* name) const {
    return ui::WindowImplBase::FindSubControlByName(ui_, QString::fromLatin1(name));
  }
  // Reads the disk each time, so it shows what was saved and not what the page holds at the
  // moment.
  Json::Value SavedEvents() const { return ReadJson(MacroFile())["Events"]; }
  QListWidget* Names() const {
    return ui::WindowImplBase::FindSubControlByName<QListWidget>(ui_, "macro_name_list");
  }

  // Declared first and therefore destroyed last: the folder is removed only after the window that
  // works on it is gone.
  QTemporaryDir dir_;
  fs::path folder_;
  std::unique_ptr<MacroWnd> wnd_;
  CMacroControlUI* ui_ = nullptr;
  std::vector<std::string> messages_;
  // The start value has no meaning of its own; only differences between ticks reach the recorded
  // delays.
  std::uint32_t tick_ = 5000;
  int saved_ = 0;
  std::vector<std::string> questions_;
  std::vector<bool> answers_;  // the user's answers, in order; "no" when none is left
  fs::path chosen_;            // what the file dialog returns
  std::vector<bool> chooser_saves_;
};

// Binary mode turns off newline translation, so two files compare equal only when they match byte
// for byte.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Counts the direct entries of the folder, subfolders included, without descending into them. A
// stray file left by a refused import shows up as a higher number.
int FileCount(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST_F(MacroControlTest, OpeningShowsOneRowPerEvent) {
  ASSERT_EQ(Actions()->count(), 3);
  EXPECT_EQ(Row(0)->objectName(), QStringLiteral("macro_action"));
  EXPECT_EQ(DelayText(0), QStringLiteral("65535"));  // above the limit: shown as the limit
  EXPECT_EQ(DelayText(2), QStringLiteral("20"));
  const auto labels = Row(0)->findChildren<QLabel*>();
  // The first label carries the device and the second the direction. The delay is a line edit, so
  // it is not among them.
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->property("class").toString(), QStringLiteral("macro_label_keyboard_style"));
  EXPECT_EQ(labels[1]->property("class").toString(), QStringLiteral("macro_label_down_style"));
  EXPECT_EQ(Row(2)->findChildren<QLabel*>()[0]->property("class").toString(),
            QStringLiteral("macro_label_mouse_style"));
  auto* name = qobject_cast<QLineEdit*>(Control("macro_edit_macroname"));
  EXPECT_EQ(name->text(), QStringLiteral("walk"));
  // Saving stores the shown limit, not the number of the file.
  ASSERT_TRUE(ui_->SaveMacro());
  EXPECT_EQ(SavedEvents()[0]["Delay"].asString(), "65535");
  EXPECT_EQ(saved_, 1);
}

// The delay of an event is the time until the next one. The clock starts at 5000, the press comes
// at 5030 and the release at 5150: the press gets 120, the last event keeps 0, and the 30 before
// the first key are dropped.
TEST_F(MacroControlTest, RecordingRealDelaysIsWrittenToTheFile) {
  // Empties the list first, so the two recorded events are the only ones in the saved file.
  ui_->ListOperation("macro_btn_deleteall");
  ui_->StartRecording(TimeMode::kRealTime);
  KeyboardRecord a;
  a.scan_code = 0x1E;
  tick_ += 30;
  ui_->KeyEvent(Placement::kAppend, kMsgKeyDown, a);
  tick_ += 120;
  ui_->KeyEvent(Placement::kAppend, kMsgKeyUp, a);
  ui_->StopRecording();
  ASSERT_TRUE(ui_->SaveMacro());
  const Json::Value events = SavedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Parse(R"({"Action":"down","Button":4,"Delay":"120","Type":10})"));
  EXPECT_EQ(events[1], Parse(R"({"Action":"up","Button":4,"Delay":"0","Type":10})"));
  EXPECT_EQ(DelayText(0), QStringLiteral("120"));
}

TEST_F(MacroControlTest, EditedDelaysAreSaved) {
  auto* edit = Row(1)->findChild<QLineEdit*>(QStringLiteral("macro_delay"));
  edit->setFocus();
  // The first accepted character replaces the selected "10". Without the selection the digits
  // would be added to the old number instead of giving 77.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("x77"));  // letters are refused
  ASSERT_TRUE(ui_->SaveMacro());
  EXPECT_EQ(SavedEvents()[1]["Delay"].asString(), "77");
}

// The two limits behave differently: 5 is raised to 10 with a message, while 70000 is lowered to
// 65535 silently, so the message count stays at 1.
TEST_F(MacroControlTest, FixedDelayIsRaisedWithAMessage) {
  auto* fixed = qobject_cast<QLineEdit*>(Control("macro_fixed_time_edit"));
  fixed->setText(QStringLiteral("5"));
  ui_->StartRecording(TimeMode::kFixedDelay);
  EXPECT_EQ(fixed->text(), QStringLiteral("10"));
  EXPECT_EQ(messages_, std::vector<std::string>{"message_text_31"});
  ui_->StopRecording();
  fixed->setText(QStringLiteral("70000"));
  ui_->StartRecording(TimeMode::kFixedDelay);
  EXPECT_EQ(fixed->text(), QStringLiteral("65535"));
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(MacroControlTest, RecordingLook) {
  // isHidden() reports the widget's own hidden state, so the check does not depend on whether its
  // parents are on the screen.
  EXPECT_FALSE(Control("macro_btn_starredio")->isHidden());
  EXPECT_TRUE(Control("macro_btn_stopredio")->isHidden());
  ui_->StartRecording(TimeMode::kNoDelay);
  EXPECT_TRUE(Control("macro_btn_starredio")->isHidden());
  EXPECT_FALSE(Control("macro_btn_stopredio")->isHidden());
  EXPECT_FALSE(Control("macro_tab_macroaction_edit")->isEnabled());
  EXPECT_FALSE(Control("macro_tab_macrodelay_edit")->isEnabled());
  // With this attribute clicks pass the list by, so the selection cannot be changed with the mouse
  // during a recording.
  EXPECT_TRUE(Actions()->testAttribute(Qt::WA_TransparentForMouseEvents));
  ui_->StopRecording();
  EXPECT_FALSE(Control("macro_btn_starredio")->isHidden());
  EXPECT_TRUE(Control("macro_tab_macroaction_edit")->isEnabled());
  EXPECT_FALSE(Actions()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A menu click is a press and a release placed behind the selected row: with row 2 selected they
// become events 3 and 4, and 3 events grow to 5. InsertMenuAction writes the file itself, so no
// SaveMacro call is needed.
TEST_F(MacroControlTest, MenuClickAfterRowTwoIsSaved) {
  Actions()->setCurrentRow(2);
  ASSERT_TRUE(ui_->InsertMenuAction("left_click"));
  const Json::Value events = SavedEvents();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3], Parse(R"({"Action":"down","Button":1,"Delay":"50","Type":1})"));
  EXPECT_EQ(events[4], Parse(R"({"Action":"up","Button":1,"Delay":"50","Type":1})"));
  // An action name that the page does not know is refused with false.
  EXPECT_FALSE(ui_->InsertMenuAction("left_double"));
}

// The distance 999 is capped at 255 and stored as the Button of the new event. It goes behind row
// 0, at index 1, and a move down is written as Type 5 with the action "up".
TEST_F(MacroControlTest, MovesTakeTheirDistanceEdits) {
  qobject_cast<QLineEdit*>(Control("mouse_y_down_edit"))->setText(QStringLiteral("999"));
  Actions()->setCurrentRow(0);
  ui_->InsertMove(kMoveDown);
  const Json::Value events = SavedEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], Parse(R"({"Action":"up","Button":255,"Delay":"50","Type":5})"));
}

// The file's 3 events and 248 more make 251, one above the limit of 250. The save is refused as a
// whole, but the list is cut to 250, so a second attempt would start from an allowed number.
TEST_F(MacroControlTest, TooManyRowsAreRefusedAndTrimmed) {
  const Json::Value before = ReadJson(MacroFile());
  for (int i = 0; i < 248; ++i) ui_->actions().InsertMouseAction(kMsgLButtonDown, 0);
  // The insertions above go to the action list behind the page; this call brings them into the
  // list widget, whose count is checked next.
  ui_->ShowRows();
  ASSERT_EQ(Actions()->count(), 251);
  EXPECT_FALSE(ui_->SaveMacro());
  EXPECT_EQ(messages_, std::vector<std::string>{"message_text_17"});
  EXPECT_EQ(Actions()->count(), 250);
  EXPECT_EQ(ReadJson(MacroFile()), before);  // nothing written
  EXPECT_EQ(saved_, 0);
}

TEST_F(MacroControlTest, RenameTakesTheNameEditAndRefusesTakenOrBlankNames) {
  ASSERT_TRUE(ui_->AddMacro());  // "macro_1", now selected
  auto* edit = qobject_cast<QLineEdit*>(Control("macro_edit_macroname"));
  auto* names = qobject_cast<QListWidget*>(Control("macro_name_list"));
  ASSERT_EQ(names->count(), 2);
  // Differs from the existing "walk" only in case, and still counts as taken.
  edit->setText(QStringLiteral("WALK"));
  EXPECT_FALSE(ui_->RenameMacro());
  edit->setText(QStringLiteral("   "));
  EXPECT_FALSE(ui_->RenameMacro());
  EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_5", "message_text_5_1"}));
  edit->setText(QStringLiteral("run"));
  EXPECT_TRUE(ui_->RenameMacro());
  // The added macro is the second entry, so both the list and the index on disk must change at
  // position 1 and leave "walk" alone.
  EXPECT_EQ(names->item(1)->text(), QStringLiteral("run"));
  EXPECT_EQ(ReadJson(folder_ / "macro.config")["MacroInfo"][1]["MacroName"].asString(), "run");
}

TEST_F(MacroControlTest, RightClickOnAnActionAsksTheWindowForTheMenu) {
  QWidget* row = Row(1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
  // sendEvent delivers the event before it returns, so the selection and the notification can be
  // checked right away.
  QApplication::sendEvent(row, &event);
  EXPECT_EQ(ui_->actions().selected(), 1);
  ASSERT_FALSE(wnd_->notes.empty());
  // The sender is the row, known by its object name, and not the list that contains it.
  EXPECT_EQ(wnd_->notes.back(), (std::pair<std::string, std::string>{"menu", "macro_action"}));
}

TEST_F(MacroControlTest, DoubleClickOnAnActionAsksTheWindowForItsEditor) {
  QWidget* row = Row(2);
  QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(ui_->actions().selected(), 2);
  ASSERT_FALSE(wnd_->notes.empty());
  EXPECT_EQ(wnd_->notes.back(),
            (std::pair<std::string, std::string>{"itemactivate", "macro_action"}));
  // While a recording runs the rows are not edited.
  wnd_->notes.clear();
  ui_->StartRecording(TimeMode::kNoDelay);
  QTest::mouseDClick(Row(1), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  for (const auto& note : wnd_->notes) EXPECT_NE(note.first, "itemactivate");
}

// ---------------------------------------------------------------- import and export

// A macro file outside the library, as a user would pick it.
class MacroFileTest : public MacroControlTest {
 protected:
  void SetUp() override {
    // The base setup has to run first, since it builds the page and the library that the import
    // and export tests work on.
    MacroControlTest::SetUp();
    ASSERT_TRUE(outside_.isValid());
  }
  fs::path Outside(const char* name) const {
    return fs::path(outside_.path().toStdString()) / name;
  }
  // Kept apart from the library folder, so the files a test writes here as picks do not change the
  // file count taken of the library.
  QTemporaryDir outside_;
};

// The picked file has neither a Guid nor a name in it: the name comes from the file name, "walk",
// and gets a suffix because it is taken, and the index entry gets a new Guid.
TEST_F(MacroFileTest, ImportOfAMacroFileAddsItUnderAFreeNameAndOpensIt) {
  chosen_ = Outside("walk.mac");
  WriteText(chosen_, R"({"Events":[{"Type":1,"Button":2,"Action":"down","Delay":"15"},
      {"Type":1,"Button":2,"Action":"up","Delay":"0"}],"Version":64})");
  ASSERT_TRUE(ui_->ImportMacro());
  EXPECT_EQ(chooser_saves_, std::vector<bool>{false});
  EXPECT_TRUE(messages_.empty());
  // "walk" is taken by the library's macro: the import is "walk_1", the selected last row.
  ASSERT_EQ(Names()->count(), 2);
  EXPECT_EQ(Names()->item(1)->text(), QStringLiteral("walk_1"));
  EXPECT_EQ(Names()->currentRow(), 1);
  const Json::Value info = ReadJson(folder_ / "macro.config")["MacroInfo"];
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[1]["MacroName"].asString(), "walk_1");
  // The file's bytes are the new macro's event file, and its actions are shown.
  EXPECT_EQ(ReadBytes(folder_ / (info[1]["Guid"].asString() + ".mac")), ReadBytes(chosen_));
  ASSERT_EQ(Actions()->count(), 2);
  EXPECT_EQ(DelayText(0), QStringLiteral("15"));
  auto* name = qobject_cast<QLineEdit*>(Control("macro_edit_macroname"));
  EXPECT_EQ(name->text(), QStringLiteral("walk_1"));
}

// A refused import must leave the index bytes, the number of files and the name list as they were.
// The last case has one good event followed by the number 7: one bad element is enough to refuse
// the whole file.
TEST_F(MacroFileTest, ImportOfAFileThatIsNotAMacroChangesNothing) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"not JSON", "hello"},
      {"a JSON array", R"([{"Type":1}])"},
      {"an object without events", R"({"Guid":"x","Version":64})"},
      {"events that are not a list", R"({"Events":"down"})"},
      {"events that are not objects", R"({"Events":[{"Type":1,"Button":1},7]})"},
  };
  const std::string index_before = ReadBytes(folder_ / "macro.config");
  const int files_before = FileCount(folder_);
  for (const auto& c : cases) {
    // Adds the case's description to a failure, since all cases share the same checks.
    SCOPED_TRACE(c.what);
    messages_.clear();
    chosen_ = Outside("bad.mac");
    WriteText(chosen_, c.text);
    EXPECT_FALSE(ui_->ImportMacro());
    EXPECT_EQ(messages_, std::vector<std::string>{kMsgMacroNotMacro});
    EXPECT_EQ(ReadBytes(folder_ / "macro.config"), index_before);
    EXPECT_EQ(FileCount(folder_), files_before);
    EXPECT_EQ(Names()->count(), 1);
  }
  // A missing file is not a macro either; a cancelled dialog says nothing.
  messages_.clear();
  chosen_ = Outside("gone.mac");
  EXPECT_FALSE(ui_->ImportMacro());
  EXPECT_EQ(messages_, std::vector<std::string>{kMsgMacroNotMacro});
  messages_.clear();
  chosen_.clear();
  EXPECT_FALSE(ui_->ImportMacro());
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ReadBytes(folder_ / "macro.config"), index_before);
}

TEST_F(MacroFileTest, ExportWritesTheSavedFileThatImportReadsBack) {
  chosen_ = Outside("out.mac");
  ASSERT_TRUE(ui_->ExportMacro());
  EXPECT_EQ(chooser_saves_, std::vector<bool>{true});
  EXPECT_EQ(ReadBytes(chosen_), ReadBytes(MacroFile()));
  // Unsaved edits stay out of the exported file.
  ui_->actions().DeleteAll();
  // Exports over the same file while the page's list is empty. That both files still hold the old
  // events is proved by the count of 3 at the end of the test.
  ASSERT_TRUE(ui_->ExportMacro());
  EXPECT_EQ(ReadBytes(chosen_), ReadBytes(MacroFile()));

  // chosen_ still names the exported file, so this import reads back what was just written, and
  // the macro is named "out" after it.
  ASSERT_TRUE(ui_->ImportMacro());
  ASSERT_EQ(Names()->count(), 2);
  EXPECT_EQ(Names()->item(1)->text(), QStringLiteral("out"));
  CMacroStore* store = ui_->store();
  EXPECT_EQ(store->ReadEvents(1), store->ReadEvents(0));
  EXPECT_EQ(store->ReadEvents(1).size(), 3u);
}

TEST_F(MacroFileTest, ExportOfANeverSavedMacroWritesNothing) {
  // The new macro is now the selected one and has no event file yet, which is the state that
  // export must refuse without creating the target.
  ASSERT_TRUE(ui_->AddMacro());
  messages_.clear();
  chosen_ = Outside("empty.mac");
  EXPECT_FALSE(ui_->ExportMacro());
  EXPECT_EQ(messages_, std::vector<std::string>{kMsgMacroNothingToExport});
  EXPECT_FALSE(fs::exists(chosen_));
}

// ---------------------------------------------------------------- delete

// Key map assignments: category << 16 | parameter 1 << 8 | parameter 2. Category 0x70 runs the
// macro whose index is parameter 1; 0x200004 is the key A.
constexpr std::int64_t Macro(int index) {
  // The shift binds tighter than the bitwise or. Macro(2) is 0x700000 | 0x200, that is 0x700200.
  return 0x700000 | static_cast<std::int64_t>(index) << 8;
}
constexpr std::int64_t kKeyA = 0x200004;
// Stands for an ordinary assignment that a delete must leave alone. It differs from kKeyA, the
// default of each key, so an untouched key can be told from one that was reset.
constexpr std::int64_t kKeyB = 0x200005;

// A library of three macros m0, m1, m2 and two profiles whose keys run them.
class MacroDeleteTest : public MacroControlTest {
 protected:
  void SetUp() override {
    MacroControlTest::SetUp();
    Json::Value info(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
      Json::Value entry;
      entry["MacroName"] = "m" + std::to_string(i);
      // The Guid ends in the macro's number, so a test can name the event file of m1 directly: it
      // ends in 001.
      entry["Guid"] = "2026_01_02_03_04_05_00" + std::to_string(i);
      info.append(entry);
      WriteText(folder_ / (entry["Guid"].asString() + ".mac"), R"({"Events":[],"Version":64})");
    }
    Json::Value index;
    index["MacroInfo"] = info;
    WriteText(folder_ / "macro.config", Json::StyledWriter().write(index));
    // The base setup has already loaded the old index, so the page must be pointed at the folder
    // again to see the three macros.
    ui_->SetFolder(folder_);
    current_ = folder_ / "current.json";
    other_ = folder_ / "other.json";
    // Current profile: keys run macros 2 and 1; the other profile: 1, 2 and 0.
    WriteProfile(current_, {Macro(2), Macro(1), kKeyB});
    WriteProfile(other_, {Macro(1), Macro(2), Macro(0)});
  }
  void WriteProfile(const fs::path& path, const std::vector<std::int64_t>& assignments) {
    Json::Value keys(Json::arrayValue);
    for (std::int64_t a : assignments) {
      Json::Value key;
      key["Assignment"] = static_cast<Json::Int64>(a);
      key["DefaultAssignment"] = static_cast<Json::Int64>(kKeyA);
      keys.append(key);
    }
    Json::Value document;
    document["Device"][0]["KeyList"] = keys;
    WriteText(path, Json::StyledWriter().write(document));
  }
  static std::vector<std::int64_t> Assignments(const fs::path& path) {
    std::vector<std::int64_t> out;
    // The document is held in a local variable because the loop refers to values inside it; a
    // temporary would be gone before the first key is read.
    const Json::Value document = ReadJson(path);
    for (const Json::Value& key : document["Device"][0]["KeyList"])
      out.push_back(key["Assignment"].asInt64());
    return out;
  }
  std::optional<MacroDeleteOutcome> Delete(int row) {
    // DeleteMacro works on the macro that is open, so the row has to be opened first. The result
    // is empty when a question is answered with no.
    ui_->OpenMacro(row);
    return ui_->DeleteMacro(current_, {other_});
  }
  std::vector<std::string> IndexNames() const {
    std::vector<std::string> names;
    const Json::Value index = ReadJson(folder_ / "macro.config");
    for (const Json::Value& e : index["MacroInfo"]) names.push_back(e["MacroName"].asString());
    return names;
  }

  fs::path current_;
  fs::path other_;
};

// Deleting index 1 moves the higher indexes down by one and leaves lower ones: 0x700200 becomes
// 0x700100, while Macro(0) stays. The second question appears because the current profile uses the
// macro.
TEST_F(MacroDeleteTest, DeletingAMacroInUseRenumbersEveryProfile) {
  answers_ = {true, true};
  const auto outcome = Delete(1);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(questions_, (std::vector<std::string>{"message_text_4", "message_text_2"}));
  EXPECT_TRUE(outcome->current_changed);
  EXPECT_EQ(IndexNames(), (std::vector<std::string>{"m0", "m2"}));
  EXPECT_FALSE(fs::exists(folder_ / "2026_01_02_03_04_05_001.mac"));
  // Event files are found by Guid and not by index, so the file of m2 keeps its name although the
  // macro moves to position 1.
  EXPECT_TRUE(fs::exists(folder_ / "2026_01_02_03_04_05_002.mac"));
  // Macro 2 is now macro 1; keys that ran macro 1 do their default again.
  EXPECT_EQ(Assignments(current_), (std::vector<std::int64_t>{Macro(1), kKeyA, kKeyB}));
  EXPECT_EQ(Assignments(other_), (std::vector<std::int64_t>{kKeyA, Macro(1), Macro(0)}));
  // The page shows the library as it is now, the first macro open.
  ASSERT_EQ(Names()->count(), 2);
  EXPECT_EQ(Names()->item(1)->text(), QStringLiteral("m2"));
  EXPECT_EQ(Names()->currentRow(), 0);
  EXPECT_TRUE(messages_.empty());
}

// The other profile does use macro 0, yet that raises no second question; its key just goes back
// to the default. With index 0 gone, every remaining macro assignment drops by one.
TEST_F(MacroDeleteTest, AMacroTheCurrentProfileDoesNotUseIsDeletedAfterOneQuestion) {
  WriteProfile(current_, {kKeyB, Macro(2)});
  answers_ = {true};
  const auto outcome = Delete(0);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(questions_, std::vector<std::string>{"message_text_4"});
  EXPECT_EQ(IndexNames(), (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(Assignments(current_), (std::vector<std::int64_t>{kKeyB, Macro(1)}));
  EXPECT_EQ(Assignments(other_), (std::vector<std::int64_t>{Macro(0), Macro(1), kKeyA}));
}

// A current profile that does not exist counts as not using the macro, and the remaining profiles
// are still renumbered.
TEST_F(MacroDeleteTest, AMissingCurrentProfileIsNotCreated) {
  fs::remove(current_);
  answers_ = {true};
  ASSERT_TRUE(Delete(1).has_value());
  EXPECT_EQ(questions_, std::vector<std::string>{"message_text_4"});
  EXPECT_FALSE(fs::exists(current_));
  EXPECT_EQ(Assignments(other_), (std::vector<std::int64_t>{kKeyA, Macro(1), Macro(0)}));
}

// The first set stops at the first question, the second set at the second one. As many questions
// as answers shows that nothing is asked after a no.
TEST_F(MacroDeleteTest, DecliningEitherQuestionChangesNothing) {
  const std::vector<std::vector<bool>> answer_sets = {{false}, {true, false}};
  for (const auto& answers : answer_sets) {
    SCOPED_TRACE(answers.size());
    const std::string index = ReadBytes(folder_ / "macro.config");
    const std::string current = ReadBytes(current_);
    const std::string other = ReadBytes(other_);
    answers_ = answers;
    questions_.clear();
    EXPECT_FALSE(Delete(1).has_value());
    EXPECT_EQ(questions_.size(), answers.size());
    EXPECT_EQ(ReadBytes(folder_ / "macro.config"), index);
    EXPECT_EQ(ReadBytes(current_), current);
    EXPECT_EQ(ReadBytes(other_), other);
    EXPECT_TRUE(fs::exists(folder_ / "2026_01_02_03_04_05_001.mac"));
    EXPECT_EQ(Names()->count(), 3);
  }
}

}  // namespace
}  // namespace zova::input

int main(int argc, char** argv) {
  // Widgets need an existing QApplication, so it is created before any test runs and lives until
  // all have ended.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
