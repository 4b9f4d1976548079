#pragma once
// CVornixMousePadDevice: the lit mouse pad that also reports a phone lying on it. It has lights
// only (no keys, no macros) and keeps a 21-byte settings block per on-device slot, at slot × 64
// in parameter memory:
//
//   0 active slot (in slot 0's block)   1 mode   2 brightness   3 speed   4 direction
//   5 multi-colour   6-8 R, G, B   9-20 the pad's own bytes
//
// The stored block keeps the light bytes in the light record's terms (mode index, speed level);
// the pad receives the mode's device code and 4 − speed. Bytes the class does not set (0, 4 and
// 9-20) are only ever sent as they were read from the same slot, so a write never sends zeros
// the pad did not hold or moves one slot's bytes to another.
//
// The status (battery, charging, phone) is polled although the pad does not report its power.
// Every operation runs on the user-interface thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/usb_device.h"

namespace zova::models {

inline constexpr std::size_t kPadBlockSize = 21;
inline constexpr std::size_t kPadSlotStride = 64;
// A block read takes 34 bytes, of which the first 21 are the block.
inline constexpr std::size_t kPadBlockReadSize = 34;
// The macro index the pad's name lists look for in its user folder. The pad has no macros, so
// nothing writes it and the list is normally empty.
inline constexpr const char* kPadMacroIndexFile = "kavor_macro.config";
// Delay of the re-synchronise timer after the pad asks for it.
inline constexpr int kPadSyncDelayMs = 500;
using PadSettingsBlock = std::array<uint8_t, kPadBlockSize>;

// The bytes the pad receives for a stored block: byte 1 the device code of the stored mode index
// (the code of mode 0 for an index above the pad's last mode), byte 3 = 4 − stored speed, the
// others as stored.
PadSettingsBlock pad_bytes_from_stored(const PadSettingsBlock& stored,
                                       const std::vector<int>& mode_codes);
// The stored block of bytes read from the pad: byte 1 the index of the first mode whose code it
// is (a code no mode has stays as read), byte 3 = 4 − byte 3, the others as read.
PadSettingsBlock pad_stored_from_bytes(const PadSettingsBlock& bytes,
                                       const std::vector<int>& mode_codes);

class CVornixMousePadDevice : public CVornixUSBDevice {
 public:
  CVornixMousePadDevice() = default;
  ~CVornixMousePadDevice() override;

  // Copies the light record's mode, brightness, speed, multi-colour and colour into the stored
  // block.
  int ReloadLighting() override;
  // Reads the device information, then starts the light thread. The settings block is not read
  // here: the pad sends a sync request when it wants its block read.
  void device_opened() override;
  // Reads the active slot k and its block at k × 64 into the stored block, then tells the main
  // window the slot (kMsgDeviceSlot). A closed device keeps the stored block.
  void resynchronise() override;
  void status_poll() override;
  bool status_polled() const override { return true; }
  // Writes the stored block's bytes at slot × 64 inside BeginConfig / EndConfig. When the stored
  // block holds no bytes of that slot yet, the slot's block is read first (in the same sequence)
  // and its own bytes kept; when that read fails nothing is written. Returns the result code.
  int SendSettings(int slot, uint8_t byte0, int a, int b, int c) override;
  bool owns_settings_block() const override { return true; }
  // Loads the mode list of the pad's model index from the default data folder, and the macro
  // names of kPadMacroIndexFile in the user folder.
  void load_name_lists() override;
  const std::vector<std::string>& macro_names() const { return macro_names_; }

  const PadSettingsBlock& stored_block() const { return stored_; }
  // The slot the stored block's own bytes came from, -1 before the first read.
  int block_slot() const { return block_slot_; }
  // The active slot the last re-synchronise read.
  int active_slot() const { return active_slot_; }
  const std::vector<int>& mode_codes() const { return mode_codes_; }
  // How many 0x404 notifications came, counted 0-3 (the pad does nothing else with them).
  int count_0x404() const { return count_0x404_.load(); }
  void set_mode_codes(std::vector<int> codes) { mode_codes_ = std::move(codes); }

 protected:
  void on_pad_notification(int code) override;

 private:
  // Reads slot `slot`'s block; on success its bytes are in `out`.
  int read_slot_block(int slot, PadSettingsBlock& out);
  // Takes the pad's own bytes (0, 4, 9-20) of a block read from `slot`.
  void keep_own_bytes(const PadSettingsBlock& read, int slot);

  PadSettingsBlock stored_{};
  int block_slot_ = -1;
  int active_slot_ = 0;
  std::vector<int> mode_codes_;
  std::vector<std::string> macro_names_;
  std::atomic<int> count_0x404_{0};  // written by the notification reader
};

}  // namespace zova::models
