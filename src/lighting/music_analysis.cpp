/*
 * Turns sound into band levels and a screen image into a colour summary. analyse_packet and
 * analyse_values both go through spectrum_of, which transforms the samples and keeps whole-number
 * magnitudes. MusicBands::take compares each spectrum with the one before and averages the changes
 * into bands; band_quiet and band_loudness rate band values. MusicBands carries state from call to
 * call, so its spectra must arrive in order. sample_screen_colour stands apart and works on pixels
 * alone.
 */
#include "lighting/music_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zova::lighting {
namespace {

// kFftSize must equal 2 to this power, or the bit reversal yields wrong positions.
constexpr int kFftBits = 10;
constexpr int kBinsPerBand = 5;
constexpr int kValuesPerBand = 4;
constexpr int kQuietFull = 600;
constexpr int kLoudValue = 2000;
constexpr int kTooLoudQuiet = 500;

struct FftTables {
  std::array<std::uint16_t, kFftSize> reversed{};
  std::array<std::complex<double>, kFftSize / 2> twiddle{};
  FftTables() {
    for (int i = 0; i < kFftSize; ++i) {
      int r = 0;
      for (int b = 0; b < kFftBits; ++b) r |= ((i >> b) & 1) << (kFftBits - 1 - b);
      reversed[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(r);
    }
    for (int k = 0; k < kFftSize / 2; ++k) {
      const double angle = -2.0 * std::numbers::pi * k / kFftSize;
      twiddle[static_cast<std::size_t>(k)] = {std::cos(angle), std::sin(angle)};
    }
  }
};

const FftTables& fft_tables() {
  static const FftTables tables;
  return tables;
}

// In-place radix-2 decimation in time: bit-reversed order, then log2(N) rounds of butterflies.
void fft(std::array<std::complex<double>, kFftSize>& x) {
  const FftTables& t = fft_tables();
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::size_t j = t.reversed[i];
    // The test exchanges each pair once; without it the second visit would undo the swap.
    if (j > i) std::swap(x[i], x[j]);
  }
  for (std::size_t half = 1; half < x.size(); half *= 2) {
    const std::size_t stride = x.size() / (2 * half);
    for (std::size_t start = 0; start < x.size(); start += 2 * half) {
      for (std::size_t k = 0; k < half; ++k) {
        // One twiddle table serves every round: with half 1 only entry 0 is read, in the last
        // round all N / 2 entries.
        const std::complex<double> odd = t.twiddle[k * stride] * x[start + k + half];
        x[start + k + half] = x[start + k] - odd;
        x[start + k] += odd;
      }
    }
  }
}

// floor(sqrt(power / N)) in floating point, capped. The tiny allowance keeps a magnitude that is
// a whole number in exact arithmetic from landing one below it through rounding.
std::int32_t magnitude(std::complex<double> v) {
  const double m = std::sqrt(std::norm(v) / kFftSize);
  if (m >= kSpectrumCap) return kSpectrumCap;
  return static_cast<std::int32_t>(std::floor(m + 1e-6));
}

// Mean of the first four flux values of band `band` (integer division).
std::int32_t band_mean(const SpectrumFrame& flux, int band) {
  // Band 2 averages bins 10..13 and skips bin 14, the fifth of its group.
  std::int64_t sum = 0;
  for (int i = 0; i < kValuesPerBand; ++i)
    sum += flux[static_cast<std::size_t>(kBinsPerBand * band + i)];
  return static_cast<std::int32_t>(sum / kValuesPerBand);
}

}  // namespace

namespace {

SpectrumFrame spectrum_of(std::array<std::complex<double>, kFftSize>& x) {
  fft(x);
  SpectrumFrame out{};
  // Bin 0 stays 0, so a constant offset in the samples doesn't show.
  for (std::size_t k = 1; k < out.size(); ++k) out[k] = magnitude(x[k]);
  return out;
}

}  // namespace

SpectrumFrame analyse_packet(const std::int16_t* samples, std::size_t count) {
  std::array<std::complex<double>, kFftSize> x{};
  // A null pointer counts as silence, a short packet is padded with zeros, and samples past
  // kFftSize are ignored.
  const std::size_t n = samples ? std::min<std::size_t>(count, kFftSize) : 0;
  for (std::size_t i = 0; i < n; ++i) x[i] = {static_cast<double>(samples[i]), 0.0};
  return spectrum_of(x);
}

SpectrumFrame analyse_values(const double* values, std::size_t count) {
  std::array<std::complex<double>, kFftSize> x{};
  const std::size_t n = values ? std::min<std::size_t>(count, kFftSize) : 0;
  for (std::size_t i = 0; i < n; ++i) x[i] = {values[i], 0.0};
  return spectrum_of(x);
}

MusicBands::Delivery MusicBands::take(const SpectrumFrame& spectrum, bool keyboards, bool mice) {
  SpectrumFrame flux{};
  for (std::size_t k = 0; k < flux.size(); ++k) flux[k] = std::abs(spectrum[k] - previous_[k]);
  // Stored on every call, delivered or not, so a delivery reports the change since the last
  // spectrum, not since the last delivery.
  previous_ = spectrum;
  ++keyboard_frames_;
  ++mouse_frames_;

  Delivery out;
  // The counter runs on while `keyboards` is false, so switching them on after a pause can deliver
  // at once. The mouse counter works the same way, independently.
  if (keyboards && keyboard_frames_ >= kFramesPerDelivery) {
    keyboard_frames_ = 0;
    out.keyboard = true;
    for (int l = 0; l < kKeyboardBands; ++l)
      out.keyboard_bands[static_cast<std::size_t>(l)] = band_mean(flux, l);
  }
  if (mice && mouse_frames_ >= kFramesPerDelivery) {
    mouse_frames_ = 0;
    out.mouse = true;
    // The mouse takes bands 1..9; band 0 (the lowest bins) is left out.
    for (int l = 1; l <= kMouseBands; ++l)
      out.mouse_bands[static_cast<std::size_t>(l - 1)] = band_mean(flux, l);
  }
  return out;
}

int band_quiet(std::int32_t value, bool loud_rule) {
  // Value 0 gives 600, 1000 gives 300 and 2000 gives 0. From 2004 up the scaled value passes 600:
  // the loud rule then returns 500, while without it the result turns negative, such as -300 for
  // 3000.
  const std::int64_t scaled = static_cast<std::int64_t>(value) * kQuietFull / kLoudValue;
  if (loud_rule && scaled > kQuietFull) return kTooLoudQuiet;
  return static_cast<int>(kQuietFull - scaled);
}

int band_loudness(const std::int32_t* bands, int count) {
  if (!bands || count <= 0) return 0;
  std::int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += band_quiet(bands[i], true);
  const std::int64_t mean = sum / count;
  // Nine bands of 1000 have a mean quiet of 300; 300 * 9 / 600 truncates to 4, so the result is 5.
  // Nine silent bands give 0.
  return static_cast<int>(count - mean * count / kQuietFull);
}

ScreenColourBlock sample_screen_colour(const std::uint32_t* pixels, int width, int height) {
  ScreenColourBlock out{};
  if (!pixels || width <= 0 || height <= 0) return out;
  const std::int64_t w = width;
  const std::int64_t h = height;
  // 1920 x 1080 gives a step of 96 * 54 = 5184 and a region of 1152 * 648 = 746496, hence 144
  // samples. A side under 20 makes the product 0, and without the minimum of 1 the loops would
  // never end.
  const std::int64_t step = std::max<std::int64_t>(1, (w / 20) * (h / 20));
  const std::int64_t region = (w - 4 * (w / 10)) * (h - 4 * (h / 10));
  // The screen lies in the image shifted by (2*floor(W/10), 2*floor(H/10)); the uncovered
  // margin is black.
  const std::int64_t ox = 2 * (w / 10);
  const std::int64_t oy = 2 * (h / 10);
  auto pixel_at = [&](std::int64_t index) -> std::uint32_t {
    const std::int64_t x = index % w - ox;
    const std::int64_t y = index / w - oy;
    if (x < 0 || y < 0) return 0;
    return pixels[y * w + x];
  };
  std::array<std::int64_t, 3> sum{};
  std::int64_t count = 0;
  for (std::int64_t i = region - 1; i >= 0; i -= step) {
    const std::uint32_t p = pixel_at(i);
    sum[0] += (p >> 16) & 0xFF;
    sum[1] += (p >> 8) & 0xFF;
    sum[2] += p & 0xFF;
    ++count;
  }
  if (count == 0) return out;
  std::array<double, 3> squares{};
  for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<std::int32_t>(sum[c] / count);
  // This pass must visit the same indices as the first, since `count` and the means come from
  // there. Margin samples count as black in both.
  for (std::int64_t i = region - 1; i >= 0; i -= step) {
    const std::uint32_t p = pixel_at(i);
    const std::array<std::int64_t, 3> v{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = static_cast<double>(v[c] - out[c]);
      squares[c] += d * d;
    }
  }
  // One sample has no spread.
  if (count > 1) {
    for (std::size_t c = 0; c < 3; ++c)
      out[3 + c] =
          static_cast<std::int32_t>(std::sqrt(squares[c] / static_cast<double>(count - 1)));
  }
  return out;
}

}  // namespace zova::lighting
