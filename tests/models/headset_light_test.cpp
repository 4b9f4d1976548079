// The headset made by the registry sends its light frame to the simulated headset as its twelve
// output reports, adopts the light settings the headset holds when opened and on a sync, and
// reads its power status through the receiver only.

#include <gtest/gtest.h>

#include <cstdlib>

#include "device/sim_device_fixture.h"
#include "models/device_registry.h"
#include "models/headset/ri6533_device.h"
#include "models/headset_fixture.h"
#include "store/store_test_util.h"

namespace zova::test {
namespace {

class HeadsetLightTest : public SimDevices {
 protected:
  void TearDown() override {
    if (device_) {
      device_->stop_threads();
      device_->command_channel().close_all();
    }
    SimDevices::TearDown();
  }
  std::unique_ptr<CVornixUSBDevice> device_;
};

TEST_F(HeadsetLightTest, TheFrameGoesOutAsTwelveReports) {
  sim::SimDevice headset = sim::make_sim_headset();
  ASSERT_TRUE(sim::plug_wired(*bus_, headset));
  device_ = models::make_device(kDeviceHeadset);
  ASSERT_NE(dynamic_cast<models::CVornixRI6533Device*>(device_.get()), nullptr);
  device_->set_device_name("headset");
  device_->set_led_count(13);
  ASSERT_TRUE(open_command(device_->command_channel(), headset.wired_name(), false, 0));

  // Every LED its own colour at half level: the headset shows each component halved.
  for (int i = 0; i < 13; ++i) {
    device_->set_frame_entry(i, pack_frame_entry({static_cast<uint8_t>(20 * i),
                                                  static_cast<uint8_t>(255 - 20 * i), 100, 128}));
  }
  EXPECT_TRUE(device_->send_headset_lights());
  EXPECT_EQ(headset.wired->light_output_reports(), 12u);
  for (int bank : {0, 1}) {
    for (int i = 0; i < 13; ++i) {
      const std::array<uint8_t, 3> expected = {static_cast<uint8_t>(10 * i),
                                               static_cast<uint8_t>((255 - 20 * i) / 2), 50};
      EXPECT_EQ(headset.wired->headset_led(bank, i), expected) << "bank " << bank << " LED " << i;
    }
  }
}

TEST_F(HeadsetLightTest, TheLightSettingsAreReadBackFromTheActiveProfile) {
  sim::SimDevice headset = sim::make_sim_headset();
  ASSERT_TRUE(sim::plug_wired(*bus_, headset));
  // Active profile 1: its block lies at 1 × 33.
  std::vector<uint8_t> stored(34);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(0x40 + i);
  stored[1] = 5;  // mode code
  stored[2] = 3;  // brightness
  stored[3] = 1;  // device speed
  stored[5] = 1;
  stored[6] = 10;
  stored[7] = 20;
  stored[8] = 30;
  headset.firmware->write_parameter_memory(0, {1});
  headset.firmware->write_parameter_memory(33, stored);

  models::CVornixRI6533Device device;
  LightEffectRecord record{};
  record[light_record::kDirection] = 1;  // not in the block: kept
  std::vector<uint8_t> block;
  EXPECT_FALSE(device.read_light_settings({0, 2, 5, 7}, block, record));  // not open yet
  EXPECT_TRUE(block.empty());
  ASSERT_TRUE(open_command(device.command_channel(), headset.wired_name(), false, 0));
  ASSERT_TRUE(device.read_light_settings({0, 2, 5, 7}, block, record));
  EXPECT_EQ(block, std::vector<uint8_t>(stored.begin(), stored.begin() + 21));
  EXPECT_EQ(record[light_record::kMode], 2);
  EXPECT_EQ(record[light_record::kBrightness], 3);
  EXPECT_EQ(record[light_record::kSpeed], 3);
  EXPECT_EQ(record[light_record::kMultiColour], 1);
  EXPECT_EQ(record[light_record::kRed], 10);
  EXPECT_EQ(record[light_record::kGreen], 20);
  EXPECT_EQ(record[light_record::kBlue], 30);
  EXPECT_EQ(record[light_record::kDirection], 1);

  // A mode code the list does not have reads as mode 0.
  ASSERT_TRUE(device.read_light_settings({0, 2}, block, record));
  EXPECT_EQ(record[light_record::kMode], 0);
  device.command_channel().close_all();
}

// Counts the times the headset asks its page to show the light record again.
class LightShowPage : public models::test::FakePage {
 public:
  int shown = 0;
  void show_light_records() override { ++shown; }
};

// Mode code, brightness, device speed, multi-colour and colour of a light block at `offset`.
void put_light_block(const sim::SimDevice& headset, uint16_t offset, std::vector<uint8_t> light) {
  light.insert(light.begin(), 0);  // byte 0
  headset.firmware->write_parameter_memory(offset, light);
}

TEST_F(HeadsetLightTest, OpeningAndSyncAdoptTheHeadsetsLightSettings) {
  testing::TempDir data;
  setenv("ZOVA_DATA_HOME", data.path().c_str(), 1);
  const char* source = std::getenv("ZOVA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  setenv("ZOVA_PROGRAM_DIR", source, 1);
  sim::SimDevice headset = sim::make_sim_headset();
  ASSERT_TRUE(sim::plug_wired(*bus_, headset));
  headset.firmware->write_parameter_memory(0, {1});
  // Active profile 1 at 1 × 33: mode code 6, brightness 2, speed byte 1, one colour 40/50/60.
  put_light_block(headset, 33, {6, 2, 1, 0, 0, 40, 50, 60});

  auto* device = new models::CVornixRI6533Device;
  device_.reset(device);
  LightShowPage page;
  device->set_kind(kDeviceHeadset);
  device->set_kind_name("HD");
  device->set_model_index(3);
  device->set_device_name("headset");
  device->set_led_count(13);
  device->set_profile_id("profile1");
  device->set_page(&page);
  ASSERT_TRUE(open_command(device->command_channel(), headset.wired_name(), false, 0));
  device->device_opened();

  auto expect_record = [&](const LightEffectRecord& r, std::array<int, 6> want) {
    EXPECT_EQ(r[light_record::kMode], want[0]);
    EXPECT_EQ(r[light_record::kBrightness], want[1]);
    EXPECT_EQ(r[light_record::kSpeed], want[2]);
    EXPECT_EQ(r[light_record::kRed], want[3]);
    EXPECT_EQ(r[light_record::kGreen], want[4]);
    EXPECT_EQ(r[light_record::kBlue], want[5]);
  };
  // The headset's mode codes are 0..8 in mode order; speed byte 1 is speed 3.
  expect_record(device->light_record(), {6, 2, 3, 40, 50, 60});
  EXPECT_EQ(device->light_block().size(), 21u);
  EXPECT_EQ(page.shown, 1);
  // Stored in the profile file, not only in memory.
  CRi6533Profiledata saved;
  ASSERT_TRUE(saved.LoadProfile(device->get_profile_path()));
  expect_record(saved.GetLightInfo(), {6, 2, 3, 40, 50, 60});

  // The headset switched to profile 0 and asks for a sync.
  headset.firmware->write_parameter_memory(0, {0});
  put_light_block(headset, 0, {2, 4, 4, 0, 0, 1, 2, 3});
  device->resynchronise();
  expect_record(device->light_record(), {2, 4, 0, 1, 2, 3});
  EXPECT_EQ(page.shown, 2);

  // A failed read changes nothing and shows nothing.
  put_light_block(headset, 0, {3, 1, 1, 0, 0, 9, 9, 9});
  headset.firmware->fail_next(kStatusFailureFE, 1, CommandCode::ReadProfileData);
  device->resynchronise();
  expect_record(device->light_record(), {2, 4, 0, 1, 2, 3});
  EXPECT_EQ(page.shown, 2);
  device->set_page(nullptr);
}

TEST_F(HeadsetLightTest, ByCableThereIsNoStatusToRead) {
  sim::SimDevice headset = sim::make_sim_headset();
  ASSERT_TRUE(sim::plug_wired(*bus_, headset));
  models::CVornixRI6533Device device;
  ASSERT_TRUE(open_command(device.command_channel(), headset.wired_name(), false, 0));
  const size_t before = headset.wired->line_log().size();
  device.status_poll();
  EXPECT_EQ(headset.wired->line_log().size(), before);
  device.command_channel().close_all();
}

}  // namespace
}  // namespace zova::test
