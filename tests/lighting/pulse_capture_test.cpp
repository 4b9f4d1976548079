// The real capture path against a PulseAudio server started with pulse_capture.pa: a tone
// played into the default null sink must come back through the sink's monitor as a spectrum
// peak in its bin, and when the default output changes the capture must report the loss and
// follow the new default.

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "lighting/audio_manager.h"

namespace zova::test {
namespace {

using namespace std::chrono_literals;
using lighting::CAudioManager;
using lighting::SpectrumFrame;

// 1500 Hz at 48000 Hz in two identical channels: 32 frames per period, 64 interleaved values,
// so the 1024 values of a packet hold 16 periods: bin 16.
constexpr int kRate = 48000;
constexpr double kToneHz = 1500.0;
constexpr std::size_t kToneBin = 16;

// Plays the tone into a sink until stopped.
class TonePlayer {
 public:
  explicit TonePlayer(const char* sink) {
    thread_ = std::thread([this, sink] { play(sink); });
  }
  ~TonePlayer() {
    stop_ = true;
    thread_.join();
  }
  bool failed() const { return failed_; }

 private:
  void play(const char* sink) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "zova test", PA_STREAM_PLAYBACK, sink, "tone", &spec,
                                   nullptr, nullptr, &error);
    if (!out) {
      failed_ = true;
      return;
    }
    std::vector<std::int16_t> chunk(2 * 480);  // 10 ms
    std::int64_t frame = 0;
    while (!stop_) {
      for (std::size_t i = 0; i < chunk.size(); i += 2, ++frame) {
        const double v = 3000.0 * std::cos(2.0 * std::numbers::pi * kToneHz *
                                           static_cast<double>(frame) / kRate);
        chunk[i] = chunk[i + 1] = static_cast<std::int16_t>(std::lround(v));
      }
      if (pa_simple_write(out, chunk.data(), chunk.size() * 2, &error) < 0) {
        failed_ = true;
        break;
      }
    }
    pa_simple_free(out);
  }
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// Counts the spectra whose strongest bin is the tone's.
struct PeakCounter {
  void take(const SpectrumFrame& s) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < s.size(); ++k)
      if (s[k] > s[best]) best = k;
    std::lock_guard<std::mutex> lock(mutex);
    ++frames;
    if (best == kToneBin && s[best] > 1000) ++peaks;
    changed.notify_all();
  }
  bool wait_for_peaks(int want, std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return peaks >= want; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  int frames = 0;
  int peaks = 0;
};

TEST(PulseCapture, ToneComesBackAsASpectrumPeakAndCaptureFollowsTheDefault) {
  PeakCounter counter;
  std::atomic<int> starts{0};
  CAudioManager manager([&](const SpectrumFrame& s) { counter.take(s); },
                        [&](bool started) { starts += started ? 1 : 0; });
  ASSERT_TRUE(manager.start());
  const lighting::CaptureFormat format = manager.format();
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.sample_rate, kRate);
  EXPECT_EQ(format.block_align, 4);
  EXPECT_EQ(manager.period_ms(), 10);  // 512 frames at 48 kHz

  {
    TonePlayer tone("zova_first");
    EXPECT_TRUE(counter.wait_for_peaks(20, 10s)) << counter.frames << " frames";
    EXPECT_FALSE(tone.failed());
  }

  // A new default output: the capture reports the loss and moves to the new sink's monitor.
  ASSERT_EQ(std::system("pactl set-default-sink zova_second"), 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (manager.output() != "zova_second" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(manager.output(), "zova_second");
  EXPECT_GE(manager.lost_count(), 1);
  {
    std::lock_guard<std::mutex> lock(counter.mutex);
    counter.peaks = 0;
  }
  TonePlayer tone("zova_second");
  EXPECT_TRUE(counter.wait_for_peaks(20, 10s));
  EXPECT_GE(starts.load(), 2);
  manager.stop();
  EXPECT_FALSE(manager.running());
}

}  // namespace
}  // namespace zova::test
