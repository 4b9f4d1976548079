// The descriptor parser against real descriptors (with what the Windows HID parser made of them),
// our own devices' descriptors, standard ones, malformed input, and report decoding.

#include "device/hid/report_descriptor.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures/fixtures.h"
#include "sim/sim_descriptors.h"

namespace zova::hid {
namespace {

// Checks the descriptor parser and the decoding calls on the collections it yields. Descriptors
// come as hex text from a JSON fixture, from the sim builders or as bytes spelled out in a test.
// parse_ok turns them into a ReportDescriptor, whose lengths and capabilities are compared before
// sample reports are decoded through it. Reports have their id in byte 0, or a zero there when the
// descriptor uses no ids, and report lengths count that byte. Malformed input goes to
// parse_report_descriptor directly, since it has to fail.
std::vector<uint8_t> from_hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  // Bytes are split at white space and read as base 16, so "05 0C" gives 0x05, 0x0C. std::stoul
  // throws on text that is not a number.
  for (std::string byte; in >> byte;)
    bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

ReportDescriptor parse_ok(const std::vector<uint8_t>& bytes) {
  ReportDescriptor d;
  std::string error;
  // An ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
  // here and the caller still goes on with d.
  EXPECT_TRUE(parse_report_descriptor(bytes, d, &error)) << error;
  return d;
}

Json::Value load_windows_fixture() {
  return zova::testing::load_json_fixture("hid/windows-parser.json");
}

// (button, report id, page, min, max, bit size, count) of one capability.
using CapKey = std::tuple<int, int, int, int, int, int, int>;

// Bit position, logical range and link collection are not part of the key, so the fixture
// comparison says nothing about them. Being a tuple, the key can be both compared and sorted.
CapKey key_of(const HidCap& c) {
  return {c.is_button ? 1 : 0, c.report_id, c.usage_page,  c.usage_min,
          c.usage_max,         c.bit_size,  c.report_count};
}

std::string describe(const CapKey& k) {
  std::ostringstream out;
  // std::hex stays in force on the stream until std::dec, so page and usages print in hex and the
  // rest in decimal: "button id 2 page 0xc usage 0xe9-0xe9 bits 1 count 1".
  out << (std::get<0>(k) ? "button" : "value") << " id " << std::get<1>(k) << " page 0x" << std::hex
      << std::get<2>(k) << " usage 0x" << std::get<3>(k) << "-0x" << std::get<4>(k) << std::dec
      << " bits " << std::get<5>(k) << " count " << std::get<6>(k);
  return out.str();
}

TEST(WindowsParserFixture, EveryEntryMatchesLengthsUsageAndCaps) {
  const Json::Value entries = load_windows_fixture();
  ASSERT_TRUE(entries.isArray());
  // Without a lower bound, an empty fixture would pass the loop below with nothing checked.
  ASSERT_GE(entries.size(), 10u);
  for (const Json::Value& entry : entries) {
    const std::string name = entry["name"].asString();
    SCOPED_TRACE(name);
    const ReportDescriptor d = parse_ok(from_hex(entry["descriptor"].asString()));
    ASSERT_EQ(d.collections.size(), 1u);
    const TopLevelCollection& tlc = d.collections[0];
    EXPECT_EQ(tlc.usage_page, entry["usage_page"].asInt());
    EXPECT_EQ(tlc.usage, entry["usage"].asInt());
    EXPECT_EQ(tlc.input_report_byte_length, entry["input"]["report_byte_length"].asInt());
    EXPECT_EQ(tlc.output_report_byte_length, entry["output"]["report_byte_length"].asInt());
    EXPECT_EQ(tlc.feature_report_byte_length, entry["feature"]["report_byte_length"].asInt());
    // The top-level collection counts as a node itself, so a descriptor without nesting has one.
    EXPECT_EQ(tlc.link_collections.size(), entry["link_collection_nodes"].asUInt());

    for (ReportType type : {ReportType::input, ReportType::output, ReportType::feature}) {
      SCOPED_TRACE(report_type_name(type));
      std::vector<CapKey> expected;
      // report_type_name doubles as the JSON key here, so its texts must match the fixture's
      // member names.
      for (const Json::Value& cap : entry[report_type_name(type)]["caps"]) {
        if (cap["usage_page"].isNull()) continue;  // entries the recording could not decode
        expected.emplace_back(cap["button"].asInt(), cap["report_id"].asInt(),
                              cap["usage_page"].asInt(), cap["usage_min"].asInt(),
                              cap["usage_max"].asInt(), cap["bit_size"].asInt(),
                              cap["report_count"].asInt());
      }
      std::vector<CapKey> actual;
      // caps is indexed by the report type, with input at 0, which is why other tests read caps[0]
      // directly.
      for (const HidCap& cap : tlc.caps[static_cast<size_t>(type)]) actual.push_back(key_of(cap));
      // One recording lists a main item's 56 usages first to last, where every other recording
      // (and we) list a main item's usages last to first; for it only the set is compared.
      if (name == "17CC_1130_0000_FF01") {
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
      }
      // Stops on a difference in size, as the loop below indexes both lists with one counter.
      // Except for the sorted entry, the order has to match too.
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i])
            << "cap " << i << ": got " << describe(actual[i]) << ", want " << describe(expected[i]);
      }
    }
  }
}

TEST(OurDescriptors, ControlInterfaceHasFourCollectionsWithCommandAndNotificationIds) {
  const ReportDescriptor d = parse_ok(sim::control_interface_descriptor());
  ASSERT_EQ(d.collections.size(), 4u);
  EXPECT_TRUE(d.uses_report_ids);
  const TopLevelCollection& keys = d.collections[0];
  EXPECT_EQ(keys.usage_page, 0x01);
  EXPECT_EQ(keys.usage, 0x06);
  EXPECT_EQ(keys.input_report_byte_length, 17);  // id + modifiers + 120 key bits
  EXPECT_EQ(keys.output_report_byte_length, 2);
  const TopLevelCollection& consumer = d.collections[2];
  EXPECT_EQ(consumer.usage_page, 0x0C);
  EXPECT_EQ(consumer.usage, 0x01);
  EXPECT_EQ(consumer.report_ids, std::vector<uint8_t>{0x03});
  EXPECT_EQ(consumer.input_report_byte_length, 3);
  const TopLevelCollection& vendor = d.collections[3];
  EXPECT_EQ(vendor.usage_page, 0xFF1C);
  EXPECT_EQ(vendor.usage, 0x92);
  EXPECT_EQ(vendor.report_ids, std::vector<uint8_t>{0x04});
  EXPECT_EQ(vendor.input_report_byte_length, 64);
  EXPECT_EQ(vendor.output_report_byte_length, 64);
  EXPECT_EQ(vendor.feature_report_byte_length, 0);
  // The longest report over all collections, here the vendor collection's 64 bytes with the id.
  EXPECT_EQ(d.max_report_length, 64u);
}

TEST(OurDescriptors, HeadsetIsOneConsumerCollectionWithCommandsAndLights) {
  const ReportDescriptor d = parse_ok(sim::headset_descriptor());
  ASSERT_EQ(d.collections.size(), 1u);
  const TopLevelCollection& tlc = d.collections[0];
  EXPECT_EQ(tlc.usage_page, 0x0C);
  EXPECT_EQ(tlc.usage, 0x01);
  EXPECT_EQ(tlc.report_ids, (std::vector<uint8_t>{0x01, 0x04, 0xFF}));
  EXPECT_EQ(tlc.report_length(ReportType::output, 0x04), 64u);
  EXPECT_EQ(tlc.report_length(ReportType::output, 0xFF), 17u);
  // Id 0xFF exists for output alone; an id without a report of the asked type has length 0.
  EXPECT_EQ(tlc.report_length(ReportType::input, 0xFF), 0u);
  // The collection's length for a type is that of its longest report: 64 from id 0x04, not the 17
  // of id 0xFF.
  EXPECT_EQ(tlc.output_report_byte_length, 64);
  EXPECT_EQ(tlc.input_report_byte_length, 64);
}

TEST(StandardDescriptors, BootKeyboard) {
  const ReportDescriptor d = parse_ok(sim::boot_keyboard_descriptor());
  ASSERT_EQ(d.collections.size(), 1u);
  const TopLevelCollection& tlc = d.collections[0];
  EXPECT_FALSE(d.uses_report_ids);
  EXPECT_TRUE(tlc.report_ids.empty());
  // Eight data bytes plus the id byte, which is counted although this keyboard uses no ids.
  EXPECT_EQ(tlc.input_report_byte_length, 9);
  EXPECT_EQ(tlc.output_report_byte_length, 2);
  const auto buttons = tlc.button_caps(ReportType::input);
  // The modifiers are eight single bits, one for each usage from 0xE0 to 0xE7. The keys are an
  // array: six slots that each hold the usage of a pressed key.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].usage_min, 0xE0);
  EXPECT_EQ(buttons[0].usage_max, 0xE7);
  EXPECT_FALSE(buttons[0].is_array);
  EXPECT_TRUE(buttons[1].is_array);
  EXPECT_EQ(buttons[1].report_count, 6);
  // Bit positions start after the id byte: 8 modifier bits and 8 reserved bits make 16.
  EXPECT_EQ(buttons[1].bit_position, 16u);  // after modifiers and the reserved byte

  // Left shift + 'a' + 'b': usages come back in capability order.
  const uint8_t report[9] = {0, 0x02, 0, 0x04, 0x05, 0, 0, 0, 0};
  std::vector<uint16_t> on;
  ASSERT_EQ(tlc.get_usages(ReportType::input, 0x07, report, sizeof report, on, 16),
            kHidStatusSuccess);
  // Modifier byte 0x02 has bit 1 set, so 0xE0 + 1 = 0xE1. Array slots holding 0 add nothing.
  EXPECT_EQ(on, (std::vector<uint16_t>{0xE1, 0x04, 0x05}));
  // The most usages that can be on at once: 8 modifier bits and 6 array slots.
  EXPECT_EQ(tlc.max_usage_list_length(ReportType::input, 0x07), 14u);
  // A caller that allows fewer usages than are on is told so.
  EXPECT_EQ(tlc.get_usages(ReportType::input, 0x07, report, sizeof report, on, 2),
            kHidStatusBufferTooSmall);
  // A report shorter than the collection's input report is refused, not read past its end.
  EXPECT_EQ(tlc.get_usages(ReportType::input, 0x07, report, 5, on, 16),
            kHidStatusInvalidReportLength);
}

TEST(StandardDescriptors, ConsumerControlRemote) {
  // A typical media remote: volume/mute bits and a 10-bit consumer usage array.
  const std::vector<uint8_t> bytes = {
      0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x09, 0xE9, 0x09, 0xEA, 0x09, 0xE2, 0x15,
      0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x05, 0x81, 0x01, 0x19, 0x00,
      0x2A, 0x3C, 0x02, 0x15, 0x00, 0x26, 0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
  const ReportDescriptor d = parse_ok(bytes);
  ASSERT_EQ(d.collections.size(), 1u);
  const TopLevelCollection& tlc = d.collections[0];
  EXPECT_EQ(tlc.usage_page, 0x0C);
  EXPECT_EQ(tlc.usage, 0x01);
  EXPECT_EQ(tlc.report_ids, std::vector<uint8_t>{2});
  // The id, one byte of 3 button bits with 5 bits of padding, and one array slot of 16 bits.
  EXPECT_EQ(tlc.input_report_byte_length, 4);
  const auto& caps = tlc.caps[0];
  // Three single-bit usages and the array; the constant padding item yields no capability.
  ASSERT_EQ(caps.size(), 4u);
  // Last usage first within one main item.
  EXPECT_EQ(caps[0].usage_min, 0xE2);
  // Only the listing is reversed. Bits follow the order in the descriptor: 0xE9 has bit 0, 0xEA
  // bit 1 and 0xE2 bit 2.
  EXPECT_EQ(caps[0].bit_position, 2u);
  EXPECT_EQ(caps[1].usage_min, 0xEA);
  EXPECT_EQ(caps[2].usage_min, 0xE9);
  EXPECT_EQ(caps[2].bit_position, 0u);
  EXPECT_EQ(caps[3].usage_max, 0x23C);

  const uint8_t report[4] = {0x02, 0x04, 0xCD, 0x00};  // mute bit and Play/Pause
  std::vector<uint16_t> on;
  ASSERT_EQ(tlc.get_usages(ReportType::input, 0x0C, report, sizeof report, on, 8),
            kHidStatusSuccess);
  // 0x04 sets bit 2, which is 0xE2. The array slot CD 00 is little-endian 0x00CD.
  EXPECT_EQ(on, (std::vector<uint16_t>{0xE2, 0xCD}));
  const uint8_t other_id[4] = {0x05, 0, 0, 0};
  // An id the collection lacks and a page it lacks are told apart by their status codes.
  EXPECT_EQ(tlc.get_usages(ReportType::input, 0x0C, other_id, sizeof other_id, on, 8),
            kHidStatusIncompatibleReportId);
  EXPECT_EQ(tlc.get_usages(ReportType::input, 0x09, report, sizeof report, on, 8),
            kHidStatusUsageNotFound);
}

TEST(Decoding, MouseValuesAreSignedAndScaled) {
  const ReportDescriptor d = parse_ok(sim::mouse_descriptor());
  const TopLevelCollection& tlc = d.collections[0];
  EXPECT_EQ(tlc.input_report_byte_length, 7);
  EXPECT_EQ(tlc.link_collections.size(), 2u);
  EXPECT_EQ(tlc.link_collections[1].usage, 0x01);  // Pointer, physical
  // buttons 1 and 3, X = -2, Y = 300, wheel = -1
  const uint8_t report[7] = {0x00, 0x05, 0xFE, 0xFF, 0x2C, 0x01, 0xFF};
  uint32_t raw = 0;
  ASSERT_EQ(tlc.get_usage_value(ReportType::input, 0x01, 0, 0x30, report, 7, raw),
            kHidStatusSuccess);
  // The raw value is FE FF read as little-endian and not sign-extended; only the scaled call below
  // turns it into -2.
  EXPECT_EQ(raw, 0xFFFEu);
  int32_t scaled = 0;
  ASSERT_EQ(tlc.get_scaled_usage_value(ReportType::input, 0x01, 0, 0x30, report, 7, scaled),
            kHidStatusSuccess);
  EXPECT_EQ(scaled, -2);
  ASSERT_EQ(tlc.get_scaled_usage_value(ReportType::input, 0x01, 0, 0x31, report, 7, scaled),
            kHidStatusSuccess);
  // 2C 01 is 0x012C, which is 300.
  EXPECT_EQ(scaled, 300);
  ASSERT_EQ(tlc.get_scaled_usage_value(ReportType::input, 0x01, 0, 0x38, report, 7, scaled),
            kHidStatusSuccess);
  EXPECT_EQ(scaled, -1);
  std::vector<uint16_t> on;
  ASSERT_EQ(tlc.get_usages(ReportType::input, 0x09, report, 7, on, 5), kHidStatusSuccess);
  // 0x05 has bits 0 and 2 set, and the button usages start at 1, hence 1 and 3.
  EXPECT_EQ(on, (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(tlc.get_usage_value(ReportType::input, 0x01, 0, 0x32, report, 7, raw),
            kHidStatusUsageNotFound);
}

TEST(Decoding, NullStateOutsideTheLogicalRange) {
  // Hat switch 1..8 with a null state; 0 means centred.
  const std::vector<uint8_t> bytes = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x09, 0x39, 0x15, 0x01,
                                      0x25, 0x08, 0x35, 0x00, 0x46, 0x3B, 0x01, 0x75, 0x04, 0x95,
                                      0x01, 0x81, 0x42, 0x75, 0x04, 0x81, 0x01, 0xC0};
  const ReportDescriptor d = parse_ok(bytes);
  const TopLevelCollection& tlc = d.collections[0];
  int32_t scaled = 0;
  const uint8_t centred[2] = {0, 0x00};
  // 0 lies below the logical minimum of 1 and the item carries the null state flag, so the answer
  // is a status of its own and not an angle.
  EXPECT_EQ(tlc.get_scaled_usage_value(ReportType::input, 1, 0, 0x39, centred, 2, scaled),
            kHidStatusNull);
  const uint8_t east[2] = {0, 0x03};
  ASSERT_EQ(tlc.get_scaled_usage_value(ReportType::input, 1, 0, 0x39, east, 2, scaled),
            kHidStatusSuccess);
  // Logical 1..8 is mapped onto physical 0..315, so each step is 45.
  EXPECT_EQ(scaled, 90);  // (3-1) * 315 / 7
}

TEST(Parser, NestedCollectionsBecomeLinkCollections) {
  const ReportDescriptor d = parse_ok(sim::mouse_descriptor());
  const auto values = d.collections[0].value_caps(ReportType::input);
  ASSERT_FALSE(values.empty());
  // Link collection 0 is the mouse itself and 1 the Pointer nested in it. A capability holds the
  // index of its innermost collection together with that collection's page and usage.
  EXPECT_EQ(values[0].link_collection, 1);
  EXPECT_EQ(values[0].link_usage_page, 0x01);
  EXPECT_EQ(values[0].link_usage, 0x01);
  EXPECT_EQ(d.collections[0].link_collections[0].number_of_children, 1);
}

TEST(Parser, PushPopAndExtendedUsages) {
  const std::vector<uint8_t> bytes = {
      0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // vendor collection
      0xA4,                                      // push (page FF00)
      0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75,
      0x01, 0x95, 0x02, 0x81, 0x02,  // two buttons
      0xB4,                          // pop: back to FF00, size/count from before
      0x0B, 0x38, 0x02, 0x0C, 0x00,  // extended usage 000C:0238
      0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, 0xC0};
  const ReportDescriptor d = parse_ok(bytes);
  const auto& caps = d.collections[0].caps[0];
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].usage_page, 0x09);
  // A four-byte usage carries its page in the upper half, so 000C wins over the FF00 that the pop
  // brought back.
  EXPECT_EQ(caps[1].usage_page, 0x0C);
  EXPECT_EQ(caps[1].usage_min, 0x238);
  // Pop restores the global items but not the place in the report: the two button bits still come
  // first.
  EXPECT_EQ(caps[1].bit_position, 2u);
  // One-byte data is sign-extended: 0x81 is -127, not 129.
  EXPECT_EQ(caps[1].logical_min, -127);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

TEST(Parser, MalformedDescriptorsAreRefusedWithoutCrashing) {
  std::vector<uint8_t> deep;
  for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0xA1, 0x00});
  // As many ends as starts, so the depth is at fault and not an open collection.
  for (int i = 0; i < 40; ++i) deep.push_back(0xC0);
  std::vector<uint8_t> many_pushes = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01};
  for (int i = 0; i < 20; ++i) many_pushes.push_back(0xA4);
  // Report count 0xFFFF at 8 bits each makes 65535 bytes.
  std::vector<uint8_t> huge = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75,
                               0x08, 0x96, 0xFF, 0xFF, 0x81, 0x02, 0xC0};
  std::vector<uint8_t> many_fields = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01};
  // The 1024 usages all belong to one main item whose report takes just 100 bytes, so its length
  // cannot be what gets it refused.
  for (int i = 0; i < 1024; ++i) many_fields.insert(many_fields.end(), {0x09, 0x01});
  many_fields.insert(many_fields.end(), {0x75, 0x08, 0x95, 0x64, 0x81, 0x00, 0xC0});
  // Each zero byte is a complete item, which packs the most items into the given size.
  std::vector<uint8_t> many_items(kMaxDescriptorBytes, 0x00);  // main item tag 0 with no data
  const std::vector<BadCase> cases = {
      {"empty", {}},
      {"truncated item data", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}},
      {"truncated long item", {0xFE, 0x10, 0x00, 0x01}},
      {"collection never closed", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x81, 0x02}},
      {"end collection without collection", {0xC0}},
      {"pop without push", {0x05, 0x01, 0xB4}},
      {"report id 0", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
      {"no collection", {0x05, 0x01, 0x09, 0x02}},
      {"nesting too deep", deep},
      {"push stack too deep", many_pushes},
      {"report longer than 4096 bytes", huge},
      {"too many items", many_items},
      {"too many fields", many_fields},
      {"oversized report size", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x76, 0x00, 0x10, 0xC0}},
  };
  for (const BadCase& c : cases) {
    // New for each case, so no message or collection can carry over from the one before.
    ReportDescriptor d;
    std::string error;
    EXPECT_FALSE(parse_report_descriptor(c.bytes, d, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Several cases fail after a collection was opened; even then the caller must not be left with
    // a partial result.
    EXPECT_TRUE(d.collections.empty()) << c.name;
  }
}

TEST(Parser, LongItemsAndReservedItemsAreSkipped) {
  const std::vector<uint8_t> bytes = {0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // long item
                                      0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x0D, 0x00,  // reserved
                                      0x75, 0x08, 0x95, 0x01, 0x09, 0x30, 0x81, 0x02, 0xC0};
  const ReportDescriptor d = parse_ok(bytes);
  ASSERT_EQ(d.collections.size(), 1u);
  // The id byte and one byte of X. The long item takes five bytes in all, two of them data, and
  // the reserved item two; a wrong skip would misread what follows.
  EXPECT_EQ(d.collections[0].input_report_byte_length, 2);
}

TEST(ExtractBits, StaysInsideTheData) {
  const uint8_t data[2] = {0xF0, 0x0F};
  uint32_t v = 0;
  // Bits count from the lowest of byte 0, so bits 4 to 11 are the high half of 0xF0 and the low
  // half of 0x0F.
  ASSERT_TRUE(extract_bits(data, 2, 4, 8, v));
  EXPECT_EQ(v, 0xFFu);
  EXPECT_FALSE(extract_bits(data, 2, 12, 8, v));
  // In 32 bits, 0xFFFFFFF0 + 32 wraps round to 16, exactly the number of bits in the data, so a
  // plain check of the sum would let it through.
  EXPECT_FALSE(extract_bits(data, 2, 0xFFFFFFF0u, 32, v));
  // 33 bits are more than the 32-bit result can hold.
  EXPECT_FALSE(extract_bits(data, 2, 0, 33, v));
}

}  // namespace
}  // namespace zova::hid
