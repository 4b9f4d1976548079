#pragma once
// Our HID report descriptor parser. It turns the descriptor of one USB interface into what the
// host needs per top-level collection: the collection's usage, its report ids, the report byte
// lengths (counting the report id byte, 0 when the collection has no report of a kind), the button
// and value capabilities in the order a HID class driver lists them, and the link collections.
// It also decodes reports against those capabilities (usages that are on, usage values).
//
// A descriptor comes from a device and is outside input: every read is bounds-checked, item and
// capability counts are capped, and a malformed descriptor yields an error, never a crash.
// Qt-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zova::hid {

enum class ReportType : uint8_t { input = 0, output = 1, feature = 2 };
inline constexpr size_t kReportTypeCount = 3;
const char* report_type_name(ReportType type);

// Decoding results; 0 is success. The values are ours, the meanings those of a HID parser.
enum HidStatus : int32_t {
  kHidStatusSuccess = 0,
  kHidStatusNull = 1,                   // the field holds its null value (outside its range)
  kHidStatusInvalidReportLength = -1,   // the report is shorter than the collection's reports
  kHidStatusIncompatibleReportId = -2,  // no capability of that page/usage in this report id
  kHidStatusUsageNotFound = -3,         // no capability of that page/usage at all
  kHidStatusBufferTooSmall = -4,        // more usages are on than the caller allowed
  kHidStatusValueOutOfRange = -5,       // value outside the logical range, no null state
  kHidStatusBadLogPhyValues = -6,       // logical or physical range unusable for scaling
  kHidStatusInvalidReportType = -7,
};

// One button or value capability. Positions count bits from the first byte after the report id
// byte (reports are presented with the id in byte 0, 0 when the interface has no ids).
struct HidCap {
  ReportType report_type = ReportType::input;
  bool is_button = false;
  bool is_range = false;
  bool is_array = false;  // array main item: fields hold usage indices
  bool is_absolute = true;
  bool is_constant = false;
  bool has_null = false;
  uint8_t report_id = 0;
  uint16_t usage_page = 0;
  uint16_t usage_min = 0;  // the usage itself when not a range
  uint16_t usage_max = 0;
  uint16_t bit_size = 0;         // bits per field
  uint16_t report_count = 0;     // fields of this capability
  uint32_t bit_position = 0;     // first field
  uint16_t link_collection = 0;  // index into the collection's link collection list
  uint16_t link_usage_page = 0;
  uint16_t link_usage = 0;
  uint32_t main_flags = 0;         // the main item's data bits (constant, variable, relative, ...)
  uint32_t array_first_index = 0;  // arrays: index of usage_min among the item's usages
  int32_t logical_min = 0;
  int32_t logical_max = 0;
  int32_t physical_min = 0;
  int32_t physical_max = 0;
  uint32_t units = 0;
  int32_t unit_exponent = 0;
};

struct LinkCollection {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  uint16_t parent = 0;  // index; the top-level node is its own parent (index 0)
  uint16_t number_of_children = 0;
  uint8_t collection_type = 0;  // 0 physical, 1 application, 2 logical, ...
};

// The size of one report of one kind in one collection.
struct ReportSize {
  ReportType type = ReportType::input;
  uint8_t report_id = 0;
  uint32_t bits = 0;  // data bits after the id byte
  // Bytes the report occupies including the id byte.
  uint32_t byte_length() const { return (bits + 7) / 8 + 1; }
};

struct TopLevelCollection {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  std::vector<uint8_t> report_ids;  // ascending, every kind; empty when the descriptor uses none
  uint16_t input_report_byte_length = 0;
  uint16_t output_report_byte_length = 0;
  uint16_t feature_report_byte_length = 0;
  std::array<std::vector<HidCap>, kReportTypeCount> caps;  // buttons and values, driver order
  std::vector<LinkCollection> link_collections;            // [0] is the collection itself
  std::vector<ReportSize> report_sizes;

  uint16_t report_byte_length(ReportType type) const;
  std::vector<HidCap> button_caps(ReportType type) const;
  std::vector<HidCap> value_caps(ReportType type) const;
  bool has_report_id(uint8_t id) const;
  // Byte length (id byte included) of the report with this id and kind; 0 when there is none.
  uint32_t report_length(ReportType type, uint8_t report_id) const;

  // The most usages of `page` a report of `type` can have on at once.
  uint32_t max_usage_list_length(ReportType type, uint16_t page) const;

  // Usages of `page` that are on in `report` (id in byte 0), in capability order.
  // `usages` gets at most `max_count` entries; more on gives kHidStatusBufferTooSmall.
  int32_t get_usages(ReportType type, uint16_t page, const uint8_t* report, size_t length,
                     std::vector<uint16_t>& usages, size_t max_count) const;
  // The raw (unsigned) value of the first field of the value capability with that usage;
  // link_collection 0 matches any.
  int32_t get_usage_value(ReportType type, uint16_t page, uint16_t link_collection,
                          uint16_t usage_id, const uint8_t* report, size_t length,
                          uint32_t& value) const;
  // The value scaled from the logical into the physical range (the logical range itself when
  // no physical range is given).
  int32_t get_scaled_usage_value(ReportType type, uint16_t page, uint16_t link_collection,
                                 uint16_t usage_id, const uint8_t* report, size_t length,
                                 int32_t& value) const;
};

struct ReportDescriptor {
  std::vector<TopLevelCollection> collections;  // in descriptor order
  bool uses_report_ids = false;
  // Largest report of any kind in any collection, id byte included.
  uint32_t max_report_length = 0;
};

// Limits that keep a hostile descriptor from costing more than a real one ever needs.
inline constexpr size_t kMaxDescriptorBytes = 16384;  // HID descriptors are at most 4 KiB in use
inline constexpr size_t kMaxItems = 8192;
inline constexpr size_t kMaxCapsPerCollection = 4096;
// Fields of all capabilities of one collection together (capabilities of one array item share
// their fields and count them each): bounds the work of decoding one report.
inline constexpr size_t kMaxFieldsPerCollection = 65536;
inline constexpr size_t kMaxUsagesPerMainItem = 1024;
inline constexpr size_t kMaxCollectionDepth = 32;
inline constexpr size_t kMaxGlobalStackDepth = 16;
inline constexpr size_t kMaxTopLevelCollections = 64;
inline constexpr uint32_t kMaxReportBits = 8u * 4096u;  // per report id and kind

// Parses a descriptor. On failure `out` is empty and `error` (when given) says why and where.
bool parse_report_descriptor(const uint8_t* data, size_t size, ReportDescriptor& out,
                             std::string* error = nullptr);
inline bool parse_report_descriptor(const std::vector<uint8_t>& bytes, ReportDescriptor& out,
                                    std::string* error = nullptr) {
  return parse_report_descriptor(bytes.data(), bytes.size(), out, error);
}

// Reads `count` bits at `bit_position` (little-endian bit order, as HID reports are packed)
// from `data` of `size` bytes; false when the field does not lie inside the data.
bool extract_bits(const uint8_t* data, size_t size, uint32_t bit_position, uint32_t count,
                  uint32_t& value);

}  // namespace zova::hid
