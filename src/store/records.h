#pragma once
// Fixed-width records of the profile sections that only the device classes of one kind use. The
// records shared with the device base and the lighting (light effect, audio light, key action,
// key slot) live in records/device_records.h.

#include <array>
#include <cstdint>
#include <string>

#include "records/device_records.h"

namespace zova {

// Keyboard settings record: six unsigned 16-bit values, kept as three 32-bit words
// (Repeat | RepeatDelay << 16, Key6Flag | PollingRate << 16, WFlag | WinFlag << 16).
struct KeyboardSettings {
  std::uint16_t repeat = 0;
  std::uint16_t repeat_delay = 0;
  std::uint16_t key6_flag = 0;
  std::uint16_t polling_rate = 0;
  std::uint16_t w_flag = 0;
  std::uint16_t win_flag = 0;

  std::array<std::uint32_t, 3> words() const {
    return {static_cast<std::uint32_t>(repeat | repeat_delay << 16),
            static_cast<std::uint32_t>(key6_flag | polling_rate << 16),
            static_cast<std::uint32_t>(w_flag | win_flag << 16)};
  }
  bool operator==(const KeyboardSettings&) const = default;
};

// One custom key colour: R, G, B, alpha.
struct CustomColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
  bool operator==(const CustomColour&) const = default;
};

// DPI stage record (9 bytes): enabled flag, separate X/Y flag, X and Y resolution, colour.
struct DpiStage {
  std::uint8_t active = 0;
  std::uint8_t separate_xy = 0;
  std::uint16_t dpi_x = 0;
  std::uint16_t dpi_y = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  std::array<std::uint8_t, 9> bytes() const {
    return {active,
            separate_xy,
            static_cast<std::uint8_t>(dpi_x),
            static_cast<std::uint8_t>(dpi_x >> 8),
            static_cast<std::uint8_t>(dpi_y),
            static_cast<std::uint8_t>(dpi_y >> 8),
            red,
            green,
            blue};
  }
  bool operator==(const DpiStage&) const = default;
};

// Mouse settings record: three 32-bit words (DoubleClickTime | MouseSpeed << 16,
// PointerPrecision | ScorllPage << 16, WheelScorlllinse | polling index << 16).
struct MouseSettings {
  std::uint16_t double_click_time = 0;
  std::uint16_t mouse_speed = 0;
  std::uint16_t pointer_precision = 0;
  std::uint16_t scroll_page = 0;
  std::uint16_t wheel_scroll_lines = 0;
  std::uint16_t polling_index = 0;

  std::array<std::uint32_t, 3> words() const {
    return {static_cast<std::uint32_t>(double_click_time | mouse_speed << 16),
            static_cast<std::uint32_t>(pointer_precision | scroll_page << 16),
            static_cast<std::uint32_t>(wheel_scroll_lines | polling_index << 16)};
  }
  bool operator==(const MouseSettings&) const = default;
};

// Sensor correction record of the mouse.
struct CorrectionRecord {
  std::uint8_t pix_thresh = 0;
  std::uint8_t min_sq = 0;
  std::uint8_t select = 0;
  std::string name;
  bool operator==(const CorrectionRecord&) const = default;
};

// Headset settings record, in this order: MagicEnable, MagicType, EqType, CustomEqSeletIndex,
// MicInSelect, MicInValue, MicMoniterSelect, MicMoniterValue.
struct HeadsetSettings {
  std::array<std::int32_t, 8> values{};
  bool operator==(const HeadsetSettings&) const = default;
};

// One step of a user light effect (24 bytes on the wire: 8 light bytes, 8 zero bytes, then the
// step's time and cycle as signed 32-bit values).
struct LightEffectStep {
  std::array<std::uint8_t, 16> bytes{};
  std::int32_t time = 0;
  std::int32_t cycle = 0;
  bool operator==(const LightEffectStep&) const = default;
};

}  // namespace zova
