#pragma once
// Diagnostics around the descriptor parser: reading a descriptor given as raw bytes or as hex
// text, and describing the parse as JSON (the output of `zova --describe-hid`).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/hid/report_descriptor.h"

namespace zova::hid {

// Input larger than this is refused (a descriptor in hex text is a few KiB).
inline constexpr size_t kMaxDescriptorInput = 1024 * 1024;

// `input` is either hex text ("05 01 09 02 ...", "0x05, 0x01", "05010902", line breaks allowed)
// or the raw bytes (as read from /sys/class/hidraw/*/device/report_descriptor). Text that
// consists of hex digits, "0x" prefixes, commas and white space only is taken as hex text.
bool decode_descriptor_input(std::string_view input, std::vector<uint8_t>& bytes,
                             std::string& error);

// The parse as a JSON document: per top-level collection (in order) its usage page and usage,
// report ids, link collection count, and per report kind the byte length and the capabilities.
// The field names follow the recordings in the test fixtures, so the two compare directly.
std::string describe_descriptor_json(const std::vector<uint8_t>& bytes,
                                     const ReportDescriptor& descriptor);

}  // namespace zova::hid
