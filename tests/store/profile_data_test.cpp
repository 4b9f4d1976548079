/*
 * Runs the keyboard, mouse and headset profile classes against real JSON files in a temporary
 * folder. A load brings the first element of the Device array into memory, typed getters and
 * setters work on that entry, and a save writes it back. Results are then checked through a second
 * object or by reading the raw JSON, so that values still held in memory cannot hide a bad write.
 * A default document must be set before a load that is expected to create or repair a profile.
 * Tests that want absent sections name a default that does not exist.
 */
#include "store/profile_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store/json_file.h"
#include "store_test_util.h"

namespace zova {
namespace {

using zova::testing::TempDir;

// Gives each test its own folder and a keyboard profile whose default document is already in
// place. Loading a path that does not exist yet therefore yields the values written in SetUp. The
// folder is declared before the profile, so it is destroyed after it.
class ProfileDataTest : public ::testing::Test {
 protected:
  // Neighbouring fields mostly hold different numbers, so a swapped pair shows up in the record
  // tests. The null in LightList and the second key, whose Assignment differs from its
  // DefaultAssignment, are there for the LED and key list tests.
  void SetUp() override {
    testing::write_json(dir_ / "default.Json", R"({"Device":[{
        "LightInfo":{"SelectItem":3,"Light":4,"Speed":2,"Fx":1,"MultiColor":1,"Red":9,
                     "Green":8,"Blue":7,"ZZCCLedMode":2,"CustomGroup":1,"OldLedmode":3},
        "LightList":[{"LEDREGMode":1,"LEDBrightness":2,"LEDSpeed":3,"LEDDirection":true,
                      "LEDMultiColor":5,"red":10,"green":20,"blue":30}, null],
        "KeyList":[{"Assignment":1179652,"DefaultAssignment":1179652},
                   {"Assignment":7340288,"DefaultAssignment":1179653}]}]})");
    profile_.SetDefaultPath(dir_ / "default.Json");
  }
  TempDir dir_;
  CKeyboardProfiledata profile_;
};

TEST_F(ProfileDataTest, FirstLoadCreatesTheProfileFromTheDefaultByteForByte) {
  Json::Value entry = profile_.LoadProfile(dir_ / "p1.Json");
  ASSERT_TRUE(entry.isObject());
  EXPECT_EQ(entry["LightInfo"]["SelectItem"].asInt(), 3);
  // Comparing text rather than parsed values shows that the default is carried over with its
  // formatting, not written out again by the JSON writer.
  EXPECT_EQ(testing::read_text(dir_ / "p1.Json"), testing::read_text(dir_ / "default.Json"));
  EXPECT_EQ(profile_.ProfilePath(), dir_ / "p1.Json");
}

TEST_F(ProfileDataTest, EmptyDeviceArrayOrWrongTypedEntryGetsTheFactoryEntry) {
  // Four ways to have no usable first entry: an empty array, a Device that is not an array, an
  // element that is not an object, and a root that is not an object.
  for (const char* text : {R"({"Device":[],"profilename":"x"})", R"({"Device":"no"})",
                           R"({"Device":[5]})", R"([1,2,3])"}) {
    testing::write_text(dir_ / "p.Json", text);
    Json::Value entry = profile_.LoadProfile(dir_ / "p.Json");
    EXPECT_EQ(entry["LightInfo"]["Red"].asInt(), 9) << text;
    Json::Value saved = store::read_json_file(dir_ / "p.Json");
    // The load itself writes the repaired entry to disk, since no save is called here.
    EXPECT_EQ(saved["Device"][0], entry) << text;
  }
  // The top-level members of the first document survived.
  testing::write_text(dir_ / "q.Json", R"({"Device":[],"profilename":"x"})");
  profile_.LoadProfile(dir_ / "q.Json");
  EXPECT_EQ(store::read_json_file(dir_ / "q.Json")["profilename"].asString(), "x");
}

TEST_F(ProfileDataTest, UnparsableProfileIsReplacedButKeptAsBrokenCopy) {
  testing::write_text(dir_ / "p.Json", "{\"Device\":[{\"LightInfo\":");
  profile_.LoadProfile(dir_ / "p.Json");
  // The damaged text must survive exactly, so the copy has to be made before the replacement is
  // written.
  EXPECT_EQ(testing::read_text(dir_ / "p.Json.broken"), "{\"Device\":[{\"LightInfo\":");
  EXPECT_FALSE(store::read_json_file(dir_ / "p.Json").isNull());
}

TEST_F(ProfileDataTest, SaveKeepsOtherMembersAndOtherDeviceElements) {
  testing::write_json(dir_ / "p.Json",
                      R"({"Extra":{"k":1},"Device":[{"LightInfo":{"Red":1},"Mine":true},
                          {"second":2}],"profilename":"Game"})");
  profile_.LoadProfile(dir_ / "p.Json");
  LightEffectRecord r = profile_.GetLightInfo();
  // Byte 5 of the record is Red, so this changes one member of a LightInfo that holds nothing
  // else.
  r[5] = 200;
  profile_.SetLightInfo(r);
  ASSERT_TRUE(profile_.SaveProfile());
  Json::Value saved = store::read_json_file(dir_ / "p.Json");
  EXPECT_EQ(saved["Extra"]["k"].asInt(), 1);
  EXPECT_EQ(saved["profilename"].asString(), "Game");
  EXPECT_EQ(saved["Device"][1]["second"].asInt(), 2);
  // Members of the edited entry that have no setter must survive too, not just those outside it.
  EXPECT_TRUE(saved["Device"][0]["Mine"].asBool());
  EXPECT_EQ(saved["Device"][0]["LightInfo"]["Red"].asInt(), 200);
}

TEST_F(ProfileDataTest, LightInfoRoundTripKeepsItsElevenKeysAndZerosTheReservedBytes) {
  profile_.LoadProfile(dir_ / "p.Json");
  LightEffectRecord r = profile_.GetLightInfo();
  // Bytes 0 to 7 are SelectItem, Light, Speed, Fx, MultiColor, Red, Green and Blue. Bytes 8 to 10
  // are reserved, and bytes 11 to 13 are ZZCCLedMode, CustomGroup and OldLedmode. Fourteen bytes
  // less three reserved ones leaves the eleven keys counted below.
  EXPECT_EQ(r.bytes, (std::array<std::uint8_t, 14>{3, 4, 2, 1, 1, 9, 8, 7, 0, 0, 0, 2, 1, 3}));
  r[8] = r[9] = r[10] = 0x55;  // reserved bytes are not stored
  profile_.SetLightInfo(r);
  LightEffectRecord back = profile_.GetLightInfo();
  EXPECT_EQ(back[8], 0);
  EXPECT_EQ(back[10], 0);
  EXPECT_EQ(back[11], 2);
  EXPECT_EQ(back[12], 1);
  EXPECT_EQ(back[13], 3);
  EXPECT_EQ(profile_.DeviceEntry()["LightInfo"].size(), 11u);
  // Words are packed with the lowest byte first: bytes 3, 4, 2, 1 become 0x01020403.
  EXPECT_EQ(r.word(0), 0x01020403u);
  // The record still has 0x55 in its reserved bytes here, so the word form must carry them
  // although the JSON form drops them.
  EXPECT_EQ(LightEffectRecord::from_words(r.word(0), r.word(1), r.word(2), r.short_word()), r);
}

// Every record a profile writes comes back from the file unchanged, under the keys the document
// format names, and the sections keep their stored form (integers, flags as 0/1).
TEST_F(ProfileDataTest, EveryWrittenRecordSurvivesSaveAndLoadInItsStoredForm) {
  CKeyboardProfiledata keyboard;
  // This default never exists, so the entry starts out absent and each section checked below was
  // created by a setter.
  keyboard.SetDefaultPath(dir_ / "nothing.Json");
  keyboard.LoadProfile(dir_ / "k.Json");
  const LightEffectRecord light =
      LightEffectRecord::from_words(0x01020304u, 0x0A0B0C01u, 0u, 0x0D0Eu);
  AudioLightRecord audio;
  // The order is the mode, the background red, green and blue, the foreground red, green and blue,
  // then the two flags.
  audio.bytes = {6, 11, 12, 13, 21, 22, 23, 1, 1};
  const KeyboardSettings settings{33, 500, 1, 1000, 2, 3};
  const std::vector<CustomColour> colours = {{1, 2, 3, 4}, {250, 251, 252, 253}};
  keyboard.SetLightInfo(light);
  keyboard.SetAudioLightInfo(audio);
  keyboard.SetKeyboardSettings(settings);
  keyboard.SetCustomColours(colours, 1);
  ASSERT_TRUE(keyboard.SaveProfile());

  CKeyboardProfiledata again;
  again.SetDefaultPath(dir_ / "nothing.Json");
  again.LoadProfile(dir_ / "k.Json");
  EXPECT_EQ(again.GetLightInfo(), light);
  EXPECT_EQ(again.GetAudioLightInfo(), audio);
  EXPECT_EQ(again.GetKeyboardSettings(), settings);
  EXPECT_EQ(again.GetCustomColours(1, 2), colours);

  const Json::Value entry = store::read_json_file(dir_ / "k.Json")["Device"][0];
  // The comparison is on exact text, so key order, indentation and the integer form of each value
  // are all fixed by it.
  EXPECT_EQ(store::styled_text(entry["LightInfo"]),
            "{\n   \"Blue\" : 10,\n   \"CustomGroup\" : 14,\n   \"Fx\" : 1,\n"
            "   \"Green\" : 11,\n   \"Light\" : 3,\n   \"MultiColor\" : 1,\n"
            "   \"OldLedmode\" : 13,\n   \"Red\" : 12,\n   \"SelectItem\" : 4,\n"
            "   \"Speed\" : 2,\n   \"ZZCCLedMode\" : 0\n}\n\n");
  EXPECT_EQ(store::styled_text(entry["AudioLightInfo"]),
            "{\n   \"7ColorFlags\" : 1,\n   \"AudioMode\" : 6,\n   \"BkColorB\" : 13,\n"
            "   \"BkColorG\" : 12,\n   \"BkColorR\" : 11,\n   \"ColorTypeFlags\" : 1,\n"
            "   \"FgColorB\" : 23,\n   \"FgColorG\" : 22,\n   \"FgColorR\" : 21\n}\n\n");
  EXPECT_EQ(entry["SystemStages"].getMemberNames(),
            (std::vector<std::string>{"Key6Flag", "PollingRate", "Repeat", "RepeatDelay", "WFlag",
                                      "WinFlag"}));
  // The first index is the colour group and the second the position in it. The colours were stored
  // in group 1, so its second colour has Alpha 253.
  EXPECT_EQ(entry["CustomLightMode"]["LightColorInfo"][1][1]["Alpha"], 253);

  CMouseProfiledata mouse;
  mouse.SetDefaultPath(dir_ / "nothing.Json");
  mouse.LoadProfile(dir_ / "m.Json");
  // A stage lists its active flag, its XY flag, the two DPI values, then red, green and blue. The
  // second stage uses different X and Y values so that storing one of them twice would be noticed.
  const std::vector<DpiStage> stages = {{1, 0, 400, 400, 255, 0, 0}, {0, 1, 1600, 26000, 1, 2, 3}};
  const MouseSettings mouse_settings{400, 10, 1, 3, 5, 2};
  mouse.SetDpiStages(stages);
  mouse.SetActiveStage(1);
  mouse.SetMouseSettings(mouse_settings);
  ASSERT_TRUE(mouse.SaveProfile());
  CMouseProfiledata mouse_again;
  mouse_again.SetDefaultPath(dir_ / "nothing.Json");
  mouse_again.LoadProfile(dir_ / "m.Json");
  EXPECT_EQ(mouse_again.GetDpiStages(), stages);
  EXPECT_EQ(mouse_again.GetActiveStage(), 1);
  EXPECT_EQ(mouse_again.GetMouseSettings(), mouse_settings);
  const Json::Value mouse_entry = store::read_json_file(dir_ / "m.Json")["Device"][0];
  EXPECT_EQ(mouse_entry["DPIStages"]["StageDPIs"][1].getMemberNames(),
            (std::vector<std::string>{"StageActive", "StageColorB", "StageColorG", "StageColorR",
                                      "StageDPIX", "StageDPIY", "StageXY"}));
  // The settings are split over two sections: the last value, polling_index 2, goes to
  // ReportStages, while the fifth, 5, goes to SystemStages.
  EXPECT_EQ(mouse_entry["ReportStages"]["StageActive"], 2);
  EXPECT_EQ(mouse_entry["SystemStages"]["WheelScorlllinse"], 5);

  CRi6533Profiledata headset;
  headset.SetDefaultPath(dir_ / "nothing.Json");
  headset.LoadProfile(dir_ / "h.Json");
  HeadsetSettings headset_settings;
  // The -6 and the 100000 show that the values keep their sign and are not cut to 16 bits, unlike
  // the byte records above.
  headset_settings.values = {1, 2, 3, 4, 5, -6, 7, 100000};
  headset.SetHeadsetSettings(headset_settings);
  ASSERT_TRUE(headset.SaveProfile());
  CRi6533Profiledata headset_again;
  headset_again.SetDefaultPath(dir_ / "nothing.Json");
  headset_again.LoadProfile(dir_ / "h.Json");
  EXPECT_EQ(headset_again.GetHeadsetSettings(), headset_settings);
  const Json::Value headset_entry = store::read_json_file(dir_ / "h.Json")["Device"][0];
  EXPECT_EQ(headset_entry["SystemSetStages"]["MicInValue"], -6);
  EXPECT_EQ(headset_entry["SystemSetStages"]["CustomEqSeletIndex"], 4);
}

TEST_F(ProfileDataTest, MultiColorReadsBooleansAndIntegersAndIsWrittenAsOne) {
  // Whatever true value is read, the record holds 1 and the setter stores the integer 1, so a
  // boolean or a 7 in an old document is normalised by the first write.
  for (const char* value : {"true", "1", "7"}) {
    testing::write_json(dir_ / "p.Json",
                        std::string(R"({"Device":[{"LightInfo":{"MultiColor":)") + value + "}}]}");
    profile_.LoadProfile(dir_ / "p.Json");
    LightEffectRecord r = profile_.GetLightInfo();
    EXPECT_EQ(r[4], 1) << value;
    profile_.SetLightInfo(r);
    EXPECT_TRUE(profile_.DeviceEntry()["LightInfo"]["MultiColor"].isInt());
    EXPECT_EQ(profile_.DeviceEntry()["LightInfo"]["MultiColor"].asInt(), 1);
  }
}

// A member of the wrong type must neither throw nor be converted: the string "4" reads as 0, not
// 4. Only the bad member is lost, and the rest of the entry stays readable.
TEST_F(ProfileDataTest, WrongTypedMembersReadAsAbsent) {
  testing::write_json(dir_ / "p.Json", R"({"Device":[{
      "LightInfo":{"SelectItem":"4","Light":[1],"Speed":{"x":1},"Red":300,"Green":-1,"Blue":2.5},
      "AudioLightInfo":"none",
      "LightList":{"0":1},
      "KeyList":[{"Assignment":"1179652"},5,null,{"Assignment":1179652}],
      "SystemStages":[1,2,3],
      "CustomLightMode":{"CustomLightModeGroupIndex":"2","LightColorInfo":7}}]})");
  profile_.LoadProfile(dir_ / "p.Json");
  LightEffectRecord r = profile_.GetLightInfo();
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[5], 300 & 0xFF);  // numbers are narrowed by truncation
  EXPECT_EQ(r[6], 0xFF);
  // 2.5 is a number but not an integer, so it counts as absent instead of being cut to 2.
  EXPECT_EQ(r[7], 0);
  EXPECT_EQ(profile_.GetAudioLightInfo(), AudioLightRecord{});
  EXPECT_TRUE(profile_.GetLedRecords().empty());
  auto slots = profile_.GetKeyList();
  // Unusable elements still take up a slot. Dropping them would move later keys to the wrong
  // position, as the position is what becomes key_index.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].current.category, 0);
  EXPECT_EQ(slots[1].current.category, 0);
  // 1179652 is 0x120004, and the category is the byte in bits 16 to 23.
  EXPECT_EQ(slots[3].current.category, 0x12);
  EXPECT_EQ(slots[3].current.key_index, 3);
  EXPECT_EQ(profile_.GetKeyboardSettings(), KeyboardSettings{});
  EXPECT_EQ(profile_.GetCustomGroup(), 0);
  auto colours = profile_.GetCustomColours(1, 3);
  // The caller gets the number of colours asked for, all zero, even though LightColorInfo is the
  // number 7.
  EXPECT_EQ(colours, std::vector<CustomColour>(3));
  // Writing replaces the unusable sections and saves cleanly.
  KeyboardSettings s;
  s.polling_rate = 3;
  profile_.SetKeyboardSettings(s);
  ASSERT_TRUE(profile_.SaveProfile());
  CKeyboardProfiledata again;
  // No default path is set on this object, so the value has to come from the saved file.
  again.LoadProfile(dir_ / "p.Json");
  EXPECT_EQ(again.GetKeyboardSettings().polling_rate, 3);
}

// An assignment packs three bytes: category in bits 16 to 23, param1 in bits 8 to 15 and param2 in
// bits 0 to 7. The key index is not stored, but taken from the position in the list.
TEST_F(ProfileDataTest, KeySlotEncoding) {
  testing::write_json(dir_ / "p.Json", R"({"Device":[{"KeyList":[
      {"Assignment":18874372,"DefaultAssignment":1179652},
      {"Assignment":4278190080,"DefaultAssignment":7340802}]}]})");
  profile_.LoadProfile(dir_ / "p.Json");
  auto slots = profile_.GetKeyList();
  ASSERT_EQ(slots.size(), 2u);
  // 18874372 = 0x01200004: bits above 23 are ignored.
  EXPECT_EQ(slots[0].current.category, 0x20);
  EXPECT_EQ(slots[0].current.param1, 0x00);
  EXPECT_EQ(slots[0].current.param2, 0x04);
  EXPECT_EQ(slots[0].current.extra, 0);
  EXPECT_EQ(slots[0].factory.category, 0x12);
  // 4278190080 is 0xFF000000. It is too large for a signed 32-bit integer, and its low 24 bits are
  // zero, so the slot reads as empty.
  EXPECT_EQ(slots[1].current.category, 0);
  EXPECT_EQ(slots[1].current.key_index, 1);
  // 7340802 is 0x700302, which splits into 0x70, 0x03 and 0x02.
  EXPECT_EQ(slots[1].factory.category, 0x70);
  EXPECT_EQ(slots[1].factory.param1, 0x03);
  EXPECT_EQ(slots[1].factory.param2, 0x02);
}

TEST_F(ProfileDataTest, KeyListWriteTouchesOnlyAssignmentOfTheGivenElements) {
  testing::write_json(dir_ / "p.Json", R"({"Device":[{"KeyList":[
      {"Assignment":1,"DefaultAssignment":11,"Other":"x"},{"Assignment":2,"DefaultAssignment":12},
      {"Assignment":3,"DefaultAssignment":13}]}]})");
  profile_.LoadProfile(dir_ / "p.Json");
  auto slots = profile_.GetKeyList();
  // Passing fewer slots than the document holds must not shorten its list, so the third element
  // keeps its 3.
  slots.resize(2);
  slots[0].current = KeyActionRecord::from_assignment(0, 0x700100);
  slots[1].current = KeyActionRecord::from_assignment(1, 0x200004);
  profile_.SetKeyList(slots);
  Json::Value list = profile_.DeviceEntry()["KeyList"];
  EXPECT_EQ(list[0]["Assignment"].asInt(), 0x700100);
  // The factory assignment is never changed by this write, even though each slot carries one.
  EXPECT_EQ(list[0]["DefaultAssignment"].asInt(), 11);
  EXPECT_EQ(list[0]["Other"].asString(), "x");
  EXPECT_EQ(list[1]["Assignment"].asInt(), 0x200004);
  EXPECT_EQ(list[2]["Assignment"].asInt(), 3);
}

TEST_F(ProfileDataTest, LedRecordsFromTheLightList) {
  profile_.LoadProfile(dir_ / "p.Json");
  auto leds = profile_.GetLedRecords();
  ASSERT_EQ(leds.size(), 2u);
  // The boolean LEDDirection and the LEDMultiColor of 5 both reach the record as 1. The
  // initialiser names eleven bytes, and the language sets the last three to zero.
  EXPECT_EQ(leds[0].bytes, (std::array<std::uint8_t, 14>{1, 2, 3, 1, 1, 10, 20, 30, 0, 0, 1}));
  // The null element gives an all-zero record instead of being skipped, so record positions match
  // list positions.
  EXPECT_EQ(leds[1], LightEffectRecord{});
}

TEST_F(ProfileDataTest, MissingDefaultDocumentGivesAbsentSectionsAndSettersCreateThem) {
  CMouseProfiledata mouse;
  mouse.SetDefaultPath(dir_ / "nothing.Json");
  // With neither a profile nor a default there is no entry, and the load reports that as null. The
  // getters must then return empty values, and the first setter has to build the entry.
  EXPECT_TRUE(mouse.LoadProfile(dir_ / "m.Json").isNull());
  EXPECT_EQ(mouse.GetLightInfo(), LightEffectRecord{});
  EXPECT_TRUE(mouse.GetDpiStages().empty());
  EXPECT_EQ(mouse.GetMouseSettings(), MouseSettings{});
  MouseSettings s;
  s.double_click_time = 500;
  s.polling_index = 2;
  mouse.SetMouseSettings(s);
  ASSERT_TRUE(mouse.SaveProfile());
  CMouseProfiledata again;
  again.LoadProfile(dir_ / "m.Json");
  EXPECT_EQ(again.GetMouseSettings(), s);
  // Two settings share each word. polling_index is the upper half of the third, so 2 appears as 2
  // << 16.
  EXPECT_EQ(again.GetMouseSettings().words()[2], 2u << 16);
}

TEST_F(ProfileDataTest, MouseSettingsWithoutSystemStagesIgnoreTheReportStage) {
  CMouseProfiledata mouse;
  testing::write_json(dir_ / "m.Json", R"({"Device":[{"ReportStages":{"StageActive":3}}]})");
  mouse.LoadProfile(dir_ / "m.Json");
  // The stage in the file is 3, but ReportStages is only consulted when SystemStages is present,
  // so the index stays 0.
  EXPECT_EQ(mouse.GetMouseSettings().polling_index, 0);
}

// The object keeps its own list of stages, and reading lays the document's stages over it by
// position. A shorter document therefore updates the first stages and leaves the remaining ones as
// they were.
TEST_F(ProfileDataTest, MouseStagesMergeByPosition) {
  CMouseProfiledata mouse;
  testing::write_json(dir_ / "m.Json", R"({"Device":[{"DPIStages":{"StageActive":2,"StageDPIs":[
      {"StageActive":1,"StageXY":0,"StageDPIX":300,"StageDPIY":301,"StageColorR":1,
       "StageColorG":2,"StageColorB":3},{"StageDPIX":9}]}}]})");
  mouse.LoadProfile(dir_ / "m.Json");
  std::vector<DpiStage> three(3);
  three[2].dpi_x = 777;
  // There is no save after this call, so the file is not changed by it.
  mouse.SetDpiStages(three);           // three stages in memory (and now in the entry)
  mouse.LoadProfile(dir_ / "m.Json");  // the file still holds two
  auto stages = mouse.GetDpiStages();
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[0].dpi_x, 300);
  EXPECT_EQ(stages[0].dpi_y, 301);
  // Each DPI value takes two bytes, low byte first: 300 is 1 * 256 + 44, giving 44, 1, and 301
  // gives 45, 1.
  EXPECT_EQ(stages[0].bytes(), (std::array<std::uint8_t, 9>{1, 0, 44, 1, 45, 1, 1, 2, 3}));
  EXPECT_EQ(stages[1].dpi_x, 9);
  EXPECT_EQ(stages[2].dpi_x, 777);
  // Setting the stages does not decide the active one; 2 comes from the document's own
  // StageActive.
  EXPECT_EQ(mouse.GetActiveStage(), 2);
}

TEST_F(ProfileDataTest, CustomColoursOfANewGroupAreCreatedAsZeros) {
  profile_.LoadProfile(dir_ / "p.Json");
  // Despite its name this getter changes the entry: a group that is absent is created with the
  // requested number of zero colours. The save below writes it without any setter having been
  // called.
  auto colours = profile_.GetCustomColours(2, 4);
  EXPECT_EQ(colours, std::vector<CustomColour>(4));
  ASSERT_TRUE(profile_.SaveProfile());
  Json::Value saved = store::read_json_file(dir_ / "p.Json");
  Json::Value group = saved["Device"][0]["CustomLightMode"]["LightColorInfo"][2];
  ASSERT_EQ(group.size(), 4u);
  EXPECT_EQ(group[3]["Alpha"].asInt(), 0);
  std::vector<CustomColour> set = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  profile_.SetCustomColours(set, 2);
  auto back = profile_.GetCustomColours(2, 4);
  EXPECT_EQ(back[1], (CustomColour{5, 6, 7, 8}));
  // Setting two colours in a group of four replaces the first two and leaves the rest in place.
  EXPECT_EQ(back[2], CustomColour{});
  EXPECT_TRUE(profile_.GetCustomColours(100000, 4).empty());  // never a giant array
  profile_.SetCustomGroup(3);
  EXPECT_EQ(profile_.GetCustomGroup(), 3);
}

TEST_F(ProfileDataTest, KeyboardSettingsWords) {
  profile_.LoadProfile(dir_ / "p.Json");
  KeyboardSettings s{10, 3, 1, 2, 0, 1};
  profile_.SetKeyboardSettings(s);
  EXPECT_EQ(profile_.GetKeyboardSettings(), s);
  // Six values fill three words, the earlier one of each pair in the low half: 10 and 3 give
  // 0x0003000A.
  EXPECT_EQ(s.words()[0], 10u | 3u << 16);
  EXPECT_EQ(s.words()[2], 1u << 16);
}

TEST_F(ProfileDataTest, HeadsetPresetRows) {
  CRi6533Profiledata hd;
  testing::write_json(dir_ / "hd.Json", R"({"Device":[{"EQHzValueInfo":[
      [{"value":0}],
      [{"value":1},{"value":2},{"value":3}],
      [{"value":-5},{"value":"x"}]]}]})");
  hd.LoadProfile(dir_ / "hd.Json");
  // Types 0, 14 and 200 all resolve to row 1. Row 0 holds a single 0, so reading it for type 0
  // would give 0 instead of 3 at index 2.
  for (int type : {0, 1, 14, 200}) {
    auto gains = hd.GetPresetGains(type);
    // A short row is padded with zeros to ten gains, so callers can index all ten.
    ASSERT_EQ(gains.size(), 10u) << type;
    EXPECT_EQ(gains[2], 3) << type;
    EXPECT_EQ(gains[9], 0) << type;
  }
  EXPECT_EQ(hd.GetPresetGains(2)[0], -5);
  EXPECT_EQ(hd.GetPresetGains(2)[1], 0);
  // Type 13 has no row and gives an empty list, unlike 14 and 200 above, so callers must check the
  // size before indexing.
  EXPECT_TRUE(hd.GetPresetGains(13).empty());
  // An absent row is created with zero gains.
  auto gains = hd.GetPresetGains(7);
  EXPECT_EQ(gains, std::vector<int>(10, 0));
  // Rows 3 to 6 are absent as well, so creating row 7 has to extend the outer array past them. As
  // with the custom colours, it is the getter that does this.
  EXPECT_EQ(hd.DeviceEntry()["EQHzValueInfo"][7].size(), 10u);
  hd.SetPresetGains(7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(hd.GetPresetGains(7)[9], 10);
  hd.SetUserPresetNames({"Bass", "Vocal"});
  // User gains are addressed by the position of their preset in the name list, so index 1 belongs
  // to "Vocal".
  hd.SetUserPresetGains(1, std::vector<int>(10, -2));
  EXPECT_EQ(hd.GetUserPresetNames(), (std::vector<std::string>{"Bass", "Vocal"}));
  EXPECT_EQ(hd.GetUserPresetGains(1), std::vector<int>(10, -2));
  HeadsetSettings s;
  s.values = {1, 2, 3, 4, 5, 6, 7, 8};
  hd.SetHeadsetSettings(s);
  EXPECT_EQ(hd.GetHeadsetSettings(), s);
}

// SelectItem indexes the light list, and the Guid found there is the base name of a .light file
// beside the list. A Guid containing a path must give no steps, so that a list cannot lead to
// files outside that folder.
TEST_F(ProfileDataTest, EffectStepsResolveOnlyPlainNamesInTheDeviceFolder) {
  profile_.LoadProfile(dir_ / "p.Json");  // SelectItem 3
  testing::write_json(dir_ / "kavor_light.config", R"({"LightInfo":[[
      {"Guid":"a","LightName":"A"},{"Guid":"../escape","LightName":"B"},{"Guid":"/tmp/x"},
      {"Guid":"fx","LightName":"D"}]]})");
  testing::write_json(dir_ / "fx.light", R"({"LEDEffectList":[
      {"LEDREGMode":1,"LEDBrightness":2,"LEDSpeed":3,"LEDDirection":1,"LEDMultiColor":0,
       "red":255,"green":0,"blue":1,"Time":-2,"Cyle":3000}]})");
  profile_.SetLightListPath(dir_ / "kavor_light.config");
  profile_.LoadLightList(dir_ / "kavor_light.config");
  // The third item has no LightName and keeps its place as an empty string, so the names stay
  // aligned with SelectItem.
  EXPECT_EQ(profile_.LightListNames(), (std::vector<std::string>{"A", "B", "", "D"}));
  profile_.GetLightInfo();
  auto steps = profile_.GetEffectSteps();
  // SelectItem 3 picks the fourth item, whose Guid "fx" resolves to fx.light with its single step.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].bytes[5], 255);
  EXPECT_EQ(steps[0].bytes[7], 1);
  // Time is signed, and a negative value is passed on unchanged.
  EXPECT_EQ(steps[0].time, -2);
  EXPECT_EQ(steps[0].cycle, 3000);
  // Without a light list folder nothing is looked up in the working directory.
  CKeyboardProfiledata bare;
  bare.SetDefaultPath(dir_ / "default.Json");
  bare.LoadProfile(dir_ / "p.Json");
  auto cwd = std::filesystem::current_path();
  // The working directory is shared by the whole process and must be put back below. An ASSERT
  // failing in between would return early and leave later tests in a deleted folder.
  std::filesystem::current_path(dir_.path());  // "fx.light" is now in the working directory
  EXPECT_FALSE(bare.LoadLightList("kavor_light.config").isNull());
  bare.GetLightInfo();
  // The list itself was loaded, and fx.light lies in the working directory, so an empty result
  // shows that loading a list by name does not set the folder for steps.
  EXPECT_TRUE(bare.GetEffectSteps().empty());
  std::filesystem::current_path(cwd);
  // Items 1 and 2 have the Guids "../escape" and "/tmp/x", and item 9 is past the end of the
  // four-item list.
  for (int item : {1, 2, 9}) {
    LightEffectRecord r = profile_.GetLightInfo();
    r[0] = static_cast<std::uint8_t>(item);
    profile_.SetLightInfo(r);
    EXPECT_TRUE(profile_.GetEffectSteps().empty()) << item;
  }
}

TEST_F(ProfileDataTest, FailedSaveReportsFailureAndKeepsTheOldFile) {
  profile_.LoadProfile(dir_ / "p.Json");
  std::string before = testing::read_text(dir_ / "p.Json");
  LightEffectRecord r = profile_.GetLightInfo();
  r[5] = 1;
  profile_.SetLightInfo(r);
  {
    // The block ends the forced failure when this object is destroyed. The save further down needs
    // writes to work again.
    testing::FailWritesBeforeRename fail;
    EXPECT_FALSE(profile_.SaveProfile());
  }
  // The failure comes before the rename, so the new text has not yet taken the place of the old
  // file.
  EXPECT_EQ(testing::read_text(dir_ / "p.Json"), before);
  // The next load still finds the user's profile, not the factory one.
  CKeyboardProfiledata again;
  again.SetDefaultPath(dir_ / "default.Json");
  again.LoadProfile(dir_ / "p.Json");
  EXPECT_EQ(again.GetLightInfo()[5], 9);
  EXPECT_TRUE(profile_.SaveProfile());  // the kept entry is written by the next save
  again.LoadProfile(dir_ / "p.Json");
  EXPECT_EQ(again.GetLightInfo()[5], 1);
}

TEST_F(ProfileDataTest, SecondaryDocumentEditsAnotherProfile) {
  testing::write_json(dir_ / "other.Json", R"({"Device":[{"KeyList":[{"Assignment":7340288}]}]})");
  profile_.LoadProfile(dir_ / "p.Json");
  profile_.LoadSecondary(dir_ / "other.Json");
  auto slots = profile_.GetSecondaryKeyList();
  ASSERT_EQ(slots.size(), 1u);
  // 7340288 is 0x700100. Changing param1 from 1 to 5 alters only the middle byte, giving 0x700500.
  slots[0].current.param1 = 5;
  profile_.SetSecondaryKeyList(slots);
  ASSERT_TRUE(profile_.SaveSecondaryTo(dir_ / "other.Json"));
  EXPECT_EQ(
      store::read_json_file(dir_ / "other.Json")["Device"][0]["KeyList"][0]["Assignment"].asInt(),
      0x700500);
  // The secondary list has one slot and the current profile two, so the size tells which document
  // was read.
  EXPECT_EQ(profile_.GetKeyList().size(), 2u);  // the current profile is untouched
}

// Each record written has the same value in all its bytes, so a record that mixes two edits is
// recognised by unequal bytes.
TEST_F(ProfileDataTest, TheLightThreadNeverSeesHalfAnEdit) {
  profile_.LoadProfile(dir_ / "p.Json");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      // CurrentLightInfo returns the record as it was set, reserved bytes included. GetLightInfo
      // would not do here: it zeroes bytes 8 to 10, which would look like a torn record.
      LightEffectRecord r = profile_.CurrentLightInfo();
      for (std::uint8_t b : r.bytes)
        if (b != r[0]) ++torn;
    }
  });
  for (int k = 0; k < 20000; ++k) {
    LightEffectRecord r;
    // The cast wraps at 256, so consecutive records still always differ.
    r.bytes.fill(static_cast<std::uint8_t>(k));
    profile_.SetLightInfo(r);
  }
  // The flag must be set before the join, or the reader loops forever. The count is read only
  // after the join, when no further record can be checked.
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace zova
