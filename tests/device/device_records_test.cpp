// The records shared by the store and the device base: one definition that both sides accept,
// so a device class can include the profile object and the device base in one file.
#include <gtest/gtest.h>

#include "device/usb_device.h"
#include "store/profile_data.h"
#include "store_test_util.h"

namespace zova {
namespace {

TEST(DeviceRecordsTest, ProfileLightInfoReachesTheDeviceUnderItsNamedBytes) {
  testing::TempDir dir;
  // Several JSON names differ from the record's: "Light" ends up as brightness, "Fx" as direction
  // and "ZZCCLedMode" as the preset colour.
  testing::write_json(dir / "default.Json", R"({"Device":[{"LightInfo":{
      "SelectItem":11,"Light":3,"Speed":1,"Fx":1,"MultiColor":true,"Red":200,"Green":100,
      "Blue":50,"ZZCCLedMode":2,"CustomGroup":4,"OldLedmode":6}}]})");
  CKeyboardProfiledata profile;
  // The default path must be set before loading: the test never writes p.Json, so the values can
  // only come from default.Json.
  profile.SetDefaultPath(dir / "default.Json");
  profile.LoadProfile(dir / "p.Json");

  CVornixUSBDevice device;
  device.SetLightInfo(profile.GetLightInfo());
  const LightEffectRecord& r = device.light_record();
  EXPECT_EQ(r[light_record::kMode], 11);
  EXPECT_EQ(r[light_record::kBrightness], 3);
  EXPECT_EQ(r[light_record::kSpeed], 1);
  EXPECT_EQ(r[light_record::kDirection], 1);
  EXPECT_EQ(r[light_record::kMultiColour], 1);
  EXPECT_EQ(r[light_record::kRed], 200);
  EXPECT_EQ(r[light_record::kGreen], 100);
  EXPECT_EQ(r[light_record::kBlue], 50);
  EXPECT_EQ(r[light_record::kPresent], 0);  // never stored in "LightInfo"
  EXPECT_EQ(r[light_record::kPresetColour], 2);
  EXPECT_EQ(r[light_record::kCustomGroup], 4);
  EXPECT_EQ(r[light_record::kOldMode], 6);
}

TEST(DeviceRecordsTest, LightRecordWordsAreLittleEndianGroupsOfItsBytes) {
  // Three words and one short make 4 + 4 + 4 + 2 = 14 bytes. They are numbered 1 to 14 from the
  // low byte up, so byte i must be i + 1 and a swapped byte shows at once.
  LightEffectRecord r =
      LightEffectRecord::from_words(0x04030201u, 0x08070605u, 0x0C0B0A09u, 0x0E0Du);
  for (std::size_t i = 0; i < light_record::kSize; ++i) EXPECT_EQ(r[i], i + 1) << i;
  EXPECT_EQ(r.word(0), 0x04030201u);
  EXPECT_EQ(r.word(1), 0x08070605u);
  EXPECT_EQ(r.word(2), 0x0C0B0A09u);
  EXPECT_EQ(r.short_word(), 0x0E0Du);
}

TEST(DeviceRecordsTest, FrameEntryIsRedGreenBlueLevelFromTheLowByteUp) {
  EXPECT_EQ(pack_frame_entry(FrameEntry{0x11, 0x22, 0x33, 0x44}), 0x44332211u);
  EXPECT_EQ(unpack_frame_entry(0x44332211u), (FrameEntry{0x11, 0x22, 0x33, 0x44}));
  // Black at full level: the level sits alone in the top byte and must not spill into the colours.
  EXPECT_EQ(unpack_frame_entry(0xFF000000u), (FrameEntry{0, 0, 0, 0xFF}));
}

// Nine different values, 0xA0 to 0xA8, so a lost or moved byte cannot go unnoticed. 0xA8 belongs
// to index 8, which makes `kColourSelect` the last byte.
TEST(DeviceRecordsTest, AudioLightRecordKeepsAllNineBytesOnTheDevice) {
  AudioLightRecord record;
  for (std::size_t i = 0; i < audio_light::kSize; ++i)
    record[i] = static_cast<std::uint8_t>(0xA0 + i);
  CVornixUSBDevice device;
  device.set_audio_light_record(record);
  EXPECT_EQ(device.get_audio_light_record(), record);
  EXPECT_EQ(device.get_audio_light_record()[audio_light::kColourSelect], 0xA8);
}

TEST(DeviceRecordsTest, KeySlotsOfTheProfileAreTheOnesTheDeviceWrites) {
  testing::TempDir dir;
  // The numbers pack category, param1 and param2 from the high byte down: 7340544 = 0x700200 and
  // 2097156 = 0x200004, giving category 0x20 and param2 0x04 for the factory slot.
  testing::write_json(dir / "default.Json", R"({"Device":[{"KeyList":[
      {"Assignment":7340544,"DefaultAssignment":2097156}]}]})");
  CKeyboardProfiledata profile;
  profile.SetDefaultPath(dir / "default.Json");
  profile.LoadProfile(dir / "p.Json");
  const std::vector<KeySlot> slots = profile.GetKeyList();
  // Fatal, because `slots[0]` is read right after it.
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].current.category, kCategoryMacro);  // 0x700200: macro 2
  EXPECT_EQ(slots[0].current.param1, 2);
  EXPECT_EQ(slots[0].factory.category, 0x20);
  EXPECT_EQ(slots[0].factory.param2, 0x04);
  CVornixUSBDevice device;  // the base writes nothing and says so
  EXPECT_EQ(device.write_key_map(0, slots), 0);
}

}  // namespace
}  // namespace zova
