/*
 * Records what the default output is playing and hands it to the receivers in packets, starting
 * over when the output changes or the server fails. start() runs capture_thread on a worker, which
 * runs one session after another; a session looks up the default output, opens a blocking record
 * stream on its monitor source and reads until stop, failure or a new default. Owner and thread
 * share one Shared object, whose gate the reports pass and whose first_attempt event lets start()
 * wait for the first result.
 */
#include "lighting/audio_capture.h"

#include <array>
#include <chrono>
#include <thread>

#include "lighting/pulse_library.h"
#include "platform/debug_sink.h"
#include "platform/thread_gate.h"

namespace zova::lighting {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kClientName = "AT42 ZOVA";
constexpr milliseconds kQueryTimeout{2000};
constexpr milliseconds kRetryWait{3000};
constexpr milliseconds kStopTimeout{2000};
// How often the capture asks which output is the default (in packets, about a second).
constexpr int kPacketsPerCheck = 100;

struct DefaultOutput {
  std::string sink;
  std::string monitor;
  pa_sample_spec spec{};
};

// The sound server's client; every call below comes after query_default_output found it.
const PulseLibrary& pa() {
  // Dereferenced without a check, so the null test in query_default_output must come first on any
  // path that leads here.
  return *pulse_library();
}

// Waits for an asynchronous step of the sound server, up to the query time-out.
template <typename Done>
bool iterate_until(pa_mainloop* loop, steady_clock::time_point deadline, Done done) {
  // The condition is tested before the deadline, so a step that is already complete succeeds even
  // when time has run out. The iterate call does not block, hence the short sleep between rounds.
  while (!done()) {
    if (steady_clock::now() > deadline) return false;
    if (pa().mainloop_iterate(loop, 0, nullptr) < 0) return false;
    if (!done()) std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// Asks the sound server for the default output, its monitor source and its sample format.
bool query_default_output(DefaultOutput& out) {
  if (!pulse_library()) return false;
  pa_mainloop* loop = pa().mainloop_new();
  if (!loop) return false;
  pa_context* context = pa().context_new(pa().mainloop_get_api(loop), kClientName);
  bool ok = false;
  if (context && pa().context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    // One deadline covers connecting and both queries, so together they get about 2 seconds, not 2
    // seconds each.
    const auto deadline = steady_clock::now() + kQueryTimeout;
    const bool ready = iterate_until(loop, deadline, [&] {
      const pa_context_state_t s = pa().context_get_state(context);
      // A failed or terminated context never becomes ready, so that ends the wait too; the state
      // is therefore tested again before the first query.
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    struct Answer {
      DefaultOutput* out;
      bool server = false;
      bool sink = false;
      bool found = false;
    } answer{&out};
    if (ready && pa().context_get_state(context) == PA_CONTEXT_READY) {
      pa_operation* op = pa().context_get_server_info(
          context,
          [](pa_context*, const pa_server_info* info, void* user) {
            auto* a = static_cast<Answer*>(user);
            if (info && info->default_sink_name) a->out->sink = info->default_sink_name;
            // Set even when no name came back, so the wait ends and the empty sink name skips the
            // second query.
            a->server = true;
          },
          &answer);
      if (op) {
        iterate_until(loop, deadline, [&] { return answer.server; });
        pa().operation_unref(op);
      }
      if (!out.sink.empty()) {
        op = pa().context_get_sink_info_by_name(
            context, out.sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
              auto* a = static_cast<Answer*>(user);
              // The server calls back once for the sink and once more with a nonzero eol, which
              // also reports an error. An unknown sink thus ends the wait with found still false.
              if (eol != 0) {
                a->sink = true;
                return;
              }
              if (info && info->monitor_source_name) {
                a->out->monitor = info->monitor_source_name;
                a->out->spec = info->sample_spec;
                a->found = true;
              }
            },
            &answer);
        if (op) {
          iterate_until(loop, deadline, [&] { return answer.sink; });
          pa().operation_unref(op);
        }
      }
      ok = answer.found;
    }
    pa().context_disconnect(context);
  }
  // The context uses the loop's API, so it is released before the loop is freed.
  if (context) pa().context_unref(context);
  pa().mainloop_free(loop);
  return ok;
}

// The default output's name, or empty when the server does not answer.
std::string default_sink_name() {
  DefaultOutput out;
  return query_default_output(out) ? out.sink : std::string();
}

}  // namespace

struct CPlaybackCapture::Shared {
  Shared(IPlaybackCaptureEvent& e, IAudioRenderEvent& r) : events(e), render(r) {}
  // Every report passes the gate: a thread left behind by a bounded stop never reaches the
  // receivers once their owner has gone.
  template <typename Fn>
  void report(Fn fn) {
    if (auto pass = gate.enter()) fn(events, render);
  }
  IPlaybackCaptureEvent& events;
  IAudioRenderEvent& render;
  ThreadGate gate;
  ManualResetEvent first_attempt;
  std::atomic<bool> capturing{false};
};

namespace {

// Why one capture session ended.
enum class SessionEnd { kStopped, kFailed, kOutputChanged };

// Runs one stream from opening to release. output receives the sink name once the stream is open,
// and the new name, possibly empty, when the default changes.
SessionEnd run_session(CPlaybackCapture::Shared& s, const ManualResetEvent& stop,
                       std::string& output) {
  DefaultOutput out;
  if (!query_default_output(out)) return SessionEnd::kFailed;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = out.spec.rate;
  spec.channels = out.spec.channels;
  if (!pa().sample_spec_valid(&spec)) return SessionEnd::kFailed;
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // Asks for fragments of one packet, so that data arrives steadily instead of in large blocks.
  attr.fragsize = static_cast<std::uint32_t>(kPacketBytes);
  int error = 0;
  pa_simple* stream = pa().simple_new(nullptr, kClientName, PA_STREAM_RECORD, out.monitor.c_str(),
                                      "music lighting", &spec, nullptr, &attr, &error);
  if (!stream) {
    debug_line(std::string("audio capture: ") + pa().strerror(error));
    return SessionEnd::kFailed;
  }
  output = out.sink;
  CaptureFormat format;
  format.channels = spec.channels;
  format.sample_rate = static_cast<int>(spec.rate);
  format.block_align = spec.channels * 2;
  format.bytes_per_second = format.block_align * format.sample_rate;
  // Rounded down to whole frames. With 16-bit stereo a frame is 4 bytes; 480 frames at 48000 Hz
  // would give a period of 10 ms.
  const int frames = static_cast<int>(kPacketBytes) / format.block_align;
  const int period_ms = frames * 1000 / format.sample_rate;
  s.report([&](IPlaybackCaptureEvent& e, IAudioRenderEvent&) {
    e.capture_format(format);
    e.capture_started(period_ms);
  });
  // Set before the event, because start() reads this flag as soon as it wakes.
  s.capturing = true;
  s.first_attempt.set();

  std::array<std::uint8_t, kPacketBytes> packet{};
  const std::size_t bytes = static_cast<std::size_t>(frames * format.block_align);
  SessionEnd end = SessionEnd::kStopped;
  for (int count = 1; !stop.is_set(); ++count) {
    // Blocks until a full packet is there, so a stop request is noticed only between packets.
    if (pa().simple_read(stream, packet.data(), bytes, &error) < 0) {
      end = SessionEnd::kFailed;
      break;
    }
    s.report([&](IPlaybackCaptureEvent& e, IAudioRenderEvent&) {
      e.capture_data(packet.data(), bytes);
    });
    if (count % kPacketsPerCheck == 0) {
      const std::string now = default_sink_name();
      // A server that does not answer gives an empty name, which also counts as a change.
      if (now != output) {
        output = now;
        end = SessionEnd::kOutputChanged;
        break;
      }
    }
  }
  s.capturing = false;
  pa().simple_free(stream);
  s.report([](IPlaybackCaptureEvent& e, IAudioRenderEvent&) { e.capture_stopped(); });
  return end;
}

void capture_thread(CPlaybackCapture::Shared& s, const ManualResetEvent& stop) {
  bool reported = false;
  std::string output;
  while (!stop.is_set()) {
    const SessionEnd end = run_session(s, stop, output);
    // Covers sessions that failed before their stream opened; otherwise start() would wait out its
    // full time.
    s.first_attempt.set();
    if (end == SessionEnd::kStopped) break;
    if (end == SessionEnd::kOutputChanged) {
      s.report([&](IPlaybackCaptureEvent& e, IAudioRenderEvent& r) {
        e.device_lost();
        if (!output.empty()) r.default_output_changed(output);
      });
      reported = false;
      continue;  // follow the new default at once
    }
    // A failure is reported once per streak; the server is asked again a little later.
    if (!reported) s.report([](IPlaybackCaptureEvent& e, IAudioRenderEvent&) { e.device_lost(); });
    reported = true;
    if (stop.wait_for(kRetryWait)) break;
  }
}

}  // namespace

CPlaybackCapture::CPlaybackCapture(IPlaybackCaptureEvent& events, IAudioRenderEvent& render)
    : shared_(std::make_shared<Shared>(events, render)) {}

// The gate closes after the bounded stop, so a thread that is still running can no longer report;
// its own reference keeps Shared alive.
CPlaybackCapture::~CPlaybackCapture() {
  stop();
  shared_->gate.close();
}

bool CPlaybackCapture::start() {
  if (worker_.running()) return shared_->capturing;
  // Cleared before the worker starts, or the result of an earlier run would end the wait at once.
  shared_->first_attempt.reset();
  std::shared_ptr<Shared> s = shared_;
  if (!worker_.start([s](const ManualResetEvent& stop) { capture_thread(*s, stop); })) {
    return false;
  }
  // Waits at most 4 seconds. A false result after this point does not end the worker, which keeps
  // trying every 3 seconds until stop().
  shared_->first_attempt.wait_for(kQueryTimeout * 2);
  return shared_->capturing;
}

void CPlaybackCapture::stop() {
  worker_.stop(kStopTimeout);
}

}  // namespace zova::lighting
