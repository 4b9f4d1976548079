/*
 * Lays macros out as one block with a header, an offset table and the entries, and decides whether
 * it can be sent. plan_macro_download checks the device capacity before build_macro_block checks
 * the 16-bit limit.
 */
#include "models/shared/macro_block.h"

#include <limits>
#include <utility>

namespace zova::models {
namespace {

constexpr std::size_t kHeaderLength = 16;
constexpr std::uint16_t kBlockMark = 0x55AA;

void put_u16(std::vector<std::uint8_t>& block, std::size_t at, std::size_t value) {
  block[at] = static_cast<std::uint8_t>(value & 0xFF);
  block[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::size_t macro_block_length(std::span<const MacroEventList> entries) {
  std::size_t length = kHeaderLength + 6 * entries.size();
  for (const MacroEventList& events : entries) length += 4 * events.size();
  return length;
}

std::optional<std::vector<std::uint8_t>> build_macro_block(
    std::span<const MacroEventList> entries) {
  const std::size_t length = macro_block_length(entries);
  constexpr std::size_t kMaxLength = std::numeric_limits<std::uint16_t>::max();
  // Each event count has a 16-bit field too, but it cannot exceed the block length.
  if (length > kMaxLength) return std::nullopt;
  std::vector<std::uint8_t> block(length, 0);
  put_u16(block, 0, kBlockMark);
  put_u16(block, 2, length);
  put_u16(block, 4, entries.size());
  // Entries start right after the offset table. For two macros of 3 and 1 events, the first starts
  // at 20 and the second at 20 + 4 + 12 = 36, and the block ends at 44, matching
  // macro_block_length.
  std::size_t at = kHeaderLength + 2 * entries.size();
  for (std::size_t n = 0; n < entries.size(); ++n) {
    put_u16(block, kHeaderLength + 2 * n, at);
    put_u16(block, at, entries[n].size());
    at += 4;
    for (const MacroEvent& event : entries[n]) {
      const std::array<std::uint8_t, 4> bytes = macro_event_device_bytes(event);
      std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
      at += 4;
    }
  }
  return block;
}

int macro_block_overrun(std::size_t length, std::size_t capacity) {
  if (length <= capacity) return 0;
  // The added 1 makes even a partial excess count: 44 bytes into 42 gives 2 / 4 + 1 = 1.
  return static_cast<int>((length - capacity) / 4 + 1);
}

MacroDownload plan_macro_download(std::span<const MacroEventList> macros, std::size_t capacity) {
  if (macros.empty()) return {};
  const int overrun = macro_block_overrun(macro_block_length(macros), capacity);
  if (overrun > 0) return {overrun, {}};
  std::optional<std::vector<std::uint8_t>> block = build_macro_block(macros);
  // Reached only when the capacity exceeds 65535, since a smaller one reports an overrun first.
  if (!block) return {-1, {}};
  return {0, std::move(*block)};
}

}  // namespace zova::models
