// Key positions found from the factory key map, the device macro slots of the used macros and
// the key map written back to the device.

#include "models/shared/key_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace zova::models {
namespace {

KeySlot slot(std::uint32_t current, std::uint32_t factory) {
  return {KeyActionRecord::from_assignment(0, current),
          KeyActionRecord::from_assignment(0, factory)};
}

// Factory map of five positions: A, F1, blank, blank, F1 again.
const std::vector<std::uint8_t> kFactory = {0x20, 0x00, 0x04, 0x20, 0x00, 0x3A, 0x20, 0x00,
                                            0x00, 0x20, 0x00, 0x00, 0x20, 0x00, 0x3A};

TEST(PositionMap, FirstMatchingPositionPerKey) {
  const std::vector<KeyAction> table = {
      {0x20, 0x00, 0x3A},                      // F1: positions 1 and 4 -> 1
      {0x20, 0x00, 0x00},                      // two blank keys share position 2
      {0x20, 0x00, 0x00}, {0xA0, 0x1B, 0x00},  // not on the device
      {0x20, 0x00, 0x04},
  };
  EXPECT_EQ(build_position_map(kFactory, 5, table, 255),
            (std::vector<std::uint8_t>{1, 2, 2, 255, 0}));
  // Only the reported positions are searched; the mouse marks missing keys with 170.
  EXPECT_EQ(build_position_map(kFactory, 2, table, 170),
            (std::vector<std::uint8_t>{1, 170, 170, 170, 0}));
  // A count beyond the bytes read does not read past them.
  EXPECT_EQ(build_position_map(std::span(kFactory).first(7), 5, table, 255),
            (std::vector<std::uint8_t>{1, 255, 255, 255, 0}));
}

TEST(LedMap, LedOfEachKeysPosition) {
  const std::vector<std::uint8_t> positions = {1, 255, 0, 3};
  const std::vector<std::uint8_t> leds = {40, 41, 42};
  // Position 3 lies beyond the LED table.
  EXPECT_EQ(build_led_map(positions, leds, 255), (std::vector<std::uint8_t>{41, 255, 40, 255}));
}

// Keys 0-4 sit at positions 3, 0, 2, 1 and none; key 5 has a position but is not assignable.
struct MacroFixture {
  std::vector<std::uint8_t> positions = {3, 0, 2, 1, 255, 4};
  std::vector<std::uint8_t> factory = std::vector<std::uint8_t>(15, 0x11);
  KeyMapShape shape{255, 5};
};

TEST(UsedMacros, DistinctInFirstUseOrderBelowTheMacroCount) {
  MacroFixture f;
  const std::vector<KeySlot> slots = {
      slot(0x700500, 0x200004), slot(0x700200, 0x200005),
      slot(0x710500, 0x200006), slot(0x700700, 0x200007),  // macro 7 of 7: not listed
      slot(0x700300, 0x200008),                            // no position
      slot(0x700400, 0x200009),                            // not assignable
  };
  EXPECT_EQ(list_used_macros(slots, f.positions, f.shape, 7), (std::vector<int>{5, 2}));
  EXPECT_EQ(list_used_macros(slots, f.positions, f.shape, 8), (std::vector<int>{5, 2, 7}));
  EXPECT_TRUE(list_used_macros(slots, f.positions, f.shape, 0).empty());
}

TEST(KeyMap, MacrosRenumberedToDeviceSlotsAndUnknownMacrosFallBack) {
  MacroFixture f;
  const std::vector<KeySlot> slots = {
      slot(0x700509, 0x200004), slot(0x70020A, 0x200005), slot(0x71050B, 0x200006),
      slot(0x700700, 0x200007), slot(0x200010, 0x200008), slot(0x200011, 0x200009),
  };
  const std::vector<std::uint8_t> map =
      build_key_map(f.factory, 15, slots, f.positions, f.shape, 7);
  const std::vector<std::uint8_t> expected = {
      0x70, 0x01, 0x0A,  // position 0: key 1, macro 2 -> slot 1
      0x20, 0x00, 0x07,  // position 1: key 3, macro 7 of 7 -> its default
      0x71, 0x00, 0x0B,  // position 2: key 2, macro 5 -> slot 0
      0x70, 0x00, 0x09,  // position 3: key 0, macro 5 -> slot 0
      0x11, 0x11, 0x11,  // position 4: key 5 is not assignable, factory bytes stay
  };
  EXPECT_EQ(map, expected);
}

TEST(KeyMap, LengthFollowsTheDeviceNotTheFactoryCopy) {
  MacroFixture f;
  const std::vector<KeySlot> slots(6, slot(0x200004, 0x200004));
  // Shorter than the factory copy: positions past the end are not written.
  EXPECT_EQ(build_key_map(f.factory, 6, slots, f.positions, f.shape, 0),
            (std::vector<std::uint8_t>{0x20, 0x00, 0x04, 0x20, 0x00, 0x04}));
  // Longer: zero past the factory bytes.
  const std::vector<std::uint8_t> longer =
      build_key_map(std::span(f.factory).first(3), 9, {}, f.positions, f.shape, 0);
  EXPECT_EQ(longer, (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace zova::models
