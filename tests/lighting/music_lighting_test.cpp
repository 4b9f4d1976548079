// Music lighting without audio: synthetic PCM through the spectrum, hand-made spectra through the
// band values, and band deliveries through the keyboard's and the mouse's music visualisations.
// Expected values are worked out by hand from the FFT, band and effect rules.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "lighting/fake_time.h"
#include "lighting/light_engine.h"
#include "lighting/music_analysis.h"

namespace zova::test {
namespace {

using lighting::analyse_packet;
using lighting::band_loudness;
using lighting::band_quiet;
using lighting::DeviceKind;
using lighting::LightEngine;
using lighting::LightFrame;
using lighting::MusicBands;
using lighting::Rgb;
using lighting::sample_screen_colour;
using lighting::SpectrumFrame;

std::vector<double> cosine(double amplitude, int bin, int count) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    values[static_cast<std::size_t>(n)] =
        amplitude * std::cos(2.0 * std::numbers::pi * bin * n / 1024.0);
  }
  return values;
}

std::vector<std::int16_t> pcm_of(const std::vector<double>& values) {
  std::vector<std::int16_t> pcm;
  for (double v : values) pcm.push_back(static_cast<std::int16_t>(std::lround(v)));
  return pcm;
}

// ------------------------------------------------------------------ spectrum

TEST(Spectrum, SilenceGivesAnEmptySpectrum) {
  const std::vector<std::int16_t> pcm(1024, 0);
  const SpectrumFrame s = analyse_packet(pcm.data(), pcm.size());
  for (std::int32_t v : s) ASSERT_EQ(v, 0);
}

TEST(Spectrum, CosinePeaksInItsBin) {
  struct Case {
    double amplitude;
    int bin;
    int samples;
    std::int32_t expected;
  };
  // |X[k]| of A·cos over N samples is A·N/2; magnitude = |X[k]| / 32.
  const Case cases[] = {
      {100, 8, 1024, 1600},   // 51200 / 32
      {1000, 8, 1024, 8192},  // 16000, capped
      {100, 8, 512, 800},     // half the packet: the rest reads as 0
      {64, 256, 1024, 1024},  // 32768 / 32
  };
  for (const Case& c : cases) {
    const auto values = cosine(c.amplitude, c.bin, c.samples);
    const SpectrumFrame s = lighting::analyse_values(values.data(), values.size());
    EXPECT_EQ(s[static_cast<std::size_t>(c.bin)], c.expected) << c.amplitude << " @" << c.bin;
    if (c.samples == 1024) {
      EXPECT_EQ(s[static_cast<std::size_t>(c.bin - 1)], 0);
      EXPECT_EQ(s[static_cast<std::size_t>(c.bin + 1)], 0);
    }
  }
}

TEST(Spectrum, SixteenBitPacketsCarryTheirRounding) {
  // Rounded to whole samples the cosine's bin 8 holds 1599.61 (a direct DFT of the rounded
  // samples), 799.81 for half a packet; samples 64, 0, -64, 0 are exact.
  struct Case {
    double amplitude;
    int bin;
    int samples;
    std::int32_t expected;
  };
  const Case cases[] = {
      {100, 8, 1024, 1599}, {100, 8, 512, 799}, {64, 256, 1024, 1024}, {1000, 8, 2048, 8192}};
  for (const Case& c : cases) {
    const auto pcm = pcm_of(cosine(c.amplitude, c.bin, c.samples));
    EXPECT_EQ(analyse_packet(pcm.data(), pcm.size())[static_cast<std::size_t>(c.bin)], c.expected)
        << c.amplitude << " x " << c.samples;
  }
}

TEST(Spectrum, BinZeroIsAlwaysZeroAndOnlyTheFirst1024ValuesCount) {
  std::vector<std::int16_t> pcm(4096, 30000);  // a constant: all energy in bin 0
  const SpectrumFrame s = analyse_packet(pcm.data(), pcm.size());
  for (std::int32_t v : s) ASSERT_EQ(v, 0);
  EXPECT_EQ(analyse_packet(nullptr, 100)[8], 0);
}

// ------------------------------------------------------------------ band values

TEST(Bands, EveryThirdFrameDeliversTheMeanFluxOfFourBinsInFive) {
  MusicBands bands;
  SpectrumFrame loud{};
  loud[5] = 100, loud[6] = 200, loud[7] = 300, loud[8] = 400;  // band 1: mean 250
  loud[9] = 9000;                                              // the fifth bin is left out
  loud[45] = loud[46] = loud[47] = loud[48] = 40;              // band 9, the mouse's last
  loud[50] = 77;                                               // band 10: keyboard only
  EXPECT_FALSE(bands.take(SpectrumFrame{}, true, true).keyboard);
  EXPECT_FALSE(bands.take(SpectrumFrame{}, true, true).mouse);
  const MusicBands::Delivery third = bands.take(loud, true, true);
  ASSERT_TRUE(third.keyboard);
  ASSERT_TRUE(third.mouse);
  EXPECT_EQ(third.keyboard_bands[0], 0);
  EXPECT_EQ(third.keyboard_bands[1], 250);
  EXPECT_EQ(third.keyboard_bands[9], 40);
  EXPECT_EQ(third.keyboard_bands[10], 19);  // 77 / 4
  EXPECT_EQ(third.mouse_bands[0], 250);     // the mouse starts at band 1
  EXPECT_EQ(third.mouse_bands[8], 40);

  // The flux is the absolute change: falling back to silence delivers the same means.
  bands.take(loud, true, true);
  bands.take(loud, true, true);
  const MusicBands::Delivery fall = bands.take(SpectrumFrame{}, true, true);
  ASSERT_TRUE(fall.keyboard);
  EXPECT_EQ(fall.keyboard_bands[1], 250);
}

TEST(Bands, AKindWithoutDevicesKeepsCountingUntilOneArrives) {
  MusicBands bands;
  for (int i = 0; i < 5; ++i) {
    const auto d = bands.take(SpectrumFrame{}, false, true);
    EXPECT_FALSE(d.keyboard);
  }
  EXPECT_TRUE(bands.take(SpectrumFrame{}, true, true).keyboard);
  EXPECT_FALSE(bands.take(SpectrumFrame{}, true, true).keyboard);
}

TEST(Bands, QuietValueAndLoudRule) {
  struct Case {
    std::int32_t value;
    int with_rule;
    int without_rule;
  };
  const Case cases[] = {{0, 600, 600},   {1000, 300, 300},  {2000, 0, 0},       {2003, 0, 0},
                        {2004, 500, -1}, {5000, 500, -900}, {10000, 500, -2400}};
  for (const Case& c : cases) {
    EXPECT_EQ(band_quiet(c.value, true), c.with_rule) << c.value;
    EXPECT_EQ(band_quiet(c.value, false), c.without_rule) << c.value;
  }
}

TEST(Bands, Loudness) {
  const std::vector<std::int32_t> loud(25, 2000), silent(25, 0), too_loud(25, 5000), half(9, 1000);
  EXPECT_EQ(band_loudness(loud.data(), 25), 25);
  EXPECT_EQ(band_loudness(silent.data(), 25), 0);
  EXPECT_EQ(band_loudness(too_loud.data(), 25), 5);  // 25 - floor(500 * 25 / 600)
  EXPECT_EQ(band_loudness(half.data(), 9), 5);       // 9 - floor(300 * 9 / 600)
  EXPECT_EQ(band_loudness(nullptr, 0), 0);
}

// ------------------------------------------------------------------ screen colour

TEST(ScreenColour, SmallScreensNeitherDivideByZeroNorMissTheMargin) {
  // 10 x 10 white: step 0 → 1, region 6 x 6 = 36 indices (rows 0..3 of the image); the screen
  // lies shifted by (2, 2), so 12 of them are white (row 2 cols 2..9, row 3 cols 2..5).
  const std::vector<std::uint32_t> white(100, 0xFFFFFFFF);
  const auto block = sample_screen_colour(white.data(), 10, 10);
  EXPECT_EQ(block[0], 85);  // 12 * 255 / 36
  EXPECT_EQ(block[2], 85);
  EXPECT_EQ(block[3], 121);  // sqrt((12 * 170² + 24 * 85²) / 35)

  const std::uint32_t one = 0x00AABBCC;
  EXPECT_EQ(sample_screen_colour(&one, 1, 1),
            (lighting::ScreenColourBlock{0xAA, 0xBB, 0xCC, 0, 0, 0}));
  EXPECT_EQ(sample_screen_colour(nullptr, 0, 0), lighting::ScreenColourBlock{});
}

// ------------------------------------------------------------------ visualisations

LightEffectRecord music_record(int mode, int brightness = 4) {
  LightEffectRecord r;
  r[light_record::kMode] = static_cast<std::uint8_t>(mode);
  r[light_record::kBrightness] = static_cast<std::uint8_t>(brightness);
  r[light_record::kSpeed] = 4;
  r[light_record::kDirection] = 1;
  return r;
}

constexpr Rgb kFg{10, 200, 30};
constexpr Rgb kBg{1, 2, 3};

AudioLightRecord audio(int mode, bool multi = false) {
  AudioLightRecord a;
  a[audio_light::kMode] = static_cast<std::uint8_t>(mode);
  a[audio_light::kBackgroundRed] = kBg.r;
  a[audio_light::kBackgroundGreen] = kBg.g;
  a[audio_light::kBackgroundBlue] = kBg.b;
  a[audio_light::kForegroundRed] = kFg.r;
  a[audio_light::kForegroundGreen] = kFg.g;
  a[audio_light::kForegroundBlue] = kFg.b;
  a[audio_light::kMultiColour] = multi ? 1 : 0;
  return a;
}

FrameEntry fe(Rgb c, int level) {
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(level)};
}

struct Rig {
  Rig(DeviceKind kind, int frame_size, int mode, int audio_mode)
      : random({0}), engine(kind, frame, clock, random) {
    frame.resize(frame_size);
    engine.reload(music_record(mode));
    engine.set_audio_record(audio(audio_mode));
  }
  void deliver(std::int32_t value, int count) {
    const std::vector<std::int32_t> bands(static_cast<std::size_t>(count), value);
    engine.music_input(bands.data(), count);
  }
  FakeClock clock;
  ScriptedRandom random;
  LightFrame frame;
  LightEngine engine;
};

TEST(KeyboardMusic, ThreeLoudDeliveriesStartARippleAtKey51) {
  Rig rig(DeviceKind::kKeyboard, 170, 29, 2);
  rig.deliver(2000, 25);  // loudness 25 each: 25, 50, then 75 >= 71
  rig.deliver(2000, 25);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(51), fe(kBg, 255));
  rig.deliver(2000, 25);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(51), fe(kFg, 254));
  // The ripple spreads diagonally: key 29 (column 9, row 1) and key 73 (column 11, row 3).
  EXPECT_EQ(rig.frame.entry(29), fe(kBg, 255));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(29), fe(kFg, 254));
  EXPECT_EQ(rig.frame.entry(73), fe(kFg, 254));
  EXPECT_EQ(rig.frame.entry(51), fe(kFg, 214));  // 255 - 40, shown at 255 * 215 / 256
}

TEST(KeyboardMusic, SilenceStartsNoRippleAndLightsNothing) {
  for (int audio_mode = 0; audio_mode <= 4; ++audio_mode) {
    Rig rig(DeviceKind::kKeyboard, 170, 29, audio_mode);
    for (int i = 0; i < 12; ++i) {
      rig.deliver(0, 25);
      rig.engine.effect_step();
    }
    for (int key = 0; key < 126; ++key) {
      const FrameEntry e = rig.frame.entry(key);
      if (e == FrameEntry{}) continue;  // keys outside the visualisation
      ASSERT_EQ(e, fe(kBg, 255)) << "audio mode " << audio_mode << " key " << key;
    }
  }
}

TEST(KeyboardMusic, ColumnMeterHeightFollowsTheBand) {
  // Column 3 holds keys 1, 23, 44, 65, 85, 20 from the top; rows r >= h are lit with
  // h = floor((t + 100) * 6 / 600).
  const int column[6] = {1, 23, 44, 65, 85, 20};
  struct Case {
    std::int32_t value;
    int first_lit_row;
  };
  const Case cases[] = {{0, 6}, {1000, 4}, {2000, 1}, {5000, 0}, {600, 5}};
  for (const Case& c : cases) {
    Rig rig(DeviceKind::kKeyboard, 170, 29, 0);
    std::vector<std::int32_t> bands(25, 0);
    bands[3] = c.value;
    rig.engine.music_input(bands.data(), 25);
    rig.engine.effect_step();
    for (int row = 0; row < 6; ++row) {
      const FrameEntry want = row >= c.first_lit_row ? fe(kFg, 254) : fe(kBg, 255);
      EXPECT_EQ(rig.frame.entry(column[row]), want) << c.value << " row " << row;
    }
    EXPECT_EQ(rig.frame.entry(2), fe(kBg, 255));  // column 4 stays dark
  }
}

TEST(KeyboardMusic, LightDrainsFromTheBarsOrigin) {
  Rig rig(DeviceKind::kKeyboard, 170, 29, 0);
  std::vector<std::int32_t> bands(25, 0);
  bands[3] = 2000;
  rig.engine.music_input(bands.data(), 25);
  rig.engine.effect_step();
  rig.engine.effect_step();                      // the bands were consumed: the bar is gone
  EXPECT_EQ(rig.frame.entry(20), fe(kFg, 214));  // bottom key: 255 - 40
  EXPECT_EQ(rig.frame.entry(85), fe(kFg, 254));  // its neighbour below is still bright
}

TEST(MouseMusic, EightLoudDeliveriesStartTheRippleOnLeds7And13) {
  Rig rig(DeviceKind::kMouse, 16, 11, 5);
  for (int i = 0; i < 7; ++i) rig.deliver(2000, 9);  // 9 each: 63 < 64
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(7), fe(kBg, 255));
  rig.deliver(2000, 9);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(7), fe(kFg, 255));  // lit, faded once, shown at the brightness
  EXPECT_EQ(rig.frame.entry(13), fe(kFg, 255));
  EXPECT_EQ(rig.frame.entry(3), fe(kBg, 255));
}

TEST(MouseMusic, OnlyNineBandsAreRead) {
  // Silent first nine values, loud beyond: a reader past nine would see a beat.
  Rig rig(DeviceKind::kMouse, 16, 11, 5);
  std::vector<std::int32_t> bands(500, 2000);
  std::fill(bands.begin(), bands.begin() + 9, 0);
  for (int i = 0; i < 20; ++i) rig.engine.music_input(bands.data(), 500);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(7), fe(kBg, 255));
}

TEST(MouseMusic, ColumnMeterLightsColumnsByLoudness) {
  // m = floor(mean t * 8 / 600): silence 8 (nothing lit), 2000 on every band 0 (all columns).
  Rig quiet(DeviceKind::kMouse, 16, 11, 3);
  quiet.deliver(0, 9);
  quiet.engine.effect_step();
  for (int led = 0; led < 16; ++led) EXPECT_EQ(quiet.frame.entry(led).level, 0) << led;

  Rig loud(DeviceKind::kMouse, 16, 11, 3);
  loud.deliver(2000, 9);
  loud.engine.effect_step();
  // Column 0 (LEDs 6, 7, 14) takes wheel position 9: (255, 32, 0).
  EXPECT_EQ(loud.frame.entry(7), fe({255, 32, 0}, 254));
  EXPECT_EQ(loud.frame.entry(15).level, 254);
}

}  // namespace
}  // namespace zova::test
