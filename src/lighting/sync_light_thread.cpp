/*
 * Drives one common light effect across the devices flagged for synchronised lighting. Under the
 * state's mutex, a pass collects the frames of open, flagged devices, takes the effect from the
 * first, lets SyncLighting fill them all and turns the next tick's due time into a wait. The
 * worker body holds its own reference to the state, so the state survives even if the
 * SyncLightThread object goes first.
 */
#include "lighting/sync_light_thread.h"

#include <algorithm>

#include "platform/debug_sink.h"

namespace zova::lighting {
namespace {

constexpr std::chrono::milliseconds kShortestWait{1};

const SteadyClock& steady_clock() {
  static const SteadyClock clock;
  return clock;
}

// The bytes the group shares: brightness, speed, direction, multi-colour and the colour.
bool same_shared(const LightEffectRecord& a, const LightEffectRecord& b) {
  return std::equal(a.bytes.begin() + light_record::kBrightness,
                    a.bytes.begin() + light_record::kBlue + 1,
                    b.bytes.begin() + light_record::kBrightness);
}

}  // namespace

SyncLightThread::SyncLightThread(const Clock& clock) : state_(std::make_shared<State>(clock)) {}

SyncLightThread::SyncLightThread() : SyncLightThread(steady_clock()) {}

void SyncLightThread::set_devices(std::vector<CVornixUSBDevice*> devices) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->devices = std::move(devices);
  state_->frames.reserve(state_->devices.size());
}

std::chrono::milliseconds SyncLightThread::pass() {
  return state_->pass();
}

std::chrono::milliseconds SyncLightThread::State::pass() {
  std::lock_guard<std::mutex> guard(mutex);
  frames.clear();
  SyncEffect group_effect = SyncEffect::kNone;
  LightEffectRecord group_record{};
  for (CVornixUSBDevice* device : devices) {
    CCommandChannel& channel = device->command_channel();
    if (!channel.is_open() || !channel.synchronised_lighting()) continue;
    DeviceKind kind{};
    if (!lit_device_kind(device->kind(), kind)) continue;
    if (frames.empty()) {
      group_record = device->light_record();
      group_effect = sync_effect_of(kind, group_record[light_record::kMode]);
    }
    frames.push_back(&device->light_frame());
  }
  if (frames.empty()) return kIdleWait;
  // set_shared restarts the effect from its first step, so it is called only on a change; calling
  // it in every pass would keep the animation from advancing.
  if (group_effect != effect || !same_shared(group_record, shared)) {
    effect = group_effect;
    shared = group_record;
    sync.set_shared(effect, shared);
  }
  sync.pass(frames);
  const std::int64_t due_in = sync.next_tick_due_us() - clock.now_us();
  // Rounds up so the thread does not wake before the tick: 1500 us becomes 2 ms. An overdue tick
  // gives 0 or less and is raised to 1 ms, which keeps the loop from spinning.
  return std::max(kShortestWait, std::chrono::milliseconds((due_in + 999) / 1000));
}

Worker::Body SyncLightThread::body() {
  return [state = state_](const ManualResetEvent& stop) {
    std::chrono::milliseconds wait = kShortestWait;
    while (!stop.wait_for(wait)) wait = state->pass();
    debug_line("同步灯光线程设定退出");
  };
}

}  // namespace zova::lighting
