#pragma once
// Loopback capture of what the computer plays: one capture thread reads the default output's
// monitor source from the sound server (PulseAudio, or PipeWire through its PulseAudio server)
// as 16-bit PCM and reports through IPlaybackCaptureEvent. When the default output changes the
// capture reports the loss and follows the new default; when no server answers it reports the
// loss and tries again every few seconds. Nothing here throws: failures are reports.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/worker.h"

namespace zova::lighting {

// The capture format: the output's channel count and rate, always 16-bit integer samples.
struct CaptureFormat {
  int channels = 0;
  int sample_rate = 0;
  int bits_per_sample = 16;
  int block_align = 0;  // channels × 2
  int bytes_per_second = 0;
};

// The capture thread's reports; each runs on the capture thread, one at a time, and a data
// packet is processed before the capture reads on.
class IPlaybackCaptureEvent {
 public:
  virtual ~IPlaybackCaptureEvent() = default;
  virtual void capture_started(int period_ms) = 0;
  virtual void capture_stopped() = 0;
  virtual void capture_format(const CaptureFormat& format) = 0;
  virtual void capture_data(const std::uint8_t* data, std::size_t bytes) = 0;
  virtual void device_lost() = 0;
};

// The default output as the capture sees it.
class IAudioRenderEvent {
 public:
  virtual ~IAudioRenderEvent() = default;
  // The default output is now `name` (the capture moves to it).
  virtual void default_output_changed(const std::string& name) = 0;
};

// 1024 sample values per packet: what one spectrum takes.
inline constexpr std::size_t kPacketBytes = 2048;

class CPlaybackCapture {
 public:
  CPlaybackCapture(IPlaybackCaptureEvent& events, IAudioRenderEvent& render);
  ~CPlaybackCapture();
  CPlaybackCapture(const CPlaybackCapture&) = delete;
  CPlaybackCapture& operator=(const CPlaybackCapture&) = delete;

  // Starts the capture thread and waits until it has opened the default output's monitor or
  // failed its first attempt. True when it is capturing.
  bool start();
  // Sets the stop event and waits for the thread.
  void stop();
  bool running() const { return worker_.running(); }

  // What the capture thread shares with its owner (defined with the thread).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  Worker worker_;
};

}  // namespace zova::lighting
