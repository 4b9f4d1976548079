#pragma once
// The simulated devices on the simulated bus: HID interfaces whose firmware answers the command
// reports (firmware.h), sends notifications on their Consumer Control collection, and can be
// told to misbehave for the tests.
//
// The interfaces take their descriptors from sim_descriptors.h: interface 1 of the keyboard,
// mouse, mouse pad and receivers (Consumer Control with id 0x03 for notifications, the vendor
// collection with id 0x04 for commands) and the headset's interface 3 (notifications id 0x01,
// commands id 0x04, light output reports id 0xFF).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/firmware.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova::sim {

class SimCommandInterface : public SimHidInterface {
 public:
  // The device's own interface: commands go straight to its firmware.
  SimCommandInterface(SimInterfaceLayout layout, std::shared_ptr<DeviceFirmware> device,
                      uint8_t notification_report_id = kNotificationReportId);
  // A 2.4G receiver's interface: commands go through the receiver's link.
  SimCommandInterface(SimInterfaceLayout layout, std::shared_ptr<ReceiverFirmware> receiver);
  ~SimCommandInterface() override;

  const std::shared_ptr<DeviceFirmware>& firmware() const { return device_; }
  const std::shared_ptr<ReceiverFirmware>& receiver() const { return receiver_; }

  // Sends one notification (sync request 0x401/0x402, key press 0x5xx, release 0x6xx, slot
  // change 0x10xx/0x11xx) on the Consumer Control collection. Through a receiver only while
  // linked; false when it was not sent.
  bool send_notification(uint16_t code);

  // --- faults, each for the next `count` command reports ---
  // No reply at all.
  void drop_replies(int count);
  // A reply to another command comes first, then the real one.
  void foreign_reply_first(int count);
  // Two replies with a wrong code (`code`, or one next to the right one when 0) instead of the
  // real one.
  void wrong_echo_twice(int count, uint8_t code = 0);
  // Answer `reports` more command reports, then leave the next one unanswered and call
  // `unplug` (on the writing thread; the test pulls the interface out of the bus there).
  void unplug_after(int reports, std::function<void()> unplug);
  // Command reports received so far, and the last 256 of them as they came over the line.
  uint32_t reports_seen() const { return reports_seen_.load(); }
  std::vector<CommandReport> line_log() const;

  // The headset's lights as its output reports set them: bank 0 (0x22) or 1 (0x44), LED 0..12.
  std::array<uint8_t, 3> headset_led(int bank, int led) const;
  uint32_t light_output_reports() const { return light_output_reports_.load(); }

 protected:
  void on_output_report(const std::vector<uint8_t>& report) override;
  bool on_set_output_report(const std::vector<uint8_t>& report) override;

 private:
  bool answer(const std::vector<uint8_t>& report, CommandReport& reply);

  std::shared_ptr<DeviceFirmware> device_;
  std::shared_ptr<ReceiverFirmware> receiver_;
  uint8_t notification_report_id_;
  std::atomic<uint32_t> reports_seen_{0};
  std::atomic<uint32_t> light_output_reports_{0};
  mutable std::mutex mutex_;
  std::deque<CommandReport> line_log_;
  int drop_ = 0;
  int foreign_ = 0;
  int wrong_echo_ = 0;
  uint8_t wrong_code_ = 0;
  int unplug_countdown_ = -1;
  std::function<void()> unplug_;
  // Headset light registers: [bank][register 0xAA..0xAF][value 0..6].
  std::array<std::array<std::array<uint8_t, 7>, 6>, 2> light_registers_{};
};

// One physical device with its interfaces: its own (wired) interface, and for a keyboard or
// mouse also its 2.4G receiver.
struct SimDevice {
  std::string name;  // "keyboard", "mouse", "mousepad", "headset"
  std::shared_ptr<DeviceFirmware> firmware;
  std::shared_ptr<SimCommandInterface> wired;
  std::shared_ptr<ReceiverFirmware> link;         // nullptr without a receiver
  std::shared_ptr<SimCommandInterface> receiver;  // nullptr without a receiver
  // Bus names used by plug_wired / plug_receiver ("keyboard-if1", "keyboard-receiver-if1",
  // "headset-if3").
  std::string wired_name() const { return name == "headset" ? name + "-if3" : name + "-if1"; }
  std::string receiver_name() const { return name + "-receiver-if1"; }
  // Sends a notification on every interface that reaches the device (the cable when
  // `wired_plugged`, the receiver when linked).
  void notify(uint16_t code, bool wired_plugged, bool receiver_plugged) const;

  // What the user does on the device itself, as the device reports it on `via` (its wired or
  // its receiver interface). Each returns false when the report could not go out.
  // A key at a device position goes down (0x500 + position) or up (0x600 + position).
  bool press_key(SimCommandInterface& via, int position) const;
  bool release_key(SimCommandInterface& via, int position) const;
  // The device asks the host to read its settings again (0x401; 0x402 also reloads the list of
  // profiles).
  bool request_sync(SimCommandInterface& via, bool reload_profiles = false) const;
  // The user picks on-device slot `slot` (0..15): parameter memory byte 0 changes and 0x1000 +
  // slot goes out; with `second` (0..15) 0x1100 + (second << 4) + slot, and the keyboard keeps
  // `second` in its slot block's byte 17, the mouse as the block's active DPI stage (byte 12).
  bool change_slot(SimCommandInterface& via, int slot, int second = -1) const;
  // The mouse pad's own slot button: the active slot becomes `slot` (0..3) and the pad asks for
  // a sync (0x401) on its cable, its only way to tell the host.
  bool pad_select_slot(int slot) const;
  // A phone is laid on the mouse pad's charger (1 iPhone, 2 Samsung, 3 other) or taken off (0):
  // status byte 5, read by the next status poll.
  void place_phone(uint8_t type) const;
};

SimDevice make_sim_keyboard();
SimDevice make_sim_mouse();
SimDevice make_sim_mousepad();
SimDevice make_sim_headset();

bool plug_wired(SimBus& bus, const SimDevice& device);
bool plug_receiver(SimBus& bus, const SimDevice& device);

// The demo's set: a wired keyboard, a mouse through its receiver, a mouse pad and a headset,
// plugged into `bus` with every interface plug_demo_devices plugs (the command interfaces
// answered by the firmware). The returned devices stay usable (notifications, memory).
struct DemoFirmware {
  SimDevice keyboard;
  SimDevice mouse;
  SimDevice mousepad;
  SimDevice headset;
};
DemoFirmware plug_demo_firmware(SimBus& bus);

// A new bus with the demo firmware plugged in, made the process's HID backend.
std::shared_ptr<SimBus> install_demo_firmware_bus();

}  // namespace zova::sim
