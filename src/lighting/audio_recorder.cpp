/*
 * Takes numbered commands, drives the capture and the screen sampler with them, and passes their
 * results to one receiver. Two mutexes split the work: one serialises commands and sampler
 * changes, the other covers the receiver pointer and its calls. Where both are needed, the command
 * mutex is taken first. Results from either source end in deliver(), which drops them while no
 * receiver is set.
 */
#include "lighting/audio_recorder.h"

namespace zova::lighting {

CAudioRecorImpl& CAudioRecorImpl::instance() {
  // A function-local static is created once, under the runtime's own lock.
  static CAudioRecorImpl recorder;
  return recorder;
}

CAudioRecorImpl::~CAudioRecorImpl() {
  shut_down();
}

int CAudioRecorImpl::command(std::uint32_t guard, int code, std::uintptr_t argument) {
  if (guard != kGuard) return 0;
  std::lock_guard<std::mutex> guard_lock(command_mutex_);
  switch (code) {
    case kRecorderSetReceiver: {
      std::lock_guard<std::mutex> lock(receiver_mutex_);
      receiver_ = reinterpret_cast<IMusicReceiver*>(argument);
      return 1;
    }
    case kRecorderStartCapture:
      // The manager is built at the first start and kept after a stop, so later starts reuse it
      // and its sinks.
      if (!manager_) {
        manager_ = std::make_unique<CAudioManager>(
            [this](const SpectrumFrame& frame) {
              deliver(kRecorderSpectrum, frame.data(), sizeof(frame));
            },
            [this](bool started) {
              deliver(started ? kRecorderCaptureStarting : kRecorderCaptureStopping, nullptr, 0);
            });
      }
      manager_->start();
      return 1;
    case kRecorderStopCapture:
      if (manager_) manager_->stop();
      return 1;
    case kRecorderStartSampler:
      if (sampler_ && !sampling_) sampler_->start_sampling();
      // Set even without a sampler: the flag records the wish, and set_screen_sampler() starts a
      // sampler that is installed later.
      sampling_ = true;
      return 1;
    case kRecorderStopSampler:
      if (sampler_ && sampling_) sampler_->stop_sampling();
      sampling_ = false;
      return 1;
    default:
      return 0;
  }
}

void CAudioRecorImpl::set_screen_sampler(IScreenSampler* sampler) {
  std::lock_guard<std::mutex> lock(command_mutex_);
  if (sampler_ && sampling_) sampler_->stop_sampling();
  sampler_ = sampler;
  if (sampler_ && sampling_) sampler_->start_sampling();
}

void CAudioRecorImpl::deliver_screen_colour(const ScreenColourBlock& block) {
  deliver(kRecorderScreenColour, block.data(), sizeof(block));
}

void CAudioRecorImpl::deliver(int kind, const void* data, std::size_t size) {
  // Held during copy_data, so once a command has replaced the receiver, no call into the old one
  // is still running. An implementation must not set the receiver from inside copy_data, as this
  // mutex is not recursive.
  std::lock_guard<std::mutex> lock(receiver_mutex_);
  if (receiver_) receiver_->copy_data(kind, data, size);
}

void CAudioRecorImpl::shut_down() {
  {
    std::lock_guard<std::mutex> lock(command_mutex_);
    if (manager_) manager_->stop();
    if (sampler_ && sampling_) sampler_->stop_sampling();
    sampling_ = false;
    sampler_ = nullptr;
  }
  // Cleared after the sources were told to stop, so a stopping notice sent meanwhile can still
  // reach the receiver.
  std::lock_guard<std::mutex> lock(receiver_mutex_);
  receiver_ = nullptr;
}

}  // namespace zova::lighting
