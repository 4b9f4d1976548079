#include "device/command_report.h"

#include <cstdio>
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
  char line[128];
  std::snprintf(line, sizeof line,
                "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x "
                "%02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  "
                "%02x %02x %02x %02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24],
                b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
  return line;
}

}  // namespace zova
