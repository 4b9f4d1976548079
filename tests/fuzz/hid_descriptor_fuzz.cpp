// Fuzz target: the report descriptor parser and report decoding on whatever a device might send.
// The first byte is the length of the report at the end; the bytes between are the descriptor.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/hid/descriptor_text.h"
#include "device/hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t report_length = data[0] < size - 1 ? data[0] : size - 1;
  const size_t split = size - report_length;
  const std::vector<uint8_t> descriptor(data + 1, data + split);
  const std::vector<uint8_t> report(data + split, data + size);
  zova::hid::ReportDescriptor parsed;
  if (!zova::hid::parse_report_descriptor(descriptor, parsed)) return 0;
  (void)zova::hid::describe_descriptor_json(descriptor, parsed);
  if (report.empty()) return 0;
  std::vector<uint16_t> usages;
  for (const auto& tlc : parsed.collections) {
    for (size_t t = 0; t < zova::hid::kReportTypeCount; ++t) {
      const auto type = static_cast<zova::hid::ReportType>(t);
      for (const auto& cap : tlc.caps[t]) {
        if (cap.is_button) {
          (void)tlc.get_usages(type, cap.usage_page, report.data(), report.size(), usages,
                               tlc.max_usage_list_length(type, cap.usage_page));
        } else {
          uint32_t raw = 0;
          int32_t scaled = 0;
          (void)tlc.get_usage_value(type, cap.usage_page, cap.link_collection, cap.usage_min,
                                    report.data(), report.size(), raw);
          (void)tlc.get_scaled_usage_value(type, cap.usage_page, 0, cap.usage_max, report.data(),
                                           report.size(), scaled);
        }
      }
    }
  }
  return 0;
}
