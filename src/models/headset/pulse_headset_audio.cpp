#include "models/headset/pulse_headset_audio.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "platform/debug_sink.h"

namespace zova::models {
namespace {

constexpr auto kServerTimeout = std::chrono::milliseconds(500);

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// One connection to the sound server for the length of one change.
class PulseSession {
 public:
  PulseSession() : loop_(pa_mainloop_new()) {
    if (loop_ == nullptr) return;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "AT42 ZOVA");
    if (context_ == nullptr) return;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    ready_ = wait([this] {
               const pa_context_state_t state = pa_context_get_state(context_);
               return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
             }) &&
             pa_context_get_state(context_) == PA_CONTEXT_READY;
  }
  ~PulseSession() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  bool ready() const { return ready_; }
  pa_context* context() const { return context_; }

  // Runs the loop until the operation is done; false on time-out or a null operation.
  bool finish(pa_operation* op) {
    if (op == nullptr) return false;
    const bool done = wait([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
  }

 private:
  bool wait(const std::function<bool()>& finished) {
    const auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
    while (!finished()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pa_mainloop_prepare(loop_, 20 * 1000);  // at most 20 ms per pass
      if (pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

struct SourceSearch {
  std::string vendor;
  std::string product;
  uint32_t index = PA_INVALID_INDEX;
  uint8_t channels = 0;
};

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* search = static_cast<SourceSearch*>(data);
  if (eol != 0 || info == nullptr || search->index != PA_INVALID_INDEX) return;
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // a sink's monitor, not a microphone
  const char* vendor = pa_proplist_gets(info->proplist, "device.vendor.id");
  const char* product = pa_proplist_gets(info->proplist, "device.product.id");
  if (vendor == nullptr || product == nullptr) return;
  if (search->vendor != vendor || search->product != product) return;
  search->index = info->index;
  search->channels = info->channel_map.channels;
}

// The headset's source in an open session, or PA_INVALID_INDEX.
SourceSearch find_source(PulseSession& session, const std::string& vendor,
                         const std::string& product) {
  SourceSearch search{vendor, product};
  session.finish(pa_context_get_source_info_list(session.context(), &on_source, &search));
  return search;
}

}  // namespace

PulseHeadsetAudio::PulseHeadsetAudio(std::uint16_t vendor_id, std::uint16_t product_id)
    : vendor_(hex4(vendor_id)), product_(hex4(product_id)) {}

void PulseHeadsetAudio::microphone_level(float fraction) {
  last_applied_ = false;
  PulseSession session;
  if (!session.ready()) return;
  const SourceSearch source = find_source(session, vendor_, product_);
  if (source.index == PA_INVALID_INDEX || source.channels == 0) {
    debug_line("headset microphone not found in PulseAudio");
    return;
  }
  pa_cvolume volume;
  const auto level = static_cast<pa_volume_t>(static_cast<double>(fraction) * PA_VOLUME_NORM);
  pa_cvolume_set(&volume, source.channels, level);
  last_applied_ = session.finish(pa_context_set_source_volume_by_index(
      session.context(), source.index, &volume, nullptr, nullptr));
}

void PulseHeadsetAudio::microphone_mute(bool muted) {
  last_applied_ = false;
  PulseSession session;
  if (!session.ready()) return;
  const SourceSearch source = find_source(session, vendor_, product_);
  if (source.index == PA_INVALID_INDEX) {
    debug_line("headset microphone not found in PulseAudio");
    return;
  }
  last_applied_ = session.finish(pa_context_set_source_mute_by_index(
      session.context(), source.index, muted ? 1 : 0, nullptr, nullptr));
}

}  // namespace zova::models
