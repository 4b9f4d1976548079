#pragma once
// The light bytes of a device kind's settings block: where the light effect record goes in the
// block that the settings write sends to device memory. The other bytes of a block belong to the
// device classes and are left as they are.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/device_records.h"

namespace zova::lighting {

// Mode byte of the modes whose frames the host streams.
inline constexpr std::uint8_t kHostDrivenMarker = 0xFE;

struct SettingsBlockShape {
  std::size_t size = 0;    // bytes of the block, 0 for a kind without one
  std::size_t stride = 0;  // the block of slot s lies at s × stride
};
SettingsBlockShape settings_block_shape(int kind);

// The mode byte the device receives: the code of the record's mode index in the kind's mode list
// (an index beyond the list, or beyond the kind's last mode, uses the code of mode 0; an empty
// list gives 0), or the host-driven marker: keyboard when that code is 29 or 30, mouse when the
// mode index is 11.
std::uint8_t device_mode_byte(int kind, const std::vector<int>& codes, std::uint8_t mode_index);

// Copies the record into the light bytes of `block` for `kind`; `byte0` is byte 0 of the
// keyboard and mouse blocks. False (block unchanged) when the kind has no block or `block` is
// shorter than the kind's block.
bool write_light_bytes(int kind, const LightEffectRecord& record, const std::vector<int>& codes,
                       std::uint8_t byte0, std::span<std::uint8_t> block);

}  // namespace zova::lighting
