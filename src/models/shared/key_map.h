#pragma once
// Key maps shared by the device classes that own a key map (keyboard, mouse): where each key index
// sits on the device, which macros the keys use, and the key map written to the device.
//
// The device reports its key map as 3 bytes per device position (category, parameter 1,
// parameter 2). A key index is found on the device by its factory action: the first position
// whose factory bytes equal the key's row of the kind's key table. Keys whose row is 20/00/00
// therefore share the first position that reads 20/00/00.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/device_records.h"

namespace zova::models {

// A factory key action: category, parameter 1, parameter 2.
using KeyAction = std::array<std::uint8_t, 3>;

// How a kind lays out its key indices.
struct KeyMapShape {
  // Position map value of a key index without a device position (255 keyboard, 170 mouse).
  std::uint8_t no_position = 255;
  // Key indices below this one may be written to the key map and may use macros.
  int assignable_keys = 0;
};

// Device position of every row of `key_table` (key index order): the first of the positions
// 0 .. position_count - 1 whose three bytes in `factory_map` equal the row; `no_position` when
// none does. Positions that do not fit in `factory_map` are not matched.
std::vector<std::uint8_t> build_position_map(std::span<const std::uint8_t> factory_map,
                                             int position_count,
                                             std::span<const KeyAction> key_table,
                                             std::uint8_t no_position);

// Per key index, the LED index table entry of its position; `no_position` for a key without a
// position or one whose position lies beyond the table.
std::vector<std::uint8_t> build_led_map(std::span<const std::uint8_t> position_map,
                                        std::span<const std::uint8_t> led_table,
                                        std::uint8_t no_position);

// Distinct macro indices in order of first use over the assignable key indices that have a
// position, counting only macro records whose index is below `macro_count`. The position in this
// list is the macro's slot on the device.
std::vector<int> list_used_macros(std::span<const KeySlot> slots,
                                  std::span<const std::uint8_t> position_map,
                                  const KeyMapShape& shape, int macro_count);

// The key map to write: `length` bytes of the factory map (zero past its end), with each
// assignable key that has a position carrying its current record. A macro record is renumbered to
// its device slot (see list_used_macros); one whose macro index is not below `macro_count` is
// written as the key's default record. Other positions keep their factory bytes.
std::vector<std::uint8_t> build_key_map(std::span<const std::uint8_t> factory_map,
                                        std::size_t length, std::span<const KeySlot> slots,
                                        std::span<const std::uint8_t> position_map,
                                        const KeyMapShape& shape, int macro_count);

}  // namespace zova::models
