#pragma once
// What a device sends of its light frame: the stream rule per kind and mode, the 3-byte-per-LED
// stream buffer, and the headset's twelve output reports.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lighting/light_engine.h"
#include "lighting/light_frame.h"

namespace zova::lighting {

inline constexpr std::size_t kStreamBufferSize = 512;
using StreamBuffer = std::array<std::uint8_t, kStreamBufferSize>;

// Bytes to stream for a device of `kind` in light mode `mode`, 0 when that mode does not stream:
// the keyboard streams in its music and host colour modes (LED count × 3); the mouse and the
// mouse pad in mode 11 (frame size × 3 through the receiver, else LED count × 3). Never more than
// the buffer holds.
std::size_t stream_length(DeviceKind kind, int mode, bool receiver, int led_count, int frame_size);

// Fills `out` with 3 bytes (R, G, B, each × level / 256) per LED at 3 × LED index, the rest 0.
// The keyboard finds each key's LED in `key_to_led` (255: no LED); other kinds use the entry index.
void build_stream(const LightFrame& frame, DeviceKind kind,
                  std::span<const std::uint8_t> key_to_led, StreamBuffer& out);

inline constexpr std::size_t kHeadsetReportSize = 17;
inline constexpr std::size_t kHeadsetReportCount = 12;
inline constexpr int kHeadsetLeds = 13;
using HeadsetReport = std::array<std::uint8_t, kHeadsetReportSize>;
using HeadsetReports = std::array<HeadsetReport, kHeadsetReportCount>;

// The twelve reports that carry LEDs 0..12: per component (R, G, B) and bank (0x22, 0x44), one
// report with LEDs 0..6 and one with LEDs 7..12. Components are scaled by level and capped at 247.
void build_headset_reports(const LightFrame& frame, HeadsetReports& out);

}  // namespace zova::lighting
