// The shooting page built from its layout, on a temporary mouse folder with the shipped default
// patterns: selection of guns and shots, what the edits write into the pattern files, reset,
// import and export.

#include <gtest/gtest.h>
#include <json/json.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/shoot_control_ui.h"
#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace zova::input {
namespace {

namespace fs = std::filesystem;

// Runs the shooting page on a temporary mouse folder and compares the widgets with the pattern
// files, one per gun, that the page writes. Bind fills the folder from the default files and shows
// the first shot; selecting a gun or a shot loads its events into the edits and checks. Tests put
// a widget into the wanted state and then call Route with its name, which plays the click or the
// leaving of an edit. That order matters, because the page reads the widget's state when Route is
// called.
fs::path SourceDir() {
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Json::Value ReadJson(const fs::path& path) {
  Json::Value v;
  Json::Reader().parse(ReadBytes(path), v);
  return v;
}

// Builds the exact object expected in the file: a missing or extra member makes the comparison
// fail. Delay is a number here, while the macro files store it as a string.
Json::Value Event(const char* action, int button, int delay, int type) {
  Json::Value e;
  e["Action"] = action;
  e["Button"] = button;
  e["Delay"] = delay;
  e["Type"] = type;
  return e;
}

class ShootWnd : public ui::WindowImplBase {
 public:
  QString GetSkinFile() const override {
    return QStringLiteral("XML\\CustomControlXML\\ShootControl.xml");
  }
  // Drops the notifications, as the tests hand the control names to Route themselves.
  void Notify(ui::TNotifyUI&) override {}
};

class ShootControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    RegisterShootControl();
    auto& res = ui::CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(QString::fromStdString((SourceDir() / "skin").string()));
    res.LoadResource();
    res.LoadLanguage(QStringLiteral("lan_en.xml"));
    // Only a path at this point: the fixture does not create the folder, so binding the page has
    // to.
    folder_ = fs::path(dir_.path().toStdString()) / "mouse";
    defaults_ = SourceDir() / "DefaultData";
    wnd_ = std::make_unique<ShootWnd>();
    ASSERT_TRUE(wnd_->Create(nullptr, QStringLiteral("shoot")));
    ui_ = qobject_cast<CShootControlUI*>(wnd_->GetRoot());
    ASSERT_NE(ui_, nullptr) << "the layout's root is not the shooting page";
    // The same path is returned for import and export, so a test sets chosen_ anew before each
    // step that needs another file.
    ui_->SetFileChooser([this](bool) { return chosen_; });
    ui_->SetDownload([this] { ++downloads_; });
    // The dialogs are replaced before this call, and the files and the first shot are in place
    // after it.
    ui_->Bind(folder_, defaults_);
    ASSERT_TRUE(ui_->bound());
  }

  template <typename T = QWidget>
  T* Control(const char* name) const {
    return ui::WindowImplBase::FindSubControlByName<T>(ui_, QString::fromLatin1(name));
  }
  // Setting the text does not store anything in the tests' flow; a Route call with the edit's name
  // has to follow.
  void Type(const char* edit, const char* text) { Control<QLineEdit>(edit)->setText(text); }
  fs::path Gun(int g) const { return folder_ / CShootStore::FileName(g); }
  Json::Value Events(int g) const { return ReadJson(Gun(g))["Events"]; }

  QTemporaryDir dir_;
  fs::path folder_;
  fs::path defaults_;
  fs::path chosen_;
  int downloads_ = 0;
  std::unique_ptr<ShootWnd> wnd_;
  CShootControlUI* ui_ = nullptr;
};

TEST_F(ShootControlTest, BindingMakesTheFourFilesAndShowsTheFirstShot) {
  for (int g = 0; g < kGunCount; ++g)
    EXPECT_EQ(ReadBytes(Gun(g)), ReadBytes(defaults_ / CShootStore::FileName(g))) << g;
  EXPECT_EQ(ui_->gun(), 0);
  EXPECT_EQ(ui_->shot(), 0);
  EXPECT_EQ(Control<QLabel>("bullet_select_index")->text(), "1");
  EXPECT_TRUE(ui::IsSelected(Control("shoot_gun_op_0")));
  EXPECT_TRUE(ui::IsSelected(Control("bullet_op_0")));
  // Shot 0 of the default gun 0: events 2 and 3.
  const Json::Value events = Events(0);
  // A shot's x distance is the Button of its third event. The fourth event holds both the y
  // distance and the delay, and its action "down" means that the y check is selected.
  EXPECT_EQ(Control<QLineEdit>("bullet_x_eidt")->text().toInt(), events[2]["Button"].asInt());
  EXPECT_EQ(Control<QLineEdit>("bullet_y_eidt")->text().toInt(), events[3]["Button"].asInt());
  EXPECT_EQ(Control<QLineEdit>("bullet_delay_eidt")->text().toInt(), events[3]["Delay"].asInt());
  EXPECT_EQ(ui::IsSelected(Control("bullet_y_check")), events[3]["Action"].asString() == "down");
}

// Shots run from 0 to 29 and are shown as 1 to 30. Stepping past either end is still a handled
// command but keeps the shot, and a direct selection of 45 ends at 29.
TEST_F(ShootControlTest, NextAndPreviousStopAtTheEnds) {
  ui_->SelectShot(29);
  ASSERT_TRUE(ui_->Route("bullet_selected_next"));
  EXPECT_EQ(ui_->shot(), 29);
  EXPECT_EQ(Control<QLabel>("bullet_select_index")->text(), "30");
  ui_->SelectShot(0);
  ASSERT_TRUE(ui_->Route("bullet_selected_prev"));
  EXPECT_EQ(ui_->shot(), 0);
  ui_->SelectShot(45);
  EXPECT_EQ(ui_->shot(), 29);
}

TEST_F(ShootControlTest, LeavingAnEditStoresTheShotInItsSixEvents) {
  ui_->SelectShot(7);
  ui::SetSelected(Control<QAbstractButton>("bullet_x_check"), true, false);
  ui::SetSelected(Control<QAbstractButton>("bullet_y_check"), false, false);
  Type("bullet_x_eidt", "4");
  Type("bullet_y_eidt", "7");
  Type("bullet_delay_eidt", "90");
  // Taken after the edits are typed and before Route, so any difference found below comes from
  // that one call.
  const Json::Value before = Events(0);
  ASSERT_TRUE(ui_->Route("bullet_x_eidt"));
  const Json::Value after = Events(0);
  // Each shot owns six events in a row, so shot 7 has events 42 to 47.
  const int b = 7;
  EXPECT_EQ(after[6 * b], Event("down", 1, 10, 1));
  EXPECT_EQ(after[6 * b + 1], Event("up", 1, 0, 1));
  // The x check is selected, so the move is stored as "down" with distance 4. The y check is
  // cleared, which gives "up" with distance 7 in the next event, where the typed delay of 90 goes
  // too.
  EXPECT_EQ(after[6 * b + 2], Event("down", 4, 5, 4));
  EXPECT_EQ(after[6 * b + 3], Event("up", 7, 90, 5));
  EXPECT_EQ(after[6 * b + 4], Event("down", 0, 0, 4));
  EXPECT_EQ(after[6 * b + 5], Event("up", 0, 0, 5));
  ASSERT_EQ(after.size(), before.size());
  for (Json::ArrayIndex i = 0; i < after.size(); ++i) {
    // Integer division gives the shot that an event belongs to: 41 / 6 is 6 and 48 / 6 is 8, so
    // just 42 to 47 are left out of the comparison.
    if (i / 6 != static_cast<Json::ArrayIndex>(b)) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
}

TEST_F(ShootControlTest, ADirectionChangedWithoutAnEditIsSavedWhenTheShotChanges) {
  ui_->SelectShot(3);
  auto* x = Control<QAbstractButton>("bullet_x_check");
  // The direction in the default file is not assumed; the test turns whichever one it finds.
  const bool was_left = ui::IsSelected(x);
  ui::SetSelected(x, !was_left, false);
  ASSERT_TRUE(ui_->Route("bullet_x_check"));
  EXPECT_EQ(ui::GetTextKey(x), was_left ? "mouse_move_to_right_text" : "mouse_move_to_left_text");
  // Selecting another shot must store shot 3 before shot 4 is loaded into the same widgets, or the
  // change would be lost. The x event of shot 3 is number 6 * 3 + 2 = 20.
  ui_->SelectShot(4);
  EXPECT_EQ(Events(0)[6 * 3 + 2]["Action"].asString(), was_left ? "up" : "down");
}

TEST_F(ShootControlTest, SelectingAGunShowsItsPictureAndItsShot) {
  ui_->SelectShot(5);
  // The option is selected before Route is called, because a call for a cleared option is ignored,
  // as the end of this test shows.
  ui::SetSelected(Control<QAbstractButton>("shoot_gun_op_2"), true, false);
  ASSERT_TRUE(ui_->Route("shoot_gun_op_2"));
  EXPECT_EQ(ui_->gun(), 2);
  EXPECT_EQ(Control<QStackedWidget>("shoot_image_display_switch")->currentIndex(), 2);
  EXPECT_FALSE(ui::IsSelected(Control("shoot_gun_op_0")));
  // The shot number survives the change of gun, so the edits now show shot 5 of gun 2, whose delay
  // is in event 6 * 5 + 3 = 33.
  EXPECT_EQ(Control<QLineEdit>("bullet_delay_eidt")->text().toInt(),
            Events(2)[6 * 5 + 3]["Delay"].asInt());
  // A gun option that tells it was cleared changes nothing.
  ASSERT_TRUE(ui_->Route("shoot_gun_op_1"));
  EXPECT_EQ(ui_->gun(), 2);
}

TEST_F(ShootControlTest, ResetGivesBackTheDefaultFile) {
  ui::SetSelected(Control<QAbstractButton>("shoot_gun_op_1"), true, false);
  ASSERT_TRUE(ui_->Route("shoot_gun_op_1"));
  Type("bullet_x_eidt", "99");
  ASSERT_TRUE(ui_->Route("bullet_x_eidt"));
  // Makes sure that the file really differs from the default, as otherwise the check after the
  // reset would prove nothing.
  ASSERT_NE(ReadBytes(Gun(1)), ReadBytes(defaults_ / CShootStore::FileName(1)));
  ASSERT_TRUE(ui_->Route("shootdate_reset_btn"));
  EXPECT_EQ(ReadBytes(Gun(1)), ReadBytes(defaults_ / CShootStore::FileName(1)));
  EXPECT_NE(Control<QLineEdit>("bullet_x_eidt")->text(), "99");
}

TEST_F(ShootControlTest, ImportTakesOnlyPatternFilesAndExportCopies) {
  const fs::path other = fs::path(dir_.path().toStdString()) / "not_a_pattern.shoot";
  // Valid JSON with an event list, but not a complete pattern, so the import has to refuse it.
  std::ofstream(other) << R"({"Events":[{"Type":1}]})";
  const std::string before = ReadBytes(Gun(0));
  chosen_ = other;
  // True means only that the page handles this control name, not that the import succeeded; the
  // unchanged bytes show the refusal.
  ASSERT_TRUE(ui_->Route("shootdate_import_btn"));
  EXPECT_EQ(ReadBytes(Gun(0)), before);
  // The default of gun 3 goes into the file of gun 0: an import replaces the pattern of the
  // selected gun, whichever gun the file was made for.
  chosen_ = defaults_ / CShootStore::FileName(3);
  ASSERT_TRUE(ui_->Route("shootdate_import_btn"));
  EXPECT_EQ(ReadBytes(Gun(0)), ReadBytes(chosen_));
  chosen_ = fs::path(dir_.path().toStdString()) / "out.shoot";
  ASSERT_TRUE(ui_->Route("shootdate_export_btn"));
  EXPECT_EQ(ReadBytes(chosen_), ReadBytes(Gun(0)));
  ASSERT_TRUE(ui_->Route("shootdate_save_btn"));
  EXPECT_EQ(downloads_, 1);
  // A control name that belongs to another page is not handled and gives false.
  EXPECT_FALSE(ui_->Route("macro_btn_save"));
}

}  // namespace
}  // namespace zova::input

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
