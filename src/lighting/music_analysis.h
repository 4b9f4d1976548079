#pragma once
// The arithmetic of music lighting: a captured packet becomes a 500-bin spectrum (1024-point
// FFT), successive spectra become band values for the keyboard (25) and the mouse (9), and band
// values become a loudness that drives the beat effects. The screen colour block of the host
// colour mode is computed here too. Qt-free, no I/O, nothing allocates per packet.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zova::lighting {

inline constexpr int kFftSize = 1024;
inline constexpr int kSpectrumBins = 500;
inline constexpr std::int32_t kSpectrumCap = 8192;
inline constexpr int kKeyboardBands = 25;
inline constexpr int kMouseBands = 9;
// Band values reach a device on every third spectrum frame.
inline constexpr int kFramesPerDelivery = 3;

using SpectrumFrame = std::array<std::int32_t, kSpectrumBins>;
using KeyboardBands = std::array<std::int32_t, kKeyboardBands>;
using MouseBands = std::array<std::int32_t, kMouseBands>;

// The spectrum of the first 1024 16-bit values of a packet as they lie (channels interleaved);
// values beyond `count` are 0. Bin 0 is 0; bin k = floor(sqrt(|X[k]|^2 / 1024)), at most 8192.
SpectrumFrame analyse_packet(const std::int16_t* samples, std::size_t count);
// The same transform of real values (the first 1024; missing values are 0).
SpectrumFrame analyse_values(const double* values, std::size_t count);

// Band values from successive spectrum frames: the flux against the previous frame, averaged
// over groups of five bins (the fifth bin of each group is left out). Delivers to the current
// keyboard and mouse on every third frame.
class MusicBands {
 public:
  struct Delivery {
    bool keyboard = false;  // keyboard_bands holds a delivery for the current keyboard
    bool mouse = false;     // mouse_bands holds a delivery for the current mouse
    KeyboardBands keyboard_bands{};
    MouseBands mouse_bands{};
  };
  // `keyboards` / `mice`: whether any keyboard / mouse interface is connected; the frame counter
  // of a kind only restarts when one is.
  Delivery take(const SpectrumFrame& spectrum, bool keyboards, bool mice);

 private:
  SpectrumFrame previous_{};
  int keyboard_frames_ = 0;
  int mouse_frames_ = 0;
};

// t of one band value: 600 for silence down to 0 at 2000. With the loud rule a value whose
// quotient passes 600 (above 4000) reads as 500 instead of a negative t.
int band_quiet(std::int32_t value, bool loud_rule);
// Loudness of `count` band values: count - floor(mean(t) * count / 600), t with the loud rule.
int band_loudness(const std::int32_t* bands, int count);

// Mean and spread of the R, G and B of sampled screen pixels: mean R, G, B, spread R, G, B.
using ScreenColourBlock = std::array<std::int32_t, 6>;
// Samples a `width` x `height` image of 32-bit pixels (0xAARRGGBB, row by row): the region
// holds (W - 4*floor(W/10)) x (H - 4*floor(H/10)) pixels; indices n-1, n-1-s, ... 0 are read
// with the step s = floor(W/20) * floor(H/20), at least 1. An empty image gives zeros.
ScreenColourBlock sample_screen_colour(const std::uint32_t* pixels, int width, int height);

}  // namespace zova::lighting
