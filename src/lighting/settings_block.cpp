#include "lighting/settings_block.h"

#include <algorithm>

#include "device/catalogue.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

// The highest mode index each kind defines; a record beyond it (read from a file) is sent as
// mode 0 even when a longer list would have an entry there.
int last_mode_of(int kind) {
  switch (kind) {
    case kDeviceKeyboard:
      return 30;
    case kDeviceMouse:
      return 11;
    case kDeviceMousePad:
    case kDeviceHeadset:
      return 8;
    default:
      return -1;
  }
}

std::uint8_t low_byte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// The device counts speed the other way round; a level above 4 (from a file) is sent as 0.
std::uint8_t device_speed(std::uint8_t level) {
  return static_cast<std::uint8_t>(4 - std::min<int>(level, 4));
}

// Bytes 1..8 common to every kind except [4] direction, which the pad and headset keep.
void write_common(const LightEffectRecord& r, std::uint8_t mode, std::span<std::uint8_t> b) {
  b[1] = mode;
  b[2] = r[lr::kBrightness];
  b[3] = device_speed(r[lr::kSpeed]);
  b[5] = r[lr::kMultiColour];
  b[6] = r[lr::kRed];
  b[7] = r[lr::kGreen];
  b[8] = r[lr::kBlue];
}

}  // namespace

SettingsBlockShape settings_block_shape(int kind) {
  switch (kind) {
    case kDeviceKeyboard:
      return {34, 33};
    case kDeviceMouse:
      return {71, 128};
    case kDeviceMousePad:
    case kDeviceHeadset:
      return {21, 64};
    default:
      return {};
  }
}

std::uint8_t device_mode_byte(int kind, const std::vector<int>& codes, std::uint8_t mode_index) {
  if (codes.empty()) return 0;
  const bool known = static_cast<std::size_t>(mode_index) < codes.size() &&
                     static_cast<int>(mode_index) <= last_mode_of(kind);
  const int code = codes[known ? mode_index : 0];
  if (kind == kDeviceKeyboard && (code == 29 || code == 30)) return kHostDrivenMarker;
  if (kind == kDeviceMouse && known && mode_index == 11) return kHostDrivenMarker;
  return low_byte(code);
}

bool write_light_bytes(int kind, const LightEffectRecord& record, const std::vector<int>& codes,
                       std::uint8_t byte0, std::span<std::uint8_t> block) {
  const SettingsBlockShape shape = settings_block_shape(kind);
  if (shape.size == 0 || block.size() < shape.size) return false;
  write_common(record, device_mode_byte(kind, codes, record[lr::kMode]), block);
  if (kind == kDeviceKeyboard) {
    block[0] = byte0;
    block[4] = record[lr::kDirection];
    block[16] = 0;
    block[18] = record[lr::kPresetColour];
    block[25] = record[lr::kCustomGroup];
  } else if (kind == kDeviceMouse) {
    block[0] = byte0;
    block[4] = record[lr::kDirection];
    block[9] = 0;
  }
  return true;
}

}  // namespace zova::lighting
