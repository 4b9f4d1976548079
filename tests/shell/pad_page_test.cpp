// The mouse pad's page in the real main window, and the power display of the device tabs: what a
// status block shows (level, charging state, 2.4G mark, the pad's phone), the status poll of the
// pad's tab reaching it, and a light edit on the pad's page written through the pad's class.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <array>

#include "device/catalogue.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/device_power.h"
#include "shell/main_wnd_fixture.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

// Checks what the device tabs' power controls show for given status bytes, using the real main
// window with a simulated pad plugged in. The fixture reaches a control through its tab, found by
// the kind of the tab's page, and most tests hand it a raw block directly, so no polling is
// involved. One test takes the longer path from the simulated pad through the device's status poll
// to the display, and one runs a bare control without a window. The last test sends a slider edit
// the other way and compares the pad's parameter memory before and after.
class DevicePowerTest : public MainWndFixture {
 protected:
  // The pad is plugged in only after the window has started, so its tab appears later and has to
  // be waited for. A timeout here fails the setup, and the test body is then not run.
  void SetUp() override {
    Prepare({});
    Start();
    demo_->apply("+mousepad");
    ASSERT_TRUE(
        wait_until([&] { return Tab(kDeviceMousePad) && Tab(kDeviceMousePad)->shown(); }, 5000));
  }
  // Matches the page's kind and not a connected device, so the keyboard's and mouse's tabs are
  // found although only the pad is plugged in. Null when no tab has such a page.
  CDeviceOptionUI* Tab(int kind) const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kind) return tab;
    }
    return nullptr;
  }
  CMpDevicePowerUI* Power(int kind) const {
    CDeviceOptionUI* tab = Tab(kind);
    return tab ? tab->power() : nullptr;
  }
  // Null when no descendant has both this object name and type T; the default QWidget accepts a
  // widget of any class.
  template <typename T = QWidget>
  static T* Child(CMpDevicePowerUI* power, const char* name) {
    return power->findChild<T*>(QString::fromLatin1(name));
  }
  static QString Image(QWidget* control) { return control->property("zova_bkimage").toString(); }
  // Byte 0 is the level, byte 1 the charging state, byte 3 the 2.4G mark and byte 5 the phone
  // code. Bytes 2 and 4 stay zero in these tests.
  static void Show(CMpDevicePowerUI* power, std::array<uint8_t, 6> block) {
    power->show_status(block.data(), block.size());
  }
};

TEST_F(DevicePowerTest, EveryTabsControlKnowsItsKind) {
  for (int kind : {kDeviceKeyboard, kDeviceMouse, kDeviceMousePad}) {
    ASSERT_NE(Power(kind), nullptr) << kind;
    EXPECT_EQ(Power(kind)->kind(), kind);
    // Only the pad shows a phone.
    EXPECT_EQ(Child(Power(kind), "device_phone_type")->isHidden(), kind != kDeviceMousePad);
  }
}

TEST_F(DevicePowerTest, LevelChargingStateAndTheReceiverMark) {
  CMpDevicePowerUI* power = Power(kDeviceKeyboard);
  ASSERT_NE(power, nullptr);
  auto* progress = Child<QProgressBar>(power, "device_Power_progress");
  QWidget* value = Child(power, "device_power_value");
  QWidget* status = Child(power, "device_power_status");
  QWidget* wireless = Child(power, "device_wuxian_logo");
  ASSERT_TRUE(progress && value && status && wireless);
  struct Case {
    std::array<uint8_t, 6> block;
    const char* text;
    int progress_value;
    bool bar_shown;
    const char* image;
    bool wireless_shown;
  };
  // The bar holds the missing charge, 100 minus the level, so 85 gives 15. The first two rows
  // differ only in byte 3: in charging state 1 the bar is hidden with the 2.4G mark set and shown
  // without it.
  const Case cases[] = {
      {{85, 1, 0, 1, 0, 0}, "85%", 15, false, "file='power/powering.png'", true},
      {{85, 1, 0, 0, 0, 0}, "85%", 15, true, "file='power/powering.png'", false},
      {{40, 0, 0, 1, 0, 0}, "40%", 60, true, "file='power/powered.png'", true},
      {{100, 2, 0, 0, 0, 0}, "100%", 0, true, "file='power/power.png'", false},
      {{0, 0, 0, 0, 0, 0}, "0%", 100, true, "file='power/powered.png'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Show(power, c.block);
    EXPECT_EQ(ui::GetText(value), QString::fromLatin1(c.text));
    EXPECT_EQ(progress->value(), c.progress_value);
    EXPECT_EQ(!progress->isHidden(), c.bar_shown);
    EXPECT_EQ(Image(status), QString::fromLatin1(c.image));
    EXPECT_EQ(!wireless->isHidden(), c.wireless_shown);
  }
  // An unknown charging state changes neither the image nor the bar.
  Show(power, {85, 1, 0, 1, 0, 0});
  // The block before left the charging image and a hidden bar, so both can be seen to survive
  // state 7, while the level text still moves to 30%.
  Show(power, {30, 7, 0, 1, 0, 0});
  EXPECT_EQ(ui::GetText(value), QStringLiteral("30%"));
  EXPECT_EQ(Image(status), QStringLiteral("file='power/powering.png'"));
  EXPECT_TRUE(progress->isHidden());
}

TEST_F(DevicePowerTest, PhoneTypesOfThePad) {
  CMpDevicePowerUI* power = Power(kDeviceMousePad);
  ASSERT_NE(power, nullptr);
  QWidget* phone = Child(power, "device_phone_type");
  QWidget* wireless = Child(power, "device_wuxian_logo");
  const std::pair<uint8_t, const char*> cases[] = {
      {1, "Phone_type_iphone"},    {2, "Phone_type_samsung"},   {3, "Phone_type_other"},
      {0, "Phone_type_no_device"}, {4, "Phone_type_no_device"}, {7, "Phone_type_no_device"}};
  for (const auto& [code, key] : cases) {
    // Byte 3 is set on purpose: the mark must stay hidden on the pad even when the block asks for
    // it.
    Show(power, {100, 0, 0, 1, 0, code});
    EXPECT_EQ(ui::GetTextKey(phone), QString::fromLatin1(key)) << int(code);
    EXPECT_EQ(Image(phone), QStringLiteral("file='power/%1.png'").arg(QString::fromLatin1(key)));
    EXPECT_TRUE(wireless->isHidden());  // the 2.4G mark is the keyboard's and mouse's only
  }
  // A short block reads as padded with zeros: no phone.
  Show(power, {100, 0, 0, 0, 0, 2});
  // The block before showed phone 2, so a code left over from it would be noticed here.
  const uint8_t two[] = {55, 0};
  power->show_status(two, sizeof two);
  EXPECT_EQ(ui::GetTextKey(phone), QStringLiteral("Phone_type_no_device"));
  EXPECT_EQ(ui::GetText(Child(power, "device_power_value")), QStringLiteral("55%"));
}

TEST_F(DevicePowerTest, OtherKindsLeaveThePhoneAlone) {
  CMpDevicePowerUI* power = Power(kDeviceMouse);
  ASSERT_NE(power, nullptr);
  QWidget* phone = Child(power, "device_phone_type");
  const QString before = ui::GetTextKey(phone);
  // On the pad code 1 would select Phone_type_iphone; here the key has to stay as it was.
  Show(power, {50, 0, 0, 0, 0, 1});
  EXPECT_EQ(ui::GetTextKey(phone), before);
}

TEST(DevicePowerAlone, AMissingChildShowsNothing) {
  CMpDevicePowerUI power;
  auto* value = new QLabel(QStringLiteral("-"), &power);
  value->setObjectName(QStringLiteral("device_power_value"));
  auto* progress = new QProgressBar(&power);
  progress->setObjectName(QStringLiteral("device_Power_progress"));
  // With these two the phone label is the only child missing, so it alone accounts for the
  // unchanged display.
  for (const char* name : {"device_wuxian_logo", "device_power_status"}) {
    auto* label = new QLabel(&power);
    label->setObjectName(QString::fromLatin1(name));
  }
  power.set_kind(kDeviceMousePad, 0);  // no "device_phone_type"
  // Level 85 would move the bar to 15, so 42 shows that it was not touched.
  progress->setValue(42);
  const std::array<uint8_t, 6> block = {85, 1, 0, 1, 0, 1};
  power.show_status(block.data(), block.size());
  EXPECT_EQ(value->text(), QStringLiteral("-"));
  EXPECT_EQ(progress->value(), 42);
}

TEST_F(DevicePowerTest, ThePadsStatusPollReachesItsDisplay) {
  // The pad reports no power, yet its tab polls the status for the phone.
  CDeviceOptionUI* tab = Tab(kDeviceMousePad);
  EXPECT_FALSE(tab->device()->power_status());
  ASSERT_TRUE(wait_until([&] { return tab->timer_running(1005); }, 3000));
  QWidget* phone = Child(Power(kDeviceMousePad), "device_phone_type");
  ASSERT_TRUE(wait_until(
      [&] { return ui::GetTextKey(phone) == QStringLiteral("Phone_type_iphone"); }, 3000));
  demo_->mousepad().place_phone(3);
  // Polling by hand updates the label before the call returns, so the new phone is checked without
  // waiting for the timer.
  tab->device()->status_poll();
  EXPECT_EQ(ui::GetTextKey(phone), QStringLiteral("Phone_type_other"));
  EXPECT_FALSE(phone->isHidden());
  EXPECT_TRUE(Child(Power(kDeviceMousePad), "device_power_Layout")->isHidden());
}

TEST_F(DevicePowerTest, APadLightEditKeepsThePadsOwnBytes) {
  CDevicePageUI* page = Tab(kDeviceMousePad)->page();
  auto* slider = page->findChild<QSlider*>(QStringLiteral("deng_light_slider"));
  ASSERT_NE(slider, nullptr);
  // A copy, so the write below cannot change the bytes it is compared with.
  const std::vector<uint8_t> before = demo_->mousepad().firmware->parameter_memory();
  slider->setValue(1);
  // The memory is read straight after this call, so the edit must have reached the simulated pad
  // by the time it returns.
  window_->SendNotify(slider, QStringLiteral("valuechanged"));
  const std::vector<uint8_t> after = demo_->mousepad().firmware->parameter_memory();
  EXPECT_EQ(after[2], 1);  // brightness
  EXPECT_EQ(after[4], before[4]);
  for (size_t i = 9; i < 21; ++i) EXPECT_EQ(after[i], before[i]) << i;
  // Were this byte zero, an edit that cleared it would pass the comparison above unnoticed.
  ASSERT_NE(before[9], 0);  // the simulated pad holds bytes of its own there
}

}  // namespace
}  // namespace zova::shell
