#pragma once
// The fixed-width records that the device objects, the profile documents, the lighting and the
// key assignment all exchange, each defined once with named byte positions. Qt-free, no I/O, and
// below every folder that uses it, so any device class can include it together with the store.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zova {

// ---------------------------------------------------------------- light effect record

// Byte positions of the 14-byte light effect record.
namespace light_record {
inline constexpr std::size_t kSize = 14;
inline constexpr std::size_t kMode = 0;         // mode index in the device's mode list
inline constexpr std::size_t kBrightness = 1;   // level 0..4
inline constexpr std::size_t kSpeed = 2;        // level 0..4 (the device receives 4 - speed)
inline constexpr std::size_t kDirection = 3;    // 1 left, 0 right
inline constexpr std::size_t kMultiColour = 4;  // 0 or 1
inline constexpr std::size_t kRed = 5;
inline constexpr std::size_t kGreen = 6;
inline constexpr std::size_t kBlue = 7;
// Bytes 8 and 9 are reserved and always 0.
// Byte 10 is 0 in a device's own record (never stored in "LightInfo"); in the per-LED records read
// from "LightList" it is 1 for an element that exists, so the overlay can skip absent LEDs.
inline constexpr std::size_t kPresent = 10;
inline constexpr std::size_t kPresetColour = 11;  // preset colour of keyboard mode 17
inline constexpr std::size_t kCustomGroup = 12;   // selected custom light group (keyboard)
inline constexpr std::size_t kOldMode = 13;       // previous mode, stored and reloaded only
}  // namespace light_record

// The light effect record: one per device object, mirrored in a profile's "LightInfo". In memory
// it also travels as three 32-bit words and one 16-bit word, bytes in little-endian order.
struct LightEffectRecord {
  std::array<std::uint8_t, light_record::kSize> bytes{};

  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }

  // Word w (0..2) = bytes 4w..4w+3.
  std::uint32_t word(std::size_t w) const {
    return static_cast<std::uint32_t>(bytes[4 * w]) |
           static_cast<std::uint32_t>(bytes[4 * w + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[4 * w + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[4 * w + 3]) << 24;
  }
  // The 16-bit word = bytes 12..13.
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

// ---------------------------------------------------------------- audio light record

// Byte positions of the 9-byte audio light record (the music mode's settings).
namespace audio_light {
inline constexpr std::size_t kSize = 9;
inline constexpr std::size_t kMode = 0;  // which music visualisation runs
inline constexpr std::size_t kBackgroundRed = 1;
inline constexpr std::size_t kBackgroundGreen = 2;
inline constexpr std::size_t kBackgroundBlue = 3;
inline constexpr std::size_t kForegroundRed = 4;
inline constexpr std::size_t kForegroundGreen = 5;
inline constexpr std::size_t kForegroundBlue = 6;
inline constexpr std::size_t kMultiColour = 7;   // lit keys take colour-wheel colours
inline constexpr std::size_t kColourSelect = 8;  // 1: the editor edits the foreground colour
}  // namespace audio_light

// The audio light record of a keyboard or mouse, mirrored in a profile's "AudioLightInfo".
struct AudioLightRecord {
  std::array<std::uint8_t, audio_light::kSize> bytes{};

  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  bool operator==(const AudioLightRecord&) const = default;
};

// ---------------------------------------------------------------- light frame entry

// One LED of a light frame. The frame keeps each entry as one 32-bit word,
// R | G << 8 | B << 16 | level << 24; these two functions are the only place that packs or
// unpacks it. (The key buttons keep their preview colour in a layout of their own, see
// widgets/control_math.h.)
struct FrameEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t level = 0;
  bool operator==(const FrameEntry&) const = default;
};

constexpr std::uint32_t pack_frame_entry(const FrameEntry& e) {
  return static_cast<std::uint32_t>(e.red) | static_cast<std::uint32_t>(e.green) << 8 |
         static_cast<std::uint32_t>(e.blue) << 16 | static_cast<std::uint32_t>(e.level) << 24;
}

constexpr FrameEntry unpack_frame_entry(std::uint32_t packed) {
  return FrameEntry{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                    static_cast<std::uint8_t>(packed >> 16),
                    static_cast<std::uint8_t>(packed >> 24)};
}

// ---------------------------------------------------------------- key action record and slot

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

}  // namespace zova
