// The simulated firmware on its own: how it answers command reports and what its factory
// memory holds.

#include <gtest/gtest.h>

#include <set>

#include "device/command_report.h"
#include "sim/firmware.h"

namespace zova::sim {
namespace {

// Sends one command through the firmware and returns its reply, so a test can index status or data
// bytes directly. A refused report is only a non-fatal failure: the caller then goes on with a
// report that started as zeros, whose status byte 7 would read as success, so the EXPECT_TRUE is
// what reveals it.
CommandReport ask(DeviceFirmware& firmware, CommandCode code, uint8_t length, uint16_t offset,
                  const std::vector<uint8_t>& data = {}) {
  // An empty vector becomes a null data pointer. The length travels separately, so a caller that
  // passes data must keep it equal to the vector's size.
  const CommandReport report =
      make_command_report(code, length, offset, data.empty() ? nullptr : data.data());
  CommandReport reply{};
  EXPECT_TRUE(firmware.handle(report.data(), report.size(), reply));
  return reply;
}

TEST(SimFirmware, ReadsEchoTheCommandAndCarryTheData) {
  DeviceFirmware keyboard(keyboard_image());
  const CommandReport reply = ask(keyboard, CommandCode::ReadDeviceInfo, 34, 0);
  EXPECT_EQ(reply[0], kCommandReportId);
  EXPECT_EQ(reply[3], 0x03);
  EXPECT_EQ(reply[4], 34);
  EXPECT_EQ(reply[kReplyStatusByte], 0);
  // Reply data starts at byte 8, so `8 + n` is byte n of the device information block. 32 units of
  // 128 bytes make 4096 bytes of macro memory.
  EXPECT_EQ(reply[8 + 5], 122);  // device positions
  EXPECT_EQ(reply[8 + 6], 32);   // macro memory, 128-byte units
  EXPECT_EQ(reply[8 + 7], 0);    // first use
  EXPECT_TRUE(command_checksum_ok(reply.data()));
}

TEST(SimFirmware, WritesLandInTheAddressedArea) {
  DeviceFirmware keyboard(keyboard_image());
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(ask(keyboard, CommandCode::WriteProfileData, 5, 66, bytes)[7], 0);
  const auto memory = keyboard.parameter_memory();
  EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 66, memory.begin() + 71), bytes);
  // The five bytes take 4090 to 4094 and so still fit the 4096-byte area; the last one, 5, lands
  // at 4094.
  EXPECT_EQ(ask(keyboard, CommandCode::WriteMacroData, 5, 4090, bytes)[7], 0);
  EXPECT_EQ(keyboard.macro_area()[4094], 5);
  // The offset is 1543 (0x0607), which does not fit in one byte, so this also checks that both
  // offset bytes are honoured.
  EXPECT_EQ(ask(keyboard, CommandCode::WriteKeyColors, 5, 512 * 3 + 7, bytes)[7], 0);
  EXPECT_EQ(keyboard.key_colours()[512 * 3 + 7], 1);
  EXPECT_EQ(ask(keyboard, CommandCode::WriteKeyMap2, 5, 0, bytes)[7], 0);
  EXPECT_EQ(keyboard.key_map2()[4], 5);
  EXPECT_EQ(keyboard.key_map()[4], keyboard_image().key_map[4]);  // first map untouched
}

TEST(SimFirmware, StatusBytesForBadReports) {
  DeviceFirmware keyboard(keyboard_image());
  struct Case {
    const char* what;
    CommandReport report;
    uint8_t status;
  };
  CommandReport bad_sum = make_command_report(CommandCode::BeginConfig, 0, 0);
  // One bit is flipped without sealing again, so the checksum no longer matches the contents.
  bad_sum[1] ^= 0x01;
  CommandReport unknown = make_command_report(CommandCode::BeginConfig, 0, 0);
  unknown[3] = 0x55;
  // Sealed again after the code was changed. Otherwise the checksum would be refused first, with
  // 0xFF, and the unknown command code would not be tested.
  seal_command_report(unknown.data());
  // The refused ranges sit at their limits: 8 bytes at 4092 end at 4100, four past the macro area,
  // and 57 is one above the longest data length.
  const Case cases[] = {
      {"checksum", bad_sum, 0xFF},
      {"unknown command", unknown, 0xFE},
      {"macro area end", make_command_report(CommandCode::WriteMacroData, 8, 4092), 0xFE},
      {"length above 56", make_command_report(CommandCode::ReadKeyMap, 57, 0), 0xFE},
      {"past the key map", make_command_report(CommandCode::ReadKeyMap, 1, 512), 0xFE},
      {"no shooting area", make_command_report(CommandCode::WriteShootData, 4, 0), 0xFE},
  };
  for (const Case& c : cases) {
    CommandReport reply{};
    // A command report with a bad checksum, code or range is still answered; the refusal shows
    // only in reply byte 7, so a true result from handle does not mean success.
    ASSERT_TRUE(keyboard.handle(c.report.data(), c.report.size(), reply)) << c.what;
    EXPECT_EQ(reply[7], c.status) << c.what;
  }
  // Not a command report: no answer at all.
  CommandReport other = make_command_report(CommandCode::BeginConfig, 0, 0);
  other[0] = 0x03;
  CommandReport reply{};
  EXPECT_FALSE(keyboard.handle(other.data(), other.size(), reply));
  EXPECT_FALSE(keyboard.handle(other.data(), 10, reply));
}

TEST(SimFirmware, ForcedStatusOnRequest) {
  DeviceFirmware mouse(mouse_image());
  // Arguments are the status, how many replies it applies to, and optionally the command.
  // BeginConfig neither fails nor uses up the forced reply; the first ReadStatus takes it and the
  // second succeeds.
  mouse.fail_next(0xFE, 1, CommandCode::ReadStatus);
  EXPECT_EQ(ask(mouse, CommandCode::BeginConfig, 0, 0)[7], 0);  // other commands unaffected
  EXPECT_EQ(ask(mouse, CommandCode::ReadStatus, 6, 0)[7], 0xFE);
  const CommandReport reply = ask(mouse, CommandCode::ReadStatus, 6, 0);
  EXPECT_EQ(reply[7], 0);
  EXPECT_EQ(reply[8], 85);  // battery
  // Without a command code the next two commands fail whatever they are, and the third succeeds.
  mouse.fail_next(0xFF, 2);
  EXPECT_EQ(ask(mouse, CommandCode::EndConfig, 0, 0)[7], 0xFF);
  EXPECT_EQ(ask(mouse, CommandCode::BeginConfig, 0, 0)[7], 0xFF);
  EXPECT_EQ(ask(mouse, CommandCode::BeginConfig, 0, 0)[7], 0);
}

TEST(SimFirmware, ConfigStateAndHostLighting) {
  DeviceFirmware keyboard(keyboard_image());
  ask(keyboard, CommandCode::BeginConfig, 0, 0);
  EXPECT_TRUE(keyboard.in_config());
  ask(keyboard, CommandCode::EndConfig, 0, 0);
  EXPECT_FALSE(keyboard.in_config());
  EXPECT_FALSE(keyboard.host_lighting());
  ask(keyboard, CommandCode::StartHostLighting, 0, 0);
  EXPECT_TRUE(keyboard.host_lighting());
  EXPECT_EQ(keyboard.begin_count(), 1);
  EXPECT_EQ(keyboard.end_count(), 1);
  EXPECT_EQ(keyboard.received().size(), 3u);
  // Writes are counted when they come outside a configuration sequence.
  const std::vector<uint8_t> bytes = {1, 2};
  ask(keyboard, CommandCode::WriteProfileData, 2, 0, bytes);
  ask(keyboard, CommandCode::WriteLightFrame, 2, 0, bytes);  // not configuration
  // Only the profile write counts; the light frame is sent outside a configuration sequence as a
  // matter of course.
  EXPECT_EQ(keyboard.writes_outside_config(), 1);
  ask(keyboard, CommandCode::BeginConfig, 0, 0);
  ask(keyboard, CommandCode::WriteKeyMap, 2, 0, bytes);
  ask(keyboard, CommandCode::EndConfig, 0, 0);
  EXPECT_EQ(keyboard.writes_outside_config(), 1);
}

TEST(SimFirmware, ReceiverAnswersNoLinkWithAA) {
  // The mouse is shared with the receiver, so its received() list shows which commands were
  // forwarded.
  auto mouse = std::make_shared<DeviceFirmware>(mouse_image());
  ReceiverFirmware receiver(mouse);
  const CommandReport query = make_command_report(CommandCode::QueryLink, 0, 0);
  CommandReport reply{};
  ASSERT_TRUE(receiver.handle(query.data(), query.size(), reply));
  // A normal reply echoes the command code in byte 3; 0xAA there marks the receiver's own answer.
  // For QueryLink, byte 8 then gives the link state: 0xFF linked, 0x00 not linked.
  EXPECT_EQ(reply[3], 0xAA);
  EXPECT_EQ(reply[8], 0xFF);

  receiver.set_linked(false);
  const CommandReport info = make_command_report(CommandCode::ReadDeviceInfo, 24, 0);
  ASSERT_TRUE(receiver.handle(info.data(), info.size(), reply));
  EXPECT_EQ(reply[3], 0xAA);
  ASSERT_TRUE(receiver.handle(query.data(), query.size(), reply));
  EXPECT_EQ(reply[3], 0xAA);
  EXPECT_EQ(reply[8], 0x00);
  EXPECT_TRUE(mouse->received().empty());  // nothing reached the mouse

  receiver.set_linked(true);
  ASSERT_TRUE(receiver.handle(info.data(), info.size(), reply));
  EXPECT_EQ(reply[3], 0x03);
  EXPECT_EQ(reply[8 + 11], 50);  // DPI step
  // Only the information read counts; the receiver answered the link queries itself.
  EXPECT_EQ(mouse->received().size(), 1u);
}

// The keyboard's positions carry the key index table's actions, every key index 0..125 that has
// a switch finds exactly its own position, and the LED index table is a permutation.
TEST(SimFirmware, KeyboardFactoryLayoutMatchesTheKeyIndexTable) {
  const FirmwareImage image = keyboard_image();
  const size_t positions = image.device_info[5];
  ASSERT_EQ(positions * 3, image.key_map.size());
  ASSERT_LE(positions * 3, kKeyMapMax);
  // Key indices without a switch. 126 indices less these 4 leave 122, the position count in the
  // device information block.
  const std::set<int> gaps = {18, 19, 20, 104};
  for (int key = 0; key < 126; ++key) {
    const auto action = keyboard_key_action(key);
    int found = -1;
    // Each position holds a three-byte action; the search stops at the first match and leaves
    // `found` at -1 when there is none.
    for (size_t p = 0; p < positions && found < 0; ++p) {
      if (image.key_map[3 * p] == action[0] && image.key_map[3 * p + 1] == action[1] &&
          image.key_map[3 * p + 2] == action[2]) {
        found = static_cast<int>(p);
      }
    }
    if (gaps.count(key) != 0) {
      EXPECT_EQ(found, -1) << key;
    } else {
      // Must be fatal, because a `found` of -1 would index in front of the position table on the
      // next line.
      ASSERT_GE(found, 0) << key;
      EXPECT_EQ(keyboard_position_keys()[found], key);
    }
  }
  EXPECT_EQ(keyboard_key_action(0), (std::array<uint8_t, 3>{0x20, 0x00, 0x29}));
  EXPECT_EQ(keyboard_key_action(12), (std::array<uint8_t, 3>{0x20, 0x00, 0x45}));
  EXPECT_EQ(keyboard_key_action(64), (std::array<uint8_t, 3>{0x20, 0x00, 0x04}));
  EXPECT_EQ(keyboard_key_action(122), (std::array<uint8_t, 3>{0xD0, 0xA2, 0x03}));
  // The set drops duplicates. As many distinct unsigned values as positions, with the largest
  // being positions - 1, can only be 0 to positions - 1.
  std::set<uint8_t> leds(image.led_index.begin(), image.led_index.end());
  EXPECT_EQ(leds.size(), positions);
  EXPECT_EQ(*leds.rbegin(), positions - 1);
}

TEST(SimFirmware, MouseInfoBlockCarriesItsDpiParameters) {
  const FirmwareImage image = mouse_image();
  EXPECT_EQ(image.device_info[5], 16);
  // Two-byte values are stored low byte first: 0x89 at 9 and 0x33 at 10 give 0x3389.
  EXPECT_EQ(image.device_info[9] | (image.device_info[10] << 8), 0x3389);
  EXPECT_EQ(image.device_info[11], 50);
  EXPECT_EQ(image.device_info[12], 199);
  EXPECT_EQ(image.device_info[14] | (image.device_info[15] << 8), 100);
  // Active slot 0; its block at 0 names stage 1 active.
  EXPECT_EQ(image.parameter_memory[0], 0);
  EXPECT_EQ(image.parameter_memory[12], 1);
  // The following block starts 128 bytes further on and has the same layout.
  EXPECT_EQ(image.parameter_memory[128 + 12], 1);
}

}  // namespace
}  // namespace zova::sim
