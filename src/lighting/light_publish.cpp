/*
 * Turns a finished light frame into the bytes a device receives. Keyboards, mice and mouse pads
 * share one stream format: stream_length tells how many bytes count for the kind and mode, and
 * build_stream fills the whole buffer from the frame. The headset has stream length 0 and gets its
 * twelve reports from build_headset_reports instead. Nothing is kept between calls.
 */
#include "lighting/light_publish.h"

#include <algorithm>

#include "lighting/light_math.h"

namespace zova::lighting {
namespace {

constexpr int kKeyboardMusicMode = 29;
constexpr int kKeyboardHostColourMode = 30;
constexpr int kHostStreamMode = 11;
constexpr std::uint8_t kNoLed = 255;
constexpr std::uint8_t kHeadsetCap = 247;
constexpr std::uint8_t kHeadsetBanks[2] = {0x22, 0x44};
// Registers per component: LEDs 0..6, then LEDs 7..12.
constexpr std::uint8_t kHeadsetRegisters[3][2] = {{0xAA, 0xAD}, {0xAB, 0xAE}, {0xAC, 0xAF}};
constexpr int kFirstHalf = 7;

}  // namespace

std::size_t stream_length(DeviceKind kind, int mode, bool receiver, int led_count, int frame_size) {
  std::size_t length = 0;
  switch (kind) {
    case DeviceKind::kKeyboard:
      if (mode == kKeyboardMusicMode || mode == kKeyboardHostColourMode)
        length = 3 * static_cast<std::size_t>(std::max(led_count, 0));
      break;
    case DeviceKind::kMouse:
    case DeviceKind::kMousePad:
      if (mode == kHostStreamMode)
        length = 3 * static_cast<std::size_t>(std::max(receiver ? frame_size : led_count, 0));
      break;
    case DeviceKind::kHeadset:
      break;  // the headset sends its own reports on every tick
  }
  // 170 LEDs need 510 bytes and fit; 171 would need 513 and are cut to 512, so a capped length
  // ends inside a triplet.
  return std::min(length, kStreamBufferSize);
}

void build_stream(const LightFrame& frame, DeviceKind kind,
                  std::span<const std::uint8_t> key_to_led, StreamBuffer& out) {
  // Clearing first keeps LEDs without an entry dark instead of leaving the bytes of an earlier
  // frame.
  out.fill(0);
  const int n = frame.size();
  for (int i = 0; i < n; ++i) {
    std::size_t led = static_cast<std::size_t>(i);
    if (kind == DeviceKind::kKeyboard) {
      if (static_cast<std::size_t>(i) >= key_to_led.size()) continue;
      const std::uint8_t mapped = key_to_led[static_cast<std::size_t>(i)];
      // Indices from kNoKey (170) up are dropped as well as 255, so the highest LED is 169, ending
      // at byte 509. When two keys map to one LED, the later key wins.
      if (mapped == kNoLed || mapped >= kNoKey) continue;
      led = mapped;
    } else if (i == kNoKey) {
      continue;
    }
    const FrameEntry e = frame.entry(i);
    const std::size_t at = 3 * led;
    if (at + 2 >= out.size()) continue;
    out[at] = scale(e.red, e.level);
    out[at + 1] = scale(e.green, e.level);
    out[at + 2] = scale(e.blue, e.level);
  }
}

void build_headset_reports(const LightFrame& frame, HeadsetReports& out) {
  std::array<std::array<std::uint8_t, kHeadsetLeds>, 3> values{};
  for (int i = 0; i < kHeadsetLeds; ++i) {
    const FrameEntry e = frame.entry(i);  // entries beyond the frame read as 0
    const auto u = static_cast<std::size_t>(i);
    values[0][u] = std::min(scale(e.red, e.level), kHeadsetCap);
    values[1][u] = std::min(scale(e.green, e.level), kHeadsetCap);
    values[2][u] = std::min(scale(e.blue, e.level), kHeadsetCap);
  }
  // One working report: the six-value reports leave byte 9 as the report before had it.
  HeadsetReport report{};
  report[0] = 0xFF;
  std::size_t next = 0;
  for (std::size_t component = 0; component < 3; ++component) {
    for (std::uint8_t bank : kHeadsetBanks) {
      for (std::size_t half = 0; half < 2; ++half) {
        report[1] = bank;
        report[2] = kHeadsetRegisters[component][half];
        const std::size_t first = half == 0 ? 0 : kFirstHalf;
        const std::size_t count = half == 0 ? kFirstHalf : kHeadsetLeds - kFirstHalf;
        // The second half fills only bytes 3..8, so byte 9 still carries LED 6 of the same
        // component and bank; a fresh report per round would send 0 there.
        for (std::size_t k = 0; k < count; ++k) report[3 + k] = values[component][first + k];
        out[next++] = report;
      }
    }
  }
}

}  // namespace zova::lighting
