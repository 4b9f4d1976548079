// The light operations of a device object against the simulated keyboard and mouse: the
// settings write of the light bytes, the profile mirror of the record and the custom key colour
// groups.

#include "lighting/device_lighting.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "device/sim_device_fixture.h"
#include "lighting/key_colours.h"
#include "sim/firmware.h"
#include "store/json_file.h"
#include "store_test_util.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

std::filesystem::path source_dir() {
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return root ? root : ".";
}

// Plugs a simulated keyboard and mouse into the bus, then lets each test open one of them. Tests
// work through the lighting object and check three places: the firmware's memory, the device's
// frame and the saved profile.
class DeviceLightingTest : public test::SimDevices {
 protected:
  void SetUp() override {
    // Has to run first, because the bus used below belongs to the base fixture.
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    mouse_ = sim::make_sim_mouse();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_wired(*bus_, mouse_));
  }
  void TearDown() override {
    // Threads stop before the channels close, so none is left using a closed channel, and both
    // happen before the base fixture takes its part down.
    device_.stop_threads();
    device_.command_channel().close_all();
    SimDevices::TearDown();
  }
  // The device as `kind` with its channel open on `sim`, its modes and profile loaded.
  void open(int kind, const sim::SimDevice& sim, int model, const char* default_document) {
    device_.set_kind(kind);
    device_.set_model_index(model);
    // The keyboard count is also the bound for key indices: 169 is the last valid key and 170 is
    // refused.
    device_.set_led_count(kind == kDeviceKeyboard ? 170 : 15);
    ASSERT_TRUE(open_command(device_.command_channel(), sim.wired_name(), false));
    lighting_ = std::make_unique<CDeviceLighting>(device_);
    ASSERT_TRUE(lighting_->LoadModes(source_dir() / "DefaultData"));
    lighting_->LoadProfile(dir_ / "profile.Json", source_dir() / "DefaultData" / default_document);
    // Drops the traffic caused by opening, so a test sees just what it caused itself.
    sim.firmware->clear_received();
  }
  void set_mode(uint8_t mode, uint8_t r = 0x12, uint8_t g = 0x34, uint8_t b = 0x56) {
    // Starts from the current record, so bytes other than mode and colour keep their values.
    LightEffectRecord rec = lighting_->GetLightInfo();
    rec[lr::kMode] = mode;
    rec[lr::kRed] = r, rec[lr::kGreen] = g, rec[lr::kBlue] = b;
    lighting_->SetLightInfo(rec);
  }

  sim::SimDevice keyboard_;
  sim::SimDevice mouse_;
  testing::TempDir dir_;
  CVornixUSBDevice device_;
  std::unique_ptr<CDeviceLighting> lighting_;
};

// Mode 29 is sent as the marker 0xFE and mode 6 as its own number, both in byte 1. Red and blue
// are found in bytes 6 and 8. One begin and one end show that the block went out as a single
// configuration write.
TEST_F(DeviceLightingTest, SettingsWriteSendsTheKeyboardBlockWithTheHostDrivenMarker) {
  open(kDeviceKeyboard, keyboard_, 0, "keyboard.Json");
  set_mode(29);
  ASSERT_EQ(lighting_->SendSettings(0, 0), 1);
  const std::vector<uint8_t> memory = keyboard_.firmware->parameter_memory();
  // Stops here on a short block, as the lines below index into it.
  ASSERT_GE(memory.size(), 34u);
  EXPECT_EQ(memory[1], 0xFE);
  EXPECT_EQ(memory[6], 0x12);
  EXPECT_EQ(memory[8], 0x56);
  EXPECT_EQ(keyboard_.firmware->begin_count(), 1);
  EXPECT_EQ(keyboard_.firmware->end_count(), 1);
  EXPECT_EQ(keyboard_.firmware->writes_outside_config(), 0);
  set_mode(6);
  ASSERT_EQ(lighting_->SendSettings(0, 0), 1);
  EXPECT_EQ(keyboard_.firmware->parameter_memory()[1], 6);
}

// Mode 12 goes out as 0 and mode 11 as 0xFE. The first is checked in the block built on the host,
// the second in the memory of the simulated mouse.
TEST_F(DeviceLightingTest, MouseModeTwelveIsSentAsModeZero) {
  open(kDeviceMouse, mouse_, 1, "mouse.Json");
  set_mode(12);
  lighting_->SendSettings(0, 0);
  EXPECT_EQ(lighting_->settings_block().size(), 71u);
  EXPECT_EQ(lighting_->settings_block()[1], 0);  // the mouse list's mode 0 has code 0
  set_mode(11);
  lighting_->SendSettings(0, 0);
  EXPECT_EQ(mouse_.firmware->parameter_memory()[1], 0xFE);
}

TEST_F(DeviceLightingTest, RecordIsMirroredInTheSavedProfile) {
  open(kDeviceMouse, mouse_, 1, "mouse.Json");
  set_mode(3, 200, 100, 50);
  ASSERT_TRUE(lighting_->SaveProfile());
  const Json::Value doc = store::read_json_file(dir_ / "profile.Json");
  const Json::Value& info = doc["Device"][0]["LightInfo"];
  EXPECT_EQ(info["SelectItem"].asInt(), 3);
  EXPECT_EQ(info["Red"].asInt(), 200);
  EXPECT_EQ(info["Blue"].asInt(), 50);
  // A new object reading the same document gets the same record back.
  CVornixUSBDevice other;
  other.set_kind(kDeviceMouse);
  CDeviceLighting reread(other);
  // The default is passed too, but the saved document exists and supplies the record: mode 3 and
  // green 100 are what the first object wrote.
  reread.LoadProfile(dir_ / "profile.Json", source_dir() / "DefaultData" / "mouse.Json");
  EXPECT_EQ(other.light_record()[lr::kMode], 3);
  EXPECT_EQ(other.light_record()[lr::kGreen], 100);
}

// Covers both numberings: the device gets the colour at the LED's place, while the profile stores
// it under the key's index.
TEST_F(DeviceLightingTest, KeyColourOfGroupTwoLandsOnPageTwoAtItsLed) {
  open(kDeviceKeyboard, keyboard_, 0, "keyboard.Json");
  device_.led_map().assign(170, 255);
  device_.led_map()[0] = 7;  // key 0 is LED 7
  lighting_->SelectCustomGroup(2);
  set_mode(kCustomColourMode, 0xA1, 0xB2, 0xC3);
  ASSERT_TRUE(lighting_->SetKeyColour(0));
  const std::vector<uint8_t> colours = keyboard_.firmware->key_colours();
  ASSERT_GE(colours.size(), 1024u + 512u);
  // A page has 512 bytes, so group 2 starts at 1024. With three bytes per LED, LED 7 begins 21
  // bytes further, at 1045.
  const size_t at = 1024 + 3 * 7;
  EXPECT_EQ(colours[at], 0xA1);
  EXPECT_EQ(colours[at + 1], 0xB2);
  EXPECT_EQ(colours[at + 2], 0xC3);
  // Nothing else of the page, and nothing of pages 0 and 1.
  size_t lit = 0;
  // All three components are non-zero, so a correct write gives exactly three non-zero bytes.
  for (uint8_t b : colours) lit += b != 0;
  EXPECT_EQ(lit, 3u);
  // The group is stored in the profile and saved.
  const Json::Value doc = store::read_json_file(dir_ / "profile.Json");
  const Json::Value& mode = doc["Device"][0]["CustomLightMode"];
  EXPECT_EQ(mode["CustomLightModeGroupIndex"].asInt(), 2);
  EXPECT_EQ(mode["LightColorInfo"][2][0]["Red"].asInt(), 0xA1);
}

// In mode 7 the call is refused and the frame entry stays 0. In the custom mode the indices just
// outside the range, 170 and -1, are refused as well. No refused call may send anything to the
// keyboard.
TEST_F(DeviceLightingTest, KeysChangeOnlyInTheCustomModeAndWithinTheFrame) {
  open(kDeviceKeyboard, keyboard_, 0, "keyboard.Json");
  set_mode(7);
  EXPECT_FALSE(lighting_->SetKeyColour(0));
  EXPECT_EQ(device_.get_frame_entry(0), 0u);
  set_mode(kCustomColourMode);
  EXPECT_FALSE(lighting_->SetKeyColour(170));
  EXPECT_FALSE(lighting_->SetKeyColour(-1));
  EXPECT_TRUE(keyboard_.firmware->received().empty());
}

TEST_F(DeviceLightingTest, FillOffLeavesKeysFromIndex126) {
  open(kDeviceKeyboard, keyboard_, 0, "keyboard.Json");
  set_mode(kCustomColourMode, 1, 2, 3);
  // Differs from black and from the fill colour 1, 2, 3, so an untouched entry can be told from a
  // written one.
  const uint32_t marker = pack_frame_entry({9, 9, 9, 255});
  for (int i = 0; i < 170; ++i) device_.set_frame_entry(i, marker);
  lighting_->FillCustomColours(false);
  // Switching off writes black with a last byte of 255, not an all-zero entry. Index 125 is the
  // last one changed.
  EXPECT_EQ(unpack_frame_entry(device_.get_frame_entry(125)), (FrameEntry{0, 0, 0, 255}));
  EXPECT_EQ(device_.get_frame_entry(126), marker);
  EXPECT_EQ(device_.get_frame_entry(169), marker);
  lighting_->FillCustomColours(true);
  EXPECT_EQ(unpack_frame_entry(device_.get_frame_entry(0)), (FrameEntry{1, 2, 3, 255}));
}

// Follows key 5 through two groups: coloured in group 3, black after loading the empty group 4,
// and 40, 50, 60 again after going back. Loading group 4 therefore replaces the frame without
// touching what group 3 has stored.
TEST_F(DeviceLightingTest, LoadingAGroupFillsTheFrameFromTheProfile) {
  open(kDeviceKeyboard, keyboard_, 0, "keyboard.Json");
  set_mode(kCustomColourMode, 40, 50, 60);
  lighting_->SelectCustomGroup(3);
  ASSERT_TRUE(lighting_->SetKeyColour(5));
  lighting_->SelectCustomGroup(4);
  lighting_->LoadCustomGroup();  // group 4 is empty: black
  EXPECT_EQ(unpack_frame_entry(device_.get_frame_entry(5)), (FrameEntry{0, 0, 0, 255}));
  lighting_->SelectCustomGroup(3);
  lighting_->LoadCustomGroup();
  EXPECT_EQ(unpack_frame_entry(device_.get_frame_entry(5)), (FrameEntry{40, 50, 60, 255}));
}

}  // namespace
}  // namespace zova::lighting
