/*
 * Runs CShootStore on two folders, one with the default pattern of each gun and one with the
 * user's files. A pattern has 180 events, six in a row for each of 30 shots, so a shot starts at
 * event 6 * shot. The tests call EnsureFiles first to fill the user folder, then write, read,
 * reset, import or export, and compare values or whole files.
 */
#include "store/shoot_store.h"

#include <gtest/gtest.h>

#include "store/json_file.h"
#include "store_test_util.h"

namespace zova {
namespace {

using zova::testing::TempDir;

class ShootStoreTest : public ::testing::Test {
 protected:
  // Button holds the gun number and Delay the event index, so files can be told apart and a
  // changed or shifted event shows up.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "defaults");
    std::filesystem::create_directories(dir_ / "user");
    for (int g = 0; g < kGunCount; ++g) {
      Json::Value doc(Json::objectValue);
      doc["Name"] = "gun" + std::to_string(g);
      for (int i = 0; i < 180; ++i) {
        Json::Value e(Json::objectValue);
        e["Action"] = "up";
        e["Button"] = g;
        e["Delay"] = i;
        e["Type"] = 1;
        doc["Events"].append(e);
      }
      ASSERT_TRUE(store::write_json_file(dir_ / "defaults" / CShootStore::FileName(g), doc));
    }
  }
  CShootStore Store() { return CShootStore(dir_ / "user", dir_ / "defaults"); }
  TempDir dir_;
};

// Guns 0 and 3 have no file, gun 2 has a damaged one and gun 1 a valid one. An empty Events array
// is enough to count as valid, so that file is left alone.
TEST_F(ShootStoreTest, NewFolderGetsTheFourDefaults) {
  testing::write_text(dir_ / "user/ShootData_2.Shoot", "{ broken");
  testing::write_json(dir_ / "user/ShootData_1.Shoot", R"({"Events":[],"mine":1})");
  CShootStore store = Store();
  EXPECT_EQ(store.EnsureFiles(), 0);
  for (int g : {0, 2, 3})
    EXPECT_EQ(testing::read_text(store.GunPath(g)), testing::read_text(store.DefaultGunPath(g)));
  EXPECT_EQ(store::read_json_file(store.GunPath(1))["mine"].asInt(), 1);  // valid: kept
  // The damaged file was kept before the reset; files that were only missing leave no copy.
  EXPECT_EQ(testing::read_text(dir_ / "user/ShootData_2.Shoot.broken"), "{ broken");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "user/ShootData_0.Shoot.broken"));
  EXPECT_EQ(CShootStore::FileName(3), "ShootData_3.Shoot");
}

TEST_F(ShootStoreTest, ShotLayoutAndValues) {
  CShootStore store = Store();
  store.EnsureFiles();
  ASSERT_TRUE(store.WriteShot(0, 0, {true, 3, false, 7, 90}));
  Json::Value events = store::read_json_file(store.GunPath(0))["Events"];
  auto expect_event = [&](int i, const char* action, int button, int delay, int type) {
    EXPECT_EQ(events[i]["Action"].asString(), action) << i;
    EXPECT_EQ(events[i]["Button"].asInt(), button) << i;
    // The type is checked too, because asInt would also accept a boolean or null.
    EXPECT_TRUE(events[i]["Delay"].isInt()) << i;
    EXPECT_EQ(events[i]["Delay"].asInt(), delay) << i;
    EXPECT_EQ(events[i]["Type"].asInt(), type) << i;
  };
  expect_event(0, "down", 1, 10, 1);
  expect_event(1, "up", 1, 0, 1);
  // The five values end up in this event and the next: true and 3 give "down" with Button 3, then
  // false and 7 give "up" with Button 7, and 90 becomes the Delay of the second.
  expect_event(2, "down", 3, 5, 4);
  expect_event(3, "up", 7, 90, 5);
  expect_event(4, "down", 0, 0, 4);
  expect_event(5, "up", 0, 0, 5);
  EXPECT_EQ(store.ReadShot(0, 0), (ShotValues{true, 3, false, 7, 90}));
}

TEST_F(ShootStoreTest, WritingTheLastShotChangesOnlyItsSixEvents) {
  CShootStore store = Store();
  store.EnsureFiles();
  Json::Value before = store::read_json_file(store.GunPath(1));
  ASSERT_TRUE(store.WriteShot(1, 29, {false, 2, true, 4, 60}));
  Json::Value after = store::read_json_file(store.GunPath(1));
  ASSERT_EQ(after["Events"].size(), 180u);
  // Shot 29 starts at event 29 * 6 = 174, so everything before it must be unchanged.
  for (Json::ArrayIndex i = 0; i < 174; ++i) EXPECT_EQ(after["Events"][i], before["Events"][i]);
  // In this event only the Delay differs, from 175 to 0.
  EXPECT_NE(after["Events"][175], before["Events"][175]);
  EXPECT_EQ(after["Name"].asString(), "gun1");
  EXPECT_EQ(store.ReadShot(1, 29), (ShotValues{false, 2, true, 4, 60}));
}

TEST_F(ShootStoreTest, ValuesAreKeptWithinTheDeviceFields) {
  CShootStore store = Store();
  store.EnsureFiles();
  ASSERT_TRUE(store.WriteShot(2, 5, {true, 300, true, -4, 70000}));
  // Buttons are limited to 0 to 255 and the delay to 65535, so 300 becomes 255, -4 becomes 0 and
  // 70000 becomes 65535.
  EXPECT_EQ(store.ReadShot(2, 5), (ShotValues{true, 255, true, 0, 65535}));
  auto bytes = store.DeviceEvents(2);
  ASSERT_EQ(bytes.size(), 180u);
  // Shot 5 starts at event 30, so its values are in 32 and 33. The delay comes first, low byte
  // before high byte; then the type, 4 or 5, with 0x80 set as both are "down"; then the button.
  EXPECT_EQ(bytes[32], (std::array<std::uint8_t, 4>{5, 0, 0x84, 255}));
  EXPECT_EQ(bytes[33], (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x85, 0}));
}

TEST_F(ShootStoreTest, OutOfRangeAndForeignFiles) {
  CShootStore store = Store();
  store.EnsureFiles();
  // Guns run from 0 to 3 and shots from 0 to 29.
  EXPECT_FALSE(store.ReadShot(4, 0).has_value());
  EXPECT_FALSE(store.ReadShot(0, 30).has_value());
  EXPECT_FALSE(store.WriteShot(-1, 0, {}));
  EXPECT_FALSE(store.Reset(4));
  testing::write_text(dir_ / "foreign.shoot", "[1,2,3]");
  // Import takes the file as it is, without asking for a pattern, so reading has to cope with any
  // content.
  ASSERT_TRUE(store.Import(3, dir_ / "foreign.shoot"));
  EXPECT_EQ(testing::read_text(store.GunPath(3)), "[1,2,3]");
  EXPECT_EQ(store.ReadShot(3, 4), ShotValues{});  // null values: 0 and "up"
  EXPECT_TRUE(store.DeviceEvents(3).empty());
  ASSERT_TRUE(store.WriteShot(3, 1, {true, 1, true, 1, 1}));  // the file becomes a pattern again
  EXPECT_EQ(store.ReadShot(3, 1), (ShotValues{true, 1, true, 1, 1}));
}

TEST_F(ShootStoreTest, ResetImportExportAreByteCopies) {
  CShootStore store = Store();
  store.EnsureFiles();
  store.WriteShot(0, 3, {true, 9, true, 9, 9});
  ASSERT_TRUE(store.Export(0, dir_ / "mine.shoot"));
  EXPECT_EQ(testing::read_text(dir_ / "mine.shoot"), testing::read_text(store.GunPath(0)));
  ASSERT_TRUE(store.Reset(0));
  EXPECT_EQ(testing::read_text(store.GunPath(0)), testing::read_text(store.DefaultGunPath(0)));
  ASSERT_TRUE(store.Import(0, dir_ / "mine.shoot"));
  EXPECT_EQ(store.ReadShot(0, 3), (ShotValues{true, 9, true, 9, 9}));
  EXPECT_FALSE(store.Import(0, dir_ / "missing.shoot"));
  // A failed import must not touch the gun's file, so the values from the import before it are
  // still there.
  EXPECT_EQ(store.ReadShot(0, 3), (ShotValues{true, 9, true, 9, 9}));
}

}  // namespace
}  // namespace zova
