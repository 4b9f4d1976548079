// The profile area of a device page, driven through its own layout on the offscreen platform:
// the buttons are clicked, the combo is chosen with the keyboard, and the file dialog and message
// box are stand-ins that record what they were asked and answer as scripted.

#include "shell/pages/device_profile_ui.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "shell/dialogs/msg_wnd.h"
#include "shell/pages/profile_seams.h"
#include "store/json_file.h"
#include "store/profile_list.h"
#include "store/store_test_util.h"
#include "ui/look.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova {
namespace {

namespace fs = std::filesystem;
using testing::FailWritesBeforeRename;
using testing::read_text;
using testing::write_text;

QString SourceDir() {
  // An unset variable means the current directory, so the tests then have to be started from the
  // top of the source tree for the skin to be found.
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".");
}

// Records every message and answers questions (buttons 1) from a script, "yes" when it runs out.
// Loads the kind's list as its device page does, then hands it to the area; false when the list
// could not be written.
bool InitLoaded(CDeviceProfileUI& area, const fs::path& folder, int device_type,
                const fs::path& default_document) {
  auto list = std::make_unique<CProfileList>(folder, device_type, default_document);
  // Load has to run before the move: Init takes over the list, and `list` is null afterwards. The
  // result is kept so that the area is still filled when the write fails.
  const bool ok = list->Load();
  area.Init(std::move(list), device_type);
  return ok;
}

class FakeMessageBox : public IProfileMessageBox {
 public:
  int Show(QWidget*, const QString& key, int buttons) override {
    shown.emplace_back(key.toStdString(), buttons);
    // A notice (buttons 0) returns without taking an answer from the script, so `answers` lines up
    // with the questions alone, even when a notice comes between two of them.
    if (buttons == 0) return 1;
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Drops the button kind, for tests that care about which messages came and in what order but not
  // whether they were questions.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, buttons] : shown) keys.push_back(key);
    return keys;
  }
  std::vector<std::pair<std::string, int>> shown;
  // Taken from the front: 0 declines and 1 accepts. With {0}, the first question is declined and a
  // second one would be accepted.
  std::deque<int> answers;
};

// Answers with the paths it is given; nothing means the user cancelled.
class FakeFileDialog : public IProfileFileDialog {
 public:
  std::optional<fs::path> GetOpenPath(QWidget*, const QString& filter) override {
    ++open_calls;
    filters.push_back(filter.toStdString());
    // The same answer is given on every call until a test assigns another. The default is an empty
    // optional, so a test that sets nothing gets a cancelled dialog.
    return open_path;
  }
  std::optional<fs::path> GetSavePath(QWidget*, const QString& filter,
                                      const QString& suggested) override {
    ++save_calls;
    // Open and save calls append to the same filter record, in call order, while the suggested
    // name keeps just the latest one.
    filters.push_back(filter.toStdString());
    suggested_name = suggested.toStdString();
    return save_path;
  }
  std::optional<fs::path> open_path;
  std::optional<fs::path> save_path;
  int open_calls = 0;
  int save_calls = 0;
  std::vector<std::string> filters;
  std::string suggested_name;
};

// A window whose layout is the profile area itself; it routes notifications to the control as
// the main window does.
class ProfileWnd : public ui::WindowImplBase {
 public:
  QString GetSkinFile() const override {
    return QStringLiteral("XML\\CustomControlXML\\DeviceProfile.xml");
  }
  void Notify(ui::TNotifyUI& msg) override {
    // `control` is null while Create builds the layout, so notifications sent that early are
    // dropped. Later ones count in `handled` if the control accepts them.
    if (control && control->HandleNotify(msg)) ++handled;
  }
  CDeviceProfileUI* control = nullptr;
  int handled = 0;
};

// Temporary user folders, the skin of the source tree, and one profile area for a device kind.
class ProfileUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Both variables are set before the folder helpers are called and before Open, so that the
    // profiles land in the temporary folder and the real user's files stay out of the test.
    setenv("ZOVA_DATA_HOME", (dir_.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("ZOVA_PROGRAM_DIR", SourceDir().toLocal8Bit().constData(), 1);
    auto& res = ui::CResourceManager::Instance();
    // The resource manager is shared by the whole process, so what an earlier test loaded is
    // dropped first. The path has to be known before the skin and the language file are loaded
    // from it.
    res.Reset();
    res.SetResourcePath(SourceDir() + "/skin");
    res.LoadResource();
    res.LoadLanguage(QStringLiteral("lan_en.xml"));
    folder_ = user_data_dir("keyboard");
    default_doc_ = default_data_dir() / "keyboard.Json";
    Open();
  }

  // (Re)creates the window and the control over the same folder.
  void Open(int device_type = 1) {
    // Assigning the new window destroys the previous one together with its control, so pointers
    // taken from `ui_` before a second Open must not be used after it. The files in the folder
    // stay, which lets a test check what a restart would show.
    wnd_ = std::make_unique<ProfileWnd>();
    ASSERT_TRUE(wnd_->Create(nullptr, QStringLiteral("profiles")));
    // The cast gives null when the layout's root was built as another class. The control's
    // registration in main() is what lets the layout create it by name.
    ui_ = qobject_cast<CDeviceProfileUI*>(wnd_->GetRoot());
    ASSERT_NE(ui_, nullptr) << "the layout's root is not the profile control";
    wnd_->control = ui_;
    box_ = std::make_shared<FakeMessageBox>();
    files_ = std::make_shared<FakeFileDialog>();
    ui_->SetMessageBox(box_);
    ui_->SetFileDialog(files_);
    // The record is emptied and the callback installed before the list is loaded, so a change
    // reported by the loading itself would be seen. The first test relies on this.
    changes_.clear();
    ui_->SetActiveProfileChanged([this](const ProfileChange& c) { changes_.push_back(c); });
    ASSERT_TRUE(InitLoaded(*ui_, folder_, device_type, default_doc_));
    wnd_->ShowWindow();
  }

  void Click(const char* name) {
    // A failed assertion leaves this helper but not the test that called it. click() runs the
    // handlers before it returns, so a test can check the outcome on its next line, message boxes
    // included.
    auto* button = wnd_->FindControl<QPushButton>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }

  std::vector<std::string> ComboTexts() const {
    std::vector<std::string> texts;
    QComboBox* combo = ui_->Combo();
    // A missing combo gives an empty vector, which fails the comparison in the test instead of
    // crashing here.
    for (int i = 0; combo && i < combo->count(); ++i)
      texts.push_back(combo->itemText(i).toStdString());
    return texts;
  }

  // Read from disk on each call, so the tests see what was really stored and not what the list
  // holds in memory. The content is JSON in spite of the file's extension.
  Json::Value ListFile() const { return store::read_json_file(folder_ / "ProfileList.ini"); }
  // The raw text, for checks that the file was left untouched to the byte.
  std::string ListText() const { return read_text(folder_ / "ProfileList.ini"); }
  fs::path Doc(int index) const {
    // The path follows whichever profile sits in that row now. Rows move up after a delete, so a
    // test that needs the deleted document's path has to take it beforehand.
    return ui_->List()->DocumentPath(ui_->List()->IdentifierAt(index));
  }

  // Adds profiles without the buttons until the list holds `count`.
  void FillTo(int count) {
    while (ui_->List()->Count() < count) ASSERT_TRUE(ui_->Add().ok());
    // Each Add activates the profile it made, so the record is emptied to leave just the changes
    // the test causes. After FillTo(3) on a new folder, row 2 is the active one.
    changes_.clear();
  }

  // Declared first and therefore destroyed last: the folder is removed after the window and its
  // control are gone.
  QTemporaryDir dir_;
  fs::path folder_;
  fs::path default_doc_;
  std::unique_ptr<ProfileWnd> wnd_;
  CDeviceProfileUI* ui_ = nullptr;
  std::shared_ptr<FakeMessageBox> box_;
  std::shared_ptr<FakeFileDialog> files_;
  std::vector<ProfileChange> changes_;
};

TEST_F(ProfileUiTest, NewFolderShowsProfile1AndTheLayoutHasEveryControl) {
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"profile1"});
  EXPECT_EQ(ui_->GetSelectedIndex(), 0);
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("profile1"));
  // Opening an empty folder is enough to get a list file and a first document on disk; no button
  // has been pressed yet.
  EXPECT_TRUE(fs::exists(folder_ / "ProfileList.ini"));
  EXPECT_TRUE(fs::exists(ui_->ActiveDocument()));
  EXPECT_EQ(ui_->GetClass(), QStringLiteral("DeviceProfile"));
  for (const char* name : {"device_add_btn", "device_sub_btn", "device_export_btn",
                           "device_import_btn", "device_copy_btn", "device_reset_btn",
                           "device_profile_edit_save_btn", "profile_fun_spread_btn"}) {
    EXPECT_NE(wnd_->FindControl<QPushButton>(QString::fromLatin1(name)), nullptr) << name;
  }
  // Button texts are language keys resolved by the window.
  EXPECT_EQ(wnd_->FindControl<QPushButton>(QStringLiteral("device_add_btn"))->text(),
            QStringLiteral("Add"));
  EXPECT_TRUE(changes_.empty()) << "loading is not a change of the active profile";
}

TEST_F(ProfileUiTest, StoredSelectionIsShownOnLoad) {
  FillTo(3);
  // FillTo leaves row 2 active, so choosing row 1 makes the check meaningful: neither a default of
  // the first row nor of the last would pass after reopening.
  ASSERT_TRUE(ui_->Select(1));
  Open();
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"profile1", "profile2", "profile3"}));
  EXPECT_EQ(ui_->GetSelectedIndex(), 1);
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("profile2"));
  EXPECT_EQ(ui_->ActiveIdentifier(), ui_->List()->IdentifierAt(1));
}

TEST_F(ProfileUiTest, AddAsksThenAddsAndActivatesTheNewProfile) {
  Click("device_add_btn");
  ASSERT_EQ(box_->shown.size(), 1u);
  EXPECT_EQ(box_->shown[0], (std::pair<std::string, int>{"message_text_27", 1}));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"profile1", "profile2"}));
  EXPECT_EQ(ui_->GetSelectedIndex(), 1);
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("profile2"));
  // The stored selection counts from zero, like the combo's rows: profile2 is stored as 1.
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 1);
  // Adding also changes the combo's contents and current row, yet the owner must hear of one
  // change, not one for each of those updates.
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].reason, ProfileChange::Reason::kSelected);
  EXPECT_EQ(changes_[0].index, 1);
  EXPECT_EQ(changes_[0].name, "profile2");
  EXPECT_EQ(changes_[0].identifier, ui_->List()->IdentifierAt(1));
  EXPECT_EQ(changes_[0].document, Doc(1));
  EXPECT_TRUE(fs::exists(changes_[0].document));
  // Shows that the click travelled through the window's Notify to the control, which is the route
  // the main window uses.
  EXPECT_GT(wnd_->handled, 0);
}

// Every question answered "no" leaves the files as they were and tells the owner nothing.
TEST_F(ProfileUiTest, DeclinedQuestionsChangeNothing) {
  // Two profiles are needed so that the delete button gets as far as its question; with one it
  // would be refused at once.
  FillTo(2);
  ui_->Select(1);
  const std::string list_before = ListText();
  const std::string doc_before = read_text(Doc(1));
  for (const char* button :
       {"device_add_btn", "device_copy_btn", "device_sub_btn", "device_reset_btn"}) {
    box_->shown.clear();
    // Refilled for every button because Show removes the answer it gives. An empty script would
    // say yes to the next question and change the files.
    box_->answers = {0};
    Click(button);
    EXPECT_EQ(box_->shown.size(), 1u) << button;
    EXPECT_EQ(ListText(), list_before) << button;
    EXPECT_EQ(ComboTexts().size(), 2u) << button;
  }
  EXPECT_EQ(read_text(Doc(1)), doc_before);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, FullListRefusesAddCopyAndImportWithTheLimitMessage) {
  FillTo(kMaxProfiles);
  const std::string list_before = ListText();
  files_->open_path = fs::path(dir_.path().toStdString()) / "x.json";
  for (const char* button : {"device_add_btn", "device_copy_btn", "device_import_btn"}) {
    box_->shown.clear();
    Click(button);
    // The 0 shows a notice and no question: the limit is checked before the user is asked to
    // confirm, and the notice is the sole message.
    EXPECT_EQ(box_->shown, (std::vector<std::pair<std::string, int>>{{"message_text_30", 0}}))
        << button;
  }
  EXPECT_EQ(files_->open_calls, 0) << "no file is asked for that cannot be imported";
  EXPECT_EQ(ui_->List()->Count(), kMaxProfiles);
  EXPECT_EQ(ComboTexts().size(), static_cast<size_t>(kMaxProfiles));
  EXPECT_EQ(ListText(), list_before);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, CopyMakesCopyNamesAndCopiesTheDocument) {
  ui_->SetNameEditText(QStringLiteral("Game"));
  Click("device_profile_edit_save_btn");
  Json::Value source = store::read_json_file(Doc(0));
  // The marker exists in this document alone, so finding it in the copy proves that the copy came
  // from the profile's file and not from the default document.
  source["Marker"] = "kept";
  ASSERT_TRUE(store::write_json_file(Doc(0), source));

  Click("device_copy_btn");
  // Row 0 is still selected, so the second copy is again made from "Game". "Game copy" is taken by
  // then, and another " copy" is appended, giving "Game copy copy".
  Click("device_copy_btn");
  EXPECT_EQ(box_->Keys(), (std::vector<std::string>{"message_text_26", "message_text_26"}));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Game", "Game copy", "Game copy copy"}));
  EXPECT_EQ(ui_->GetSelectedIndex(), 0) << "a copy is not selected";
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("Game"));
  const Json::Value copy = store::read_json_file(Doc(2));
  EXPECT_EQ(copy["Marker"].asString(), "kept");
  // The name and identifier inside the copied document are replaced by the new profile's own; the
  // rest is carried over.
  EXPECT_EQ(copy["profilename"].asString(), "Game copy copy");
  EXPECT_EQ(copy["profileUUID"].asString(), ui_->List()->IdentifierAt(2));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, RenameRulesAndMessages) {
  FillTo(2);  // profile1, profile2; profile2 selected by the add
  // Selecting from code does not call the owner back, which is why the record is still expected to
  // be empty at the end.
  ui_->Select(0);
  const struct {
    const char* typed;
    std::vector<std::string> messages;
    const char* name_after;
  } cases[] = {
      {"  ", {"message_text_5_1"}, "profile1"},
      {"\xE3\x80\x80", {"message_text_5_1"}, "profile1"},  // ideographic space
      {"PROFILE2", {"message_text_5"}, "profile1"},
      {"", {}, "profile1"},          // nothing typed: nothing happens
      {"PROFILE1", {}, "PROFILE1"},  // its own name in other letters is allowed
      {"Game", {}, "Game"},
  };
  // The cases run on one list and build on each other. The refused and empty names come first,
  // since they expect "profile1" to be still in place; the accepted ones then change it to
  // "PROFILE1" and to "Game".
  for (const auto& c : cases) {
    box_->shown.clear();
    ui_->SetNameEditText(QString::fromUtf8(c.typed));
    Click("device_profile_edit_save_btn");
    EXPECT_EQ(box_->Keys(), c.messages) << c.typed;
    EXPECT_EQ(ComboTexts()[0], c.name_after) << c.typed;
    EXPECT_EQ(ListFile()["profilelist"][0]["profilename"].asString(), c.name_after) << c.typed;
  }
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("Game"));
  // The combo keeps the name as item data besides the shown text, and a rename has to update both.
  EXPECT_EQ(ui_->Combo()->itemData(0).toString(), QStringLiteral("Game"));
  // The name is stored in the list file and in the profile's own document, so both are checked.
  EXPECT_EQ(store::read_json_file(Doc(0))["profilename"].asString(), "Game");
  EXPECT_EQ(ComboTexts()[1], "profile2");
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, DeleteRemovesTheSelectedProfileAndActivatesThePreviousOne) {
  FillTo(3);
  // Deleting row 0 of three makes the former row 1 the active one.
  ui_->Select(0);
  // Path and identifier are taken before the delete, because afterwards row 0 stands for the
  // former row 1.
  const fs::path doc0 = Doc(0);
  const std::string id1 = ui_->List()->IdentifierAt(1);
  Click("device_sub_btn");
  EXPECT_EQ(box_->shown, (std::vector<std::pair<std::string, int>>{{"message_text_29", 1}}));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"profile2", "profile3"}));
  EXPECT_FALSE(fs::exists(doc0));
  EXPECT_EQ(ui_->GetSelectedIndex(), 0);
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("profile2"));
  // The selected number is 0 before and after, but it now means another profile, so the owner
  // still has to be told.
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].identifier, id1);

  // Deleting the last row selects the one before it.
  ui_->Select(1);
  // Row 1 of "profile2", "profile3" goes, leaving the profile with `id1` in row 0. The second
  // entry in the record is this delete; the Select before it added none.
  Click("device_sub_btn");
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"profile2"});
  EXPECT_EQ(ui_->ActiveIdentifier(), id1);
  EXPECT_EQ(changes_.size(), 2u);
}

TEST_F(ProfileUiTest, LastProfileIsNotDeleted) {
  const std::string list_before = ListText();
  const fs::path doc = Doc(0);
  Click("device_sub_btn");
  // The 0 means a notice, so the user is never asked to confirm a delete that cannot happen.
  EXPECT_EQ(box_->shown, (std::vector<std::pair<std::string, int>>{{kMsgProfileLastOne, 0}}))
      << "refused without asking first";
  EXPECT_EQ(ListText(), list_before);
  EXPECT_TRUE(fs::exists(doc));
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"profile1"});
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, ResetRestoresTheFactoryProfileAndTellsTheOwner) {
  FillTo(2);
  ui_->Select(0);
  Json::Value doc = store::read_json_file(Doc(0));
  // One edit adds a key and the other changes a nested value, so a reset that merely wrote the
  // defaults over the document would leave the marker behind and fail.
  doc["Marker"] = 1;
  doc["Device"][0]["SystemStages"] = "edited";
  ASSERT_TRUE(store::write_json_file(Doc(0), doc));

  Click("device_reset_btn");
  EXPECT_EQ(box_->shown, (std::vector<std::pair<std::string, int>>{{"message_text_22", 1}}));
  // A reset profile equals the default document except for its name and identifier, which it
  // keeps. Values are compared, not text, so the layout of the file does not matter.
  Json::Value expected = store::read_json_file(default_doc_);
  expected["profilename"] = "profile1";
  expected["profileUUID"] = ui_->List()->IdentifierAt(0);
  EXPECT_EQ(store::read_json_file(Doc(0)), expected);
  ASSERT_EQ(changes_.size(), 1u);
  // The same row stays active with the same identifier, so the reason is what tells the owner that
  // the contents behind it are different.
  EXPECT_EQ(changes_[0].reason, ProfileChange::Reason::kReset);
  EXPECT_EQ(changes_[0].document, Doc(0));
  EXPECT_EQ(ComboTexts().size(), 2u);
}

TEST_F(ProfileUiTest, ImportAddsUnderAFreeNameWithoutSelectingIt) {
  ui_->SetNameEditText(QStringLiteral("Game"));
  Click("device_profile_edit_save_btn");
  // The added profile becomes the selected one, so the next rename applies to row 1 and leaves
  // "Game" in row 0.
  ASSERT_TRUE(ui_->Add().ok());
  ui_->SetNameEditText(QStringLiteral("Game(1)"));
  Click("device_profile_edit_save_btn");
  changes_.clear();
  box_->shown.clear();

  const fs::path file = fs::path(dir_.path().toStdString()) / "Game.json";
  // The name inside the file differs from the file's own name, to show which of the two is used:
  // the import is named after "Game.json", and "Other" is ignored.
  write_text(file, R"({"profilename":"Other","profileUUID":"x","Device":[{"Marker":7}]})");
  files_->open_path = file;
  Click("device_import_btn");
  EXPECT_EQ(files_->open_calls, 1);
  EXPECT_EQ(files_->filters, std::vector<std::string>{"Profile Files(*.json)"});
  EXPECT_TRUE(box_->shown.empty());
  // The counter is appended to the last name tried, not to the first: "Game" is taken, then
  // "Game(1)" is taken, then "Game(1)(2)" is free.
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Game", "Game(1)", "Game(1)(2)"}));
  EXPECT_EQ(ui_->GetSelectedIndex(), 1) << "the import is not selected";
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("Game(1)"));
  const Json::Value imported = store::read_json_file(Doc(2));
  EXPECT_EQ(imported["Device"][0]["Marker"].asInt(), 7);
  EXPECT_EQ(imported["profilename"].asString(), "Game(1)(2)");
  // The identifier "x" from the file is replaced, so importing the same file twice cannot give two
  // profiles one identifier.
  EXPECT_EQ(imported["profileUUID"].asString(), ui_->List()->IdentifierAt(2));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, ImportOfANonProfileOrACancelledDialogChangesNothing) {
  const std::string list_before = ListText();
  // Cancelled.
  Click("device_import_btn");
  EXPECT_EQ(files_->open_calls, 1);
  EXPECT_TRUE(box_->shown.empty());
  // Files that are not profile documents.
  const fs::path base = fs::path(dir_.path().toStdString());
  // Each file fails for a different reason: text that does not parse, no name, no identifier, and
  // valid JSON that is not an object.
  const struct {
    const char* name;
    const char* text;
  } files[] = {
      {"garbage.json", "not json {"},
      {"noname.json", R"({"profileUUID":"x"})"},
      {"nouuid.json", R"({"profilename":"x"})"},
      {"array.json", "[1,2,3]"},
  };
  for (const auto& f : files) {
    box_->shown.clear();
    write_text(base / f.name, f.text);
    files_->open_path = base / f.name;
    Click("device_import_btn");
    EXPECT_EQ(box_->Keys(), std::vector<std::string>{kMsgProfileNotProfile}) << f.name;
  }
  EXPECT_EQ(ListText(), list_before);
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"profile1"});
}

TEST_F(ProfileUiTest, ExportWritesTheSelectedProfileToTheChosenFile) {
  FillTo(2);
  ui_->Select(1);
  const fs::path out = fs::path(dir_.path().toStdString()) / "out.json";
  // Cancelled: no file.
  Click("device_export_btn");
  EXPECT_EQ(files_->save_calls, 1);
  // The suggestion is the profile's name with ".json" added, and it is offered even though this
  // dialog is then cancelled.
  EXPECT_EQ(files_->suggested_name, "profile2.json");
  EXPECT_EQ(files_->filters, std::vector<std::string>{"Profile Files(*.json)"});
  EXPECT_FALSE(fs::exists(out));
  // Chosen.
  files_->save_path = out;
  Click("device_export_btn");
  EXPECT_TRUE(box_->shown.empty());
  // Compared as text: the export is an exact copy, with the profile's name and identifier still in
  // it.
  EXPECT_EQ(read_text(out), read_text(Doc(1)));
  // A file that cannot be written is reported.
  files_->save_path = fs::path(dir_.path().toStdString()) / "missing" / "folder" / "x.json";
  Click("device_export_btn");
  EXPECT_EQ(box_->Keys(), std::vector<std::string>{kMsgProfileWriteFailed});
  // A profile whose document is gone says so (it is no disk problem) and writes nothing.
  fs::remove(Doc(1));
  const fs::path none = fs::path(dir_.path().toStdString()) / "none.json";
  files_->save_path = none;
  Click("device_export_btn");
  // The record was not emptied in between, so the earlier write failure is still its first entry
  // and the missing document adds the second.
  EXPECT_EQ(box_->Keys(), (std::vector<std::string>{kMsgProfileWriteFailed, kMsgProfileMissing}));
  EXPECT_FALSE(fs::exists(none));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ProfileUiTest, FailedWritesAreReportedAndLeaveTheList) {
  FillTo(2);
  const std::string list_before = ListText();
  {
    // Writes fail for as long as this object lives. The inner block ends it before the files are
    // read back and compared.
    FailWritesBeforeRename fail;
    Click("device_add_btn");
    Click("device_copy_btn");
    ui_->SetNameEditText(QStringLiteral("Game"));
    Click("device_profile_edit_save_btn");
  }
  // Add and copy ask first and fail after the yes, giving two messages each. The rename asks
  // nothing, so it adds the failure alone.
  EXPECT_EQ(box_->Keys(),
            (std::vector<std::string>{"message_text_27", kMsgProfileWriteFailed, "message_text_26",
                                      kMsgProfileWriteFailed, kMsgProfileWriteFailed}));
  EXPECT_EQ(ListText(), list_before);
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"profile1", "profile2"}));
  EXPECT_TRUE(changes_.empty());
}

// Choices in the combo are applied once, for the row the user stops at, 400 ms later.
TEST_F(ProfileUiTest, ComboChoiceIsAppliedAfterTheDelayOnlyForTheLastRow) {
  FillTo(3);
  ui_->Select(0);
  QComboBox* combo = ui_->Combo();
  QTest::keyClick(combo, Qt::Key_Down);
  // The second key comes well within the delay and starts the wait again, so row 1 is passed over
  // and never reported.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_TRUE(ui_->SelectionPending());
  EXPECT_TRUE(changes_.empty()) << "nothing is applied at once";
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
  // Runs the event loop until the change arrives. The limit of 3 seconds is far above the 400 ms
  // delay, so a slow machine does not fail the test.
  QTRY_COMPARE_WITH_TIMEOUT(changes_.size(), size_t{1}, 3000);
  // Gives a second, unwanted change time to show up before the count is checked again.
  QTest::qWait(50);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].index, 2);
  EXPECT_EQ(changes_[0].identifier, ui_->List()->IdentifierAt(2));
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 2);
  EXPECT_EQ(ui_->GetNameEditText(), QStringLiteral("profile3"));
}

// A button pressed while a choice waits acts on the row the user sees.
TEST_F(ProfileUiTest, ButtonsActOnAChoiceThatIsStillWaiting) {
  FillTo(3);
  ui_->Select(0);
  const fs::path doc1 = Doc(1);
  QTest::keyClick(ui_->Combo(), Qt::Key_Down);
  ASSERT_TRUE(ui_->SelectionPending());
  // The waiting choice of row 1 is applied first, so the delete removes profile2, which the combo
  // shows, and not profile1, which was active until then.
  Click("device_sub_btn");
  EXPECT_FALSE(ui_->SelectionPending());
  EXPECT_FALSE(fs::exists(doc1));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"profile1", "profile3"}));
  // The row before the deleted one becomes active: 1 - 1 = 0. Deleting row 0 has no row before it
  // and stays at 0.
  EXPECT_EQ(ui_->GetSelectedIndex(), 0);
  // Longer than the 400 ms delay, so a timer that the button had failed to cancel would fire here
  // and add a third change.
  QTest::qWait(500);
  ASSERT_EQ(changes_.size(), 2u);  // the choice, then the row after the delete
  EXPECT_EQ(changes_[1].identifier, ui_->List()->IdentifierAt(0));
}

TEST_F(ProfileUiTest, SpreadButtonShowsAndHidesTheActions) {
  QWidget* row = wnd_->FindControl(QStringLiteral("profile_fun_layout"));
  ASSERT_NE(row, nullptr);
  // isVisible is true only when the parents are shown too; the fixture's Open has already shown
  // the window.
  ASSERT_TRUE(row->isVisible());
  Click("profile_fun_spread_btn");
  EXPECT_FALSE(row->isVisible());
  Click("profile_fun_spread_btn");
  EXPECT_TRUE(row->isVisible());
}

// ---- the dialogs the control uses when nothing else is given

// Runs `action` on the file dialog once it is open.
void OnFileDialog(std::function<void(QFileDialog*)> action) {
  // Has to be called before the dialog is opened: opening blocks in an event loop of its own, and
  // this timer fires inside that loop. `action` is captured by copy because the argument is gone
  // by then, while variables it refers to in the test live on during the blocked call.
  QTimer::singleShot(0, [action] {
    QFileDialog* dialog = nullptr;
    // The search covers Qt's own widgets, so it finds the dialog when Qt draws it and not when the
    // desktop supplies one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    action(dialog);
  });
}

// Share of light pixels in a widget's picture (texts are light; surfaces must not be).
double LightShare(QWidget* w) {
  // The widget is drawn into a picture instead of being read from the screen, so windows lying
  // over it make no difference. Lightness runs from 0 to 255. For example, 150 light pixels in a
  // picture of 100 by 50 give 150 / 5000 = 0.03.
  const QImage image = w->grab().toImage();
  qint64 light = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)).lightness() > 200) ++light;
  // The lower bound of 1 avoids a division by zero for an empty picture, which then counts as
  // having no light pixels.
  return double(light) / double(std::max(1, image.width() * image.height()));
}

bool wait_until_visible(QWidget* w) {
  // Waits for at most 100 rounds of 10 ms, about a second, and returns at once when the widget is
  // visible already.
  for (int i = 0; i < 100 && !w->isVisible(); ++i) QTest::qWait(10);
  return w->isVisible();
}

TEST(QtProfileFileDialogTest, OpenSaveAndCancel) {
  QTemporaryDir dir;
  const QString existing = dir.path() + "/Game.json";
  // The file must be there before the dialog is asked for it, since a chooser for existing files
  // does not accept a name that is missing on disk.
  write_text(fs::path(existing.toStdString()), "{}");
  QtProfileFileDialog files;

  QStringList filters;
  OnFileDialog([&](QFileDialog* d) {
    filters = d->nameFilters();
    d->selectFile(existing);
    // accept is protected in QFileDialog but public in QDialog, hence the cast; the call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(d)->accept();  // QFileDialog::accept checks the name
  });
  EXPECT_EQ(files.GetOpenPath(nullptr, QLatin1String(kProfileFilterName)),
            std::optional<fs::path>(existing.toStdString()));
  EXPECT_EQ(filters, QStringList{QStringLiteral("Profile Files(*.json)")});

  OnFileDialog([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(files.GetOpenPath(nullptr, QLatin1String(kProfileFilterName)), std::nullopt);

  // A name typed without an extension is saved as a .json file.
  OnFileDialog([&](QFileDialog* d) {
    d->selectFile(dir.path() + "/exported");
    static_cast<QDialog*>(d)->accept();  // QFileDialog::accept checks the name
  });
  // The typed name replaces the suggested "x.json", and the extension is added to it: "exported"
  // comes back as "exported.json".
  EXPECT_EQ(files.GetSavePath(nullptr, QLatin1String(kProfileFilterName), "x.json"),
            std::optional<fs::path>((dir.path() + "/exported.json").toStdString()));

  OnFileDialog([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(files.GetSavePath(nullptr, QLatin1String(kProfileFilterName), "x.json"), std::nullopt);
}

// The import chooser over the program's window, as the desktop without a chooser of its own shows
// it: Qt's dialog, starting in the documents folder, dark throughout (no light panes, labels or
// headers from the desktop's default palette).
TEST_F(ProfileUiTest, ImportChooserStartsInDocumentsAndIsDarkThroughout) {
  // The old values are copied before they are overwritten, because the environment belongs to the
  // whole process and later tests need it back.
  const QByteArray home = qgetenv("HOME");
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir_.path().toLocal8Bit().constData(), 1);
  // Qt looks up the documents folder in the user's configuration before falling back to HOME.
  // Pointing this at an empty place keeps the machine's own settings from moving the folder.
  setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit().constData(), 1);
  const QString documents = dir_.path() + "/Documents";
  ASSERT_TRUE(QDir().mkpath(documents));
  write_text(fs::path((documents + "/Game.json").toStdString()), "{}");
  // The palette is application-wide, and the program's look would otherwise stay on for the tests
  // that follow.
  const QPalette palette = QApplication::palette();
  ui::UseProgramLook();
  QString started_in;
  // Starts at the worst value, so the darkness check fails if the dialog was never measured.
  double light_share = 1.0;
  QSize size;
  OnFileDialog([&](QFileDialog* d) {
    started_in = d->directory().absolutePath();
    size = d->size();
    QTest::qWait(100);  // the folder's files are listed
    // Size and picture have to be taken here, while the dialog is open; after the rejection it is
    // gone when GetOpenPath returns.
    light_share = LightShare(d);
    d->reject();
  });
  QtProfileFileDialog files;
  EXPECT_EQ(files.GetOpenPath(wnd_.get(), QLatin1String(kProfileFilterName)), std::nullopt);
  QApplication::setPalette(palette);
  setenv("HOME", home.constData(), 1);
  // qgetenv gives an empty value for a variable that was not set, so an empty one is removed again
  // instead of being set to nothing.
  if (config.isEmpty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
  EXPECT_EQ(started_in, QDir(documents).absolutePath());
  EXPECT_GE(size.width(), 800);  // room for the side bar and the file list's columns
  // Text and icons are light; surfaces never: a light pane would be a large share.
  EXPECT_LT(light_share, 0.03) << "share of light pixels " << light_share;
}

// A long profile list pops up as a short scrolling list, dark to its edges.
TEST_F(ProfileUiTest, LongListPopsUpAtMostTwelveRowsHighAndDark) {
  const QPalette palette = QApplication::palette();
  ui::UseProgramLook();
  QComboBox* combo = ui_->Combo();
  ASSERT_NE(combo, nullptr);
  // The added rows exist in the combo and not in the profile list, so the control must not hear of
  // them as choices. The signals are let through again at the end.
  combo->blockSignals(true);
  for (int i = combo->count(); i < 50; ++i) combo->addItem(QStringLiteral("profile%1").arg(i));
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  // The view sits inside a separate popup window, and that window's frame has to be dark as well,
  // so it is the one measured.
  QWidget* popup = view->window();
  ASSERT_TRUE(wait_until_visible(popup));
  const int row = view->sizeHintForRow(0);
  ASSERT_GT(row, 0);
  // Whole rows that fit, rounded down: a viewport of 250 pixels with rows of 20 gives 12.
  const int rows_shown = view->viewport()->height() / row;
  EXPECT_GE(rows_shown, 8);
  EXPECT_LE(rows_shown, 12);
  // Twelve rows plus less than two rows' height for the frame and margins. The list of 50 would be
  // far taller without scrolling.
  EXPECT_LT(popup->height(), 14 * row);
  EXPECT_LT(LightShare(popup), 0.05);
  combo->hidePopup();
  combo->blockSignals(false);
  QApplication::setPalette(palette);
}

// Answers the program's message box once it is open, noting its text and buttons.
struct BoxSeen {
  QString text;
  bool cancel_shown = false;
  int dpi = 0;
};
void AnswerMessageBox(const char* button, BoxSeen* seen) {
  // Queued before the click that opens the box, as with the file dialog, since that click does not
  // return until the box is answered. `seen` must outlive the click, and one call answers one box.
  QTimer::singleShot(0, [button, seen] {
    shell::CMsgWnd* box = shell::CMsgWnd::Current();
    ASSERT_NE(box, nullptr);
    seen->text = box->FindControl<QLabel>(QStringLiteral("MessageText"))->text();
    // isHidden tells whether the button itself was hidden, whatever the state of the widgets
    // around it.
    seen->cancel_shown = !box->FindControl(QStringLiteral("cancel_btn"))->isHidden();
    // Everything is noted before the click, because the click closes the box.
    seen->dpi = box->GetDPI();
    box->FindControl<QPushButton>(QString::fromLatin1(button))->click();
  });
}

// Without a message box of its own, the control asks through the program's message box, at the
// display scale of its window.
TEST_F(ProfileUiTest, DefaultMessageBoxIsTheProgramsOwn) {
  ui_->SetMessageBox(std::make_shared<ShellProfileMessageBox>());
  // 144 is one and a half times the usual 96, so a box that ignored its window's scale would show
  // a different number.
  wnd_->SetDPI(144);
  BoxSeen seen;
  AnswerMessageBox("cancel_btn", &seen);
  Click("device_add_btn");
  EXPECT_EQ(seen.text, QStringLiteral("Add a new profile?"));
  EXPECT_TRUE(seen.cancel_shown);
  EXPECT_EQ(seen.dpi, 144);
  // Cancel was pressed, so the list still holds its first profile alone.
  EXPECT_EQ(ui_->List()->Count(), 1);

  AnswerMessageBox("confirm_btn", &seen);
  Click("device_add_btn");
  EXPECT_EQ(ui_->List()->Count(), 2);

  // A refusal only informs: one button.
  ui_->SetNameEditText(QStringLiteral("PROFILE1"));
  // The profile just added is the selected one, so "PROFILE1" belongs to another row and is
  // refused. For row 0 itself it would be an allowed change of letters.
  AnswerMessageBox("confirm_btn", &seen);
  Click("device_profile_edit_save_btn");
  EXPECT_EQ(seen.text, QStringLiteral("This name is already in use. Please choose another one."));
  EXPECT_FALSE(seen.cancel_shown);
}

TEST(ProfileUiOptionTabs, DeviceTypeHidesAndShowsTabs) {
  const char* kTabs[] = {"cursor_Op_tab",     "macro_Op_tab", "system_Op_tab",     "key_Op_tab",
                         "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab", "light_Op_tab"};
  const struct {
    int type;
    std::vector<std::string> hidden;
  } cases[] = {
      {1, {"cursor_Op_tab"}},
      {2, {}},
      {4, {"cursor_Op_tab", "macro_Op_tab", "key_Op_tab"}},
      {7, {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"}},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so the list written for one device type is not loaded for the
    // next.
    QTemporaryDir dir;
    QWidget page;
    for (const char* name : kTabs) {
      auto* tab = new QWidget(&page);
      tab->setObjectName(QString::fromLatin1(name));
      // The headset's tabs start hidden in the layouts.
      tab->setVisible(std::string(name).find("Op_tab") != std::string::npos &&
                      std::string(name) != "6533_voice_Op_tab" &&
                      std::string(name) != "magic_Op_tab" &&
                      std::string(name) != "Virtual7.1_Op_tab");
    }
    // Visibility is checked with isVisible, which is false for any child of a page that is not
    // shown, so the page has to be up first.
    page.show();
    // The page owns the control and the tabs and deletes them at the end of each round.
    auto* ui = new CDeviceProfileUI(&page);
    ui->SetMessageBox(std::make_shared<FakeMessageBox>());
    // Given before the list is handed over, so that the control already knows where to look for
    // the tabs when it is told the device type.
    ui->SetOptionTabScope(&page);
    ASSERT_TRUE(InitLoaded(*ui, fs::path(dir.path().toStdString()), c.type,
                           default_data_dir() / "keyboard.Json"));
    for (const char* name : kTabs) {
      const bool headset_tab = std::string(name) == "6533_voice_Op_tab" ||
                               std::string(name) == "magic_Op_tab" ||
                               std::string(name) == "Virtual7.1_Op_tab";
      // The headset rule gives the starting value and the case's hidden names can only turn it
      // off. For type 7, "magic_Op_tab" is true and stays so, while "macro_Op_tab" starts true and
      // ends false; for type 2, "magic_Op_tab" is false from the start.
      bool expected = !headset_tab || c.type == 7;
      for (const auto& h : c.hidden) expected = expected && h != name;
      EXPECT_EQ(page.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), expected)
          << "type " << c.type << " " << name;
    }
  }
}

TEST(ProfileUiFactory, RegisteredUnderItsClassName) {
  QWidget parent;
  // The factory takes the full class name with its leading C, while GetClass reports
  // "DeviceProfile". The registration made in main() is what this test depends on.
  QWidget* control =
      ui::CControlFactory::Instance().CreateControl(QStringLiteral("CDeviceProfileUI"), &parent);
  EXPECT_NE(qobject_cast<CDeviceProfileUI*>(control), nullptr);
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv) {
  // Must exist before the first widget is made and outlive the tests, as the fixtures create
  // windows and run event loops.
  QApplication app(argc, argv);
  // Done before the tests run, because the window layout and the factory test create the control
  // by its class name.
  zova::RegisterDeviceProfileControl();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
