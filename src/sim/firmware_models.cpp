// Factory images of the simulated devices: a full-size keyboard, a mouse, a lit mouse pad and a
// headset.

#include <array>
#include <vector>

#include "lighting/light_tables.h"
#include "sim/firmware.h"

namespace zova::sim {

namespace {

// Key indices that are gaps in the matrix (no switch under them).
bool is_gap(int key) {
  return key == 18 || key == 19 || key == 20 || key == 104;
}

// HID usage (parameter 2) of key indices whose action is a plain key (category 0x20, parameter
// 1 = 0); 0 marks the entries that are set apart below.
constexpr uint8_t kUsage[126] = {
    0x29, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45,  // 0-12
    0x46, 0x47, 0x48, 0,    0,    0,    0,    0,    0x35,                          // 13-21
    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,                    // 22-31
    0x2D, 0x2E, 0x2A, 0x49, 0x4A, 0x4B, 0x53, 0x54, 0x55, 0x56,                    // 32-41
    0x2B, 0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13,              // 42-52
    0x2F, 0x30, 0x31, 0x4C, 0x4D, 0x4E, 0x5F, 0x60, 0x61,                          // 53-61
    0x32, 0x39, 0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34,  // 62-74
    0x28, 0x5C, 0x5D, 0x5E, 0x8A, 0x8B, 0x90, 0x91, 0x88, 0,                       // 75-84
    0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0,                 // 85-95
    0x52, 0x59, 0x5A, 0x5B, 0x87, 0x89, 0x64, 0x85, 0,                             // 96-104
    0,    0,    0,    0x2C, 0,    0,    0x65, 0,                                   // 105-112
    0x50, 0x51, 0x4F, 0x62, 0x63, 0x58, 0x57, 0,    0,    0,    0,    0,    0,     // 113-125
};

std::vector<uint8_t> parameter_memory(size_t size, size_t stride, size_t block, int slots,
                                      const std::vector<uint8_t>& first_block) {
  std::vector<uint8_t> memory(size, 0);
  for (int slot = 0; slot < slots; ++slot) {
    const size_t base = static_cast<size_t>(slot) * stride;
    for (size_t i = 1; i < first_block.size() && i < block && base + i < size; ++i) {
      memory[base + i] = first_block[i];
    }
    // Each slot a different colour, so a read of the wrong slot shows.
    if (base + 8 < size) memory[base + 6] = static_cast<uint8_t>(0xFF - 0x20 * slot);
  }
  memory[0] = 0;  // active slot
  return memory;
}

}  // namespace

std::array<uint8_t, 3> keyboard_key_action(int k) {
  if (k < 0 || k > 125) return {0x20, 0x00, 0x00};
  switch (k) {
    case 16:
      return {0xA0, 0x1B, 0x00};
    case 17:
      return {0xA0, 0x24, 0x00};
    case 84:
      return {0x20, 0x02, 0x00};
    case 95:
      return {0x20, 0x20, 0x00};
    case 105:
      return {0x20, 0x01, 0x00};
    case 106:
      return {0x20, 0x08, 0x00};
    case 107:
      return {0x20, 0x04, 0x00};
    case 109:
      return {0x20, 0x40, 0x00};
    case 110:
      return {0xA0, 0x01, 0x00};
    case 112:
      return {0x20, 0x10, 0x00};
    case 125:
      return {0x20, 0x80, 0x00};
    default:
      break;
  }
  if (k >= 120 && k <= 124) return {0xD0, 0xA2, static_cast<uint8_t>(k - 119)};
  return {0x20, 0x00, kUsage[k]};
}

const std::vector<int>& keyboard_position_keys() {
  static const std::vector<int> keys = [] {
    std::vector<int> out;
    for (int row = 0; row < lighting::kMatrixRows; ++row) {
      for (int column = 0; column < lighting::kMatrixColumns; ++column) {
        const int key = lighting::matrix_key(column, row);
        if (key < lighting::kMatrixKeyLimit && !is_gap(key)) out.push_back(key);
      }
    }
    return out;
  }();
  return keys;
}

FirmwareImage keyboard_image() {
  FirmwareImage image;
  image.model = "keyboard";
  const auto& keys = keyboard_position_keys();  // 122 positions
  image.device_info = {
      0x01, 0x02, 0x01, 0x55, 0x50, static_cast<uint8_t>(keys.size()), 32 /* 4 KiB macro memory */,
      0 /* never configured */};
  for (size_t i = 8; i < kDeviceInfoSize; ++i)
    image.device_info[i] = static_cast<uint8_t>(0xA0 + i);
  for (int key : keys) {
    const auto action = keyboard_key_action(key);
    image.key_map.insert(image.key_map.end(), action.begin(), action.end());
  }
  // The LEDs are chained row by row in a snake: left to right, then right to left.
  std::vector<size_t> row_start;
  std::vector<size_t> row_length;
  {
    size_t position = 0;
    for (int row = 0; row < lighting::kMatrixRows; ++row) {
      size_t count = 0;
      for (int column = 0; column < lighting::kMatrixColumns; ++column) {
        const int key = lighting::matrix_key(column, row);
        if (key < lighting::kMatrixKeyLimit && !is_gap(key)) ++count;
      }
      row_start.push_back(position);
      row_length.push_back(count);
      position += count;
    }
  }
  image.led_index.resize(keys.size());
  for (size_t row = 0; row < 6; ++row) {
    for (size_t i = 0; i < row_length[row]; ++i) {
      const size_t position = row_start[row] + i;
      const size_t in_chain = row % 2 == 0 ? i : row_length[row] - 1 - i;
      image.led_index[position] = static_cast<uint8_t>(row_start[row] + in_chain);
    }
  }
  // Settings blocks of 34 bytes every 33 bytes: mode code, brightness, 4 - speed, direction,
  // multi-colour, R, G, B, then bytes the keyboard keeps for itself.
  std::vector<uint8_t> block = {0, 0x04, 4, 2, 1, 1, 0xFF, 0xFF, 0xFF};
  for (size_t i = 9; i < 34; ++i) block.push_back(static_cast<uint8_t>(0x10 + i));
  block[16] = 0;
  block[18] = 1;  // preset colour
  block[19] = 0;  // WFlag
  block[20] = 0;  // Key6Flag
  block[21] = 0;  // WinFlag
  block[22] = 3;  // polling rate
  block[25] = 0;  // custom group
  image.parameter_memory = parameter_memory(1024, 33, 34, 6, block);
  image.key_colour_pages = 8;
  image.shoot_area_size = 0;
  image.status = {100, 0, 0, 0, 0, 0};
  return image;
}

FirmwareImage mouse_image() {
  FirmwareImage image;
  image.model = "mouse";
  // Buttons in switch order, then five positions the sensor board leaves unused.
  const std::vector<std::array<uint8_t, 3>> buttons = {
      {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x08, 0x00},
      {0x10, 0x10, 0x00}, {0x13, 0x03, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00},
      {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02}, {0xA0, 0x1B, 0x00}, {0, 0, 0},
      {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0}};
  image.device_info = {0x01,
                       0x02,
                       0x01,
                       0xEF,
                       0x50,
                       static_cast<uint8_t>(buttons.size()),
                       16 /* 2 KiB macro memory */,
                       1};
  image.device_info[9] = 0x89;  // sensor code 0x3389
  image.device_info[10] = 0x33;
  image.device_info[11] = 50;   // resolution per slider step
  image.device_info[12] = 199;  // slider steps
  image.device_info[14] = 100;  // base resolution 100
  image.device_info[15] = 0;
  for (const auto& button : buttons) {
    image.key_map.insert(image.key_map.end(), button.begin(), button.end());
  }
  for (size_t i = 0; i < buttons.size(); ++i) image.led_index.push_back(static_cast<uint8_t>(i));
  // 71-byte blocks every 128 bytes: light bytes, polling choice, active stage, five DPI stages.
  std::vector<uint8_t> block(71, 0);
  block[1] = 0x02;
  block[2] = 4;
  block[3] = 2;
  block[5] = 1;
  block[6] = 0xFF;
  block[11] = 3;  // polling choice
  block[12] = 1;  // active DPI stage
  const uint16_t steps[5] = {8, 16, 30, 46, 78};
  for (int i = 0; i < 5; ++i) {
    uint8_t* stage = block.data() + 14 + 9 * i;
    stage[0] = 1;
    stage[2] = static_cast<uint8_t>(steps[i] & 0xFF);
    stage[3] = static_cast<uint8_t>(steps[i] >> 8);
    stage[4] = stage[2];
    stage[5] = stage[3];
    stage[6] = static_cast<uint8_t>(50 * i);
    stage[7] = 0x80;
    stage[8] = static_cast<uint8_t>(0xFF - 50 * i);
  }
  image.parameter_memory = parameter_memory(1024, 128, 71, 5, block);
  image.shoot_area_size = 4096;
  image.status = {85, 0, 0, 0, 0, 0};
  return image;
}

FirmwareImage mousepad_image() {
  FirmwareImage image;
  image.model = "mousepad";
  image.device_info = {0x01, 0x01, 0x00, 0x04, 0x10, 15 /* LED zones */, 0, 1};
  std::vector<uint8_t> block = {0, 0x01, 3, 2, 1, 1, 0x00, 0xFF, 0x80};
  for (size_t i = 9; i < 21; ++i) block.push_back(static_cast<uint8_t>(0x30 + i));
  image.parameter_memory = parameter_memory(512, 64, 21, 4, block);
  // The pad's own bytes differ per slot too, so bytes sent to the wrong slot show.
  for (size_t slot = 1; slot < 4; ++slot) {
    for (size_t i = 9; i < 21; ++i)
      image.parameter_memory[slot * 64 + i] = static_cast<uint8_t>(0x30 + i + 0x10 * slot);
  }
  image.status = {100, 0, 0, 0, 0, 1 /* a phone on the charger */};
  return image;
}

FirmwareImage headset_image() {
  FirmwareImage image;
  image.model = "headset";
  image.device_info = {0x01, 0x01, 0x00, 0x30, 0x16, 13 /* LEDs */, 0, 1};
  std::vector<uint8_t> block = {0, 0x02, 4, 2, 0, 0, 0x00, 0x80, 0xFF};
  for (size_t i = 9; i < 21; ++i) block.push_back(0);
  image.parameter_memory = parameter_memory(512, 64, 21, 4, block);
  image.status = {70, 2, 0, 0, 0, 0};
  return image;
}

}  // namespace zova::sim
