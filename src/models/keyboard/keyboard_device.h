#pragma once
// CVornixKeyboardDevice: the device object of a keyboard. It reads the keyboard's layout when it
// opens (device information, factory key map, LED index table) and finds every key index on the
// device; it keeps the keyboard's profile, key slots and settings and turns them into the
// settings block of the active slot, the key map and the macro block; it follows the keyboard's
// notifications.
//
// Threads: every operation runs on the user-interface thread except the notification handlers,
// which only count, feed the key-reactive effects or post their work to the user-interface thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/usb_device.h"
#include "lighting/mode_list.h"
#include "models/profile_owner.h"
#include "store/profile_data.h"

namespace zova::models {

inline constexpr std::size_t kKeyboardBlockSize = 34;
inline constexpr std::size_t kKeyboardBlockStride = 33;
inline constexpr std::size_t kKeyboardMapBytes = 512;
inline constexpr std::size_t kStatusBlockSize = 6;
// Messages to the main window: the status poll's event byte and the first-use flag.
inline constexpr std::uint32_t kMsgDeviceStatusEvent = 0xD01;
inline constexpr std::uint32_t kMsgDeviceFirstUse = 0xD02;

// The settings controls of the keyboard page.
inline constexpr std::string_view kPollingRateOption = "polling_rate_option_";
inline constexpr std::string_view kRepeatDelayCheck = "repeat_delay_check_";
inline constexpr std::string_view kRepeatRateSlider = "repeat_rate_slider";
inline constexpr std::string_view kRepeatInputEdit = "repeat_input_richedit";
inline constexpr std::string_view kKey6Option = "6flag_option";
inline constexpr std::string_view kWFlagOption = "wflag_option";
inline constexpr std::string_view kWinLockOption = "winlockflag_option";
// The button that puts back the factory key repeat (its neighbour "default_btn" the whole
// factory profile).
inline constexpr std::string_view kResetRepeatButton = "reset_repeat_btn";

class CVornixKeyboardDevice : public CVornixUSBDevice, public IProfileOwner {
 public:
  CVornixKeyboardDevice();
  ~CVornixKeyboardDevice() override;

  // ---------------------------------------------------------------- device operations
  void device_opened() override;
  void resynchronise() override;
  void status_poll() override;
  int link_check() override;
  int load_current_profile() override;
  void apply_profile_to_page() override;
  void check_macro_references() override;
  void reset_to_factory_profile() override;
  std::vector<int> list_used_macros() override;
  // Returns the write's result code (0 when the device is not open); a failed write is shown.
  int write_key_map(int page, const std::vector<KeySlot>& slots) override;
  int write_current_key_map(int page) override;
  int download_macros(const std::vector<int>& macro_indices) override;
  // Writes the settings block at slot × 33 with byte 0 = `byte0`; the last three arguments are
  // not used by keyboards. Returns the write's result code, 0 when the device is not open.
  int SendSettings(int slot, std::uint8_t byte0, int a, int b, int c) override;
  bool owns_settings_block() const override { return true; }
  void load_name_lists() override;
  std::string get_profile_path() const override;
  void save_profile() override;
  KeySlot key_slot(int key_index) const override;
  void assign_key(int key_index, const KeySlot& slot) override;

  std::shared_ptr<CBasicProfiledata> profile_object() const override { return profile_; }

  // ---------------------------------------------------------------- keyboard settings
  KeyboardSettings get_keyboard_settings() const { return settings_; }
  // Stores the record in memory and in the profile and saves it.
  void set_keyboard_settings(const KeyboardSettings& settings);
  // A settings control of the page changed: `value` is the option's selected state (0/1) or the
  // slider's value; an option of the polling or delay group that was cleared is ignored. The change
  // is stored and saved, and sent to the keyboard when the keyboard keeps it. Returns the send's
  // result code (1 also when nothing needed sending; 0 when the name is no settings control or the
  // device is not open); a failed send is shown to the user.
  int settings_control_changed(std::string_view name, int value);
  // Shows the keyboard settings on the page's settings controls, texts in the page's language.
  void apply_settings_controls();
  // The factory profile replaces the current one (key slots, light records, settings; saved and
  // shown on the page), then the key map and the settings block go to the keyboard. Returns the
  // settings write's result code (0 when the device is not open); a failed write is shown. When
  // the factory profile cannot be read nothing changes and the result is -1.
  int restore_factory_profile();
  // "Repeat" and "RepeatDelay" take the factory profile's values, are stored, saved and shown on
  // the page (nothing is sent: the keyboard does not keep them). False when the factory profile
  // cannot be read; nothing changes then.
  bool reset_repeat_settings();

  // ---------------------------------------------------------------- state (tests, pages)
  const std::array<std::uint8_t, kKeyboardBlockSize>& stored_block() const { return stored_block_; }
  int active_slot() const { return active_slot_; }
  const std::vector<KeySlot>& key_slots() const { return slots_; }
  const std::vector<std::string>& macro_names() const { return macro_names_; }
  int count_0x404() const { return count_0x404_.load(); }

 protected:
  void on_keyboard_notification(int code) override;

 private:
  std::filesystem::path default_document() const;
  // The factory profile's keyboard settings; nullopt when its document has no device entry.
  std::optional<KeyboardSettings> factory_settings() const;
  // Reads the layout and builds the maps; when it cannot, the maps stay as they were.
  void read_layout();
  void build_maps(std::size_t positions);
  // Active slot and its block from the keyboard, then into the light record and the settings.
  void adopt_device_settings();
  void refresh_key_labels();
  std::string language_text(std::string_view key);
  int macro_count() const;
  // Shows a failed write to the user; returns `result`.
  int report_write(int result, std::string_view what);

  std::shared_ptr<CKeyboardProfiledata> profile_;
  lighting::ModeList modes_;
  std::vector<std::string> macro_names_;
  std::vector<std::uint8_t> factory_map_;
  std::vector<std::uint8_t> led_table_;
  std::vector<KeySlot> slots_;
  KeyboardSettings settings_;
  std::array<std::uint8_t, kKeyboardBlockSize> stored_block_{};
  int active_slot_ = 0;
  std::atomic<int> count_0x404_{0};
};

}  // namespace zova::models
