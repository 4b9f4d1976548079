#pragma once
// PulseHeadsetAudio: puts the headset's microphone level and mute on its PulseAudio source, so
// the desktop's own audio controls follow the page. The source is found by the USB vendor and
// product in its properties ("device.vendor.id", "device.product.id"). Without a sound server or
// without the headset's source nothing happens (a debug line, no message): the page keeps the
// stored values. Monitoring has no control on the source and stays with the chip's state.
//
// Each call connects, acts and disconnects on the calling thread, within a bounded time.

#include <cstdint>
#include <string>

#include "models/headset/os_conf_lib.h"

namespace zova::models {

class PulseHeadsetAudio : public OsConfAudioSink {
 public:
  PulseHeadsetAudio(std::uint16_t vendor_id, std::uint16_t product_id);

  void microphone_level(float fraction) override;
  void microphone_mute(bool muted) override;
  void monitoring_level(float /*fraction*/) override {}
  void monitoring_mute(bool /*muted*/) override {}

  // The last call's result: true when the headset's source took the value.
  bool last_applied() const { return last_applied_; }

 private:
  std::string vendor_;  // four lower-case hex digits, as PulseAudio writes them
  std::string product_;
  bool last_applied_ = false;
};

}  // namespace zova::models
