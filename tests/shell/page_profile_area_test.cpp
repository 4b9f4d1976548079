// The profile area of a device page inside the real main window: the page loads the kind's
// profile list, and the area's buttons reach it through the main window's routing.

#include <gtest/gtest.h>
#include <json/json.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/pages/profile_seams.h"
#include "ui/resources.h"

namespace zova::shell {
namespace {

// A device whose profile load reads no document and only counts, so a test can see that the page
// asked for a reload by comparing two numbers.
class ReloadCountingDevice : public CVornixUSBDevice {
 public:
  int load_current_profile() override {
    ++loads;
    return 1;
  }
  // Atomic, so that a load made on another thread could be read by the test without a data race.
  std::atomic<int> loads{0};
};

// Answers 1, which confirms a question, and keeps the keys so a test can tell that something was
// asked.
class AlwaysConfirm : public IProfileMessageBox {
 public:
  int Show(QWidget*, const QString& key, int) override {
    keys.push_back(key);
    return 1;
  }
  std::vector<QString> keys;
};

class PageProfileAreaTest : public MainWndFixture {
 protected:
  void SetUp() override {
    // The factory is handed over before Start, and it ignores the kind, so the keyboard page also
    // gets the counting device and the dynamic_cast in the add test succeeds.
    Prepare([](int) { return std::make_unique<ReloadCountingDevice>(); });
    Start();
  }

  // Returns the first keyboard page, or null when there is none, so callers assert on the result
  // before using it. A tab may have no page, which is why the pointer is tested before its kind.
  CDevicePageUI* KeyboardPage() const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      CDevicePageUI* page = tab->page();
      if (page && page->kind() == kDeviceKeyboard) return page;
    }
    return nullptr;
  }
};

TEST_F(PageProfileAreaTest, EveryPageLoadsItsKindsProfileList) {
  // These are folder names, so on a case-sensitive file system the capitals of "MousePad" matter.
  for (const char* kind : {"keyboard", "mouse", "MousePad"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(runtime_.path().toStdString()) /
                                        "AT42 ZOVA" / kind / "ProfileList.ini"))
        << kind;
  }
  CDevicePageUI* page = KeyboardPage();
  ASSERT_NE(page, nullptr);
  auto* area = page->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Combo()->count(), 1);
}

TEST_F(PageProfileAreaTest, AddButtonReachesThePageThroughTheRoutingAndTheDeviceReloads) {
  CDevicePageUI* page = KeyboardPage();
  ASSERT_NE(page, nullptr);
  auto* area = page->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  auto confirm = std::make_shared<AlwaysConfirm>();
  // Replaced before the click: otherwise the question would go to the program's own box and wait
  // for an answer nobody gives.
  area->SetMessageBox(confirm);
  auto* device = dynamic_cast<ReloadCountingDevice*>(page->device());
  ASSERT_NE(device, nullptr);
  // Taken after the start, which may already have loaded a profile. Only the increase counts, so
  // the test does not depend on how many loads the start makes.
  const int loads_before = device->loads;

  auto* add = page->findChild<QAbstractButton*>(QStringLiteral("device_add_btn"));
  ASSERT_NE(add, nullptr);
  add->click();

  // The list began with one profile, so a count of 2 means exactly one was added, and index 1
  // below means the new one is active.
  EXPECT_TRUE(wait_until([&] { return area->Combo()->count() == 2; }, 2000));
  EXPECT_EQ(area->Combo()->currentIndex(), 1);
  EXPECT_FALSE(confirm->keys.empty());  // asked before adding
  EXPECT_GT(device->loads, loads_before);
}

// What a device class reaches through its page: named controls, message boxes, the power block.
TEST_F(PageProfileAreaTest, ThePageGivesTheDeviceItsNamedControls) {
  CDevicePageUI* page = KeyboardPage();
  ASSERT_NE(page, nullptr);
  // Going through the interface limits the test to the calls a device class can make.
  IDevicePage& controls = *page;
  // The light editor's own controls of the keyboard page.
  auto* slider = page->findChild<QSlider*>(QStringLiteral("deng_light_slider"));
  auto* option = page->findChild<QCheckBox*>(QStringLiteral("deng_7color_check"));
  auto* combo = page->findChild<QComboBox*>(QStringLiteral("light_combo_modeSelect"));
  auto* edit = page->findChild<QLineEdit*>(QStringLiteral("deng_edit_R"));
  ASSERT_TRUE(slider && option && combo && edit);
  // The range check further down depends on this maximum: 3 fits and stays 3, while 9 is cut to 4.
  ASSERT_EQ(slider->maximum(), 4);

  controls.set_slider("DENG_light_slider", 3);  // names are found in any case
  EXPECT_EQ(slider->value(), 3);
  EXPECT_EQ(controls.slider_value("deng_light_slider"), 3);
  controls.set_slider("deng_light_slider", 9);  // kept in the range
  EXPECT_EQ(controls.slider_value("deng_light_slider"), 4);
  controls.set_option("deng_7color_check", true);
  EXPECT_TRUE(option->isChecked());
  EXPECT_TRUE(controls.option_selected("deng_7color_check"));
  controls.set_combo_items("light_combo_modeSelect", {"a", "b", "c"});
  // The rows must be there first, since index 2 needs three of them.
  controls.set_combo_index("light_combo_modeSelect", 2);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(controls.combo_index("light_combo_modeSelect"), 2);
  controls.set_edit_text("deng_edit_R", "255");
  EXPECT_EQ(edit->text(), QStringLiteral("255"));
  EXPECT_EQ(controls.edit_text("deng_edit_R"), "255");
  controls.set_control_enabled("deng_edit_R", false);
  EXPECT_FALSE(edit->isEnabled());
  // A name the page does not have.
  EXPECT_EQ(controls.slider_value("no_such_slider"), -1);
  // A missing control gives an ordinary value instead of an error: -1 for a slider, false for an
  // option and empty text for an edit.
  EXPECT_FALSE(controls.option_selected("no_such_option"));
  EXPECT_EQ(controls.edit_text("no_such_edit"), "");

  std::vector<std::pair<QString, bool>> boxes;
  // Returning the button number shows how the page passes the enum on: kOkCancel arrives as 1 and
  // kOk as 0. The handler refers to the local list, so the page must not show a box after this
  // test body ends.
  page->set_message_box([&](const QString& text, bool is_key, int buttons) {
    boxes.push_back({text, is_key});
    return buttons;
  });
  EXPECT_EQ(controls.message_box("message_text_7", IDevicePage::MessageButtons::kOkCancel), 1);
  EXPECT_EQ(controls.message_box("plain words", IDevicePage::MessageButtons::kOk), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], std::make_pair(QStringLiteral("message_text_7"), true));
  EXPECT_EQ(boxes[1], std::make_pair(QStringLiteral("plain words"), false));
}

// The profile switch as the device sees it: the identifier it holds when it reads its document,
// the name in that document, and the order of the operations.
class SwitchRecordingDevice : public CVornixUSBDevice {
 public:
  int load_current_profile() override {
    calls.push_back("load");
    // Taken at the moment of the call, which proves that the identifier is set before the load and
    // not after it.
    ids_read.push_back(profile_id());
    Json::Value doc;
    std::ifstream in(user_folder() / (profile_id() + ".Json"));
    Json::CharReaderBuilder builder;
    std::string errors;
    // A document that cannot be opened or parsed is recorded under a marker, so ids_read and
    // names_read gain one entry per load and the later name comparison fails with a readable
    // value.
    names_read.push_back(in && Json::parseFromStream(builder, in, &doc, &errors)
                             ? doc["profilename"].asString()
                             : std::string("<unreadable>"));
    return 1;
  }
  void check_macro_references() override { calls.push_back("check"); }
  void apply_profile_to_page() override { calls.push_back("apply"); }
  std::vector<int> list_used_macros() override {
    calls.push_back("list");
    // One macro is enough to make the switch reach the download. The log holds the number of
    // macros and not their values, so {3} shows up as "download 1".
    return {3};
  }
  int download_macros(const std::vector<int>& macros) override {
    calls.push_back("download " + std::to_string(macros.size()));
    return download_result;
  }
  int write_current_key_map(int) override {
    calls.push_back("key map");
    return 1;
  }
  std::vector<std::string> calls, ids_read, names_read;
  // The scripted answer of download_macros: 0 lets the switch finish without a message, and the
  // result test sets -1 and 5.
  int download_result = 0;
};

// "ProfileList.ini" of a folder: the selected entry's identifier and name.
std::pair<std::string, std::string> SelectedInList(const std::filesystem::path& folder) {
  Json::Value list;
  std::ifstream in(folder / "ProfileList.ini");
  Json::CharReaderBuilder builder;
  std::string errors;
  // A list that cannot be read gives two empty strings, so a caller should check for an empty
  // identifier before comparing.
  if (!in || !Json::parseFromStream(builder, in, &list, &errors)) return {};
  // The selection is stored as a position in the array: with two entries, 1 means the second.
  const Json::Value& entry = list["profilelist"][list["profileselect"].asInt()];
  return {entry["profileUUID"].asString(), entry["profilename"].asString()};
}

class ProfileSwitchTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<SwitchRecordingDevice>(); });
    // The demo keyboard is added before Start; the wait below then needs the device's command
    // channel to open.
    demo_->apply("+keyboard");
    Start();
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kDeviceKeyboard) page_ = tab->page();
    }
    ASSERT_NE(page_, nullptr);
    area_ = page_->findChild<CDeviceProfileUI*>();
    ASSERT_NE(area_, nullptr);
    area_->SetMessageBox(std::make_shared<AlwaysConfirm>());
    device_ = dynamic_cast<SwitchRecordingDevice*>(page_->device());
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(wait_until([&] { return device_->command_channel().is_open(); }, 3000));
    folder_ = std::filesystem::path(runtime_.path().toStdString()) / "AT42 ZOVA" / "keyboard";
    // There are two separate boxes: the area's questions go to AlwaysConfirm, while what the page
    // tells the user during a switch is collected here.
    page_->set_message_box([this](const QString& text, bool is_key, int) {
      boxes_.push_back({text, is_key});
      return 1;
    });
  }
  // These three point into the running window and are valid only while the fixture keeps it alive.
  CDevicePageUI* page_ = nullptr;
  CDeviceProfileUI* area_ = nullptr;
  SwitchRecordingDevice* device_ = nullptr;
  std::filesystem::path folder_;
  std::vector<std::pair<QString, bool>> boxes_;
};

TEST_F(ProfileSwitchTest, TheDeviceReadsTheDocumentTheListNames) {
  // From the start the device holds the active profile of the list.
  const auto [first_id, first_name] = SelectedInList(folder_);
  ASSERT_FALSE(first_id.empty());
  EXPECT_EQ(device_->profile_id(), first_id);
  // A new profile becomes active: the device reads its document.
  ASSERT_TRUE(area_->Add().ok());
  const auto [added_id, added_name] = SelectedInList(folder_);
  ASSERT_NE(added_id, first_id);
  ASSERT_FALSE(device_->ids_read.empty());
  // Checked without waiting, because Add has already switched the device when it returns.
  EXPECT_EQ(device_->ids_read.back(), added_id);
  EXPECT_EQ(device_->names_read.back(), added_name);
  // Choosing the first one again in the list: applied after the pause, the same way.
  device_->calls.clear();
  area_->OnComboSelect(0);
  // The wait ends at the first recorded call, yet the whole sequence is compared below. That works
  // because the steps run back to back before the polling gets control again.
  ASSERT_TRUE(wait_until([&] { return !device_->calls.empty(); }, 2000));
  EXPECT_EQ(SelectedInList(folder_).first, first_id);
  EXPECT_EQ(device_->ids_read.back(), first_id);
  EXPECT_EQ(device_->names_read.back(), first_name);
  // The order matters: the document is loaded before its macro references are checked and the page
  // is filled, and the macros go to the device before the key map.
  EXPECT_EQ(device_->calls,
            (std::vector<std::string>{"load", "check", "apply", "list", "download 1", "key map"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProfileSwitchTest, ResetSendsTheActiveProfileAgainWithoutSelecting) {
  const std::string id = device_->profile_id();
  device_->calls.clear();
  ASSERT_TRUE(area_->Reset().ok());
  EXPECT_EQ(device_->profile_id(), id);
  EXPECT_EQ(device_->ids_read.back(), id);
  // A reset runs the same six steps as a switch, but at once and for the identifier already held.
  EXPECT_EQ(device_->calls,
            (std::vector<std::string>{"load", "check", "apply", "list", "download 1", "key map"}));
}

TEST_F(ProfileSwitchTest, MacroDownloadResults) {
  // -1: some macros were not written; told, and the key map still goes out.
  device_->download_result = -1;
  device_->calls.clear();
  // Add still reports success when the download fails, since the new profile is already stored.
  ASSERT_TRUE(area_->Add().ok());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], std::make_pair(QStringLiteral("message_text_7"), true));
  EXPECT_EQ(device_->calls.back(), "key map");
  // Any other failure: told with its number, and the switch stops before the key map.
  device_->download_result = 5;
  device_->calls.clear();
  ASSERT_TRUE(area_->Add().ok());
  // The messages are not cleared between the two halves, so the second one is at index 1.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(boxes_[1].second);
  EXPECT_TRUE(boxes_[1].first.contains(QStringLiteral("5"))) << boxes_[1].first.toStdString();
  // The download being the last call proves that no key map followed.
  EXPECT_EQ(device_->calls.back(), "download 1");
}

}  // namespace
}  // namespace zova::shell
