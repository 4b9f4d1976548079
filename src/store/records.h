#pragma once
// Fixed-width records that the device objects pack into command payloads, and their link to the
// sections of a profile document.

#include <array>
#include <cstdint>
#include <string>

namespace zova {

// Light effect record: 14 bytes (mode index, brightness, speed, direction, multi-colour, R, G, B,
// three reserved bytes, preset colour, custom group, previous mode). In memory it travels as
// three 32-bit words and one 16-bit word, bytes in little-endian order.
struct LightEffectRecord {
  std::array<std::uint8_t, 14> bytes{};

  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  std::uint32_t word(std::size_t w) const {
    return static_cast<std::uint32_t>(bytes[4 * w]) |
           static_cast<std::uint32_t>(bytes[4 * w + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[4 * w + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[4 * w + 3]) << 24;
  }
  std::uint16_t short_word() const {
    return static_cast<std::uint16_t>(bytes[12] | bytes[13] << 8);
  }
  static LightEffectRecord from_words(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                      std::uint16_t w3) {
    LightEffectRecord r;
    const std::uint32_t words[3] = {w0, w1, w2};
    for (std::size_t w = 0; w < 3; ++w)
      for (std::size_t b = 0; b < 4; ++b)
        r.bytes[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    r.bytes[12] = static_cast<std::uint8_t>(w3);
    r.bytes[13] = static_cast<std::uint8_t>(w3 >> 8);
    return r;
  }
  bool operator==(const LightEffectRecord&) const = default;
};

// Audio light record: 9 bytes (mode, background R G B, foreground R G B, seven-colour flag,
// colour type flag).
struct AudioLightRecord {
  std::array<std::uint8_t, 9> bytes{};
  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  bool operator==(const AudioLightRecord&) const = default;
};

// Key action record: what one key does. In JSON the integer
// (category << 16) | (parameter 1 << 8) | parameter 2; bits above 23 carry nothing.
struct KeyActionRecord {
  std::uint16_t key_index = 0;
  std::uint8_t category = 0;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
  std::uint8_t extra = 0;

  static KeyActionRecord from_assignment(std::uint16_t index, std::int64_t assignment) {
    KeyActionRecord r;
    r.key_index = index;
    r.category = static_cast<std::uint8_t>(assignment >> 16);
    r.param1 = static_cast<std::uint8_t>(assignment >> 8);
    r.param2 = static_cast<std::uint8_t>(assignment);
    return r;
  }
  std::int64_t assignment() const {
    return static_cast<std::int64_t>(category) << 16 | static_cast<std::int64_t>(param1) << 8 |
           param2;
  }
  // Same category and parameters (what decides "changed" and "default").
  bool same_function(const KeyActionRecord& o) const {
    return category == o.category && param1 == o.param1 && param2 == o.param2;
  }
  bool operator==(const KeyActionRecord&) const = default;
};

// The record categories that refer to a macro of the macro store by its index (parameter 1).
inline constexpr std::uint8_t kCategoryMacro = 0x70;
inline constexpr std::uint8_t kCategoryMacroRepeat = 0x71;
inline bool is_macro_category(std::uint8_t category) {
  return category == kCategoryMacro || category == kCategoryMacroRepeat;
}

// Key slot: the current record followed by the factory-default record.
struct KeySlot {
  KeyActionRecord current;
  KeyActionRecord factory;
  bool operator==(const KeySlot&) const = default;
};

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
