/*
 * Translates between key indices and device positions and builds the key map to send.
 * build_position_map finds each key's position from the factory map, and its result feeds the
 * other three functions. build_key_map calls list_used_macros itself to turn macro indices into
 * device slots. Both must therefore get the same slots, shape and macro count as the code that
 * orders the macros for sending, or keys would point at the wrong macro.
 */
#include "models/shared/key_map.h"

#include <algorithm>

namespace zova::models {
namespace {

std::size_t map_offset(std::uint8_t position) {
  return std::size_t{position} * 3;
}

bool position_matches(std::span<const std::uint8_t> factory_map, int position,
                      const KeyAction& row) {
  const std::size_t at = std::size_t(position) * 3;
  // The length check comes first, so a truncated factory map ends in no match instead of a read
  // past its end.
  return at + 3 <= factory_map.size() &&
         std::equal(row.begin(), row.end(), factory_map.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t assignable_count(std::span<const KeySlot> slots,
                             std::span<const std::uint8_t> position_map, const KeyMapShape& shape) {
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // limit.
  const std::size_t limit = static_cast<std::size_t>(std::max(shape.assignable_keys, 0));
  return std::min({limit, slots.size(), position_map.size()});
}

bool uses_listed_macro(const KeyActionRecord& record, int macro_count) {
  return is_macro_category(record.category) && int{record.param1} < macro_count;
}

}  // namespace

std::vector<std::uint8_t> build_position_map(std::span<const std::uint8_t> factory_map,
                                             int position_count,
                                             std::span<const KeyAction> key_table,
                                             std::uint8_t no_position) {
  std::vector<std::uint8_t> positions(key_table.size(), no_position);
  // Positions are stored in one byte.
  const int last = std::min(position_count, 256);
  for (std::size_t key = 0; key < key_table.size(); ++key) {
    for (int p = 0; p < last; ++p) {
      if (position_matches(factory_map, p, key_table[key])) {
        positions[key] = static_cast<std::uint8_t>(p);
        // Stopping at the first match gives keys with identical rows the same position.
        break;
      }
    }
  }
  return positions;
}

std::vector<std::uint8_t> build_led_map(std::span<const std::uint8_t> position_map,
                                        std::span<const std::uint8_t> led_table,
                                        std::uint8_t no_position) {
  std::vector<std::uint8_t> leds(position_map.size(), no_position);
  for (std::size_t key = 0; key < position_map.size(); ++key) {
    const std::uint8_t p = position_map[key];
    if (p != no_position && p < led_table.size()) leds[key] = led_table[p];
  }
  return leds;
}

std::vector<int> list_used_macros(std::span<const KeySlot> slots,
                                  std::span<const std::uint8_t> position_map,
                                  const KeyMapShape& shape, int macro_count) {
  std::vector<int> used;
  const std::size_t count = assignable_count(slots, position_map, shape);
  for (std::size_t key = 0; key < count; ++key) {
    if (position_map[key] == shape.no_position) continue;
    const KeyActionRecord& record = slots[key].current;
    if (!uses_listed_macro(record, macro_count)) continue;
    // The linear search keeps first-use order: keys using macros 7, 2 and 7 give {7, 2}, so macro
    // 7 gets slot 0 and macro 2 slot 1.
    if (std::find(used.begin(), used.end(), int{record.param1}) == used.end())
      used.push_back(record.param1);
  }
  return used;
}

std::vector<std::uint8_t> build_key_map(std::span<const std::uint8_t> factory_map,
                                        std::size_t length, std::span<const KeySlot> slots,
                                        std::span<const std::uint8_t> position_map,
                                        const KeyMapShape& shape, int macro_count) {
  std::vector<std::uint8_t> map(length, 0);
  std::copy_n(factory_map.begin(), std::min(length, factory_map.size()), map.begin());
  const std::vector<int> device_slots = list_used_macros(slots, position_map, shape, macro_count);
  const std::size_t count = assignable_count(slots, position_map, shape);
  for (std::size_t key = 0; key < count; ++key) {
    const std::uint8_t p = position_map[key];
    // Position 10 covers bytes 30-32, so it needs a length of at least 33.
    if (p == shape.no_position || map_offset(p) + 3 > length) continue;
    // Works on a copy, so the caller's slots keep their macro indices while the map gets device
    // slots.
    KeyActionRecord record = slots[key].current;
    if (uses_listed_macro(record, macro_count)) {
      // The search always succeeds, because list_used_macros applied the same macro test to a
      // range of keys that includes this one.
      const auto slot = std::find(device_slots.begin(), device_slots.end(), int{record.param1});
      record.param1 = static_cast<std::uint8_t>(slot - device_slots.begin());
    } else if (is_macro_category(record.category)) {
      record = slots[key].factory;
    }
    // When several keys share a position, the one with the highest index is written last and wins.
    map[map_offset(p)] = record.category;
    map[map_offset(p) + 1] = record.param1;
    map[map_offset(p) + 2] = record.param2;
  }
  return map;
}

}  // namespace zova::models
