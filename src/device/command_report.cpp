#include "device/command_report.h"

#include <cstring>

namespace zova {

uint16_t command_checksum(const uint8_t* report) {
  uint32_t sum = 0;
  for (size_t i = 3; i < kCommandReportSize; ++i) sum += report[i];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

void seal_command_report(uint8_t* report) {
  const uint16_t sum = command_checksum(report);
  report[1] = static_cast<uint8_t>(sum & 0xFF);
  report[2] = static_cast<uint8_t>(sum >> 8);
}

bool command_checksum_ok(const uint8_t* report) {
  const uint16_t sum = command_checksum(report);
  return report[1] == (sum & 0xFF) && report[2] == (sum >> 8);
}

CommandReport make_command_report(CommandCode code, uint8_t length, uint16_t offset,
                                  const uint8_t* data) {
  CommandReport report{};
  report[0] = kCommandReportId;
  report[3] = static_cast<uint8_t>(code);
  report[4] = length;
  report[5] = static_cast<uint8_t>(offset & 0xFF);
  report[6] = static_cast<uint8_t>(offset >> 8);
  report[7] = 0;
  if (data != nullptr) {
    const size_t n = length < kCommandDataMax ? length : kCommandDataMax;
    std::memcpy(report.data() + kCommandDataOffset, data, n);
  }
  seal_command_report(report.data());
  return report;
}

std::string format_report_half(const uint8_t* b) {
  // "%02x" per byte, one blank between bytes, three after each of the first three groups of
  // four and two after each later group (what the debug output has always shown).
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(104);
  for (int i = 0; i < 32; ++i) {
    if (i > 0) {
      if (i % 4 != 0) {
        line += ' ';
      } else {
        line.append(i <= 12 ? 3 : 2, ' ');
      }
    }
    line += kHex[b[i] >> 4];
    line += kHex[b[i] & 0x0F];
  }
  return line;
}

}  // namespace zova
