#pragma once
// CVornixMouseDevice: the device object of a mouse, by cable or through its 2.4G receiver. It
// keeps the mouse's profile, its DPI stages and pointer settings, the copy of the on-device
// settings block and the factory key map, and turns them into the mouse's commands: the 71-byte
// settings block, the key map, the macro block and the shooting block. Through the receiver
// every command of a settings, key map or shooting write waits for the receiver to report the
// mouse linked, and an unlinked mouse ends the write with 0.
//
// Qt-free: the page's controls are reached through IDevicePage. Runs on the user-interface
// thread, except the notification handler (reader thread), which only stores the slot and the
// stage and posts the rest to the user-interface thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/usb_device.h"
#include "models/mouse/mouse_block.h"
#include "models/profile_owner.h"
#include "models/shared/key_map.h"
#include "store/profile_data.h"

namespace zova::models {

inline constexpr int kMouseKeyCount = 11;
// Position map value of a key index without a device position.
inline constexpr std::uint8_t kNoMousePosition = 170;

class CVornixMouseDevice : public CVornixUSBDevice, public IProfileOwner {
 public:
  CVornixMouseDevice();
  ~CVornixMouseDevice() override;

  // ---------------------------------------------------------------- base operations
  void device_opened() override;
  void resynchronise() override;
  void status_poll() override;
  int link_check() override;
  int load_current_profile() override;
  void apply_profile_to_page() override;
  int ReloadLighting() override;
  void compute_file_paths() override;
  std::string get_profile_path() const override;
  void save_profile() override;
  void load_name_lists() override;
  void switch_view(int view) override;
  // Slot a, byte 0 value v, third argument t, screen width w and height h.
  int SendSettings(int slot, uint8_t byte0, int third, int width, int height) override;
  std::shared_ptr<CBasicProfiledata> profile_object() const override { return profile_; }
  bool owns_settings_block() const override { return true; }
  // A light edit sends the whole settings block, as every page does.
  int send_light_settings(int slot, uint8_t byte0) override;
  KeySlot key_slot(int key_index) const override;
  void assign_key(int key_index, const KeySlot& slot) override;
  void check_macro_references() override;
  void reset_to_factory_profile() override;
  std::vector<int> list_used_macros() override;
  // 1 written; 0 not open, receiver without the mouse; -201 a page other than 0.
  int write_key_map(int page, const std::vector<KeySlot>& slots) override;
  int write_current_key_map(int page) override;
  // 0 sent or nothing to send (or the receiver lost the mouse before the block was built);
  // n > 0 the macros hold n events too many; -1 no block, or the mouse lost while sending.
  int download_macros(const std::vector<int>& macro_indices) override;

  // ---------------------------------------------------------------- mouse operations
  // Reads the active slot and its block from the mouse into the stored block, the light record
  // and the profile's active stage. 1 when read, 0 otherwise (nothing changes then).
  int adopt_device_settings();
  std::vector<DpiStage> dpi_stages() const { return stages_; }
  void set_dpi_stages(const std::vector<DpiStage>& stages);
  int active_stage() const { return profile_->GetActiveStage(); }
  void set_active_stage(int stage);
  MouseSettings mouse_settings() const { return settings_; }
  void set_mouse_settings(const MouseSettings& settings);
  // Builds the shooting block from the four pattern files and sends it (WriteShootData). 1 when
  // sent, 0 when the channel is closed, the receiver lost the mouse or no block could be made.
  int download_shoot_patterns();
  // The shooting block of the pattern files as it would go out (empty when it cannot be made).
  std::vector<std::uint8_t> shoot_block() const;

  // The screen size every page sends in the settings block.
  void set_screen_size(int width, int height);
  // SendSettings as every page calls it: slot 0, byte 0 = 0, third argument 1, the screen.
  int send_page_settings();

  // ---------------------------------------------------------------- page handlers
  // One event of the mouse's settings controls: the control's name, its integer value (check
  // state, slider value, option index) and text (edits). False when the name is not one of them.
  bool route_setting(std::string_view name, int value, std::string_view text);
  // A stage colour chosen in the colour picker.
  void set_stage_colour(int stage, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Shows stage i's controls (value, active marks).
  void show_stage(int stage);
  // Shows page n of the settings area (page 0 for an n beyond its pages) and selects that
  // page's option alone.
  void show_settings_page(int n);

  // ---------------------------------------------------------------- state for tests and pages
  const MouseBlock& stored_block() const { return stored_block_; }
  int active_slot() const { return active_slot_.load(); }
  const DpiParams& dpi() const { return dpi_; }
  CMouseProfiledata& profile() { return *profile_; }
  const std::vector<std::uint8_t>& factory_key_map() const { return factory_key_map_; }

 protected:
  void on_mouse_notification(int code, bool wired_0x403) override;

 private:
  // QueryLink before a command through the receiver; true by cable.
  bool linked();
  // BeginConfig / read / EndConfig of opening; false when a read failed (EndConfig still sent).
  bool read_device_layout();
  void build_position_map();
  KeyMapShape key_map_shape();
  int macro_count() const;
  void set_dpi_ranges();
  void show_enabled(int stage);
  std::vector<DpiStage>& stages_up_to(int stage);
  void store_stages_and_send();
  int dpi_slider_value(int stage) const;

  std::shared_ptr<CMouseProfiledata> profile_ = std::make_shared<CMouseProfiledata>();
  std::vector<DpiStage> stages_;
  MouseSettings settings_;
  std::vector<KeySlot> key_slots_;
  std::vector<std::string> macro_names_;
  std::vector<int> mode_codes_;
  std::vector<std::uint8_t> factory_key_map_;
  MouseBlock stored_block_{};
  DpiParams dpi_;
  std::atomic<int> active_slot_{0};
  std::atomic<int> notified_stage_{-1};
  int screen_width_ = 0;
  int screen_height_ = 0;
};

}  // namespace zova::models
