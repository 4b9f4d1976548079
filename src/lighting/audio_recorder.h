#pragma once
// CAudioRecorImpl: the process-wide audio recorder. One command operation, guarded by a fixed
// number, starts and stops the loopback capture and the screen colour sampler and names the
// receiver of their results: spectrum frames (kind 1, 500 × 32-bit), screen colour blocks
// (kind 2, 6 × 32-bit) and the capture's stopping and starting notices (kinds 3 and 4, no data).
// Results computed while no receiver is set are dropped. Qt-free.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lighting/audio_manager.h"
#include "lighting/music_analysis.h"

namespace zova::lighting {

// Where the recorder's results go; called on the capture thread or the sampler's thread, so an
// implementation hands them to its own thread.
class IMusicReceiver {
 public:
  virtual ~IMusicReceiver() = default;
  virtual void copy_data(int kind, const void* data, std::size_t size) = 0;
};

// The screen colour sampler the recorder starts and stops (the shell provides it: grabbing the
// screen needs the windowing layer). It delivers through CAudioRecorImpl::deliver_screen_colour.
class IScreenSampler {
 public:
  virtual ~IScreenSampler() = default;
  virtual void start_sampling() = 0;
  virtual void stop_sampling() = 0;
};

enum RecorderCommand : int {
  kRecorderSetReceiver = 0,
  kRecorderStartCapture = 1,
  kRecorderStopCapture = 2,
  kRecorderStartSampler = 3,
  kRecorderStopSampler = 4,
};

enum RecorderDataKind : int {
  kRecorderSpectrum = 1,
  kRecorderScreenColour = 2,
  kRecorderCaptureStopping = 3,
  kRecorderCaptureStarting = 4,
};

class CAudioRecorImpl {
 public:
  // Commands carrying any other number are ignored.
  static constexpr std::uint32_t kGuard = 0x5A4F5641;

  // The one recorder, created on first use.
  static CAudioRecorImpl& instance();

  // Code 0: `argument` is the IMusicReceiver* (0 clears it). Codes 1..4 as named above.
  // Returns 1 when the command was taken, 0 when ignored (wrong guard, unknown code).
  int command(std::uint32_t guard, int code, std::uintptr_t argument);

  // The shell installs its sampler (null removes it; a running one is stopped first).
  void set_screen_sampler(IScreenSampler* sampler);
  void deliver_screen_colour(const ScreenColourBlock& block);

  // Stops everything and forgets the receiver (program end).
  void shut_down();

  CAudioRecorImpl() = default;
  ~CAudioRecorImpl();
  CAudioRecorImpl(const CAudioRecorImpl&) = delete;
  CAudioRecorImpl& operator=(const CAudioRecorImpl&) = delete;

 private:
  void deliver(int kind, const void* data, std::size_t size);

  std::mutex receiver_mutex_;
  IMusicReceiver* receiver_ = nullptr;
  std::mutex command_mutex_;
  IScreenSampler* sampler_ = nullptr;
  bool sampling_ = false;
  std::unique_ptr<CAudioManager> manager_;
};

}  // namespace zova::lighting
