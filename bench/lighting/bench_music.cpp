// Music lighting's work per captured packet: the 1024-point spectrum, then the band values and
// one delivery to the keyboard's music visualisation. A packet arrives about every 10 ms, so
// 1 % of a core leaves 100 µs for all of it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "lighting/light_clock.h"
#include "lighting/light_engine.h"
#include "lighting/music_analysis.h"

namespace {

using namespace zova;

std::vector<std::int16_t> music_like_packet() {
  std::vector<std::int16_t> pcm(1024);
  for (std::size_t n = 0; n < pcm.size(); ++n) {
    const double t = static_cast<double>(n);
    pcm[n] = static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 9 * t / 1024) +
                                       1500 * std::sin(2 * std::numbers::pi * 61 * t / 1024) +
                                       700 * std::sin(2 * std::numbers::pi * 203 * t / 1024));
  }
  return pcm;
}

void BM_SpectrumOfOnePacket(benchmark::State& state) {
  const auto pcm = music_like_packet();
  for (auto _ : state) {
    auto frame = lighting::analyse_packet(pcm.data(), pcm.size());
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_SpectrumOfOnePacket);

void BM_SpectrumBandsAndMusicStep(benchmark::State& state) {
  const auto pcm = music_like_packet();
  lighting::MusicBands bands;
  lighting::LightFrame frame;
  frame.resize(170);
  lighting::XorShiftRandom random(1);
  lighting::SteadyClock clock;
  lighting::LightEngine engine(lighting::DeviceKind::kKeyboard, frame, clock, random);
  LightEffectRecord record;
  record[light_record::kMode] = 29;
  record[light_record::kBrightness] = 4;
  engine.reload(record);
  AudioLightRecord audio;
  audio[audio_light::kMode] = 0;
  engine.set_audio_record(audio);
  for (auto _ : state) {
    const auto spectrum = lighting::analyse_packet(pcm.data(), pcm.size());
    const auto delivery = bands.take(spectrum, true, true);
    if (delivery.keyboard)
      engine.music_input(delivery.keyboard_bands.data(), lighting::kKeyboardBands);
    engine.effect_step();
  }
}
BENCHMARK(BM_SpectrumBandsAndMusicStep);

}  // namespace

BENCHMARK_MAIN();
