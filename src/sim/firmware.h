#pragma once
// The firmware of the simulated keyboard, mouse, mouse pad and headset: the memory a device keeps
// (device information block, parameter memory, key maps, LED index table, key colour pages, macro
// and shooting areas, status block, light frame) and how it answers the 64-byte command reports.
// Plain classes without any bus, so their behaviour is tested on its own; the HID interfaces that
// put them on the simulated bus are in firmware_interface.h.
//
// Replies echo the command's code, length and offset; byte 7 is the status: 0 done, 0xFF a report
// whose checksum is wrong, 0xFE a command the device does not know or an address outside the area.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/command_report.h"

namespace zova::sim {

// Everything a device model starts with (its factory state).
struct FirmwareImage {
  std::string model;  // "keyboard", "mouse", "mousepad", "headset"
  std::array<uint8_t, kDeviceInfoSize> device_info{};
  std::vector<uint8_t> parameter_memory;  // byte 0: active slot
  std::vector<uint8_t> key_map;           // 3 bytes per device position (factory key map)
  std::vector<uint8_t> led_index;         // 1 byte per device position
  size_t key_colour_pages = 0;            // custom colour pages of 512 bytes
  size_t shoot_area_size = 0;
  std::array<uint8_t, 6> status{};  // battery %, charging state, 0, link, event, phone
};

// Address spaces of the commands.
inline constexpr size_t kKeyColourPageStride = 512;
inline constexpr size_t kLightFrameSize = 512;
inline constexpr size_t kStatusAreaSize = 6;

class DeviceFirmware {
 public:
  explicit DeviceFirmware(FirmwareImage image);

  const std::string& model() const { return model_; }

  // Answers one output report (report id in byte 0). False when the report is not a command
  // report (wrong id or too short): the device then sends nothing.
  bool handle(const uint8_t* report, size_t length, CommandReport& reply);

  // --- state that tests look at (copies, taken under the firmware's lock) ---
  std::array<uint8_t, kDeviceInfoSize> device_info() const;
  std::vector<uint8_t> parameter_memory() const;
  std::vector<uint8_t> key_map() const;    // 512 bytes
  std::vector<uint8_t> key_map2() const;   // 512 bytes
  std::vector<uint8_t> led_index() const;  // 512 bytes
  std::vector<uint8_t> key_colours() const;
  std::vector<uint8_t> macro_area() const;
  std::vector<uint8_t> shoot_area() const;
  std::vector<uint8_t> light_frame() const;  // 512 bytes
  std::array<uint8_t, kStatusAreaSize> status() const;
  bool host_lighting() const;
  bool in_config() const;
  int begin_count() const;
  int end_count() const;
  // Configuration writes (device info, parameter memory, key maps, macro and shooting areas)
  // that came outside a BeginConfig ... EndConfig sequence. The host's first-use mark (device
  // information byte 7 going from 0 to 1) is sent on its own and does not count.
  int writes_outside_config() const;
  uint32_t light_frame_reports() const;
  uint8_t active_slot() const;
  // Device positions (device information byte 5).
  size_t positions() const;

  // --- state that tests set ---
  void set_status(const std::array<uint8_t, kStatusAreaSize>& status);
  void set_active_slot(uint8_t slot);
  void write_parameter_memory(size_t offset, const std::vector<uint8_t>& bytes);
  // The keyboard's own layout as a test wants it: its device information block (positions,
  // macro memory, first-use flag) and bytes of its key map (e.g. several blank positions).
  void set_device_info(const std::array<uint8_t, kDeviceInfoSize>& info);
  void write_key_map(size_t offset, const std::vector<uint8_t>& bytes);
  // Fault: after `skip` more replies, the next `count` replies (counting only replies to
  // `code` when given) carry this status byte.
  void fail_next(uint8_t status, int count, std::optional<CommandCode> code = std::nullopt,
                 int skip = 0);
  // Puts back the factory state.
  void factory_reset();

  // The command reports received, oldest first (the last 4096 kept).
  std::vector<CommandReport> received() const;
  void clear_received();
  void set_recording(bool on);

 private:
  uint8_t apply(const uint8_t* report, CommandReport& reply);
  void load(const FirmwareImage& image);

  mutable std::mutex mutex_;
  FirmwareImage factory_;
  std::string model_;
  std::array<uint8_t, kDeviceInfoSize> info_{};
  std::vector<uint8_t> parameters_;
  std::vector<uint8_t> key_map_;
  std::vector<uint8_t> key_map2_;
  std::vector<uint8_t> led_index_;
  std::vector<uint8_t> key_colours_;
  std::vector<uint8_t> macro_area_;
  std::vector<uint8_t> shoot_area_;
  std::vector<uint8_t> light_frame_;
  std::array<uint8_t, kStatusAreaSize> status_{};
  bool host_lighting_ = false;
  bool in_config_ = false;
  int begin_count_ = 0;
  int end_count_ = 0;
  int writes_outside_config_ = 0;
  uint32_t light_frame_reports_ = 0;
  uint8_t forced_status_ = 0;
  int forced_count_ = 0;
  int forced_skip_ = 0;
  std::optional<CommandCode> forced_code_;
  bool recording_ = true;
  std::deque<CommandReport> received_;
};

// A 2.4G receiver: it forwards every command to the device linked to it, answers the link query
// itself, and answers with code 0xAA while no device is linked.
class ReceiverFirmware {
 public:
  explicit ReceiverFirmware(std::shared_ptr<DeviceFirmware> device) : device_(std::move(device)) {}

  void set_linked(bool linked) { linked_.store(linked); }
  bool linked() const { return linked_.load(); }
  const std::shared_ptr<DeviceFirmware>& device() const { return device_; }

  bool handle(const uint8_t* report, size_t length, CommandReport& reply);

 private:
  std::shared_ptr<DeviceFirmware> device_;
  std::atomic<bool> linked_{true};
};

// Factory images of the simulated models.
FirmwareImage keyboard_image();
FirmwareImage mouse_image();
FirmwareImage mousepad_image();
FirmwareImage headset_image();

// The keyboard's factory action (category, parameter 1, parameter 2) of key index 0..125, as its
// key index table gives it.
std::array<uint8_t, 3> keyboard_key_action(int key_index);
// Key index at each device position of the simulated keyboard (row by row over its key matrix).
const std::vector<int>& keyboard_position_keys();

}  // namespace zova::sim
