/*
 * Exercises CProfileList on real files in a temporary folder: ProfileList.ini holds the names,
 * identifiers and selected row, and a document named after its identifier holds the content of a
 * row. The fixture puts default.Json in place, a test may add a list with its documents, then it
 * makes a CProfileList, calls Load and compares the object with what is on disk. Files have to be
 * written before Load, which also repairs them. The selection in memory and the one in the file
 * may differ after an operation, so tests check them separately. The last two tests need no files.
 */
#include "store/profile_list.h"

#include <gtest/gtest.h>

#include "store/json_file.h"
#include "store_test_util.h"

namespace zova {
namespace {

using zova::testing::TempDir;

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// no files carry over.
class ProfileListTest : public ::testing::Test {
 protected:
  // Red = 1 marks factory content: tests store 77 or 99 in a profile and can then tell a copied
  // document from a restored one. The equaliser arrays start empty for the same purpose. The
  // document has neither profilename nor profileUUID, and the rebuild test expects it not to turn
  // up as a profile.
  void SetUp() override {
    testing::write_json(dir_ / "default.Json",
                        R"({"Device":[{"LightInfo":{"Red":1},"CustomEQNameInfo":[],
                            "CustomEQHzValueInfo":[]}]})");
  }
  // Only constructs the list; the caller still has to call Load. Calling it twice in one test
  // gives a second object that knows nothing but what the first one left on disk.
  CProfileList MakeList(int type = 1) {
    return CProfileList(dir_.path(), type, dir_ / "default.Json");
  }
  Json::Value ListFile() { return store::read_json_file(dir_ / "ProfileList.ini"); }
  // Finds the document through the list's own identifier and path, because the identifiers of
  // added, copied and imported rows come from the clock and cannot be written into a test.
  Json::Value Document(const CProfileList& list, int row) {
    return store::read_json_file(list.DocumentPath(list.IdentifierAt(row)));
  }
  // A list file with the given names (identifiers id0, id1, ...) and their documents.
  void WriteList(const std::vector<std::string>& names, int select = 0) {
    Json::Value doc(Json::objectValue);
    for (std::size_t i = 0; i < names.size(); ++i) {
      Json::Value e(Json::objectValue);
      e["profilename"] = names[i];
      e["profileUUID"] = "id" + std::to_string(i);
      e["profileislink"] = 0;
      e["profilelinkmame"] = "";
      // Appending to a member that does not exist yet turns it into an array, so no separate setup
      // is needed.
      doc["profilelist"].append(e);
      // Starting from the default gives each document a Device entry with Red = 1, which tests
      // then change where they need a difference.
      Json::Value profile = store::read_json_file(dir_ / "default.Json");
      profile["profilename"] = names[i];
      profile["profileUUID"] = "id" + std::to_string(i);
      // ASSERT_TRUE returns from this helper only. A failed write marks the test as failed, but
      // the calling test goes on.
      ASSERT_TRUE(store::write_json_file(dir_ / ("id" + std::to_string(i) + ".Json"), profile));
    }
    doc["profileselect"] = select;
    ASSERT_TRUE(store::write_json_file(dir_ / "ProfileList.ini", doc));
  }
  TempDir dir_;
};

// With only default.Json in the folder, Load has to create the first profile itself. The
// identifier must agree in three places: the list entry, the object and the new document, whose
// file name is also built from it.
TEST_F(ProfileListTest, NewFolderGetsOneProfileAndItsDocument) {
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(list.Names(), std::vector<std::string>{"profile1"});
  EXPECT_EQ(list.SelectedIndex(), 0);
  Json::Value file = ListFile();
  EXPECT_EQ(file["profileselect"].asInt(), 0);
  Json::Value e = file["profilelist"][0];
  EXPECT_EQ(e["profilename"].asString(), "profile1");
  EXPECT_EQ(e["profileislink"].asInt(), 0);
  // The type is checked first because asString on a null value also gives an empty string, so the
  // next line alone would accept a missing member.
  EXPECT_TRUE(e["profilelinkmame"].isString());
  EXPECT_EQ(e["profilelinkmame"].asString(), "");
  std::string id = e["profileUUID"].asString();
  EXPECT_EQ(list.ActiveIdentifier(), id);
  // The identifier depends on the clock, so only its length is compared: 23 characters.
  EXPECT_EQ(id.size(), std::string("2024_03_07_09_05_41_007").size());
  Json::Value doc = store::read_json_file(dir_ / (id + ".Json"));
  EXPECT_EQ(doc["profilename"].asString(), "profile1");
  EXPECT_EQ(doc["profileUUID"].asString(), id);
  EXPECT_EQ(doc["Device"][0]["LightInfo"]["Red"].asInt(), 1);
}

// Three rows allow the indexes 0 to 2. A stored 7 becomes 2 and -4 becomes 0; the string "1" is
// not a number and gives 0, not 1; a plain 1 is kept.
TEST_F(ProfileListTest, StoredSelectionIsClampedOnLoad) {
  for (auto [stored, expected] :
       std::vector<std::pair<std::string, int>>{{"7", 2}, {"-4", 0}, {"\"1\"", 0}, {"1", 1}}) {
    WriteList({"a", "b", "c"});
    Json::Value doc = ListFile();
    // The text is parsed inside an array and taken out again, so the quoted case stays a JSON
    // string while the others become numbers.
    doc["profileselect"] = testing::json("[" + stored + "]")[0];
    ASSERT_TRUE(store::write_json_file(dir_ / "ProfileList.ini", doc));
    CProfileList list = MakeList();
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.SelectedIndex(), expected) << stored;
    // Load also writes the corrected index back, so the file and the object agree afterwards.
    EXPECT_EQ(ListFile()["profileselect"].asInt(), expected) << stored;
  }
}

// The second identifier would lead out of the folder when made into a path, the third entry has a
// number as its name, and the fourth repeats an identifier. One row is left, so the stored
// selection 1 falls back to 0. The remaining row stays although no document good.Json exists.
TEST_F(ProfileListTest, EntriesWithUnsafeIdentifiersAreDroppedAndTheFileIsKept) {
  testing::write_json(dir_ / "ProfileList.ini", R"({"profilelist":[
      {"profilename":"ok","profileUUID":"good"},
      {"profilename":"evil","profileUUID":"../../etc/passwd"},
      {"profilename":5,"profileUUID":"x"},
      {"profilename":"dup","profileUUID":"good"}],"profileselect":1})");
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(list.Names(), std::vector<std::string>{"ok"});
  EXPECT_EQ(list.SelectedIndex(), 0);
  // Dropping entries loses data from the list, so the file as it was must remain available under
  // this name.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "ProfileList.ini.broken"));
}

// As long as the documents carry their own names and identifiers, the list can be recovered from
// them, whatever happened to ProfileList.ini.
TEST_F(ProfileListTest, DamagedOrMissingListIsRebuiltFromTheDocuments) {
  // Three profiles and their documents, then the list file is damaged in several ways.
  const std::vector<std::string> names = {"Work", "Game", "Guest"};
  WriteList(names);
  const std::string good = testing::read_text(dir_ / "ProfileList.ini");
  testing::write_json(dir_ / "stray.Json", R"({"Device":[]})");  // not a profile document
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    // Whether a copy of the damaged file is expected; with no file there is nothing to copy.
    bool kept;
  };
  const Case cases[] = {{"truncated", good.substr(0, good.size() / 2), true},
                        {"not an object", "[\"Work\"]", true},
                        {"empty list", R"({"profilelist":[],"profileselect":0})", true},
                        {"missing", "", false}};
  // Counts the copies so far, which decides the next name: the truncated file goes to .broken, the
  // array to .broken.1 and the empty list to .broken.2.
  int copies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous round left a repaired list here. It has to go, or the missing case would load
    // that one.
    std::filesystem::remove(dir_ / "ProfileList.ini");
    if (!c.content.empty()) testing::write_text(dir_ / "ProfileList.ini", c.content);
    CProfileList list = MakeList();
    ASSERT_TRUE(list.Load());
    // The expected order follows the identifiers id0 to id2; by name, Work would come last.
    EXPECT_EQ(list.Names(), names);
    EXPECT_EQ(list.IdentifierAt(1), "id1");
    EXPECT_EQ(list.SelectedIndex(), 0);
    // A second object reads what the first one left behind, so the recovery has to end in a state
    // that loads to the same names.
    CProfileList reread = MakeList();
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Names(), names);
    if (c.kept) {
      std::string copy = copies == 0 ? "ProfileList.ini.broken"
                                     : "ProfileList.ini.broken." + std::to_string(copies);
      EXPECT_EQ(testing::read_text(dir_ / copy), c.content);
      ++copies;
    }
  }
  // No profile was added: the three documents, the default and the stray file.
  int documents = 0;
  // The comparison is exact, so the list file and its .broken copies do not count. Each match adds
  // 1 because the bool converts to an int.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    documents += e.path().extension() == ".Json";
  EXPECT_EQ(documents, 5);
}

// The lone brace forces a rebuild. Names are compared without case, so "game" clashes with "Game"
// from id0 and gets a number, but keeps its own small letters.
TEST_F(ProfileListTest, RebuiltNamesStayUnique) {
  WriteList({"Game", "game", "Solo"});
  testing::write_text(dir_ / "ProfileList.ini", "{");
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  // The extra parentheses stop the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Game", "game(1)", "Solo"}));
}

// profile1 is taken and PROFILE2 blocks profile2, so the new row is profile3 at index 2.
TEST_F(ProfileListTest, AddUsesTheFirstFreeNumberIgnoringCase) {
  WriteList({"profile1", "PROFILE2"});
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  ProfileOpResult r = list.Add();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.name, "profile3");
  EXPECT_EQ(r.index, 2);
  // The file already names the new row while the object still holds the old selection.
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 2);
  EXPECT_EQ(list.SelectedIndex(), 0);  // the page applies the new selection itself
  Json::Value doc = Document(list, 2);
  EXPECT_EQ(doc["profilename"].asString(), "profile3");
  EXPECT_EQ(doc["profileUUID"].asString(), list.IdentifierAt(2));
  EXPECT_EQ(doc["Device"][0]["LightInfo"]["Red"].asInt(), 1);
}

// The limit applies to all three ways of adding a row, and a refusal must leave the list file as
// it was, byte for byte.
TEST_F(ProfileListTest, FiftyProfilesRefuseAddCopyAndImport) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("p" + std::to_string(i));
  WriteList(names);
  // This is a valid profile with both name and identifier, so the refusal can only come from the
  // limit and not from the check that returns kIgnored.
  testing::write_json(dir_ / "in.json", R"({"profilename":"x","profileUUID":"y"})");
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  std::string before = testing::read_text(dir_ / "ProfileList.ini");
  // All three calls run, from left to right, before the loop looks at the first result.
  for (ProfileOpResult r : {list.Add(), list.Copy(), list.Import(dir_ / "in.json")}) {
    EXPECT_EQ(r.status, ProfileOpStatus::kLimitReached);
    EXPECT_EQ(r.message_key, "message_text_30");
  }
  EXPECT_EQ(list.Count(), 50);
  EXPECT_EQ(testing::read_text(dir_ / "ProfileList.ini"), before);
}

TEST_F(ProfileListTest, CopyAppendsCopyUntilTheNameIsFree) {
  WriteList({"Game"});
  Json::Value doc = store::read_json_file(dir_ / "id0.Json");
  // 77 differs from the default's 1, so finding it in the copy proves that the content came from
  // the source document.
  doc["Device"][0]["LightInfo"]["Red"] = 77;
  ASSERT_TRUE(store::write_json_file(dir_ / "id0.Json", doc));
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(list.Copy().name, "Game copy");
  // "Game copy" is taken by now, so the suffix is added once more instead of a number.
  ProfileOpResult second = list.Copy();
  EXPECT_EQ(second.name, "Game copy copy");
  Json::Value copy = Document(list, second.index);
  EXPECT_EQ(copy["Device"][0]["LightInfo"]["Red"].asInt(), 77);
  EXPECT_EQ(copy["profilename"].asString(), "Game copy copy");
  EXPECT_EQ(copy["profileUUID"].asString(), list.IdentifierAt(2));
  // The two copies are made moments apart and must still get different identifiers, or they would
  // share one document.
  EXPECT_NE(list.IdentifierAt(1), list.IdentifierAt(2));
}

// The rename codes are 2 for a blank name, 0 for a name that another row has and 1 for success.
TEST_F(ProfileListTest, RenameRules) {
  WriteList({"Game", "Work"});
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  ProfileOpResult blank = list.Rename("  ");
  EXPECT_EQ(blank.rename_code(), 2);
  EXPECT_EQ(blank.message_key, "message_text_5_1");
  EXPECT_EQ(list.Rename("").rename_code(), 2);
  ProfileOpResult taken = list.Rename("WORK");
  EXPECT_EQ(taken.rename_code(), 0);
  EXPECT_EQ(taken.message_key, "message_text_5");
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Game", "Work"}));
  ProfileOpResult own_case = list.Rename("GAME");  // its own name in other letters is fine
  EXPECT_EQ(own_case.rename_code(), 1);
  // Blanks only matter when there is nothing else: the spaces around a name are stored as typed,
  // in the object, the list file and the document alike.
  ProfileOpResult ok = list.Rename(" Fun ");
  EXPECT_EQ(ok.rename_code(), 1);
  EXPECT_EQ(list.NameAt(0), " Fun ");
  EXPECT_EQ(ListFile()["profilelist"][0]["profilename"].asString(), " Fun ");
  EXPECT_EQ(store::read_json_file(dir_ / "id0.Json")["profilename"].asString(), " Fun ");
}

TEST_F(ProfileListTest, DeleteRemovesTheDocumentAndSelectsThePreviousRow) {
  WriteList({"a", "b", "c"});
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  // Row 0 has no previous row, so the result stays at 0, which is now "b".
  ASSERT_TRUE(list.Select(0));
  ProfileOpResult r = list.Delete();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.index, 0);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "id0.Json"));
  // Delete leaves the object without a selection. The caller has to Select a row before the next
  // operation, otherwise it gets kNoSelection as below.
  EXPECT_EQ(list.SelectedIndex(), -1);
  EXPECT_EQ(list.Delete().status, ProfileOpStatus::kNoSelection);
  ASSERT_TRUE(list.Select(1));
  EXPECT_EQ(list.Delete().index, 0);
  ASSERT_TRUE(list.Select(0));
  // One profile must remain, so this call keeps both the row and its document id1.Json.
  EXPECT_EQ(list.Delete().status, ProfileOpStatus::kLastProfile);
  EXPECT_EQ(list.Names(), std::vector<std::string>{"b"});
  EXPECT_TRUE(std::filesystem::exists(dir_ / "id1.Json"));
}

// The name comes from the file name, not from "Other" inside it. "Game" is taken, so is "Game(1)",
// and the next number is added to the name just tried, which gives "Game(1)(2)" and not "Game(2)".
TEST_F(ProfileListTest, ImportNamesAccumulateNumbers) {
  WriteList({"Game", "Game(1)"});
  testing::write_json(dir_ / "Game.json",
                      R"({"profilename":"Other","profileUUID":"zzz","Device":[{"x":1}]})");
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  ProfileOpResult r = list.Import(dir_ / "Game.json");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.name, "Game(1)(2)");
  // Unlike Add, Import leaves the selection in the file alone too.
  EXPECT_EQ(list.SelectedIndex(), 0);
  EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
  Json::Value doc = Document(list, 2);
  EXPECT_EQ(doc["profilename"].asString(), "Game(1)(2)");
  // The identifier from the imported file is replaced by a new one; the Device content is taken
  // over.
  EXPECT_NE(doc["profileUUID"].asString(), "zzz");
  EXPECT_EQ(doc["Device"][0]["x"].asInt(), 1);
}

// Text that does not parse, an object without profileUUID and a missing file all count as ignored,
// not as failed writes.
TEST_F(ProfileListTest, ImportIgnoresFilesThatAreNotProfiles) {
  WriteList({"a"});
  testing::write_text(dir_ / "bad.json", "not json");
  testing::write_json(dir_ / "partial.json", R"({"profilename":"x"})");
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(list.Import(dir_ / "bad.json").status, ProfileOpStatus::kIgnored);
  EXPECT_EQ(list.Import(dir_ / "partial.json").status, ProfileOpStatus::kIgnored);
  EXPECT_EQ(list.Import(dir_ / "missing.json").status, ProfileOpStatus::kIgnored);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ProfileListTest, ExportWritesTheSelectedDocument) {
  WriteList({"a", "b"});
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  // Row 1 is chosen so that an export of the default row 0 would be noticed.
  ASSERT_TRUE(list.Select(1));
  ASSERT_TRUE(list.Export(dir_ / "out.json").ok());
  EXPECT_EQ(testing::read_text(dir_ / "out.json"), testing::read_text(dir_ / "id1.Json"));
  // And it can be imported again.
  EXPECT_EQ(list.Import(dir_ / "out.json").name, "out");
}

TEST_F(ProfileListTest, ResetRestoresTheFactoryProfileKeepingNames) {
  WriteList({"a"});
  Json::Value doc = store::read_json_file(dir_ / "id0.Json");
  doc["Device"][0]["LightInfo"]["Red"] = 99;
  doc["Device"][0]["CustomEQNameInfo"] = testing::json(R"([{"Name":"Mine"}])");
  ASSERT_TRUE(store::write_json_file(dir_ / "id0.Json", doc));
  CProfileList keyboard = MakeList(1);
  ASSERT_TRUE(keyboard.Load());
  ASSERT_TRUE(keyboard.Reset().ok());
  Json::Value reset = store::read_json_file(dir_ / "id0.Json");
  EXPECT_EQ(reset["Device"][0]["LightInfo"]["Red"].asInt(), 1);
  EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"].size(), 0u);
  // default.Json has no name or identifier, so Reset has to put those of the profile back after
  // restoring the rest.
  EXPECT_EQ(reset["profilename"].asString(), "a");
  EXPECT_EQ(reset["profileUUID"].asString(), "id0");
}

// With type 7 both equaliser arrays survive the reset while Red goes from 99 back to 1; the test
// above shows type 1 losing them.
TEST_F(ProfileListTest, HeadsetResetKeepsTheUserEqualiserPresetsOfTheDeviceEntry) {
  WriteList({"a"});
  Json::Value doc = store::read_json_file(dir_ / "id0.Json");
  doc["Device"][0]["LightInfo"]["Red"] = 99;
  doc["Device"][0]["CustomEQNameInfo"] = testing::json(R"([{"Name":"Mine"}])");
  doc["Device"][0]["CustomEQHzValueInfo"] = testing::json(R"([[{"value":4}]])");
  ASSERT_TRUE(store::write_json_file(dir_ / "id0.Json", doc));
  CProfileList headset = MakeList(7);
  ASSERT_TRUE(headset.Load());
  ASSERT_TRUE(headset.Reset().ok());
  Json::Value reset = store::read_json_file(dir_ / "id0.Json");
  EXPECT_EQ(reset["Device"][0]["LightInfo"]["Red"].asInt(), 1);
  EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"][0]["Name"].asString(), "Mine");
  EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"][0][0]["value"].asInt(), 4);
  // The presets belong in the Device entry and must not appear at the top level as well.
  EXPECT_FALSE(reset.isMember("CustomEQNameInfo"));
}

TEST_F(ProfileListTest, FailedWritesChangeNothing) {
  WriteList({"a", "b"});
  CProfileList list = MakeList();
  ASSERT_TRUE(list.Load());
  std::string before = testing::read_text(dir_ / "ProfileList.ini");
  // The sorted file names show afterwards that Add and Copy left no new document or temporary file
  // and that Delete did not remove one.
  auto files_before = testing::file_names(dir_.path());
  {
    // Writes fail only while this object lives. Its destructor removes the hook at the end of the
    // block, so later tests can write again.
    testing::FailWritesBeforeRename fail;
    EXPECT_EQ(list.Add().status, ProfileOpStatus::kWriteFailed);
    EXPECT_EQ(list.Copy().status, ProfileOpStatus::kWriteFailed);
    EXPECT_EQ(list.Delete().status, ProfileOpStatus::kWriteFailed);
    EXPECT_EQ(list.Rename("new").status, ProfileOpStatus::kWriteFailed);
  }
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(testing::read_text(dir_ / "ProfileList.ini"), before);
  EXPECT_EQ(testing::file_names(dir_.path()), files_before);
}

// The tabs depend on the device type alone, so no list is needed. Type 2 hides nothing.
TEST(ProfileOptionTabs, ByDeviceType) {
  EXPECT_EQ(CProfileList::OptionTabs(1).hidden, std::vector<std::string>{"cursor_Op_tab"});
  EXPECT_EQ(CProfileList::OptionTabs(4).hidden.size(), 3u);
  auto headset = CProfileList::OptionTabs(7);
  EXPECT_EQ(headset.hidden.size(), 4u);
  EXPECT_EQ(headset.shown,
            (std::vector<std::string>{"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}));
  EXPECT_TRUE(CProfileList::OptionTabs(2).hidden.empty());
}

// The time is passed in, so the test does not sleep. The second request replaces the first and
// starts the wait again: at 500 ms only 200 ms have passed since it, so nothing is due, and at 700
// ms, after 400 ms, the answer is 3.
TEST(ProfileSelectionDelay, AppliesOnlyTheLastChoiceAfterTheDelay) {
  using namespace std::chrono_literals;
  ProfileSelectionDelay delay;
  auto t0 = ProfileSelectionDelay::Clock::time_point{} + 1h;
  delay.Request(1, t0);
  delay.Request(3, t0 + 300ms);
  EXPECT_FALSE(delay.Due(t0 + 500ms).has_value());
  EXPECT_EQ(delay.Due(t0 + 700ms), 3);
  // Due hands out a choice once and clears it, so asking again much later gives nothing.
  EXPECT_FALSE(delay.Pending());
  EXPECT_FALSE(delay.Due(t0 + 2s).has_value());
}

}  // namespace
}  // namespace zova
