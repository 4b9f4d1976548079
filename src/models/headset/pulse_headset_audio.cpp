#include "models/headset/pulse_headset_audio.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "lighting/pulse_library.h"
#include "platform/debug_sink.h"

namespace zova::models {
namespace {

// The limit applies to each wait, not to a whole call. Switching monitoring on can need eight
// waits (connect, three lists, unload, load, stream list, volume), so close to 4 seconds in the
// worst case.
constexpr auto kServerTimeout = std::chrono::milliseconds(500);

// Gives four lower-case digits with leading zeros, 0x46d becoming "046d", because the ids are
// later compared as exact text with the server's properties.
std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

using lighting::pulse_library;

// The sound server's client; every call below comes after a session found it.
const lighting::PulseLibrary& pa() {
  return *pulse_library();
}

// One connection to the sound server for the length of one change.
class PulseSession {
 public:
  PulseSession() {
    if (pulse_library() == nullptr) return;
    loop_ = pa().mainloop_new();
    if (loop_ == nullptr) return;
    context_ = pa().context_new(pa().mainloop_get_api(loop_), "AT42 ZOVA");
    if (context_ == nullptr) return;
    if (pa().context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    ready_ = wait([this] {
               const pa_context_state_t state = pa().context_get_state(context_);
               return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
             }) &&
             pa().context_get_state(context_) == PA_CONTEXT_READY;
  }
  ~PulseSession() {
    if (context_ != nullptr) {
      pa().context_disconnect(context_);
      pa().context_unref(context_);
    }
    if (loop_ != nullptr) pa().mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  bool ready() const { return ready_; }
  pa_context* context() const { return context_; }

  // Runs the loop until the operation is done; false on time-out or a null operation.
  bool finish(pa_operation* op) {
    if (op == nullptr) return false;
    const bool done = wait([op] { return pa().operation_get_state(op) != PA_OPERATION_RUNNING; });
    if (!done) pa().operation_cancel(op);
    pa().operation_unref(op);
    return done;
  }

 private:
  bool wait(const std::function<bool()>& finished) {
    const auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
    while (!finished()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pa().mainloop_prepare(loop_, 20 * 1000);  // at most 20 ms per pass
      if (pa().mainloop_poll(loop_) < 0 || pa().mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

// The headset's source (no sink's monitor) or sink, found by the USB ids in its properties.
struct EndpointSearch {
  std::string vendor;
  std::string product;
  uint32_t index = PA_INVALID_INDEX;
  uint8_t channels = 0;
  std::string name;

  bool found() const { return index != PA_INVALID_INDEX; }
  void take(pa_proplist* properties, uint32_t at, uint8_t channel_count, const char* device) {
    if (found()) return;
    const char* v = pa().proplist_gets(properties, "device.vendor.id");
    const char* p = pa().proplist_gets(properties, "device.product.id");
    if (v == nullptr || p == nullptr || vendor != v || product != p) return;
    index = at;
    channels = channel_count;
    name = device;
  }
};

// PulseAudio calls this once per source and once more with a non-zero eol, at the end of the list
// or on an error, when info must not be read.
void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  if (eol != 0 || info == nullptr) return;
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // a sink's monitor, not a microphone
  static_cast<EndpointSearch*>(data)->take(info->proplist, info->index, info->channel_map.channels,
                                           info->name);
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol != 0 || info == nullptr) return;
  static_cast<EndpointSearch*>(data)->take(info->proplist, info->index, info->channel_map.channels,
                                           info->name);
}

EndpointSearch find_source(PulseSession& session, const std::string& vendor,
                           const std::string& product) {
  EndpointSearch search{vendor, product};
  session.finish(pa().context_get_source_info_list(session.context(), &on_source, &search));
  return search;
}

EndpointSearch find_sink(PulseSession& session, const std::string& vendor,
                         const std::string& product) {
  EndpointSearch search{vendor, product};
  session.finish(pa().context_get_sink_info_list(session.context(), &on_sink, &search));
  return search;
}

// Runs an operation that reports success; true when it finished and succeeded.
template <typename Start>
bool succeeded(PulseSession& session, Start start) {
  // Starts at 0 so that an operation which ends without its callback counts as failed.
  int success = 0;
  auto on_done = [](pa_context*, int ok, void* data) { *static_cast<int*>(data) = ok; };
  return session.finish(start(on_done, &success)) && success != 0;
}

pa_cvolume volume_of(uint8_t channels, float fraction) {
  pa_cvolume volume;
  const auto level = static_cast<pa_volume_t>(static_cast<double>(fraction) * PA_VOLUME_NORM);
  pa().cvolume_set(&volume, channels, level);
  return volume;
}

// The module arguments of the monitoring loopback from `source` to `sink`. A short latency: the
// wearer hears their own voice.
std::string loopback_arguments(const std::string& source, const std::string& sink) {
  // This text is also the identity of a running loopback: monitoring() compares it with the loaded
  // module's arguments, so any change here replaces a loopback loaded with the old text. The
  // dont_move flags keep the server from moving the streams to other devices.
  return "source=" + source + " sink=" + sink +
         " source_dont_move=true sink_dont_move=true latency_msec=30 sink_input_properties=" +
         kMonitoringMark + "=1";
}

// Our loopback module: its index and arguments (PA_INVALID_INDEX when none is loaded).
struct LoopbackSearch {
  uint32_t index = PA_INVALID_INDEX;
  std::string arguments;
};

void on_module(pa_context*, const pa_module_info* info, int eol, void* data) {
  auto* search = static_cast<LoopbackSearch*>(data);
  if (eol != 0 || info == nullptr || search->index != PA_INVALID_INDEX) return;
  // Both the module name and the mark must match, so loopbacks loaded by the user or by other
  // programs are left alone.
  if (info->name == nullptr || std::string(info->name) != "module-loopback") return;
  const std::string arguments = info->argument ? info->argument : "";
  if (arguments.find(std::string(kMonitoringMark) + "=1") == std::string::npos) return;
  search->index = info->index;
  search->arguments = arguments;
}

// The stream a module plays into its sink.
struct StreamSearch {
  uint32_t module = PA_INVALID_INDEX;
  uint32_t index = PA_INVALID_INDEX;
  uint8_t channels = 0;
};

void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
  auto* search = static_cast<StreamSearch*>(data);
  if (eol != 0 || info == nullptr || info->owner_module != search->module) return;
  search->index = info->index;
  search->channels = info->channel_map.channels;
}

bool unload(PulseSession& session, uint32_t module) {
  return succeeded(session, [&](pa_context_success_cb_t done, void* data) {
    return pa().context_unload_module(session.context(), module, done, data);
  });
}

uint32_t load_loopback(PulseSession& session, const std::string& arguments) {
  uint32_t index = PA_INVALID_INDEX;
  auto on_loaded = [](pa_context*, uint32_t at, void* data) { *static_cast<uint32_t*>(data) = at; };
  session.finish(pa().context_load_module(session.context(), "module-loopback", arguments.c_str(),
                                          on_loaded, &index));
  return index;
}

bool set_stream_volume(PulseSession& session, uint32_t module, float fraction) {
  StreamSearch stream{module};
  session.finish(pa().context_get_sink_input_info_list(session.context(), &on_sink_input, &stream));
  if (stream.index == PA_INVALID_INDEX || stream.channels == 0) return false;
  const pa_cvolume volume = volume_of(stream.channels, fraction);
  return succeeded(session, [&](pa_context_success_cb_t done, void* data) {
    return pa().context_set_sink_input_volume(session.context(), stream.index, &volume, done, data);
  });
}

}  // namespace

PulseHeadsetAudio::PulseHeadsetAudio(std::uint16_t vendor_id, std::uint16_t product_id)
    : vendor_(hex4(vendor_id)), product_(hex4(product_id)) {}

bool PulseHeadsetAudio::microphone_level(float fraction) {
  last_applied_ = false;
  PulseSession session;
  if (!session.ready()) return true;
  const EndpointSearch source = find_source(session, vendor_, product_);
  if (!source.found() || source.channels == 0) {
    debug_line("headset microphone not found in PulseAudio");
    return true;
  }
  const pa_cvolume volume = volume_of(source.channels, fraction);
  last_applied_ = succeeded(session, [&](pa_context_success_cb_t done, void* data) {
    return pa().context_set_source_volume_by_index(session.context(), source.index, &volume, done,
                                                   data);
  });
  return last_applied_;
}

bool PulseHeadsetAudio::microphone_mute(bool muted) {
  last_applied_ = false;
  PulseSession session;
  if (!session.ready()) return true;
  const EndpointSearch source = find_source(session, vendor_, product_);
  if (!source.found()) {
    debug_line("headset microphone not found in PulseAudio");
    return true;
  }
  last_applied_ = succeeded(session, [&](pa_context_success_cb_t done, void* data) {
    return pa().context_set_source_mute_by_index(session.context(), source.index, muted ? 1 : 0,
                                                 done, data);
  });
  return last_applied_;
}

bool PulseHeadsetAudio::monitoring(bool on, float fraction) {
  last_applied_ = false;
  PulseSession session;
  if (!session.ready()) return true;
  const EndpointSearch source = find_source(session, vendor_, product_);
  const EndpointSearch sink = find_sink(session, vendor_, product_);
  if (!source.found() || !sink.found()) {
    debug_line("headset microphone or speaker not found in PulseAudio");
    return true;
  }
  LoopbackSearch loopback;
  session.finish(pa().context_get_module_info_list(session.context(), &on_module, &loopback));
  const std::string wanted = loopback_arguments(source.name, sink.name);
  // A loopback between other devices (the headset came back under another name) goes first.
  if (loopback.index != PA_INVALID_INDEX && (!on || loopback.arguments != wanted)) {
    if (!unload(session, loopback.index)) return false;
    loopback.index = PA_INVALID_INDEX;
  }
  if (on) {
    if (loopback.index == PA_INVALID_INDEX) loopback.index = load_loopback(session, wanted);
    if (loopback.index == PA_INVALID_INDEX) return false;
    if (!set_stream_volume(session, loopback.index, fraction)) return false;
  }
  last_applied_ = true;
  return true;
}

}  // namespace zova::models
