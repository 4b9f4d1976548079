// The device base with its light effects: the light thread animates the frame, key and mouse
// notifications reach the reactive effects, and the headset's frame goes out as its twelve
// output reports (against the simulated devices).

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "device/sim_device_fixture.h"
#include "device/usb_device.h"

namespace zova::test {
namespace {

using namespace std::chrono_literals;

// The using-declaration makes `dispatch_notification` public here, so a test can hand in a
// notification code directly and synchronously.
class LitDevice : public CVornixUSBDevice {
 public:
  using CVornixUSBDevice::dispatch_notification;
};

// A record with fixed brightness, speed, direction and the colour 255, 128, 0, so tests vary only
// the mode and expect that colour back. Bytes not set here keep what the default constructor gives
// them.
LightEffectRecord record_of(int mode, int multi = 0) {
  LightEffectRecord r;
  r[light_record::kMode] = static_cast<std::uint8_t>(mode);
  r[light_record::kBrightness] = 4;
  r[light_record::kSpeed] = 4;
  r[light_record::kDirection] = 1;
  r[light_record::kMultiColour] = static_cast<std::uint8_t>(multi);
  r[light_record::kRed] = 255;
  r[light_record::kGreen] = 128;
  r[light_record::kBlue] = 0;
  return r;
}

class DeviceLightTest : public SimDevices {
 protected:
  // The threads stop first, so none is still using the command channel when it closes; the
  // simulated bus goes last.
  void TearDown() override {
    device_.stop_threads();
    device_.command_channel().close_all();
    SimDevices::TearDown();
  }
  // A failed ASSERT returns only from this helper, not from the test that called it, which then
  // carries on with a device that is not fully set up.
  void configure(int kind, const sim::SimDevice& sim, int leds) {
    ASSERT_TRUE(sim::plug_wired(*bus_, sim));
    device_.set_device_name("XML\\DeviceXml\\device.xml");
    device_.set_kind(kind);
    device_.set_led_count(leds);
    ASSERT_TRUE(open_command(device_.command_channel(), sim.wired_name(), false,
                             kind == kDeviceHeadset ? 0 : 4));
  }
  // The record is stored before the reload, which takes no argument and works from what the device
  // holds. Clearing the effect state in between keeps an earlier effect from carrying over.
  void apply(const LightEffectRecord& r) {
    device_.SetLightInfo(r);
    device_.clear_effect_state();
    device_.ReloadLighting();
  }
  LitDevice device_;
};

TEST_F(DeviceLightTest, OpenedDeviceAnimatesItsFrameOnTheLightThread) {
  sim::SimDevice pad = sim::make_sim_mousepad();
  configure(kDeviceMousePad, pad, 15);
  apply(record_of(3));  // static
  device_.device_opened();
  ASSERT_TRUE(device_.light_thread_running());
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Polls the last of the 15 LEDs and leaves as soon as it is lit. The five seconds are only an
  // upper limit; if they run out the entry is still 0 and the comparison below fails.
  while (device_.get_frame_entry(14) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(unpack_frame_entry(device_.get_frame_entry(14)), (FrameEntry{255, 128, 0, 255}));
}

TEST_F(DeviceLightTest, SynchronisedLightingKeepsTheDevicesOwnThreadIdle) {
  sim::SimDevice pad = sim::make_sim_mousepad();
  configure(kDeviceMousePad, pad, 15);
  // Set before `device_opened`, so the light thread has no moment in which it could draw on its
  // own.
  device_.command_channel().set_synchronised_lighting(true);
  apply(record_of(3));
  device_.device_opened();
  // That nothing is drawn can only be seen by giving the thread time to do it. Entry 0 must still
  // be 0 afterwards, though the static effect would have lit it.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device_.get_frame_entry(0), 0u);
}

TEST_F(DeviceLightTest, KeyPressReportReachesTheGlowOfTheKeyWithThatCode) {
  sim::SimDevice keyboard = sim::make_sim_keyboard();
  configure(kDeviceKeyboard, keyboard, 170);
  // Fill all 170 places with 0xFF first, then give index 7 the code 0x21. The notification 0x521
  // carries that code in its low byte and so matches one LED only.
  device_.position_map().assign(170, 0xFF);
  device_.position_map()[7] = 0x21;
  apply(record_of(7));
  device_.dispatch_notification(0x500 + 0x21, false);
  device_.dispatch_notification(0x500 + 0x44, false);  // a code no key has: ignored
  // The device was never opened in this test, so no light thread runs and this one step is the
  // only one. That makes the exact level 254 predictable.
  device_.light_engine()->effect_step();
  EXPECT_EQ(device_.light_frame().entry(7).level, 254);
  for (int i = 0; i < 170; ++i) {
    if (i != 7) {
      ASSERT_EQ(device_.light_frame().entry(i).level, 0) << i;
    }
  }
}

TEST_F(DeviceLightTest, Wired0x403StartsTheMousePulse) {
  sim::SimDevice mouse = sim::make_sim_mouse();
  configure(kDeviceMouse, mouse, 15);
  apply(record_of(6));
  // The receiver notification goes first on purpose: once a pulse had started, a level of 0 could
  // no longer show that this one was ignored.
  device_.dispatch_notification(0x403, true);  // through the receiver: not the pulse
  device_.light_engine()->effect_step();
  EXPECT_EQ(device_.light_frame().entry(0).level, 0);
  device_.dispatch_notification(0x403, false);
  device_.light_engine()->effect_step();
  EXPECT_EQ(device_.light_frame().entry(0).level, 254);
}

TEST_F(DeviceLightTest, HeadsetSendsItsFrameAsOutputReports) {
  sim::SimDevice headset = sim::make_sim_headset();
  configure(kDeviceHeadset, headset, 13);
  for (int i = 0; i < 13; ++i) device_.set_frame_entry(i, pack_frame_entry({255, 128, 0, 255}));
  device_.set_frame_entry(12, pack_frame_entry({0, 0, 100, 128}));
  EXPECT_TRUE(device_.send_headset_lights());
  for (int bank : {0, 1}) {
    EXPECT_EQ(headset.wired->headset_led(bank, 0), (std::array<uint8_t, 3>{247, 127, 0}));
    EXPECT_EQ(headset.wired->headset_led(bank, 8), (std::array<uint8_t, 3>{247, 127, 0}));
    EXPECT_EQ(headset.wired->headset_led(bank, 12), (std::array<uint8_t, 3>{0, 0, 50}));
  }
}

TEST_F(DeviceLightTest, HeadsetSendsOnlyTheReportsThatChanged) {
  sim::SimDevice headset = sim::make_sim_headset();
  configure(kDeviceHeadset, headset, 13);
  for (int i = 0; i < 13; ++i) device_.set_frame_entry(i, pack_frame_entry({255, 128, 0, 255}));
  EXPECT_TRUE(device_.send_headset_lights());
  EXPECT_EQ(headset.wired->light_output_reports(), 12u);
  EXPECT_TRUE(device_.send_headset_lights());  // a still frame sends nothing
  EXPECT_EQ(headset.wired->light_output_reports(), 12u);
  device_.set_frame_entry(9, pack_frame_entry({255, 128, 200, 255}));  // only B of LED 9
  EXPECT_TRUE(device_.send_headset_lights());
  EXPECT_EQ(headset.wired->light_output_reports(), 14u);  // its two blue reports
  for (int bank : {0, 1}) {
    EXPECT_EQ(headset.wired->headset_led(bank, 9), (std::array<uint8_t, 3>{247, 127, 199}));
  }
}

// The light thread hands a batch to the writer and does not wait for it: the outcome is
// collected later, and a batch given up on leaves its reports to go again.
TEST_F(DeviceLightTest, HeadsetBatchIsPostedAndCollectedLater) {
  sim::SimDevice headset = sim::make_sim_headset();
  configure(kDeviceHeadset, headset, 13);
  for (int i = 0; i < 13; ++i) device_.set_frame_entry(i, pack_frame_entry({255, 128, 0, 255}));
  headset.wired->set_stalled(true);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(device_.post_headset_lights());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_EQ(device_.collect_headset_lights(std::nullopt), std::nullopt);
  // A second post while the first is out adds nothing.
  ASSERT_TRUE(device_.post_headset_lights());
  headset.wired->set_stalled(false);
  std::optional<bool> outcome;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
    outcome = device_.collect_headset_lights(std::nullopt);
  }
  EXPECT_EQ(outcome, std::optional<bool>(true));
  EXPECT_EQ(headset.wired->light_output_reports(), 12u);
  EXPECT_EQ(headset.wired->headset_led(0, 3), (std::array<uint8_t, 3>{247, 127, 0}));

  // Given up on while stalled: none of the changed reports counts as sent, so they go again.
  device_.set_frame_entry(3, pack_frame_entry({0, 0, 200, 255}));
  headset.wired->set_stalled(true);
  ASSERT_TRUE(device_.post_headset_lights());
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(device_.collect_headset_lights(0), std::optional<bool>(false));
  headset.wired->set_stalled(false);
  EXPECT_TRUE(device_.send_headset_lights());
  EXPECT_EQ(headset.wired->headset_led(0, 3), (std::array<uint8_t, 3>{0, 0, 199}));
  EXPECT_EQ(headset.wired->headset_led(1, 3), (std::array<uint8_t, 3>{0, 0, 199}));
}

// The headset's light thread sends the frame itself: what its own effect pass draws, and a change
// another thread makes while it drives no effect (synchronised lighting), with no publisher at all.
TEST_F(DeviceLightTest, HeadsetLightThreadSendsItsOwnPassesAndOtherThreadsChanges) {
  sim::SimDevice headset = sim::make_sim_headset();
  configure(kDeviceHeadset, headset, 13);
  apply(record_of(3));  // static: every LED 255, 128, 0 at the full level
  device_.device_opened();
  auto shows = [&](int led, std::array<uint8_t, 3> expected) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (headset.wired->headset_led(0, led) == expected &&
          headset.wired->headset_led(1, led) == expected)
        return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };
  EXPECT_TRUE(shows(12, {247, 127, 0}));  // components capped at 247

  device_.command_channel().set_synchronised_lighting(true);
  std::this_thread::sleep_for(50ms);  // the thread has seen the flag
  // 200, 100, 50 at level 128 are 100, 50, 25.
  std::thread([&] { device_.set_frame_entry(4, pack_frame_entry({200, 100, 50, 128})); }).join();
  EXPECT_TRUE(shows(4, {100, 50, 25}));
}

// Music inputs reach the effect engine of every lit kind through the base device.
TEST(DeviceMusicInputs, BandValuesAndScreenColourReachTheKeyboardsEngine) {
  // No bus, no open channel and no thread: inputs go straight to the engine and the test steps it
  // by hand.
  CVornixUSBDevice keyboard;
  keyboard.set_kind(kDeviceKeyboard);
  keyboard.set_led_count(170);
  AudioLightRecord audio;
  audio[audio_light::kMode] = 2;  // beat ripples
  audio[audio_light::kForegroundGreen] = 200;
  keyboard.set_audio_light_record(audio);
  keyboard.SetLightInfo(record_of(29));
  keyboard.ReloadLighting();
  const std::vector<std::int32_t> loud(25, 2000);  // loudness 25 a delivery: a beat at the third
  // Three deliveries are needed, since the beat is only found at the third; with fewer, no ripple
  // would start and LED 51 would not show the foreground green.
  for (int i = 0; i < 3; ++i) keyboard.audio_spectrum_input(loud.data(), 25);
  keyboard.light_engine()->effect_step();
  EXPECT_EQ(unpack_frame_entry(keyboard.get_frame_entry(51)), (FrameEntry{0, 200, 0, 254}));

  // The same device changes mode, so the reload is needed before the engine takes the screen
  // colour instead of the audio bands.
  keyboard.SetLightInfo(record_of(30));
  keyboard.ReloadLighting();
  // 300 becomes 255 and -4 becomes 0, while 12 passes unchanged. The three 9s do not show in LED
  // 0, which takes its colour from the first three values.
  keyboard.screen_colour_input({12, 300, -4, 9, 9, 9});  // means kept to 0..255
  keyboard.light_engine()->effect_step();
  EXPECT_EQ(unpack_frame_entry(keyboard.get_frame_entry(0)), (FrameEntry{12, 255, 0, 255}));
}

TEST(DeviceMusicInputs, KindsWithoutMusicIgnoreThem) {
  CVornixUSBDevice pad;
  pad.set_kind(kDeviceMousePad);
  pad.set_led_count(15);
  // The static effect gives a known colour. Had either input got through, LED 0 could show 1, 2, 3
  // or a music effect instead of 255, 128, 0.
  pad.SetLightInfo(record_of(3));
  pad.ReloadLighting();
  const std::vector<std::int32_t> loud(25, 2000);
  pad.audio_spectrum_input(loud.data(), 25);
  pad.screen_colour_input({1, 2, 3, 0, 0, 0});
  pad.light_engine()->effect_step();
  EXPECT_EQ(unpack_frame_entry(pad.get_frame_entry(0)), (FrameEntry{255, 128, 0, 255}));
}

}  // namespace
}  // namespace zova::test
