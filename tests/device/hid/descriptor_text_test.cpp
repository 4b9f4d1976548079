// Descriptor input as raw bytes or hex text, and the JSON description of a parse.

#include "device/hid/descriptor_text.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>

#include "fixtures/fixtures.h"
#include "sim/sim_descriptors.h"

namespace zova::hid {
namespace {

// `bytes` is what the decoder must leave behind; the rows that fail expect it empty.
struct InputCase {
  const char* name;
  std::string input;
  bool ok;
  std::vector<uint8_t> bytes;
};

TEST(DescriptorInput, HexTextAndRawBytes) {
  const std::string raw("\x05\x01\x09\x02\xA1\x01\xC0", 7);
  // Blanks and commas separate, and a run of digits is cut into pairs. A run of one digit is a
  // byte of its own, so "5 1" gives 05 01, while the three digits of "050" cannot be paired and
  // fail.
  const InputCase cases[] = {
      {"spaced", "05 01 09 02", true, {0x05, 0x01, 0x09, 0x02}},
      {"prefixed with commas", "0x05, 0x01,0x0A", true, {0x05, 0x01, 0x0A}},
      {"run together over lines",
       "05010902\r\n a1 01\n",
       true,
       {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}},
      {"upper and lower case", "Ff aB", true, {0xFF, 0xAB}},
      {"single digits", "5 1", true, {0x05, 0x01}},
      {"raw bytes", raw, true, {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0}},
      {"odd digit run", "050", false, {}},
      {"prefix without digits", "0x 05", false, {}},
      {"empty", "", false, {}},
      {"only blanks", " \n", false, {}},
      {"text that is not hex", "05 01 zz", false, {}},
      {"a word", "mouse\n", false, {}},
  };
  for (const InputCase& c : cases) {
    // Both outputs start fresh for each row, so a failing row must leave `bytes` empty, and
    // `error` must hold text exactly when the call fails.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_EQ(decode_descriptor_input(c.input, bytes, error), c.ok) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(error.empty(), c.ok) << c.name;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(decode_descriptor_input(std::string(kMaxDescriptorInput + 1, '0'), bytes, error));
  // Text is never taken for raw bytes: the first character that is not hex is named.
  EXPECT_FALSE(decode_descriptor_input("05 01 zz", bytes, error));
  // `rfind` with position 0 tests for a prefix, leaving the rest of the message free. The offset
  // counts from 0: "05 01 " fills 0 to 5, so the first `z` is at 6.
  EXPECT_EQ(error.rfind("not hex text: 'z' at offset 6", 0), 0u) << error;
}

// Each recorded descriptor goes the whole way: hex text to bytes, bytes to a parsed descriptor,
// that to JSON text, and the text back through a JSON parser, so broken syntax fails before any
// value is compared.
TEST(DescriptorJson, IsValidJsonThatAgreesWithTheWindowsRecordings) {
  const Json::Value entries = zova::testing::load_json_fixture("hid/windows-parser.json");
  ASSERT_TRUE(entries.isArray());
  Json::CharReaderBuilder builder;
  std::string errors;
  for (const Json::Value& entry : entries) {
    // Names the fixture entry in each failure message, since the entries share the same checks.
    SCOPED_TRACE(entry["name"].asString());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(decode_descriptor_input(entry["descriptor"].asString(), bytes, error)) << error;
    ReportDescriptor d;
    ASSERT_TRUE(parse_report_descriptor(bytes, d, &error)) << error;
    const std::string text = describe_descriptor_json(bytes, d);
    Json::Value out;
    std::istringstream stream(text);
    ASSERT_TRUE(Json::parseFromStream(builder, stream, &out, &errors)) << errors << text;
    EXPECT_EQ(out["descriptor_bytes"].asUInt(), bytes.size());
    ASSERT_EQ(out["collections"].size(), 1u);
    const Json::Value& c = out["collections"][0];
    // Both sides were read by the JSON parser, so equal numbers have equal types and can be
    // compared as `Json::Value` without converting.
    EXPECT_EQ(c["usage_page"], entry["usage_page"]);
    EXPECT_EQ(c["usage"], entry["usage"]);
    EXPECT_EQ(c["link_collection_nodes"], entry["link_collection_nodes"]);
    for (const char* kind : {"input", "output", "feature"}) {
      EXPECT_EQ(c[kind]["report_byte_length"], entry[kind]["report_byte_length"]) << kind;
      size_t known = 0;
      // Adds 1 for a cap that has a usage page and 0 for one where it is null or missing. Of three
      // recorded caps with one null page, two are expected in the description.
      for (const Json::Value& cap : entry[kind]["caps"]) known += !cap["usage_page"].isNull();
      EXPECT_EQ(c[kind]["caps"].size(), known) << kind;
      // A cap is either a button cap or a value cap, so the two counts must add up to the length
      // of the list.
      EXPECT_EQ(c[kind]["button_caps"].asUInt() + c[kind]["value_caps"].asUInt(), known) << kind;
    }
  }
}

TEST(DescriptorJson, ListsEveryCollectionInOrder) {
  const auto bytes = sim::control_interface_descriptor();
  ReportDescriptor d;
  ASSERT_TRUE(parse_report_descriptor(bytes, d));
  Json::Value out;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream stream(describe_descriptor_json(bytes, d));
  ASSERT_TRUE(Json::parseFromStream(builder, stream, &out, &errors)) << errors;
  EXPECT_TRUE(out["uses_report_ids"].asBool());
  ASSERT_EQ(out["collections"].size(), 4u);
  // The array index counts from 0 but the reported collection number from 1: index 2 is collection
  // 3, and index 3 reports itself as 4 below.
  EXPECT_EQ(out["collections"][2]["usage_page"].asInt(), 0x0C);
  EXPECT_EQ(out["collections"][2]["report_ids"][0].asInt(), 3);
  EXPECT_EQ(out["collections"][3]["collection"].asInt(), 4);
  EXPECT_EQ(out["collections"][3]["usage_page"].asInt(), 0xFF1C);
  EXPECT_EQ(out["collections"][3]["usage"].asInt(), 0x92);
  // The length includes the report id byte, so 64 means 63 bytes of data after the id.
  EXPECT_EQ(out["collections"][3]["input"]["report_byte_length"].asInt(), 64);
  EXPECT_EQ(out["collections"][3]["output"]["report_byte_length"].asInt(), 64);
}

}  // namespace
}  // namespace zova::hid
