/*
 * Simulates the command side of the HID devices: an output report from the host reaches the
 * firmware model directly or through a receiver, and the reply goes back as an input report unless
 * an armed fault alters it. Device actions such as a slot change first update the firmware's
 * memory, then send a notification that prompts the host to look. The fault counters, report log
 * and headset light registers share one mutex, while callbacks and sending run outside it. The
 * factories at the end build devices and plug them into a bus.
 */
#include "sim/firmware_interface.h"

#include <algorithm>
#include <cstring>

#include "sim/demo_devices.h"

namespace zova::sim {

namespace {

// A code that is neither `code` nor the receiver's no-link code.
uint8_t other_code(uint8_t code) {
  // The cast wraps, so 0xFF gives 0x00. Code 0xA9 would give 0xAA, the receiver's no-link code,
  // and therefore becomes 0xAB.
  uint8_t other = static_cast<uint8_t>(code + 1);
  if (other == kNoLinkReplyCode || other == code) other = static_cast<uint8_t>(code + 2);
  return other;
}

// Byte 3 holds the command code. The copy is sealed again after the change, so the host sees a
// valid report that differs only in its code.
CommandReport with_code(const CommandReport& reply, uint8_t code) {
  CommandReport out = reply;
  out[3] = code;
  seal_command_report(out.data());
  return out;
}

}  // namespace

// receiver_ stays null here, which makes answer() go straight to the firmware and leaves
// notifications independent of a link.
SimCommandInterface::SimCommandInterface(SimInterfaceLayout s,
                                         std::shared_ptr<DeviceFirmware> device,
                                         uint8_t notification_report_id)
    : SimHidInterface(std::move(s)),
      device_(std::move(device)),
      notification_report_id_(notification_report_id) {}

// device_ is declared before receiver_, so it is initialised first and reads the parameter before
// it is moved away. Swapping the two fields would dereference an empty pointer.
SimCommandInterface::SimCommandInterface(SimInterfaceLayout s,
                                         std::shared_ptr<ReceiverFirmware> receiver)
    : SimHidInterface(std::move(s)),
      device_(receiver->device()),
      receiver_(std::move(receiver)),
      notification_report_id_(kNotificationReportId) {}

SimCommandInterface::~SimCommandInterface() = default;

bool SimCommandInterface::send_notification(uint16_t code) {
  if (receiver_ && !receiver_->linked()) return false;
  // The code travels low byte first: 0x1132 goes out as 0x32, 0x11 after the report id.
  send_input_report({notification_report_id_, static_cast<uint8_t>(code & 0xFF),
                     static_cast<uint8_t>(code >> 8)});
  return true;
}

void SimCommandInterface::drop_replies(int count) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The fault setters overwrite the remaining count instead of adding to it, so 0 cancels a
  // pending fault.
  drop_ = count;
}

void SimCommandInterface::foreign_reply_first(int count) {
  std::lock_guard<std::mutex> guard(mutex_);
  foreign_ = count;
}

void SimCommandInterface::wrong_echo_twice(int count, uint8_t code) {
  std::lock_guard<std::mutex> guard(mutex_);
  wrong_echo_ = count;
  wrong_code_ = code;
}

void SimCommandInterface::unplug_after(int reports, std::function<void()> unplug) {
  std::lock_guard<std::mutex> guard(mutex_);
  // 0 means the very next command report triggers the unplug, and -1 means nothing is armed. With
  // 2, two reports are answered and the third is lost.
  unplug_countdown_ = reports;
  unplug_ = std::move(unplug);
}

std::vector<CommandReport> SimCommandInterface::line_log() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return {line_log_.begin(), line_log_.end()};
}

// Runs with mutex_ held by on_output_report, so it must not lock it again.
bool SimCommandInterface::answer(const std::vector<uint8_t>& report, CommandReport& reply) {
  if (receiver_) return receiver_->handle(report.data(), report.size(), reply);
  return device_->handle(report.data(), report.size(), reply);
}

void SimCommandInterface::on_output_report(const std::vector<uint8_t>& report) {
  if (report.empty()) return;
  if (report[0] == kHeadsetLightReportId) {
    on_set_output_report(report);
    return;
  }
  if (report[0] != kCommandReportId) return;
  reports_seen_.fetch_add(1);
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // The log entry has a fixed size: a short report is padded with zeros and a long one is cut.
    CommandReport logged{};
    std::copy_n(report.begin(), std::min(report.size(), logged.size()), logged.begin());
    if (line_log_.size() >= 256) line_log_.pop_front();
    line_log_.push_back(logged);
  }
  std::vector<CommandReport> replies;
  std::function<void()> unplug;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (unplug_countdown_ == 0) {
      // Disarming and swapping the callback out under the lock makes it fire once. It is called
      // after the lock is released, because it may come back into this object and mutex_ is not
      // recursive.
      unplug_countdown_ = -1;
      unplug.swap(unplug_);
    }
  }
  if (unplug) {
    // Pulled out in the middle: this report is lost and the interface goes away before any
    // reply could be read.
    unplug();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (unplug_countdown_ > 0) --unplug_countdown_;
    CommandReport reply{};
    // A report the firmware does not answer uses up none of the reply faults below, though it has
    // already counted towards the unplug.
    if (!answer(report, reply)) return;
    // The firmware has already carried out the command, so only the reply is lost. Dropping comes
    // before the wrong echo, and that before the foreign reply; a fault further down keeps its
    // count meanwhile.
    if (drop_ > 0) {
      --drop_;
      return;
    }
    if (wrong_echo_ > 0) {
      --wrong_echo_;
      const uint8_t wrong = wrong_code_ != 0 ? wrong_code_ : other_code(reply[3]);
      replies.push_back(with_code(reply, wrong));
      replies.push_back(with_code(reply, wrong));
    } else {
      if (foreign_ > 0) {
        --foreign_;
        replies.push_back(with_code(reply, other_code(reply[3])));
      }
      replies.push_back(reply);
    }
  }
  // Sent without holding mutex_, so a reaction to the reply can call this interface again without
  // deadlock.
  for (const CommandReport& r : replies) send_input_report({r.begin(), r.end()});
}

bool SimCommandInterface::on_set_output_report(const std::vector<uint8_t>& report) {
  // Ten bytes are the report id, bank, register and seven colour values, which is what the copy
  // below reads.
  if (report.size() < 10 || report[0] != kHeadsetLightReportId) return false;
  const int bank = report[1] == 0x22 ? 0 : report[1] == 0x44 ? 1 : -1;
  // Computed as int, so a register byte below 0xAA turns negative and is rejected; 0xAF gives 5,
  // the last row.
  const int reg = report[2] - 0xAA;
  if (bank < 0 || reg < 0 || reg > 5) return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    std::memcpy(light_registers_[static_cast<size_t>(bank)][static_cast<size_t>(reg)].data(),
                report.data() + 3, 7);
  }
  light_output_reports_.fetch_add(1);
  return true;
}

std::array<uint8_t, 3> SimCommandInterface::headset_led(int bank, int led) const {
  if (bank < 0 || bank > 1 || led < 0 || led > 12) return {0, 0, 0};
  std::lock_guard<std::mutex> guard(mutex_);
  // Registers 0xAA/0xAD hold red of LEDs 0..6 / 7..12, 0xAB/0xAE green, 0xAC/0xAF blue.
  const auto& registers = light_registers_[static_cast<size_t>(bank)];
  // LED 9 reads value 2 of rows 3, 4 and 5. The upper half has only six LEDs, so its seventh value
  // is stored but not read here.
  const size_t high = led >= 7 ? 3 : 0;
  const auto slot = static_cast<size_t>(led >= 7 ? led - 7 : led);
  return {registers[0 + high][slot], registers[1 + high][slot], registers[2 + high][slot]};
}

void SimDevice::notify(uint16_t code, bool wired_plugged, bool receiver_plugged) const {
  if (wired && wired_plugged) wired->send_notification(code);
  if (receiver && receiver_plugged) receiver->send_notification(code);
}

bool SimDevice::press_key(SimCommandInterface& via, int position) const {
  // The position must fit the low byte: 0x500 + 0x100 would already be the release code of
  // position 0.
  if (position < 0 || position > 0xFF) return false;
  return via.send_notification(static_cast<uint16_t>(0x500 + position));
}

bool SimDevice::release_key(SimCommandInterface& via, int position) const {
  if (position < 0 || position > 0xFF) return false;
  return via.send_notification(static_cast<uint16_t>(0x600 + position));
}

bool SimDevice::request_sync(SimCommandInterface& via, bool reload_profiles) const {
  return via.send_notification(reload_profiles ? 0x402 : 0x401);
}

bool SimDevice::pad_select_slot(int slot) const {
  if (slot < 0 || slot > 3 || !wired) return false;
  // The slot is stored before the sync request goes out, so a host that reads at once finds the
  // new one.
  firmware->set_active_slot(static_cast<uint8_t>(slot));
  return request_sync(*wired);
}

void SimDevice::place_phone(uint8_t type) const {
  std::array<uint8_t, kStatusAreaSize> status = firmware->status();
  status[5] = type;
  firmware->set_status(status);
}

bool SimDevice::change_slot(SimCommandInterface& via, int slot, int second) const {
  // Both numbers must fit four bits, as they share the low byte of the code. A negative `second`
  // means none was given.
  if (slot < 0 || slot > 15 || second > 15) return false;
  firmware->set_active_slot(static_cast<uint8_t>(slot));
  if (second >= 0) {
    if (firmware->model() == "keyboard") {
      // 33 is the distance between the keyboard's slot blocks and 128 the mouse's. For slot 2 the
      // bytes written are 2 * 33 + 17 = 83 and 2 * 128 + 12 = 268.
      firmware->write_parameter_memory(static_cast<size_t>(slot) * 33 + 17,
                                       {static_cast<uint8_t>(second)});
    } else if (firmware->model() == "mouse") {
      firmware->write_parameter_memory(static_cast<size_t>(slot) * 128 + 12,
                                       {static_cast<uint8_t>(second)});
    }
  }
  // Slot 2 with second 3 gives 0x1132, and slot 2 alone 0x1002. The memory change stays even if an
  // unlinked receiver keeps the code from going out.
  const uint16_t code = second >= 0 ? static_cast<uint16_t>(0x1100 | (second << 4) | slot)
                                    : static_cast<uint16_t>(0x1000 | slot);
  return via.send_notification(code);
}

namespace {

// A device that is reached by cable or through its 2.4G receiver, both on the same firmware.
SimDevice make_switchable(const char* name, FirmwareImage image, uint16_t wired_product,
                          uint16_t receiver_product) {
  SimDevice d;
  d.name = name;
  d.firmware = std::make_shared<DeviceFirmware>(std::move(image));
  d.wired =
      std::make_shared<SimCommandInterface>(control_interface_layout(wired_product), d.firmware);
  // The link wraps the same firmware object the cable uses, so a setting written over one path is
  // read back over the other. It must exist before the receiver interface that takes it.
  d.link = std::make_shared<ReceiverFirmware>(d.firmware);
  d.receiver =
      std::make_shared<SimCommandInterface>(control_interface_layout(receiver_product), d.link);
  return d;
}

}  // namespace

SimDevice make_sim_keyboard() {
  // The first product number matches bytes 3 and 4 of the image's device information, low byte
  // first; keep them equal when changing either.
  return make_switchable("keyboard", keyboard_image(), 0x5055, 0x50EC);
}

SimDevice make_sim_mouse() {
  return make_switchable("mouse", mouse_image(), 0x50EF, 0x221D);
}

SimDevice make_sim_mousepad() {
  SimDevice d;
  d.name = "mousepad";
  d.firmware = std::make_shared<DeviceFirmware>(mousepad_image());
  // link and receiver stay null, so plug_receiver returns false for this device.
  d.wired = std::make_shared<SimCommandInterface>(control_interface_layout(0x1004), d.firmware);
  return d;
}

SimDevice make_sim_headset() {
  SimDevice d;
  d.name = "headset";
  d.firmware = std::make_shared<DeviceFirmware>(headset_image());
  d.wired = std::make_shared<SimCommandInterface>(headset_interface_layout(), d.firmware,
                                                  kHeadsetNotificationReportId);
  return d;
}

bool plug_wired(SimBus& bus, const SimDevice& device) {
  return device.wired != nullptr && bus.plug(device.wired_name(), device.wired);
}

bool plug_receiver(SimBus& bus, const SimDevice& device) {
  return device.receiver != nullptr && bus.plug(device.receiver_name(), device.receiver);
}

DemoFirmware plug_demo_firmware(SimBus& bus) {
  DemoFirmware demo{make_sim_keyboard(), make_sim_mouse(), make_sim_mousepad(), make_sim_headset()};
  // The names must match those plug_demo_devices asks for. The mouse's wired interface exists but
  // is not plugged in.
  const std::vector<std::pair<std::string, std::shared_ptr<SimHidInterface>>> answered = {
      {"keyboard-if1", demo.keyboard.wired},
      {"mouse-receiver-if1", demo.mouse.receiver},
      {"mousepad-if1", demo.mousepad.wired},
      {"headset-if3", demo.headset.wired},
  };
  plug_demo_devices(bus, [&answered](const std::string& name, SimInterfaceLayout) {
    for (const auto& [answered_name, device_interface] : answered) {
      if (answered_name == name) return device_interface;
    }
    // The explicit type matches the other return, as the lambda's return type is deduced from
    // both.
    return std::shared_ptr<SimHidInterface>();
  });
  return demo;
}

std::shared_ptr<SimBus> install_demo_firmware_bus() {
  auto bus = std::make_shared<SimBus>();
  plug_demo_firmware(*bus);  // the interfaces keep their firmware alive
  // The bus becomes the backend only once it is filled, so the first enumeration already finds the
  // devices.
  set_hid_backends({bus});
  return bus;
}

}  // namespace zova::sim
