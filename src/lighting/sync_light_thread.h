#pragma once
// The synchronised-lighting thread of the main window: while any open device has its sync flag
// set, it steps the common effect of the group in lockstep and writes the result into every
// entry of every flagged device's frame; the devices publish it as usual. The group's effect and
// parameters are read from the first flagged device's record (every member carries them).
// Otherwise it looks again once a second.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "device/usb_device.h"
#include "lighting/light_clock.h"
#include "lighting/sync_lighting.h"
#include "platform/worker.h"

namespace zova::lighting {

class SyncLightThread {
 public:
  // How long the thread rests while no device is in synchronised lighting.
  static constexpr std::chrono::milliseconds kIdleWait{1000};

  // `clock` outlives the thread (the steady clock by default).
  explicit SyncLightThread(const Clock& clock);
  SyncLightThread();

  // The devices to look at, keyboards first, then mice, mouse pads and headsets; the
  // user-interface thread sets them, the list must be emptied before a device goes.
  void set_devices(std::vector<CVornixUSBDevice*> devices);
  // One pass: returns how long to wait before the next.
  std::chrono::milliseconds pass();
  // The worker body: passes until `stop` is set, then writes the exit line.
  Worker::Body body();

 private:
  struct State {
    explicit State(const Clock& c) : clock(c), sync(c) {}
    std::chrono::milliseconds pass();
    const Clock& clock;
    std::mutex mutex;
    std::vector<CVornixUSBDevice*> devices;
    std::vector<LightFrame*> frames;  // reused every pass
    SyncLighting sync;
    SyncEffect effect = SyncEffect::kNone;
    LightEffectRecord shared{};
  };
  std::shared_ptr<State> state_;
};

}  // namespace zova::lighting
