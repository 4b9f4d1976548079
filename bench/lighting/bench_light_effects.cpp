// Cost of one effect step of the 170-key keyboard in its heaviest modes (ripple, rain, twinkle,
// rings) and of one publish's work on our side (the preview colours of every key and the stream
// buffer). The light thread runs at most one step per 15.625 ms tick and the publisher one frame
// per 10 ms, so both should stay a few microseconds.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "lighting/light_clock.h"
#include "lighting/light_engine.h"
#include "lighting/light_frame.h"
#include "lighting/light_publish.h"

namespace {

using namespace zova;
using namespace zova::lighting;

LightEffectRecord record_of(int mode) {
  LightEffectRecord r;
  r[light_record::kMode] = static_cast<std::uint8_t>(mode);
  r[light_record::kBrightness] = 4;
  r[light_record::kSpeed] = 4;
  r[light_record::kDirection] = 1;
  r[light_record::kMultiColour] = 1;
  r[light_record::kRed] = 255;
  return r;
}

void BM_KeyboardEffectStep(benchmark::State& state) {
  SteadyClock clock;
  XorShiftRandom random(12345);
  LightFrame frame;
  frame.resize(170);
  LightEngine engine(DeviceKind::kKeyboard, frame, clock, random);
  const int mode = static_cast<int>(state.range(0));
  engine.reload(record_of(mode));
  int n = 0;
  for (auto _ : state) {
    // Ripple: a key press every few steps keeps the planes busy, as fast typing would.
    if (mode == 8 && ++n % 4 == 0) engine.key_event((n * 37) % 126, 1);
    engine.effect_step();
    benchmark::DoNotOptimize(frame.get(51));
  }
  state.SetLabel(mode == 8 ? "ripple" : mode == 10 ? "rain" : mode == 15 ? "twinkle" : "rings");
}
BENCHMARK(BM_KeyboardEffectStep)->Arg(8)->Arg(10)->Arg(15)->Arg(18)->Unit(benchmark::kMicrosecond);

void BM_PublishKeyboardFrame(benchmark::State& state) {
  LightFrame frame;
  frame.resize(170);
  for (int i = 0; i < 170; ++i)
    frame.set(i, pack_frame_entry({static_cast<std::uint8_t>(i), 80, 200, 255}));
  std::vector<std::uint8_t> key_to_led(170);
  for (std::size_t i = 0; i < key_to_led.size(); ++i) key_to_led[i] = static_cast<std::uint8_t>(i);
  std::array<FrameEntry, 170> preview{};
  StreamBuffer buffer;
  for (auto _ : state) {
    for (int i = 0; i < 170; ++i) preview[static_cast<std::size_t>(i)] = frame.entry(i);
    build_stream(frame, DeviceKind::kKeyboard, key_to_led, buffer);
    benchmark::DoNotOptimize(preview.data());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PublishKeyboardFrame)->Unit(benchmark::kMicrosecond);

void BM_HeadsetReports(benchmark::State& state) {
  LightFrame frame;
  frame.resize(13);
  frame.fill(pack_frame_entry({255, 128, 0, 255}));
  HeadsetReports reports;
  for (auto _ : state) {
    build_headset_reports(frame, reports);
    benchmark::DoNotOptimize(reports.data());
  }
}
BENCHMARK(BM_HeadsetReports)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
