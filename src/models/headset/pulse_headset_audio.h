#pragma once
// PulseHeadsetAudio: puts the headset's microphone level and mute on its PulseAudio source, and
// its monitoring on a loopback from that source to the headset's sink, so the desktop's own
// audio controls follow the page. Monitoring on loads the loopback (marked with the property
// kMonitoringMark on its stream) and gives its stream the monitoring level as volume;
// monitoring off unloads it. Source and sink are found by the USB vendor and product in their
// properties ("device.vendor.id", "device.product.id").
//
// Without a sound server, or without the headset's source (monitoring: source or sink), there is
// nothing to follow: a debug line, and the call reports success so the page keeps its value. A
// server that has the control and refuses the change makes the call report failure.
//
// Each call connects, acts and disconnects on the calling thread, within a bounded time.

#include <cstdint>
#include <string>

#include "models/headset/os_conf_lib.h"

namespace zova::models {

// The stream property that marks our monitoring loopback.
inline constexpr const char* kMonitoringMark = "zova.monitoring";

class PulseHeadsetAudio : public OsConfAudioSink {
 public:
  PulseHeadsetAudio(std::uint16_t vendor_id, std::uint16_t product_id);

  bool microphone_level(float fraction) override;
  bool microphone_mute(bool muted) override;
  bool monitoring(bool on, float fraction) override;

  // The last call's result: true when the sound server took the value on the headset's control.
  bool last_applied() const { return last_applied_; }

 private:
  std::string vendor_;  // four lower-case hex digits, as PulseAudio writes them
  std::string product_;
  bool last_applied_ = false;
};

}  // namespace zova::models
