#pragma once
// The 64-byte command report of the keyboard, mouse, mouse pad and headset, its checksum, the
// command codes and the result codes of every command operation.
//
//   byte 0      report id 0x04
//   bytes 1, 2  16-bit sum of bytes 3..63, little-endian (computed last)
//   byte 3      command code
//   byte 4      data length of this report (at most 56)
//   bytes 5, 6  offset, little-endian
//   byte 7      0 (the device's status byte in a reply)
//   bytes 8..63 data; unused bytes are 0

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zova {

inline constexpr size_t kCommandReportSize = 64;
inline constexpr uint8_t kCommandReportId = 0x04;
inline constexpr size_t kCommandDataOffset = 8;
inline constexpr size_t kCommandDataMax = kCommandReportSize - kCommandDataOffset;  // 56
inline constexpr size_t kReplyStatusByte = 7;
inline constexpr uint8_t kStatusFailureFF = 0xFF;
inline constexpr uint8_t kStatusFailureFE = 0xFE;
// Reply code of a 2.4G receiver that has no device linked.
inline constexpr uint8_t kNoLinkReplyCode = 0xAA;

enum class CommandCode : uint8_t {
  BeginConfig = 0x01,
  EndConfig = 0x02,
  ReadDeviceInfo = 0x03,
  WriteDeviceInfo = 0x04,
  ReadProfileData = 0x05,
  WriteProfileData = 0x06,
  ReadKeyMap = 0x07,
  WriteKeyMap = 0x09,
  ReadKeyColors = 0x0A,
  WriteKeyColors = 0x0B,
  WriteLightFrame = 0x12,
  WriteMacroData = 0x15,
  WriteShootData = 0x17,
  ReadStatus = 0x1A,
  ReadKeyLedIndex = 0x1B,
  StartHostLighting = 0x1C,
  WriteKeyMap2 = 0x27,
  QueryLink = 0xAA,
};

// Result codes of the command operations (signed 32-bit).
inline constexpr int kResultOk = 1;
inline constexpr int kResultNoReply = 0;       // channel not open, or no reply could be read
inline constexpr int kResultWriteFailed = -1;  // the report could not be written
inline constexpr int kResultNoLink = -101;     // 2.4G: the receiver has no linked device
inline constexpr int kResultStatusFF = -102;   // device status byte 0xFF
inline constexpr int kResultStatusFE = -103;   // device status byte 0xFE
inline constexpr int kResultBadKeyMapPage = -201;

// The 34-byte device information block.
inline constexpr size_t kDeviceInfoSize = 34;
// Longest key map (and LED index table, light frame) a device may announce.
inline constexpr size_t kKeyMapMax = 512;

using CommandReport = std::array<uint8_t, kCommandReportSize>;

// Sum of bytes 3..63 as unsigned bytes, low 16 bits.
uint16_t command_checksum(const uint8_t* report);
// Stores the checksum in bytes 1 and 2; call after every other byte is in place.
void seal_command_report(uint8_t* report);
// True when bytes 1, 2 hold the checksum of bytes 3..63.
bool command_checksum_ok(const uint8_t* report);

// Builds a sealed report: id, code, length, offset, byte 7 = 0 and `length` data bytes from
// `data` (nullptr: zeros). `length` above 56 is cut to 56 data bytes but kept in byte 4.
CommandReport make_command_report(CommandCode code, uint8_t length, uint16_t offset,
                                  const uint8_t* data = nullptr);

// Formats 32 bytes as one debug line: groups of four, three blanks between the first four
// groups and two between the last four.
std::string format_report_half(const uint8_t* bytes32);

}  // namespace zova
