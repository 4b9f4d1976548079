/*
 * Turns user input into the bytes of a HID report descriptor, and prints a parsed descriptor as
 * JSON. Decoding first settles what the input is: a character that cannot belong to hex text makes
 * the whole input raw bytes, unless it is all printable, in which case it is refused as mistyped
 * hex. Hex text is then split into tokens that are decoded in order. The two public functions
 * share no state: the caller parses the decoded bytes and hands both the bytes and the parse to
 * the JSON side.
 */
#include "device/hid/descriptor_text.h"

#include <cctype>
#include <memory>
#include <sstream>

namespace zova::hid {

namespace {

// Takes either letter case ('b' and 'B' give 11). The -1 must be ruled out before the result is
// used in arithmetic.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The offset of the first character that cannot be part of hex text, or npos when there is none.
size_t first_non_hex(std::string_view input) {
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (hex_value(c) >= 0) continue;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') continue;
    // An x passes only right after a 0, so "0x05" is accepted and "x05" stops at offset 0. This is
    // a loose screen: "10x5" gets through here and is refused later, when its token is checked.
    if ((c == 'x' || c == 'X') && i > 0 && input[i - 1] == '0') continue;
    return i;
  }
  return std::string_view::npos;
}

// Printable text and line breaks only. Raw descriptors are never that: their first item (a
// usage page, 0x05 or 0x06) is a control character.
bool is_plain_text(std::string_view input) {
  for (char c : input) {
    if (c == '\t' || c == '\r' || c == '\n') continue;
    // Bytes above 0x7F fail either way: where char is signed they are negative and fall below
    // 0x20, where it is unsigned they exceed 0x7E.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// One capability on one line, fields in a fixed order.
std::string cap_json(const HidCap& cap) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  std::ostringstream out;
  // The cast makes the id print as a number, since a stream writes a byte-sized integer as a
  // character. "button" is written as 1 or 0, unlike the other flags, which are JSON booleans.
  out << "{\"button\": " << (cap.is_button ? 1 : 0) << ", \"report_id\": " << int(cap.report_id)
      << ", \"usage_page\": " << cap.usage_page << ", \"usage_min\": " << cap.usage_min
      << ", \"usage_max\": " << cap.usage_max << ", \"bit_size\": " << cap.bit_size
      << ", \"report_count\": " << cap.report_count << ", \"bit_position\": " << cap.bit_position
      << ", \"is_range\": " << b(cap.is_range) << ", \"is_array\": " << b(cap.is_array)
      << ", \"is_absolute\": " << b(cap.is_absolute) << ", \"has_null\": " << b(cap.has_null)
      << ", \"logical_min\": " << cap.logical_min << ", \"logical_max\": " << cap.logical_max
      << ", \"physical_min\": " << cap.physical_min << ", \"physical_max\": " << cap.physical_max
      << ", \"link_collection\": " << cap.link_collection
      << ", \"link_usage_page\": " << cap.link_usage_page << ", \"link_usage\": " << cap.link_usage
      << "}";
  return out.str();
}

}  // namespace

bool decode_descriptor_input(std::string_view input, std::vector<uint8_t>& bytes,
                             std::string& error) {
  bytes.clear();
  error.clear();
  // Checked first, so that oversized input is neither scanned nor copied.
  if (input.size() > kMaxDescriptorInput) {
    error = "input larger than 1 MiB";
    return false;
  }
  if (input.empty()) {
    error = "empty input";
    return false;
  }
  // "05 0g" gives offset 4 and is printable, so it is reported as a typing error. The bytes 05 01
  // give offset 0 and are not printable, so they are copied unchanged.
  if (const size_t bad = first_non_hex(input); bad != std::string_view::npos) {
    if (is_plain_text(input)) {
      error = std::string("not hex text: '") + input[bad] + "' at offset " + std::to_string(bad) +
              " (give hex digits with optional 0x, commas and blanks, or the raw bytes)";
      return false;
    }
    bytes.assign(input.begin(), input.end());
    if (bytes.empty()) error = "empty input";
    return !bytes.empty();
  }
  // Tokens are separated by blanks or commas; a token is an optional "0x" and an even number of
  // digits (so both "05 01" and "0501" work), or a single digit.
  auto separator = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
  };
  size_t i = 0;
  while (i < input.size()) {
    while (i < input.size() && separator(input[i])) ++i;
    if (i >= input.size()) break;
    size_t end = i;
    while (end < input.size() && !separator(input[end])) ++end;
    std::string_view token = input.substr(i, end - i);
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      token.remove_prefix(2);
    }
    // Catches a lone "0x", which is too short to lose its prefix above, and any x left inside a
    // token, as in "0x05x". With x gone, hex_value cannot return -1 below.
    if (token.empty() || token.find_first_of("xX") != std::string_view::npos) {
      error = "malformed hex text near byte " + std::to_string(bytes.size());
      return false;
    }
    // "5" is the byte 5, but "501" is refused because it could be split in two ways. On failure
    // `bytes` keeps what was decoded before the bad token, so callers must go by the return value.
    if (token.size() == 1) {
      bytes.push_back(static_cast<uint8_t>(hex_value(token[0])));
    } else if (token.size() % 2 != 0) {
      error = "odd number of hex digits near byte " + std::to_string(bytes.size());
      return false;
    } else {
      for (size_t k = 0; k < token.size(); k += 2) {
        // The high digit comes first: "a1" gives 10 * 16 + 1 = 161.
        bytes.push_back(static_cast<uint8_t>(hex_value(token[k]) * 16 + hex_value(token[k + 1])));
      }
    }
    i = end;
  }
  // Reached with nothing decoded when the input holds separators only, such as " , ".
  if (bytes.empty()) error = "no bytes in hex text";
  return !bytes.empty();
}

std::string describe_descriptor_json(const std::vector<uint8_t>& bytes,
                                     const ReportDescriptor& descriptor) {
  std::ostringstream out;
  out << "{\n  \"descriptor_bytes\": " << bytes.size()
      << ",\n  \"uses_report_ids\": " << (descriptor.uses_report_ids ? "true" : "false")
      << ",\n  \"collections\": [";
  for (size_t i = 0; i < descriptor.collections.size(); ++i) {
    const TopLevelCollection& tlc = descriptor.collections[i];
    // The comma goes before each element but the first, so none trails the last one. Numbering
    // starts at 1, as in the "&col" field of interface paths.
    out << (i ? "," : "") << "\n    {\n      \"collection\": " << i + 1
        << ",\n      \"usage_page\": " << tlc.usage_page << ",\n      \"usage\": " << tlc.usage
        << ",\n      \"report_ids\": [";
    for (size_t k = 0; k < tlc.report_ids.size(); ++k) {
      out << (k ? ", " : "") << int(tlc.report_ids[k]);
    }
    out << "],\n      \"link_collection_nodes\": " << tlc.link_collections.size();
    for (ReportType type : {ReportType::input, ReportType::output, ReportType::feature}) {
      const auto& caps = tlc.caps[static_cast<size_t>(type)];
      out << ",\n      \"" << report_type_name(type)
          << "\": {\n        \"report_byte_length\": " << tlc.report_byte_length(type)
          << ",\n        \"button_caps\": " << tlc.button_caps(type).size()
          << ",\n        \"value_caps\": " << tlc.value_caps(type).size()
          << ",\n        \"caps\": [";
      for (size_t k = 0; k < caps.size(); ++k) {
        out << (k ? "," : "") << "\n          " << cap_json(caps[k]);
      }
      // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its
      // own.
      out << (caps.empty() ? "]" : "\n        ]") << "\n      }";
    }
    out << "\n    }";
  }
  out << (descriptor.collections.empty() ? "]" : "\n  ]") << "\n}\n";
  return out.str();
}

}  // namespace zova::hid
