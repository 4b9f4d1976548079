// The headset's page in the real main window against the simulated headset: choosing an
// equaliser preset and moving a band on the page reach the headset's chip layer and the saved
// profile.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <array>
#include <memory>
#include <string>

#include "models/headset/ri6533_device.h"
#include "shell/device_option.h"
#include "shell/main_wnd_fixture.h"
#include "store/profile_data.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

using Gains = std::array<int, 10>;

// The fixed gains of presets 7 and 11, bands 1 to 10.
constexpr Gains kPreset7 = {14, 10, 4, 0, -4, -3, -1, 1, 2, 3};
constexpr Gains kPreset11 = {18, 14, 8, 2, -3, -6, -1, 2, 5, 6};

class HeadsetPageTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare({});
    Start();
    demo_->apply("+headset");
    ASSERT_TRUE(wait_until(
        [&] { return Tab() && Tab()->shown() && Headset() && Headset()->library_loaded(); }, 5000));
  }

  CDeviceOptionUI* Tab() const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kDeviceHeadset) return tab;
    }
    return nullptr;
  }
  models::CVornixRI6533Device* Headset() const {
    return Tab() ? dynamic_cast<models::CVornixRI6533Device*>(Tab()->device()) : nullptr;
  }
  template <typename T = QWidget>
  T* Control(const std::string& name) const {
    return ui::WindowImplBase::FindSubControlByName<T>(Tab()->page(), QString::fromStdString(name));
  }
  // The user picks equaliser preset n on the page.
  void ChoosePreset(int n) {
    auto* option = Control<QAbstractButton>("6533_eq_option_" + std::to_string(n));
    ASSERT_NE(option, nullptr) << n;
    ui::SetSelected(option, true, true);
    QApplication::processEvents();
  }
  // The user drags band slider b to `gain`.
  void MoveBand(int band, int gain) {
    auto* slider = Control<QSlider>("6533_eq_hz_slider_" + std::to_string(band));
    ASSERT_NE(slider, nullptr) << band;
    slider->setSliderDown(true);
    slider->setValue(gain);
    slider->setSliderDown(false);  // the release tells the window
    QApplication::processEvents();
  }
  // The gain of band b (0..9) the headset's chip holds, as text ("-" when it cannot be read).
  std::string ChipGain(int band) const {
    models::ConfBuffer a{};
    const std::string name = "EQ_Slider" + std::to_string(band + 1);
    const std::u16string property(name.begin(), name.end());
    if (Headset()->conf_lib()->PropertyControl(Headset()->speaker(), property, &a, nullptr, 0) !=
        models::kConfOk) {
      return "-";
    }
    return models::conf_buffer_text(a);
  }
  // The headset's profile as saved on disk.
  std::unique_ptr<CRi6533Profiledata> Saved() const {
    auto saved = std::make_unique<CRi6533Profiledata>();
    saved->LoadProfile(Headset()->get_profile_path());
    return saved;
  }
  void ExpectChipAndSliders(const Gains& gains) const {
    for (int b = 0; b < 10; ++b) {
      EXPECT_EQ(ChipGain(b), std::to_string(gains[static_cast<size_t>(b)])) << "band " << b;
      EXPECT_EQ(Control<QSlider>("6533_eq_hz_slider_" + std::to_string(b))->value(),
                gains[static_cast<size_t>(b)])
          << "band " << b;
    }
  }
  bool OptionSelected(int n) const {
    return ui::IsSelected(Control("6533_eq_option_" + std::to_string(n)));
  }
};

TEST_F(HeadsetPageTest, ChoosingAPresetSendsItsGainsAndStoresIt) {
  const std::pair<int, Gains> presets[] = {{7, kPreset7}, {11, kPreset11}};
  for (const auto& [n, gains] : presets) {
    SCOPED_TRACE(n);
    ChoosePreset(n);
    ExpectChipAndSliders(gains);
    EXPECT_EQ(Saved()->GetHeadsetSettings().values[models::headset_field::kEqType], n);
    for (int other = 1; other <= 13; ++other) EXPECT_EQ(OptionSelected(other), other == n);
    EXPECT_FALSE(Control("custom_eq_option_layout")->isEnabled());
  }
}

TEST_F(HeadsetPageTest, MovingABandTurnsPreset7IntoTheUsersOwnGains) {
  ChoosePreset(7);
  ASSERT_EQ(ChipGain(3), "0");
  MoveBand(3, 9);
  Gains moved = kPreset7;
  moved[3] = 9;
  ExpectChipAndSliders(moved);
  EXPECT_TRUE(OptionSelected(13));
  EXPECT_FALSE(OptionSelected(7));
  EXPECT_TRUE(Control("custom_eq_option_layout")->isEnabled());
  const auto saved = Saved();
  EXPECT_EQ(saved->GetHeadsetSettings().values[models::headset_field::kEqType], 13);
  EXPECT_EQ(saved->GetHeadsetSettings().values[models::headset_field::kUserPreset], -1);
  EXPECT_EQ(saved->GetUnnamedPresetGains(), std::vector<int>(moved.begin(), moved.end()));
}

}  // namespace
}  // namespace zova::shell
