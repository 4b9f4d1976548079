#pragma once
// CAudioManager: starts and stops the loopback capture and turns every captured packet into a
// spectrum frame, handed to its sink on the capture thread. Qt-free.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "lighting/audio_capture.h"
#include "lighting/music_analysis.h"

namespace zova::lighting {

class CAudioManager : public IPlaybackCaptureEvent, public IAudioRenderEvent {
 public:
  // Receives each spectrum frame (capture thread); `notice` gets true when the capture starts
  // and false when it stops.
  using SpectrumSink = std::function<void(const SpectrumFrame&)>;
  using NoticeSink = std::function<void(bool started)>;
  CAudioManager(SpectrumSink spectrum, NoticeSink notice);
  ~CAudioManager() override;

  // True when the capture runs (it keeps trying in the background when it could not open).
  bool start();
  void stop();
  bool running() const { return capture_.running(); }

  // The last reports, for diagnostics.
  int period_ms() const { return period_ms_; }
  CaptureFormat format() const;
  int lost_count() const { return lost_; }
  std::string output() const;

  // IPlaybackCaptureEvent
  void capture_started(int period_ms) override;
  void capture_stopped() override;
  void capture_format(const CaptureFormat& format) override;
  void capture_data(const std::uint8_t* data, std::size_t bytes) override;
  void device_lost() override;
  // IAudioRenderEvent
  void default_output_changed(const std::string& name) override;

 private:
  SpectrumSink spectrum_;
  NoticeSink notice_;
  std::atomic<int> period_ms_{0};
  std::atomic<int> lost_{0};
  mutable std::mutex mutex_;
  CaptureFormat format_{};
  std::string output_;
  CPlaybackCapture capture_;  // last: its thread stops before the members above go
};

}  // namespace zova::lighting
