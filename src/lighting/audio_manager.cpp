/*
 * Turns captured sound into spectrum frames. It registers itself as both listeners of the capture
 * it owns, so start and stop pass straight through and the results come back as callbacks. A
 * packet is copied, analysed and given to the spectrum sink within one call. The format and output
 * name share one mutex, while the period and loss count are atomics.
 */
#include "lighting/audio_manager.h"

#include <cstring>

#include "platform/debug_sink.h"

namespace zova::lighting {

CAudioManager::CAudioManager(SpectrumSink spectrum, NoticeSink notice)
    : spectrum_(std::move(spectrum)), notice_(std::move(notice)), capture_(*this, *this) {}

CAudioManager::~CAudioManager() {
  capture_.stop();
}

bool CAudioManager::start() {
  return capture_.start();
}

void CAudioManager::stop() {
  capture_.stop();
}

CaptureFormat CAudioManager::format() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return format_;
}

std::string CAudioManager::output() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return output_;
}

void CAudioManager::capture_started(int period_ms) {
  period_ms_ = period_ms;
  if (notice_) notice_(true);
}

void CAudioManager::capture_stopped() {
  if (notice_) notice_(false);
}

void CAudioManager::capture_format(const CaptureFormat& format) {
  std::lock_guard<std::mutex> guard(mutex_);
  format_ = format;
}

void CAudioManager::capture_data(const std::uint8_t* data, std::size_t bytes) {
  // The packet's first 1024 values as they lie, channels interleaved.
  std::array<std::int16_t, kFftSize> samples{};
  // A value is 2 bytes: a 1920-byte packet gives 960 values and leaves the last 64 of the array
  // zero, and an 8192-byte packet is cut to 1024.
  const std::size_t count = std::min(bytes / 2, samples.size());
  if (data && count > 0) std::memcpy(samples.data(), data, count * 2);
  const SpectrumFrame frame = analyse_packet(samples.data(), count);
  if (spectrum_) spectrum_(frame);
}

void CAudioManager::device_lost() {
  ++lost_;
  debug_line("audio capture: output device lost");
}

void CAudioManager::default_output_changed(const std::string& name) {
  {
    // The lock ends with this block, so output() does not wait while the debug line is written.
    std::lock_guard<std::mutex> guard(mutex_);
    output_ = name;
  }
  debug_line("audio capture: following the default output " + name);
}

}  // namespace zova::lighting
