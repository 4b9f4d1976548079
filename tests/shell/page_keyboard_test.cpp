// The keyboard page in the real main window against the simulated keyboard: its settings
// controls reach the keyboard through the routing, and a profile switch sends the new profile.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

#include "models/keyboard/keyboard_device.h"
#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/pages/profile_seams.h"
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
      return 1;
    });
  }
  sim::DeviceFirmware& firmware() { return *demo_->keyboard().firmware; }
  uint8_t slot0(size_t byte) { return firmware().parameter_memory()[byte]; }

  CDevicePageUI* page_ = nullptr;
  models::CVornixKeyboardDevice* keyboard_ = nullptr;
  std::vector<QString> boxes_;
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
  KeySlot slot = keyboard_->key_slot(1);
  slot.current = KeyActionRecord::from_assignment(1, 0x200004);
  keyboard_->assign_key(1, slot);
  ASSERT_EQ(keyboard_->write_current_key_map(0), 1);
  keyboard_->settings_control_changed("6flag_option", 1);
  ASSERT_EQ(slot0(20), 1);
  const size_t p = keyboard_->position_map()[1];
  ASSERT_EQ(firmware().key_map()[3 * p + 2], 0x04);
  // A new profile (the factory one) becomes active: its settings and key map go out.
  ASSERT_TRUE(area->Add().ok());
  EXPECT_TRUE(wait_until([&] { return firmware().key_map()[3 * p + 2] == 0x3A; }, 3000));
  EXPECT_EQ(slot0(20), 0);
}

}  // namespace
}  // namespace zova::shell
