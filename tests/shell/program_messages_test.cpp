/*
 * Checks the device list reply byte by byte: 1024 bytes that begin with 17 little-endian 32-bit
 * words and hold zeros after them.
 */
#include "shell/program_messages.h"

#include <gtest/gtest.h>

namespace zova {
namespace {

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t offset) {
  // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

TEST(DeviceListReply, HoldsTheHeaderAndTheFourKindsInTableOrder) {
  const std::vector<uint8_t> reply = device_list_reply();
  ASSERT_EQ(reply.size(), 1024u);
  const uint32_t expected[] = {2,      3,      0, 2, 4,  //
                               0x320F, 0x50EF, 2,        // mouse
                               0x320F, 0x5055, 1,        // keyboard
                               0x320F, 0x1004, 3,        // mouse pad
                               0x0C76, 0x1630, 7};       // headset
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(u32_at(reply, 4 * i), expected[i]) << i;
  // The words end at 4 * 17 = 68.
  for (size_t offset = 4 * std::size(expected); offset < reply.size(); ++offset) {
    ASSERT_EQ(reply[offset], 0) << offset;
  }
}

}  // namespace
}  // namespace zova
