// The music settings document: the shipped default, the user copy, and what happens when the
// user copy is missing or damaged.

#include "store/music_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "store/json_file.h"
#include "store/store_test_util.h"

namespace zova::test {
namespace {

// ZOVA_SOURCE_DIR names the source root. When it is unset the path is relative, so the tests then
// find the default only if they run from that root.
std::filesystem::path shipped_default() {
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "DefaultData" / "AudioFile.json";
}

TEST(MusicSettings, MissingUserCopyTakesTheDefaultAndWritesIt) {
  testing::TempDir dir;
  const auto user = dir.path() / "user" / "AudioFile.json";
  bool ok = false;
  const store::MusicSettings s = store::load_music_settings(user, shipped_default(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.styles[0], (store::MusicStyle{"Style 1", 9, 0, 0}));
  EXPECT_EQ(s.styles[3], (store::MusicStyle{"Style 4", 9, 9, 9}));
  ASSERT_TRUE(std::filesystem::exists(user));
  store::MusicSettings again;
  // The file is parsed directly because a second load could fall back to the default again and
  // hide a write that never happened.
  ASSERT_TRUE(store::parse_music_settings(store::read_json_file(user), again));
  EXPECT_EQ(again, s);
}

TEST(MusicSettings, UserCopyRoundTripsAndWins) {
  testing::TempDir dir;
  const auto user = dir.path() / "AudioFile.json";
  store::MusicSettings s;
  s.selected = 2;
  s.styles = {{{"a", 1, 2, 3}, {"b", 4, 5, 6}, {"c", 7, 8, 9}, {"第四组", 0, 0, 0}}};
  ASSERT_TRUE(store::save_music_settings(user, s));
  // The saved selection is 2 and the default's is 0, so equality also shows that the user copy was
  // preferred.
  EXPECT_EQ(store::load_music_settings(user, shipped_default()), s);
  // The stored keys are the document's own.
  const Json::Value info = store::read_json_file(user)["Device"][0]["AudioLightInfo"];
  EXPECT_EQ(info["nAudioStyle"].asInt(), 2);
  // Name keys count from 1 and colour keys from 0: styles[2] is stored as nStyleName3, while
  // nStyleG1 is the 5 of styles[1].
  EXPECT_EQ(info["nStyleName3"].asString(), "c");
  EXPECT_EQ(info["nStyleG1"].asInt(), 5);
}

TEST(MusicSettings, DamagedUserCopyIsKeptAndReplacedByTheDefault) {
  testing::TempDir dir;
  const auto user = dir.path() / "AudioFile.json";
  testing::write_text(user, "{ not json");
  const store::MusicSettings s = store::load_music_settings(user, shipped_default());
  EXPECT_EQ(s.styles[1].name, "Style 2");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "AudioFile.json.broken"));
  EXPECT_EQ(store::read_json_file(user)["Device"][0]["AudioLightInfo"]["nStyleName2"].asString(),
            "Style 2");
}

TEST(MusicSettings, OutOfRangeValuesAreKeptInRangeAndEmptyNamesTakeTheDefault) {
  const Json::Value doc = testing::json(R"({"Device":[{"AudioLightInfo":{
      "nAudioStyle": 7, "nStyleR0": 12, "nStyleG0": -3, "nStyleB0": "x", "nStyleName1": ""}}]})");
  store::MusicSettings s;
  ASSERT_TRUE(store::parse_music_settings(doc, s));
  // The selection is clamped to the last of the four styles, so 7 becomes 3. Colour values are
  // clamped to 0..9, so 12 becomes 9 and -3 becomes 0, and the string "x" reads as 0.
  EXPECT_EQ(s.selected, 3);
  EXPECT_EQ(s.styles[0], (store::MusicStyle{"第一组", 9, 0, 0}));
  // An absent name is treated like an empty one. Both take the parser's built-in name, not the
  // "Style N" of the shipped document.
  EXPECT_EQ(s.styles[2].name, "第三组");
  store::MusicSettings untouched;
  EXPECT_FALSE(store::parse_music_settings(testing::json(R"({"Device":[]})"), untouched));
  EXPECT_FALSE(store::parse_music_settings(Json::Value(), untouched));
}

TEST(MusicSettings, NeitherCopyReadableGivesTheBuiltInStylesAndSaysSo) {
  testing::TempDir dir;
  // Starts as true so that the false below must have been written by the load.
  bool ok = true;
  const store::MusicSettings s =
      store::load_music_settings(dir.path() / "AudioFile.json", dir.path() / "none.json", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.styles[1].name, "第二组");
}

}  // namespace
}  // namespace zova::test
