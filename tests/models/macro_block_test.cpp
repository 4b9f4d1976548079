// The macro block sent to keyboards and mice (and, with four entries, the shooting block).

#include "models/shared/macro_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace zova::models {
namespace {

MacroEvent event(int type, int button, bool down, std::int64_t delay) {
  return {type, button, down, delay};
}

TEST(MacroBlock, LayoutOfTwoMacros) {
  const std::vector<MacroEventList> macros = {
      {event(10, 0x04, true, 300), event(10, 0x04, false, 70000)},
      {event(1, 0x01, true, 0x1234)},
  };
  ASSERT_EQ(macro_block_length(macros), 16u + 12 + 12);
  const std::vector<std::uint8_t> expected = {
      0xAA, 0x55, 40,   0,    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
      20,   0,    32,   0,                                         // entry offsets
      2,    0,    0,    0,                                         // macro 0: 2 events
      0x2C, 0x01, 0x8A, 0x04,                                      // 300 ms, key down
      0xFF, 0xFF, 0x0A, 0x04,                                      // 70000 ms sent as 65535
      1,    0,    0,    0,                                         // macro 1: 1 event
      0x34, 0x12, 0x81, 0x01,
  };
  EXPECT_EQ(build_macro_block(macros), expected);
}

TEST(MacroBlock, ShootingBlockOfFourEntries) {
  // Four patterns of 10, 0, 5 and 20 events: 16 + 24 + 140 bytes.
  const std::vector<MacroEventList> patterns = {
      MacroEventList(10), {}, MacroEventList(5), MacroEventList(20)};
  const auto block = build_macro_block(patterns);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->size(), 180u);
  EXPECT_EQ((*block)[2], 180);
  EXPECT_EQ((*block)[4], 4);
  // Offsets 24, 68, 72, 96.
  EXPECT_EQ(std::vector<std::uint8_t>(block->begin() + 16, block->begin() + 24),
            (std::vector<std::uint8_t>{24, 0, 68, 0, 72, 0, 96, 0}));
  EXPECT_EQ((*block)[96], 20);
}

TEST(MacroBlock, TooLongForTheLengthField) {
  const std::vector<MacroEventList> macros(1, MacroEventList(16380));  // 16 + 6 + 65520 bytes
  EXPECT_FALSE(build_macro_block(macros));
  EXPECT_EQ(plan_macro_download(macros, 1u << 20).result, -1);
}

TEST(MacroDownload, CapacityDecidesWhetherAnythingIsSent) {
  struct Case {
    std::vector<std::size_t> events;  // per macro
    std::size_t capacity;
    int result;
    std::size_t sent;  // block length, 0 for nothing
  };
  const Case cases[] = {
      {{200}, 6 * 128, 14, 0},       // 822 bytes against 768
      {{187}, 6 * 128, 1, 0},        // 770: two bytes over still counts one event
      {{186}, 6 * 128, 0, 766},      // fits
      {{100, 85}, 6 * 128, 0, 768},  // exactly full
      {{0}, 0, 6, 0},                // no macro memory: 22 bytes over
      {{}, 0, 0, 0},                 // no macros: nothing to send
  };
  for (const Case& c : cases) {
    std::vector<MacroEventList> macros;
    for (std::size_t n : c.events) macros.emplace_back(n, event(10, 4, true, 5));
    const MacroDownload d = plan_macro_download(macros, c.capacity);
    EXPECT_EQ(d.result, c.result) << macros.size() << " macros, capacity " << c.capacity;
    EXPECT_EQ(d.block.size(), c.sent) << macros.size() << " macros, capacity " << c.capacity;
  }
}

}  // namespace
}  // namespace zova::models
