/*
 * Tests the macro library, an index file macro.config that lists names and Guids, with the events
 * of each macro in a .mac file named by its Guid. An entry's position in the index is the macro
 * number that key records store, so the tests follow positions through adding, importing, deleting
 * and rebuilding, and finally through the renumbering of key records in profiles. A store has to
 * be loaded before use, and renaming, exporting and deleting act on the selected row. Refused
 * operations are checked for their status and for leaving the files as they were.
 */
#include "store/macro_store.h"

#include <gtest/gtest.h>

#include "store/json_file.h"
#include "store/profile_data.h"
#include "store_test_util.h"

namespace zova {
namespace {

using zova::testing::TempDir;

class MacroStoreTest : public ::testing::Test {
 protected:
  // Load reads the index from disk at this moment, so a test that needs a certain index or certain
  // event files must write them before calling this.
  CMacroStore Store() {
    CMacroStore store(dir_.path());
    store.Load();
    return store;
  }
  TempDir dir_;
};

TEST(MacroEvent, DeviceForm) {
  auto e = macro_event_from_json(
      testing::json(R"({"Type":10,"Button":4,"Action":"down","Delay":"300"})"));
  // The delay comes first, low byte before high: 300 is 0x012C and gives 2C 01. The third byte is
  // the type, 10 or 0x0A, with 0x80 added for "down", which makes 0x8A. The last byte is the
  // button.
  EXPECT_EQ(macro_event_device_bytes(e), (std::array<std::uint8_t, 4>{0x2C, 0x01, 0x8A, 0x04}));
  struct Case {
    const char* json;
    std::array<std::uint8_t, 4> bytes;
  } cases[] = {
      {R"({"Type":10,"Button":4,"Action":"up","Delay":"0"})", {0, 0, 0x0A, 4}},
      {R"({"Type":9,"Button":2,"Action":"down","Delay":"1"})", {1, 0, 0x89, 2}},
      {R"({"Type":1,"Button":1,"Action":"down","Delay":"65535"})", {0xFF, 0xFF, 0x81, 1}},
      {R"({"Type":4,"Button":3,"Action":"down","Delay":"5"})", {5, 0, 0x84, 3}},
      {R"({"Type":4,"Button":3,"Action":"up","Delay":"5"})", {5, 0, 0x04, 3}},
      {R"({"Type":5,"Button":7,"Action":"down","Delay":"5"})", {5, 0, 0x85, 7}},
      {R"({"Type":5,"Button":7,"Action":"up","Delay":"5"})", {5, 0, 0x05, 7}},
      // Delays above 65535 saturate instead of wrapping; negative ones become 0.
      {R"({"Type":10,"Button":4,"Action":"down","Delay":"70000"})", {0xFF, 0xFF, 0x8A, 4}},
      {R"({"Type":10,"Button":4,"Action":"down","Delay":"-5"})", {0, 0, 0x8A, 4}},
      // Integer delays (pattern files) and wrong types.
      {R"({"Type":1,"Button":1,"Action":"up","Delay":90})", {90, 0, 0x01, 1}},
      {R"({"Type":"10","Button":[4],"Action":1,"Delay":{}})", {0, 0, 0, 0}},
      // A move farther than a byte saturates.
      {R"({"Type":4,"Button":300,"Action":"up","Delay":"0"})", {0, 0, 0x04, 0xFF}},
  };
  // One bad value does not spoil the rest of an event: a member of the wrong type reads as zero,
  // and a number that is too large is cut to its field's limit.
  for (const Case& c : cases)
    EXPECT_EQ(macro_event_device_bytes(macro_event_from_json(testing::json(c.json))), c.bytes)
        << c.json;
}

TEST(MacroEvent, StoredFormKeepsTheDelayInRange) {
  MacroEvent e{10, 4, true, 70000};
  // The flag chooses how the delay is written: true gives text as in macro files, false gives an
  // integer as in pattern files. The limit of 65535 applies to both.
  Json::Value v = macro_event_to_json(e, true);
  EXPECT_EQ(v["Delay"].asString(), "65535");
  EXPECT_EQ(v["Action"].asString(), "down");
  EXPECT_EQ(macro_event_to_json(e, false)["Delay"].asInt(), 65535);
}

TEST_F(MacroStoreTest, DefaultNamesReuseTheFirstFreeNumber) {
  CMacroStore store = Store();
  EXPECT_EQ(store.Add().name, "macro_1");
  EXPECT_EQ(store.Add().name, "macro_2");
  EXPECT_EQ(store.Add().name, "macro_3");
  // Rows count from zero, so this selects macro_2.
  ASSERT_TRUE(store.Select(1));
  ASSERT_TRUE(store.DeleteSelected().ok());
  // The free number 2 is used again, but the entry goes to the end of the list. A name therefore
  // says nothing about a macro's position.
  EXPECT_EQ(store.Add().name, "macro_2");
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"macro_1", "macro_3", "macro_2"}));
  // Adding writes the index at once; no separate save was called.
  Json::Value index = store::read_json_file(dir_ / "macro.config");
  ASSERT_EQ(index["MacroInfo"].size(), 3u);
  EXPECT_EQ(index["MacroInfo"][2]["MacroName"].asString(), "macro_2");
  EXPECT_EQ(index["MacroInfo"][2]["Guid"].asString(), store.GuidAt(2));
  // Add selects the entry it has made.
  EXPECT_EQ(store.Selected(), 2);
  // Identifiers are distinct even when made in one millisecond.
  EXPECT_NE(store.GuidAt(0), store.GuidAt(1));
  EXPECT_NE(store.GuidAt(1), store.GuidAt(2));
}

TEST_F(MacroStoreTest, FiftyFirstAddIsRefusedAndChangesNothing) {
  CMacroStore store = Store();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(store.Add().ok());
  // Taken at the limit of fifty, so the comparison at the end covers both refusals, the add and
  // the import.
  std::string before = testing::read_text(dir_ / "macro.config");
  MacroOpResult r = store.Add();
  EXPECT_EQ(r.status, MacroOpStatus::kLimitReached);
  EXPECT_EQ(r.message_key, "message_text_30");
  EXPECT_EQ(r.name, "");
  // The file exists and is readable, so the limit is the reason left for refusing the import.
  testing::write_text(dir_ / "walk.mac", "{}");
  EXPECT_EQ(store.Import(dir_ / "walk.mac").status, MacroOpStatus::kLimitReached);
  EXPECT_EQ(testing::read_text(dir_ / "macro.config"), before);
}

TEST_F(MacroStoreTest, RenameRules) {
  CMacroStore store = Store();
  store.Add();
  store.Add();
  store.Add();
  ASSERT_TRUE(store.Select(0));
  // Names are compared without regard to case, so MACRO_3 collides with macro_3. The result still
  // gives the selected row, unlike the one for a blank name.
  MacroOpResult taken = store.Rename("MACRO_3");
  EXPECT_EQ(taken.status, MacroOpStatus::kNameTaken);
  EXPECT_EQ(taken.message_key, "message_text_5");
  EXPECT_EQ(taken.name, "");
  EXPECT_EQ(taken.index, 0);
  // Spaces and tabs alone count as blank. The result then carries the literal word IsEmpty as its
  // name and -1 as its index.
  MacroOpResult blank = store.Rename(" \t");
  EXPECT_EQ(blank.name, "IsEmpty");
  EXPECT_EQ(blank.index, -1);
  EXPECT_EQ(blank.message_key, "message_text_5_1");
  // Spaces around a usable name are kept and stored, not trimmed.
  MacroOpResult ok = store.Rename(" Jump ");
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.name, " Jump ");
  EXPECT_EQ(store::read_json_file(dir_ / "macro.config")["MacroInfo"][0]["MacroName"].asString(),
            " Jump ");
  // -1 clears the selection and is accepted, which leaves the rename below without a row to work
  // on.
  ASSERT_TRUE(store.Select(-1));
  EXPECT_EQ(store.Rename("x").index, -1);
}

TEST_F(MacroStoreTest, ImportSuffixesAccumulateAndTheBytesAreCopied) {
  CMacroStore store = Store();
  // Written on one line on purpose: if the import parsed and rewrote the file, the comparison of
  // bytes below could show it.
  std::string content =
      "{\"Events\":[{\"Type\":10,\"Button\":4,\"Action\":\"down\",\"Delay\":\"5\"}]}";
  testing::write_text(dir_ / "walk.mac", content);
  EXPECT_EQ(store.Import(dir_ / "walk.mac").name, "walk");
  EXPECT_EQ(store.Import(dir_ / "walk.mac").name, "walk_1");
  // Each new suffix is added to the last name tried. walk is taken, then walk_1 is taken too, and
  // 2 is appended to that, which gives walk_1_2 and not walk_2.
  EXPECT_EQ(store.Import(dir_ / "walk.mac").name, "walk_1_2");
  EXPECT_EQ(store.Selected(), 2);
  EXPECT_EQ(testing::read_text(store.EventFilePath(2)), content);
  EXPECT_EQ(store.ReadEvents(2).size(), 1u);
  EXPECT_EQ(store.Import("").status, MacroOpStatus::kUnreadable);
  EXPECT_EQ(store.Import(dir_ / "missing.mac").status, MacroOpStatus::kUnreadable);
  // The two failed imports added no entry.
  EXPECT_EQ(store.Count(), 3);
}

TEST_F(MacroStoreTest, ExportCopiesTheEventFile) {
  CMacroStore store = Store();
  store.Add();
  EXPECT_EQ(store.Export(dir_ / "out.mac").status, MacroOpStatus::kUnreadable);  // never saved
  // Add writes the index entry alone; the event file comes into being with this save, and the
  // export has nothing to copy before it.
  ASSERT_TRUE(store.SaveEvents(0, {{10, 4, true, 300}, {10, 4, false, 20}}).ok());
  ASSERT_TRUE(store.Export(dir_ / "out.mac").ok());
  EXPECT_EQ(testing::read_text(dir_ / "out.mac"), testing::read_text(store.EventFilePath(0)));
}

TEST_F(MacroStoreTest, SavedEventFileFormat) {
  CMacroStore store = Store();
  store.Add();
  ASSERT_TRUE(store.SaveEvents(0, {{10, 4, true, 70000}}).ok());
  Json::Value doc = store::read_json_file(store.EventFilePath(0));
  EXPECT_EQ(doc["Version"].asInt(), 64);
  EXPECT_EQ(doc["Guid"].asString(), store.GuidAt(0));
  EXPECT_EQ(doc["MacroName"].asString(), "macro_1");
  EXPECT_EQ(doc["Events"][0]["Delay"].asString(), "65535");
  EXPECT_EQ(doc["Events"][0]["Type"].asInt(), 10);
  // The limit is applied when saving, so the 70000 passed in reads back as 65535.
  EXPECT_EQ(store.ReadEvents(0), (std::vector<MacroEvent>{{10, 4, true, 65535}}));
  // A list that is too long is refused as a whole. It is not shortened, and the events saved
  // earlier stay in the file.
  std::vector<MacroEvent> many(251, MacroEvent{10, 4, true, 1});
  std::string before = testing::read_text(store.EventFilePath(0));
  MacroOpResult r = store.SaveEvents(0, many);
  EXPECT_EQ(r.status, MacroOpStatus::kTooManyEvents);
  EXPECT_EQ(r.message_key, "message_text_17");
  EXPECT_EQ(testing::read_text(store.EventFilePath(0)), before);
}

TEST_F(MacroStoreTest, UnsafeGuidsAreNeverUsedAsFileNames) {
  // The library sits one folder down, so "../victim" would lead from it to victim.mac in the
  // test's own folder.
  std::filesystem::create_directories(dir_ / "lib");
  testing::write_json(dir_ / "lib/macro.config", R"({"MacroInfo":[
      {"MacroName":"evil","Guid":"../victim"},{"MacroName":"ok","Guid":"good"}]})");
  testing::write_text(dir_ / "victim.mac", "precious");
  CMacroStore store(dir_ / "lib");
  store.Load();
  ASSERT_EQ(store.Count(), 2);  // positions are macro indices: the entry stays
  // An empty path is the store's answer for a Guid that cannot serve as a file name. Reading then
  // gives no events, while saving and exporting report a failure.
  EXPECT_TRUE(store.EventFilePath(0).empty());
  EXPECT_TRUE(store.ReadEvents(0).empty());
  ASSERT_TRUE(store.Select(0));
  EXPECT_EQ(store.SaveEvents(0, {{10, 4, true, 1}}).status, MacroOpStatus::kWriteFailed);
  EXPECT_EQ(store.Export(dir_ / "out.mac").status, MacroOpStatus::kUnreadable);
  // The entry can still be deleted. It leaves the index without a file being touched, and "ok"
  // moves up to row 0.
  ASSERT_TRUE(store.DeleteSelected().ok());
  EXPECT_EQ(testing::read_text(dir_ / "victim.mac"), "precious");
  EXPECT_EQ(store.Names(), std::vector<std::string>{"ok"});
}

TEST_F(MacroStoreTest, UnparsableIndexReadsEmptyAndIsKept) {
  testing::write_text(dir_ / "macro.config", "{\"MacroInfo\":[{");
  CMacroStore store = Store();
  // There are no event files in the folder to rebuild an index from, so the library comes up
  // empty.
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(testing::read_text(dir_ / "macro.config.broken"), "{\"MacroInfo\":[{");
}

// Writes an event file as the editor saves it.
void write_macro_file(const std::filesystem::path& path, const char* name) {
  // The Guid is the stem of the file name, which is the link between an event file and its index
  // entry.
  Json::Value doc(Json::objectValue);
  doc["Events"] = Json::Value(Json::arrayValue);
  doc["Guid"] = path.stem().string();
  // A null name leaves MacroName out of the file, which lets a test create a macro whose name is
  // lost.
  if (name) doc["MacroName"] = name;
  doc["Version"] = 64;
  ASSERT_TRUE(store::write_json_file(path, doc));
}

TEST_F(MacroStoreTest, DamagedIndexIsRebuiltFromTheEventFilesInCreationOrder) {
  // Identifiers are creation times, so their order is the order the index had: key records that
  // name macro 0, 1, 2 keep pointing at the same macros.
  write_macro_file(dir_ / "2024_05_01_10_00_00_300.mac", "jump");
  // The files are written in the order 300, 100, 200, so the expected list has to come from
  // sorting the identifiers and not from the order in which the files were made.
  write_macro_file(dir_ / "2024_05_01_10_00_00_100.mac", "reload");
  write_macro_file(dir_ / "2024_05_01_10_00_00_200.mac", nullptr);  // no usable name
  testing::write_text(dir_ / "notes.txt", "not a macro");
  // Two kinds of damage: text that breaks off in the middle, and valid JSON that is an array where
  // an object belongs.
  for (const char* damaged : {"{\"MacroInfo\":[{\"MacroName\":\"rel", "[1,2]"}) {
    SCOPED_TRACE(damaged);
    testing::write_text(dir_ / "macro.config", damaged);
    CMacroStore store = Store();
    // The file without a name keeps its place in the middle and gets the first free default name.
    // notes.txt is ignored, as it has no .mac extension.
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"reload", "macro_1", "jump"}));
    EXPECT_EQ(store.GuidAt(0), "2024_05_01_10_00_00_100");
    EXPECT_EQ(store.GuidAt(2), "2024_05_01_10_00_00_300");
    // The rebuilt index is on disk and the damaged one kept.
    CMacroStore reread(dir_.path());
    reread.Load();
    // A second store loads the folder anew, so equal names show that the rebuilt index was written
    // and not just held in memory.
    EXPECT_EQ(reread.Names(), store.Names());
    // Holds in both rounds: the copy kept from the first damage is not overwritten by the second.
    EXPECT_EQ(testing::read_text(dir_ / "macro.config.broken"),
              "{\"MacroInfo\":[{\"MacroName\":\"rel");
  }
  // The second breakage got a copy of its own.
  EXPECT_EQ(testing::read_text(dir_ / "macro.config.broken.1"), "[1,2]");
}

TEST_F(MacroStoreTest, DeletingOneOfTwoEntriesSharingAFileKeepsTheFile) {
  // Both entries carry the same Guid and so share one event file.
  testing::write_json(dir_ / "macro.config", R"({"MacroInfo":[
      {"MacroName":"a","Guid":"shared"},{"MacroName":"b","Guid":"shared"}]})");
  write_macro_file(dir_ / "shared.mac", "a");
  CMacroStore store = Store();
  ASSERT_TRUE(store.Select(0));
  ASSERT_TRUE(store.DeleteSelected().ok());
  // Entry b still needs the file, so deleting a removes the index entry alone.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "shared.mac"));
  ASSERT_EQ(store.Names(), std::vector<std::string>{"b"});
  ASSERT_TRUE(store.DeleteSelected().ok());  // row 0 is selected again
  // The last entry that used the file is gone, and the file goes with it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "shared.mac"));
}

// Builds a slot whose current and factory records have the same key index, as a slot needs when a
// deleted macro sends it back to its default.
KeySlot slot(std::uint16_t index, std::int64_t current, std::int64_t factory) {
  return {KeyActionRecord::from_assignment(index, current),
          KeyActionRecord::from_assignment(index, factory)};
}

TEST(MacroReferences, RenumberOnDelete) {
  // The macro number is in the second lowest byte of the assignment: 0x700200 is macro 2. Both
  // 0x70 and 0x71 in the top byte mark a macro, and the lowest byte is kept when the number
  // changes.
  std::vector<KeySlot> slots = {slot(0, 0x700200, 0x200004),  // macro 2 -> 1
                                slot(1, 0x710105, 0x200005),  // macro 1 (deleted) -> default
                                slot(2, 0x700000, 0x200006),  // macro 0 stays
                                slot(3, 0x200007, 0x200007)};
  EXPECT_TRUE(macro_referenced(slots, 1));
  EXPECT_FALSE(macro_referenced(slots, 5));
  // Deleting macro 1 moves the higher numbers down by one and sends references to 1 back to the
  // factory record. The result is true because a record has changed.
  ASSERT_TRUE(renumber_macro_references(slots, 1));
  EXPECT_EQ(slots[0].current.assignment(), 0x700100);
  EXPECT_EQ(slots[1].current.assignment(), 0x200005);
  // Falling back to the default replaces the assignment and leaves the slot on its own key.
  EXPECT_EQ(slots[1].current.key_index, 1);
  EXPECT_EQ(slots[2].current.assignment(), 0x700000);
  EXPECT_EQ(slots[3].current.assignment(), 0x200007);
  // Macro 0 lies below the deleted number 3, so nothing moves and the result is false.
  std::vector<KeySlot> untouched = {slot(0, 0x700000, 0)};
  EXPECT_FALSE(renumber_macro_references(untouched, 3));
}

TEST_F(MacroStoreTest, DeleteRenumbersEveryProfile) {
  testing::write_json(
      dir_ / "default.Json",
      R"({"Device":[{"KeyList":[{"Assignment":2097156,"DefaultAssignment":2097156}]}]})");
  // In hexadecimal the three assignments are 0x700200 (macro 2), 0x700100 (macro 1) and 0x200006,
  // which is no macro. Deleting macro 1 therefore covers a renumbering, a return to the default
  // and a key left alone.
  const char* profile = R"({"Device":[{"KeyList":[
      {"Assignment":7340544,"DefaultAssignment":2097156},
      {"Assignment":7340288,"DefaultAssignment":2097157},
      {"Assignment":2097158,"DefaultAssignment":2097158}]}],"profilename":"other"})";
  testing::write_json(dir_ / "other1.Json", profile);
  testing::write_json(dir_ / "other2.Json", R"({"Device":[{"KeyList":[{"Assignment":2097156}]}]})");
  std::string untouched_before = testing::read_text(dir_ / "other2.Json");
  CMacroStore store = Store();
  store.Add();
  store.Add();
  store.Add();
  ASSERT_TRUE(store.Select(1));
  CKeyboardProfiledata scratch;
  scratch.SetDefaultPath(dir_ / "default.Json");
  // The key list held in memory is passed beside the files and changed in place. With macro 1
  // deleted, the first slot falls back to 0x200009, and the second goes from macro 2 to 1 with its
  // low byte 03 kept.
  std::vector<KeySlot> current = {slot(0, 0x700100, 0x200009), slot(1, 0x710203, 0x20000A)};
  MacroDeleteOutcome out = delete_macro_with_renumbering(
      store, {dir_ / "other1.Json", dir_ / "other2.Json"}, scratch, current);
  EXPECT_EQ(out.status, MacroOpStatus::kDone);
  EXPECT_EQ(out.deleted_index, 1);
  EXPECT_TRUE(out.current_changed);
  EXPECT_EQ(out.profiles_failed, 0);
  EXPECT_EQ(current[0].current.assignment(), 0x200009);
  EXPECT_EQ(current[1].current.assignment(), 0x710103);
  Json::Value other = store::read_json_file(dir_ / "other1.Json");
  EXPECT_EQ(other["Device"][0]["KeyList"][0]["Assignment"].asInt(), 0x700100);  // 2 -> 1
  EXPECT_EQ(other["Device"][0]["KeyList"][1]["Assignment"].asInt(), 0x200005);  // default
  EXPECT_EQ(other["Device"][0]["KeyList"][2]["Assignment"].asInt(), 0x200006);
  EXPECT_EQ(other["Device"][0]["KeyList"][1]["DefaultAssignment"].asInt(), 0x200005);
  // Members outside the key list survive when the profile is written back.
  EXPECT_EQ(other["profilename"].asString(), "other");
  EXPECT_EQ(testing::read_text(dir_ / "other2.Json"), untouched_before);  // nothing to change
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"macro_1", "macro_3"}));
}

TEST_F(MacroStoreTest, FailedIndexWriteLeavesProfilesAndLibraryAlone) {
  // 7340544 is 0x700200, macro 2. Deleting macro 0 would turn it into macro 1, so an unchanged
  // file shows that the profile was left alone.
  testing::write_json(dir_ / "other.Json", R"({"Device":[{"KeyList":[{"Assignment":7340544}]}]})");
  std::string before = testing::read_text(dir_ / "other.Json");
  CMacroStore store = Store();
  store.Add();
  store.Add();
  ASSERT_TRUE(store.Select(0));
  CKeyboardProfiledata scratch;
  std::vector<KeySlot> current = {slot(0, 0x700100, 0)};
  // Declared outside the block so that the outcome can be checked once writes work again.
  MacroDeleteOutcome out;
  {
    // Writes fail for as long as this object lives, which is until the closing brace below.
    testing::FailWritesBeforeRename fail;
    out = delete_macro_with_renumbering(store, {dir_ / "other.Json"}, scratch, current);
  }
  EXPECT_EQ(out.status, MacroOpStatus::kWriteFailed);
  EXPECT_FALSE(out.current_changed);
  // A completed delete would have made this 0x700000.
  EXPECT_EQ(current[0].current.assignment(), 0x700100);
  EXPECT_EQ(store.Count(), 2);
  // The index has to be written before references are renumbered. If the profiles changed first
  // and the index write then failed, their keys would point at the wrong macros.
  EXPECT_EQ(testing::read_text(dir_ / "other.Json"), before);
}

}  // namespace
}  // namespace zova
