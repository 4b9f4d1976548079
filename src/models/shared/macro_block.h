#pragma once
// The block in which macros (and, on the mouse, shooting patterns) are sent to a device:
//
//   0   2   0x55AA, little-endian
//   2   2   total length of the block
//   4   2   number of entries n
//   6  10   zero
//  16  2n   offset of each entry from the start of the block, in slot order
//  ...      per entry: 2 bytes event count, 2 bytes zero, 4 bytes per event
//
// All 16-bit values are little-endian. An event is its device form from the macro store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/macro_store.h"

namespace zova::models {

using MacroEventList = std::vector<MacroEvent>;

// Length of the block holding `entries`: 16 + 6n + 4 x (all events).
std::size_t macro_block_length(std::span<const MacroEventList> entries);

// The block, entries in slot order and events in list order; nothing when its length does not fit
// the 16-bit length field.
std::optional<std::vector<std::uint8_t>> build_macro_block(std::span<const MacroEventList> entries);

// How many events too many a block of `length` bytes holds for `capacity` bytes of device memory:
// (length - capacity) / 4 + 1, or 0 when it fits.
int macro_block_overrun(std::size_t length, std::size_t capacity);

// What to send for a macro download into `capacity` bytes of device memory.
struct MacroDownload {
  // 0 sent or nothing to send; n > 0 the macros hold n events too many; -1 no block could be made.
  int result = 0;
  // The block to write; empty when nothing is to be sent.
  std::vector<std::uint8_t> block;
};

// No macros: nothing to send. Too large for the device: the overrun, nothing to send.
MacroDownload plan_macro_download(std::span<const MacroEventList> macros, std::size_t capacity);

}  // namespace zova::models
