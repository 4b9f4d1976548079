/*
 * Tests the helpers in zova::store that read and write JSON files, access JSON members by type,
 * and make or check names. The file tests each use a temporary folder, while the others work on
 * values in memory. Much of it is about bad input, which has to come back as null, a fallback
 * value or false so that callers can go on.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_sink.h"
#include "store/json_access.h"
#include "store/json_file.h"
#include "store/names.h"
#include "store_test_util.h"

namespace zova {
namespace {

using namespace zova::store;
using zova::testing::TempDir;

// JsonCpp keeps object members sorted by key, so "a" is printed first although "b" comes first in
// the source. A short array stays on one line.
TEST(JsonFile, StyledTextUsesThreeSpacesAndOneLineEnd) {
  Json::Value v = testing::json(R"({"b":[1,2],"a":{"x":"y"}})");
  EXPECT_EQ(styled_text(v),
            "{\n"
            "   \"a\" : {\n"
            "      \"x\" : \"y\"\n"
            "   },\n"
            "   \"b\" : [ 1, 2 ]\n"
            "}\n\n");
}

TEST(JsonFile, ReadsWhatItWrites) {
  TempDir dir;
  Json::Value v = testing::json(R"({"Device":[{"LightInfo":{"Red":5}}],"x":"äö"})");
  ASSERT_TRUE(write_json_file(dir / "a.Json", v));
  EXPECT_EQ(read_json_file(dir / "a.Json"), v);
  // The file holds exactly the styled text, with nothing added before or after it.
  EXPECT_EQ(testing::read_text(dir / "a.Json"), styled_text(v));
}

// The result is null in all these cases, so a caller that must tell a missing file from a damaged
// one has to check for the file itself.
TEST(JsonFile, MissingEmptyAndBrokenFilesReadAsNull) {
  TempDir dir;
  EXPECT_TRUE(read_json_file(dir / "missing.Json").isNull());
  testing::write_text(dir / "empty.Json", "");
  EXPECT_TRUE(read_json_file(dir / "empty.Json").isNull());
  testing::write_text(dir / "cut.Json", "{\n   \"Device\" : [\n      {\n");
  EXPECT_TRUE(read_json_file(dir / "cut.Json").isNull());
  EXPECT_TRUE(read_json_file(dir.path()).isNull());  // a folder is not a document
}

TEST(JsonFile, ReportsTheOpenResultOnTheDebugOutput) {
  TempDir dir;
  // Earlier tests in the same process may have left lines, and the check below looks at the first
  // one.
  clear_debug_lines();
  read_json_file(dir / "missing.Json");
  auto lines = debug_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "readjsonFile 错误吗：：2");  // ENOENT
}

TEST(JsonFile, DeeplyNestedTextIsRejectedWithoutCrashing) {
  std::string deep(100000, '[');
  EXPECT_TRUE(parse_json(deep).isNull());
  // These brackets are balanced, so the text is well formed and only its depth can be the reason
  // for the null.
  std::string nested = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_TRUE(parse_json(nested).isNull());
}

TEST(JsonFile, InterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  Json::Value old_doc = testing::json(R"({"Device":[{"a":1}]})");
  ASSERT_TRUE(write_json_file(dir / "p.Json", old_doc));
  std::string before = testing::read_text(dir / "p.Json");
  {
    testing::FailWritesBeforeRename fail;
    EXPECT_FALSE(write_json_file(dir / "p.Json", testing::json(R"({"Device":[{"a":2}]})")));
    // The second write has no old file to protect; it must leave no new.Json at all, which the
    // file list below confirms.
    EXPECT_FALSE(write_json_file(dir / "new.Json", old_doc));
  }
  EXPECT_EQ(testing::read_text(dir / "p.Json"), before);
  EXPECT_EQ(testing::file_names(dir.path()), std::vector<std::string>{"p.Json"});
}

// The writer does not create folders, so they have to exist beforehand.
TEST(JsonFile, WriteIntoMissingFolderFails) {
  TempDir dir;
  EXPECT_FALSE(write_json_file(dir / "no/such/folder/x.Json", Json::Value(1)));
}

TEST(JsonFile, BrokenDocumentIsKeptBesideIt) {
  TempDir dir;
  testing::write_text(dir / "p.Json", "{ hand edited");
  keep_broken_copy(dir / "p.Json");
  EXPECT_EQ(testing::read_text(dir / "p.Json.broken"), "{ hand edited");
  // Later breakages are numbered; no copy overwrites an earlier one.
  testing::write_text(dir / "p.Json", "{ second");
  keep_broken_copy(dir / "p.Json");
  testing::write_text(dir / "p.Json", "{ third");
  keep_broken_copy(dir / "p.Json");
  EXPECT_EQ(testing::read_text(dir / "p.Json.broken"), "{ hand edited");
  EXPECT_EQ(testing::read_text(dir / "p.Json.broken.1"), "{ second");
  EXPECT_EQ(testing::read_text(dir / "p.Json.broken.2"), "{ third");
}

// A value of the wrong type gives the fallback, and nothing is converted from text. 2.5 is not cut
// to 2, but true reads as 1.
TEST(JsonAccess, WrongTypesReadAsAbsent) {
  Json::Value v = testing::json(
      R"({"i":7,"s":"7","b":true,"n":null,"d":2.5,"o":{},"a":[1],"big":4294967295,"neg":-3})");
  EXPECT_EQ(int_member(v, "i", -1), 7);
  EXPECT_EQ(int_member(v, "s", -1), -1);
  EXPECT_EQ(int_member(v, "b", -1), 1);
  EXPECT_EQ(int_member(v, "n", -1), -1);
  EXPECT_EQ(int_member(v, "d", -1), -1);
  EXPECT_EQ(int_member(v, "o", -1), -1);
  EXPECT_EQ(int_member(v, "a", -1), -1);
  // This is above the range of a signed 32-bit int, so the result type has to be wider.
  EXPECT_EQ(int_member(v, "big", -1), 4294967295LL);
  EXPECT_EQ(int_member(v, "neg", 0), -3);
  EXPECT_EQ(string_member(v, "i", "x"), "x");
  EXPECT_EQ(string_member(v, "s", "x"), "7");
  // Here a number is accepted, and 7 counts as true; the string "7" is not.
  EXPECT_TRUE(bool_member(v, "i"));
  EXPECT_FALSE(bool_member(v, "s", false));
  // Non-objects as containers.
  EXPECT_EQ(int_member(Json::Value(5), "i", -1), -1);
  EXPECT_EQ(int_member(Json::Value("text"), "i", -1), -1);
  EXPECT_EQ(element(Json::Value("text"), 0), nullptr);
  EXPECT_EQ(object_member(v, "a"), nullptr);
  EXPECT_EQ(array_member(v, "o"), nullptr);
}

TEST(JsonAccess, EnsureReplacesWrongTypesOnWrite) {
  Json::Value v = testing::json(R"({"KeyList":"oops","Keep":1})");
  // The string is replaced by an array, and asking for index 2 extends it to three elements. The
  // neighbour "Keep" is not affected.
  ensure_object_element(ensure_array(v, "KeyList"), 2)["Assignment"] = 5;
  EXPECT_EQ(v["KeyList"].size(), 3u);
  EXPECT_EQ(v["KeyList"][2]["Assignment"].asInt(), 5);
  EXPECT_EQ(v["Keep"].asInt(), 1);
  Json::Value scalar(3);
  ensure_object(scalar, "x")["y"] = 1;
  EXPECT_TRUE(scalar.isObject());
}

// Leading blanks are skipped and reading stops at the first character that is not a digit, so "
// 42ms" gives 42; without digits the result is 0. A number that is too long must stay large and
// not wrap round, so that a later limit of 65535 still works.
TEST(JsonAccess, DecimalTextLikeTheStoredDelays) {
  EXPECT_EQ(decimal_text_value("300"), 300);
  EXPECT_EQ(decimal_text_value("  42ms"), 42);
  EXPECT_EQ(decimal_text_value("-5"), -5);
  EXPECT_EQ(decimal_text_value("abc"), 0);
  EXPECT_EQ(decimal_text_value(""), 0);
  EXPECT_GT(decimal_text_value("99999999999999999999999999"), 65535);
}

TEST(Names, TimestampIdentifierFormat) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2 is March. With tm_isdst at -1, mktime
  // works out summer time itself. It reads the fields as local time, so the identifier is in local
  // time too.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 41;
  t.tm_isdst = -1;
  auto when =
      std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(7);
  EXPECT_EQ(format_timestamp_identifier(when), "2024_03_07_09_05_41_007");
}

TEST(Names, IdentifiersMadeInOneMillisecondDoNotCollide) {
  std::set<std::string> ids;
  // The set drops duplicates, so its size is 200 only if all identifiers differ. The format ends
  // at milliseconds, so the clock alone would not ensure that.
  for (int i = 0; i < 200; ++i) ids.insert(new_timestamp_identifier());
  EXPECT_EQ(ids.size(), 200u);
}

// Dots inside a stem and non-ASCII letters are fine. Both kinds of slash, a colon, a leading ".."
// and a line break are refused, as each could change where or how a file is found.
TEST(Names, PlainFileStems) {
  for (const char* ok : {"2024_03_07_09_05_41_007", "walk", "a.b", "名字"})
    EXPECT_TRUE(is_plain_file_stem(ok)) << ok;
  for (const char* bad :
       {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "C:x", "..hidden", "a\nb"})
    EXPECT_FALSE(is_plain_file_stem(bad)) << bad;
  EXPECT_FALSE(is_plain_file_stem(std::string(201, 'a')));
}

TEST(Names, CaseInsensitiveNamesAndBlanks) {
  EXPECT_TRUE(names_equal_ignoring_case("PROFILE2", "profile2"));
  EXPECT_TRUE(names_equal_ignoring_case("Ärger", "äRGER"));
  EXPECT_TRUE(names_equal_ignoring_case("ПРОФИЛЬ", "профиль"));
  EXPECT_FALSE(names_equal_ignoring_case("profile", "profile1"));
  EXPECT_TRUE(names_equal_ignoring_case("ŁÓDŹ Ÿ", "łódź ÿ"));
  // The capital is U+0178 but its small form is U+00FF. Stepping to the next code point, which
  // works for many neighbours, would lead to the wrong letter.
  EXPECT_FALSE(names_equal_ignoring_case("Ÿ", "ź"));
  EXPECT_TRUE(is_blank_name(""));
  EXPECT_TRUE(is_blank_name("  "));
  EXPECT_TRUE(is_blank_name("\t\xE3\x80\x80"));  // tab + ideographic space
  EXPECT_FALSE(is_blank_name(" a "));
}

TEST(Names, NumberedNamesAndBaseNames) {
  EXPECT_EQ(first_free_numbered_name({"profile1", "PROFILE2"}, "profile"), "profile3");
  // The gap is filled first, before a number after 3 is used.
  EXPECT_EQ(first_free_numbered_name({"macro_1", "macro_3"}, "macro_"), "macro_2");
  EXPECT_EQ(base_name_without_extension("/home/u/Game.json"), "Game");
  // Both separators are recognised on any platform, and only the last extension is removed, so
  // "a.b.mac" keeps its first dot.
  EXPECT_EQ(base_name_without_extension("C:\\x\\walk.mac"), "walk");
  EXPECT_EQ(base_name_without_extension("a.b.mac"), "a.b");
}

}  // namespace
}  // namespace zova
