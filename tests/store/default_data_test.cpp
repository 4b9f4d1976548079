/*
 * Checks the shipped DefaultData files, both as plain JSON and through the profile and pattern
 * classes that read them. Each profile test names a default file with SetDefaultPath and then
 * loads a profile that does not exist in a fresh temporary folder, so the values it gets come from
 * the defaults. The order matters, because LoadProfile needs the default path already set. The
 * pattern test writes through a store that has a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "store/json_file.h"
#include "store/profile_data.h"
#include "store/shoot_store.h"
#include "store_test_util.h"

namespace zova {
namespace {

// Without ZOVA_SOURCE_DIR the folder is looked for under the current one, so the program then has
// to be started from the root of the source tree.
std::filesystem::path default_data() {
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "DefaultData";
}

TEST(DefaultData, EveryDocumentIsStoredInTheStyledForm) {
  for (const char* name : {"keyboard.Json", "mouse.Json", "MousePad.Json", "HD.Json",
                           "default_light.json", "AudioFile.json", "ShootData_0.Shoot",
                           "ShootData_1.Shoot", "ShootData_2.Shoot", "ShootData_3.Shoot"}) {
    std::string text = testing::read_text(default_data() / name);
    Json::Value doc = store::parse_json(text);
    ASSERT_TRUE(doc.isObject()) << name;
    // Parsing and writing again must give the same bytes. A hand edit that changes spacing or
    // layout alone fails here and has to be brought into the form the program writes.
    EXPECT_EQ(store::styled_text(doc), text) << name;
  }
}

TEST(DefaultData, KeyboardKeyListFollowsTheKeyIndexTable) {
  testing::TempDir dir;
  CKeyboardProfiledata profile;
  profile.SetDefaultPath(default_data() / "keyboard.Json");
  profile.LoadProfile(dir / "p.Json");
  auto slots = profile.GetKeyList();
  ASSERT_EQ(slots.size(), 170u);
  // A profile made from the defaults has no key reassigned yet.
  for (const KeySlot& s : slots) EXPECT_EQ(s.current, s.factory);
  // Pairs of key index and packed assignment. They are a sample of the 170 slots, so changing a
  // key that is not listed here passes unnoticed.
  std::pair<int, std::int64_t> rows[] = {
      {0, 0x200029},   {1, 0x20003A},   {12, 0x200045},  {16, 0xA01B00},  {17, 0xA02400},
      {18, 0x200000},  {22, 0x20001E},  {31, 0x200027},  {43, 0x200014},  {62, 0x200032},
      {75, 0x200028},  {84, 0x200200},  {95, 0x202000},  {103, 0x200085}, {105, 0x200100},
      {110, 0xA00100}, {112, 0x201000}, {119, 0x200057}, {120, 0xD0A201}, {124, 0xD0A205},
      {125, 0x208000}, {126, 0x200000}, {169, 0x200000}};
  for (auto [index, action] : rows) {
    EXPECT_EQ(slots[static_cast<std::size_t>(index)].factory.assignment(), action) << index;
  }
  EXPECT_EQ(profile.GetLightInfo()[1], 4);
  EXPECT_EQ(profile.GetKeyboardSettings().repeat_delay, 1);
  EXPECT_TRUE(profile.GetLedRecords().empty());
}

TEST(DefaultData, MouseButtonsStagesAndLeds) {
  testing::TempDir dir;
  CMouseProfiledata profile;
  profile.SetDefaultPath(default_data() / "mouse.Json");
  profile.LoadProfile(dir / "m.Json");
  auto slots = profile.GetKeyList();
  ASSERT_EQ(slots.size(), 11u);
  // In slot order, one value for each of the eleven slots.
  const std::int64_t table[] = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800, 0x130100,
                                0x130200, 0x130300, 0xA01B00, 0x169001, 0x147802};
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(slots[i].factory.assignment(), table[i]) << i;
  auto stages = profile.GetDpiStages();
  ASSERT_EQ(stages.size(), 5u);
  for (const DpiStage& s : stages) EXPECT_EQ(s.active, 1);
  // The active stage is an index from zero into the five stages above, so 4 is the highest that
  // fits.
  EXPECT_LT(profile.GetActiveStage(), 5);
  auto leds = profile.GetLedRecords();
  ASSERT_EQ(leds.size(), 15u);
  for (const auto& led : leds) EXPECT_EQ(led[10], 0);  // no LED overlay by default
  EXPECT_EQ(profile.GetCorrections().size(), 1u);
}

TEST(DefaultData, HeadsetPresetsAndPad) {
  testing::TempDir dir;
  CRi6533Profiledata hd;
  hd.SetDefaultPath(default_data() / "HD.Json");
  hd.LoadProfile(dir / "h.Json");
  EXPECT_EQ(hd.GetPresetGains(1), (std::vector<int>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
  EXPECT_EQ(hd.GetPresetGains(12), (std::vector<int>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
  // Preset numbers start at 1, and asking for 0 gives the first preset.
  EXPECT_EQ(hd.GetPresetGains(0), hd.GetPresetGains(1));
  EXPECT_EQ(hd.GetLedRecords().size(), 13u);
  EXPECT_TRUE(hd.GetUserPresetNames().empty());
  CBasicProfiledata pad;
  pad.SetDefaultPath(default_data() / "MousePad.Json");
  pad.LoadProfile(dir / "pad.Json");
  EXPECT_EQ(pad.GetLedRecords().size(), 15u);
  EXPECT_EQ(pad.GetLightInfo()[1], 4);
}

TEST(DefaultData, ModeListsPerModel) {
  Json::Value doc = store::read_json_file(default_data() / "default_light.json");
  const Json::Value& lists = doc["DefaultLightName"];
  ASSERT_EQ(lists.size(), 4u);
  const Json::ArrayIndex sizes[] = {31, 12, 9, 9};  // keyboard, mouse, pad, headset
  for (Json::ArrayIndex m = 0; m < 4; ++m) {
    // Asserted before the entries are used, because the fixed positions 29 and 30 further down
    // rely on the keyboard list having 31 of them.
    ASSERT_EQ(lists[m].size(), sizes[m]) << m;
    for (const Json::Value& e : lists[m]) {
      EXPECT_TRUE(e["LightName"].isString());
      EXPECT_TRUE(e["visible"].isBool());
      EXPECT_TRUE(e["value"].isInt());
    }
  }
  // Host-driven modes carry the codes the devices treat as host-driven.
  EXPECT_EQ(lists[0][29]["value"].asInt(), 29);
  EXPECT_EQ(lists[0][30]["value"].asInt(), 30);
  EXPECT_EQ(doc["AreaLightName"].size(), 4u);
}

TEST(DefaultData, ShootingPatternsHoldThirtyWellFormedShots) {
  testing::TempDir dir;
  CShootStore store(dir.path(), default_data());
  // Comes before the reads, since it puts the pattern files in place that GunPath names.
  ASSERT_EQ(store.EnsureFiles(), 0);
  for (int g = 0; g < kGunCount; ++g) {
    Json::Value events = store::read_json_file(store.GunPath(g))["Events"];
    // Thirty shots of six events each. Shot b begins at event 6 * b, so shot 2 covers the events
    // 12 to 17.
    ASSERT_EQ(events.size(), 180u) << g;
    for (Json::ArrayIndex b = 0; b < 30; ++b) {
      EXPECT_EQ(events[6 * b]["Action"].asString(), "down");
      EXPECT_EQ(events[6 * b]["Delay"].asInt(), 10);
      EXPECT_EQ(events[6 * b + 2]["Type"].asInt(), 4);
      EXPECT_EQ(events[6 * b + 3]["Type"].asInt(), 5);
      // Pattern files hold the delay as a number, where saved macro files hold it as text.
      EXPECT_TRUE(events[6 * b + 3]["Delay"].isInt());
    }
    // Writing back what was read reproduces the file.
    std::string before = testing::read_text(store.GunPath(g));
    for (int b = 0; b < 30; ++b) ASSERT_TRUE(store.WriteShot(g, b, *store.ReadShot(g, b)));
    EXPECT_EQ(testing::read_text(store.GunPath(g)), before) << g;
  }
}

TEST(DefaultData, MusicSettings) {
  Json::Value doc = store::read_json_file(default_data() / "AudioFile.json");
  const Json::Value& info = doc["Device"][0]["AudioLightInfo"];
  EXPECT_TRUE(info["nAudioStyle"].isInt());
  for (int s = 0; s < 4; ++s) {
    // Names count from 1 and colour levels from 0: the first style is nStyleName1 with nStyleR0,
    // nStyleG0 and nStyleB0.
    EXPECT_TRUE(info["nStyleName" + std::to_string(s + 1)].isString());
    for (const char* c : {"R", "G", "B"}) {
      int level = info[std::string("nStyle") + c + std::to_string(s)].asInt();
      // A colour level is a step from 0 to 9, not a byte value.
      EXPECT_GE(level, 0);
      EXPECT_LE(level, 9);
    }
  }
}

}  // namespace
}  // namespace zova
