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
#include <sstream>

#include "input/macro_control_ui.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::input {
namespace {

namespace fs = std::filesystem;

QString SourceDir() {
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".");
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

Json::Value ReadJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value v;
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
    notes.emplace_back(msg.sType.toStdString(), ui::SenderName(msg).toStdString());
  }
  std::vector<std::pair<std::string, std::string>> notes;
};

constexpr const char* kGuid = "2026_01_02_03_04_05_006";

class MacroControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    RegisterMacroControl();
    auto& res = ui::CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(SourceDir() + "/skin");
    res.LoadResource();
    res.LoadLanguage(QStringLiteral("lan_en.xml"));
    folder_ = fs::path(dir_.path().toStdString());
    WriteText(folder_ / "macro.config",
              std::string(R"({"MacroInfo":[{"MacroName":"walk","Guid":")") + kGuid + R"("}]})");
    WriteText(MacroFile(), R"({"Events":[
        {"Type":10,"Button":4,"Action":"down","Delay":"70000"},
        {"Type":10,"Button":4,"Action":"up","Delay":"10"},
        {"Type":1,"Button":1,"Action":"down","Delay":"20"}],
        "Guid":"x","MacroName":"walk","Version":64})");
    wnd_ = std::make_unique<MacroWnd>();
    ASSERT_TRUE(wnd_->Create(nullptr, QStringLiteral("macro")));
    ui_ = qobject_cast<CMacroControlUI*>(wnd_->GetRoot());
    ASSERT_NE(ui_, nullptr) << "the layout's root is not the macro page";
    ui_->SetMessageBox([this](const QString& key) { messages_.push_back(key.toStdString()); });
    ui_->SetTickSource([this] { return tick_; });
    ui_->SetSavedCallback([this] { ++saved_; });
    ui_->SetFolder(folder_);
    wnd_->ShowWindow();
  }

  fs::path MacroFile() const { return folder_ / (std::string(kGuid) + ".mac"); }
  QListWidget* Actions() const {
    return ui::WindowImplBase::FindSubControlByName<QListWidget>(ui_, "macro_action_list");
  }
  QWidget* Row(int i) const { return Actions()->itemWidget(Actions()->item(i)); }
  QString DelayText(int i) const {
    return Row(i)->findChild<QLineEdit*>(QStringLiteral("macro_delay"))->text();
  }
  QWidget* Control(const char* name) const {
    return ui::WindowImplBase::FindSubControlByName(ui_, QString::fromLatin1(name));
  }
  Json::Value SavedEvents() const { return ReadJson(MacroFile())["Events"]; }

  QTemporaryDir dir_;
  fs::path folder_;
  std::unique_ptr<MacroWnd> wnd_;
  CMacroControlUI* ui_ = nullptr;
  std::vector<std::string> messages_;
  std::uint32_t tick_ = 5000;
  int saved_ = 0;
};

TEST_F(MacroControlTest, OpeningShowsOneRowPerEvent) {
  ASSERT_EQ(Actions()->count(), 3);
  EXPECT_EQ(Row(0)->objectName(), QStringLiteral("macro_action"));
  EXPECT_EQ(DelayText(0), QStringLiteral("65535"));  // above the limit: shown as the limit
  EXPECT_EQ(DelayText(2), QStringLiteral("20"));
  const auto labels = Row(0)->findChildren<QLabel*>();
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

TEST_F(MacroControlTest, RecordingRealDelaysIsWrittenToTheFile) {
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
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("x77"));  // letters are refused
  ASSERT_TRUE(ui_->SaveMacro());
  EXPECT_EQ(SavedEvents()[1]["Delay"].asString(), "77");
}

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
  EXPECT_FALSE(Control("macro_btn_starredio")->isHidden());
  EXPECT_TRUE(Control("macro_btn_stopredio")->isHidden());
  ui_->StartRecording(TimeMode::kNoDelay);
  EXPECT_TRUE(Control("macro_btn_starredio")->isHidden());
  EXPECT_FALSE(Control("macro_btn_stopredio")->isHidden());
  EXPECT_FALSE(Control("macro_tab_macroaction_edit")->isEnabled());
  EXPECT_FALSE(Control("macro_tab_macrodelay_edit")->isEnabled());
  EXPECT_TRUE(Actions()->testAttribute(Qt::WA_TransparentForMouseEvents));
  ui_->StopRecording();
  EXPECT_FALSE(Control("macro_btn_starredio")->isHidden());
  EXPECT_TRUE(Control("macro_tab_macroaction_edit")->isEnabled());
  EXPECT_FALSE(Actions()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(MacroControlTest, MenuClickAfterRowTwoIsSaved) {
  Actions()->setCurrentRow(2);
  ASSERT_TRUE(ui_->InsertMenuAction("left_click"));
  const Json::Value events = SavedEvents();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3], Parse(R"({"Action":"down","Button":1,"Delay":"50","Type":1})"));
  EXPECT_EQ(events[4], Parse(R"({"Action":"up","Button":1,"Delay":"50","Type":1})"));
  EXPECT_FALSE(ui_->InsertMenuAction("left_double"));
}

TEST_F(MacroControlTest, MovesTakeTheirDistanceEdits) {
  qobject_cast<QLineEdit*>(Control("mouse_y_down_edit"))->setText(QStringLiteral("999"));
  Actions()->setCurrentRow(0);
  ui_->InsertMove(kMoveDown);
  const Json::Value events = SavedEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], Parse(R"({"Action":"up","Button":255,"Delay":"50","Type":5})"));
}

TEST_F(MacroControlTest, TooManyRowsAreRefusedAndTrimmed) {
  const Json::Value before = ReadJson(MacroFile());
  for (int i = 0; i < 248; ++i) ui_->actions().InsertMouseAction(kMsgLButtonDown, 0);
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
  edit->setText(QStringLiteral("WALK"));
  EXPECT_FALSE(ui_->RenameMacro());
  edit->setText(QStringLiteral("   "));
  EXPECT_FALSE(ui_->RenameMacro());
  EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_5", "message_text_5_1"}));
  edit->setText(QStringLiteral("run"));
  EXPECT_TRUE(ui_->RenameMacro());
  EXPECT_EQ(names->item(1)->text(), QStringLiteral("run"));
  EXPECT_EQ(ReadJson(folder_ / "macro.config")["MacroInfo"][1]["MacroName"].asString(), "run");
}

TEST_F(MacroControlTest, RightClickOnAnActionAsksTheWindowForTheMenu) {
  QWidget* row = Row(1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(row, &event);
  EXPECT_EQ(ui_->actions().selected(), 1);
  ASSERT_FALSE(wnd_->notes.empty());
  EXPECT_EQ(wnd_->notes.back(), (std::pair<std::string, std::string>{"menu", "macro_action"}));
}

}  // namespace
}  // namespace zova::input

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
