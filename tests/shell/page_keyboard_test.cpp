// The keyboard page in the real main window against the simulated keyboard: its settings
// controls reach the keyboard through the routing, a profile switch sends the new profile, the
// default buttons restore the factory profile or the factory key repeat, and the light editor
// shows what the keyboard holds.

#include <gtest/gtest.h>
#include <json/json.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "models/keyboard/keyboard_device.h"
#include "platform/paths.h"
#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "shell/messages/window_messages.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/pages/profile_seams.h"
#include "store/json_file.h"
#include "store/profile_data.h"

namespace zova::shell {
namespace {

class AlwaysConfirm : public IProfileMessageBox {
 public:
  int Show(QWidget*, const QString&, int) override { return 1; }
};

class KeyboardPageTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return nullptr; });  // the registry's device classes
    PrepareFirmware();
    demo_->apply("+keyboard");
    Start();
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kDeviceKeyboard) page_ = tab->page();
    }
    ASSERT_NE(page_, nullptr);
    keyboard_ = dynamic_cast<models::CVornixKeyboardDevice*>(page_->device());
    ASSERT_NE(keyboard_, nullptr);
    ASSERT_TRUE(wait_until([&] { return firmware().device_info()[7] == 1; }, 3000));
    page_->set_message_box([this](const QString& text, bool, int) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  // What the keyboard holds before it is plugged in.
  virtual void PrepareFirmware() {}
  sim::DeviceFirmware& firmware() { return *demo_->keyboard().firmware; }
  uint8_t slot0(size_t byte) { return firmware().parameter_memory()[byte]; }
  template <typename T = QWidget>
  T* Control(const char* name) const {
    return page_->findChild<T*>(QString::fromLatin1(name));
  }
  // The device entry of the profile document the keyboard saves to.
  Json::Value Saved() const {
    return store::read_json_file(keyboard_->get_profile_path())["Device"][0];
  }
  // The first key of the F row: its position and its factory function (20/00/3A).
  size_t F1Position() const { return keyboard_->position_map()[1]; }
  void AssignF1ToA() {
    KeySlot slot = keyboard_->key_slot(1);
    slot.current = KeyActionRecord::from_assignment(1, 0x200004);
    keyboard_->assign_key(1, slot);
    ASSERT_EQ(keyboard_->write_current_key_map(0), 1);
    ASSERT_EQ(firmware().key_map()[3 * F1Position() + 2], 0x04);
  }

  CDevicePageUI* page_ = nullptr;
  models::CVornixKeyboardDevice* keyboard_ = nullptr;
  std::vector<QString> boxes_;
  int answer_ = 1;  // the user's answer to every message box
};

TEST_F(KeyboardPageTest, SettingsControlsReachTheKeyboard) {
  auto* six = page_->findChild<QCheckBox*>(QStringLiteral("6flag_option"));
  auto* polling = page_->findChild<QRadioButton*>(QStringLiteral("polling_rate_option_2"));
  auto* delay = page_->findChild<QRadioButton*>(QStringLiteral("repeat_delay_check_3"));
  ASSERT_TRUE(six && polling && delay);
  six->click();
  EXPECT_TRUE(wait_until([&] { return slot0(20) == 1; }, 2000));
  polling->click();
  EXPECT_TRUE(wait_until([&] { return slot0(22) == 2; }, 2000));
  delay->click();
  EXPECT_TRUE(
      wait_until([&] { return keyboard_->get_keyboard_settings().repeat_delay == 3; }, 2000));
  EXPECT_EQ(keyboard_->get_keyboard_settings().polling_rate, 2);
  EXPECT_EQ(keyboard_->get_keyboard_settings().key6_flag, 1);
  EXPECT_EQ(slot0(0), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(KeyboardPageTest, ProfileSwitchSendsTheNewProfile) {
  auto* area = page_->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  area->SetMessageBox(std::make_shared<AlwaysConfirm>());
  // The running profile: F1 on "A", 6-key mode on.
  AssignF1ToA();
  keyboard_->settings_control_changed("6flag_option", 1);
  ASSERT_EQ(slot0(20), 1);
  const size_t p = F1Position();
  // A new profile (the factory one) becomes active: its settings and key map go out.
  ASSERT_TRUE(area->Add().ok());
  EXPECT_TRUE(wait_until([&] { return firmware().key_map()[3 * p + 2] == 0x3A; }, 3000));
  EXPECT_EQ(slot0(20), 0);
}

// "default_btn" asks first; confirmed, the factory profile replaces the running one in the file,
// on the page and on the keyboard (key map and settings block).
TEST_F(KeyboardPageTest, DefaultButtonAsksThenSendsTheFactoryProfile) {
  AssignF1ToA();
  keyboard_->settings_control_changed("6flag_option", 1);
  keyboard_->settings_control_changed("repeat_rate_slider", 5);
  auto* brightness = Control<QSlider>("deng_light_slider");
  auto* button = Control<QPushButton>("default_btn");
  ASSERT_TRUE(brightness && button);
  brightness->setValue(1);
  window_->SendNotify(brightness, QStringLiteral("valuechanged"));
  ASSERT_EQ(slot0(2), 1);
  ASSERT_EQ(slot0(20), 1);

  answer_ = 0;  // cancelled: nothing changes
  button->click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], QStringLiteral("message_text_22"));
  EXPECT_EQ(firmware().key_map()[3 * F1Position() + 2], 0x04);
  EXPECT_EQ(slot0(20), 1);
  EXPECT_EQ(Saved()["SystemStages"]["Repeat"].asInt(), 5);
  EXPECT_EQ(Control<QSlider>("repeat_rate_slider")->value(), 5);

  answer_ = 1;
  button->click();
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], QStringLiteral("message_text_22"));
  // The keyboard: F1 back to its factory function, 6-key mode off, brightness 4, slot 0.
  EXPECT_EQ(firmware().key_map()[3 * F1Position() + 2], 0x3A);
  EXPECT_EQ(slot0(20), 0);
  EXPECT_EQ(slot0(2), 4);
  EXPECT_EQ(slot0(0), 0);
  // The profile file holds the factory entry's values.
  const Json::Value factory =
      store::read_json_file(default_data_dir() / "keyboard.Json")["Device"][0];
  const Json::Value saved = Saved();
  EXPECT_EQ(saved["SystemStages"]["Key6Flag"].asInt(), 0);
  EXPECT_EQ(saved["SystemStages"]["Repeat"].asInt(), 31);
  EXPECT_EQ(saved["LightInfo"]["Light"].asInt(), 4);
  EXPECT_EQ(saved["KeyList"][1], factory["KeyList"][1]);
  // The page shows them.
  EXPECT_FALSE(Control<QCheckBox>("6flag_option")->isChecked());
  EXPECT_EQ(Control<QSlider>("repeat_rate_slider")->value(), 31);
  EXPECT_EQ(brightness->value(), 4);
}

// "reset_repeat_btn" puts back the factory repeat rate (31) and delay (1: 500 ms) without asking;
// the other settings stay, and nothing is sent (the keyboard does not keep the repeat).
TEST_F(KeyboardPageTest, RepeatResetTakesTheFactoryRepeatOnly) {
  keyboard_->settings_control_changed("6flag_option", 1);
  keyboard_->settings_control_changed("repeat_rate_slider", 5);
  keyboard_->settings_control_changed("repeat_delay_check_3", 1);
  ASSERT_EQ(Saved()["SystemStages"]["RepeatDelay"].asInt(), 3);
  const std::vector<uint8_t> memory = firmware().parameter_memory();
  auto* button = Control<QPushButton>("reset_repeat_btn");
  ASSERT_NE(button, nullptr);
  button->click();

  const KeyboardSettings s = keyboard_->get_keyboard_settings();
  EXPECT_EQ(s.repeat, 31);
  EXPECT_EQ(s.repeat_delay, 1);
  EXPECT_EQ(s.key6_flag, 1);
  const Json::Value saved = Saved()["SystemStages"];
  EXPECT_EQ(saved["Repeat"].asInt(), 31);
  EXPECT_EQ(saved["RepeatDelay"].asInt(), 1);
  EXPECT_EQ(saved["Key6Flag"].asInt(), 1);
  EXPECT_EQ(Control<QSlider>("repeat_rate_slider")->value(), 31);
  EXPECT_TRUE(Control<QRadioButton>("repeat_delay_check_1")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("repeat_delay_check_3")->isChecked());
  EXPECT_EQ(Control<QLabel>("repeat_delay_time_label1")->text(),
            QStringLiteral("按住按键开始重复前的延迟：500ms"));
  EXPECT_EQ(firmware().parameter_memory(), memory);
  EXPECT_TRUE(boxes_.empty());
}

// The repeat test edit is emptied and gets the language's tip whenever the settings are shown,
// also where the layout gave it none; a language switch shows the tip and the delay label anew.
TEST_F(KeyboardPageTest, RepeatTestEditTipFollowsTheLanguage) {
  auto* edit = Control<QLineEdit>("repeat_input_richedit");
  auto* label = Control<QLabel>("repeat_delay_time_label1");
  ASSERT_TRUE(edit && label);
  edit->setPlaceholderText(QString());
  edit->setText(QStringLiteral("aaaa"));
  const struct {
    std::uintptr_t language;
    const char* tip;
    const char* delay;
  } cases[] = {
      {1, "Hold a key here to try the repeat settings", "Delay before a held key repeats: 500ms"},
      {0, "在此按住按键试用重复设置", "按住按键开始重复前的延迟：500ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    window_->SendMessage(kMsgLanguageChanged, c.language);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->placeholderText(), QString::fromUtf8(c.tip));
    EXPECT_EQ(label->text(), QString::fromUtf8(c.delay));
  }
}

// Light bytes of a settings block: mode code, brightness, 4 − speed, direction, multi-colour and
// R, G, B in bytes 1 to 8.
std::vector<uint8_t> LightBlock(std::array<uint8_t, 8> light) {
  std::vector<uint8_t> block(34, 0);
  std::copy(light.begin(), light.end(), block.begin() + 1);
  return block;
}

// A keyboard whose active slot 2 holds its own light settings.
class KeyboardAdoptTest : public KeyboardPageTest {
 protected:
  static constexpr size_t kSlot2 = 2 * 33;
  void PrepareFirmware() override {
    firmware().set_active_slot(2);
    firmware().write_parameter_memory(kSlot2, LightBlock({6, 2, 1, 1, 0, 0x10, 0x20, 0x30}));
  }
};

// The light editor shows what the keyboard holds once it is open and again after the keyboard
// asked for a re-synchronisation.
TEST_F(KeyboardAdoptTest, LightEditorShowsTheKeyboardsLightAfterOpenAndResync) {
  const struct {
    const char* when;
    std::array<uint8_t, 8> block;  // written before the step
    int mode, brightness, speed;
    bool left, multi;
    const char *red, *green, *blue;
  } cases[] = {
      {"opened", {6, 2, 1, 1, 0, 0x10, 0x20, 0x30}, 6, 2, 3, true, false, "16", "32", "48"},
      {"resynchronised", {5, 3, 4, 0, 1, 0x40, 0x50, 0x60}, 5, 3, 0, false, true, "64", "80", "96"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    if (std::string_view(c.when) == "resynchronised") {
      firmware().write_parameter_memory(kSlot2, LightBlock(c.block));
      keyboard_->resynchronise();
    }
    EXPECT_EQ(Control<QComboBox>("light_combo_modeSelect")->currentIndex(), c.mode);
    EXPECT_EQ(Control<QSlider>("deng_light_slider")->value(), c.brightness);
    EXPECT_EQ(Control<QSlider>("deng_speed_slider")->value(), c.speed);
    EXPECT_EQ(Control<QAbstractButton>("deng_FXL_check")->isChecked(), c.left);
    EXPECT_EQ(Control<QAbstractButton>("deng_7color_check")->isChecked(), c.multi);
    EXPECT_EQ(Control<QLineEdit>("deng_edit_R")->text(), QString::fromLatin1(c.red));
    EXPECT_EQ(Control<QLineEdit>("deng_edit_G")->text(), QString::fromLatin1(c.green));
    EXPECT_EQ(Control<QLineEdit>("deng_edit_B")->text(), QString::fromLatin1(c.blue));
  }
}

}  // namespace
}  // namespace zova::shell
