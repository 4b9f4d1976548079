#pragma once
// CVornixRI6533Device: the USB headset. Its audio features (microphone level and mute,
// monitoring, the ten-band equaliser with its presets and the user's named presets, surround,
// noise reduction, the voice changer) go through the audio chip's configuration layer
// (OsConfLib); its lights go out as the twelve output reports of the device base. The headset
// settings record, the shown gains and the user presets live in the profile document.
//
// Every operation runs on the user-interface thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/usb_device.h"
#include "models/headset/headset_controls.h"
#include "models/headset/os_conf_lib.h"
#include "models/profile_owner.h"
#include "store/profile_data.h"

namespace zova::models {

// Fields of the headset settings record.
namespace headset_field {
inline constexpr int kMagicEnable = 0;
inline constexpr int kMagicType = 1;   // 1..4
inline constexpr int kEqType = 2;      // 1..13
inline constexpr int kUserPreset = 3;  // selected user preset, -1 none
inline constexpr int kMicOn = 4;       // 1 = not muted
inline constexpr int kMicLevel = 5;
inline constexpr int kMonitorOn = 6;
inline constexpr int kMonitorLevel = 7;
}  // namespace headset_field

inline constexpr int kUserEqPreset = 13;
inline constexpr int kMaxUserPresets = 20;
// The fixed gains of the equaliser presets 1..12 (row n - 1).
extern const std::array<std::array<int, kEqBands>, 12> kEqPresetGains;

// Failures the page reports.
inline constexpr std::string_view kMsgConfInitFailed = "ConfLibInit called failed!";
inline constexpr std::string_view kMsgFeatureListFailed = "UpdateAPOAvailable failed!";
inline constexpr std::string_view kMsgUserPresetNotSaved = "message_text_5";

class CVornixRI6533Device : public CVornixUSBDevice, public IProfileOwner {
 public:
  using Gains = std::array<int, kEqBands>;

  CVornixRI6533Device() = default;
  ~CVornixRI6533Device() override;

  // CVornixUSBDevice
  // Sets up the chip's configuration layer once; the first time the headset is reached, its
  // profile is loaded and shown; every time, the light settings the headset holds are adopted
  // (adopt_light_settings).
  void device_opened() override;
  // The headset asked for a sync: its light settings are adopted again.
  void resynchronise() override;
  std::string get_profile_path() const override;
  int load_current_profile() override;
  void apply_profile_to_page() override;
  void save_profile() override;
  // Through the receiver: six status bytes for the power display.
  void status_poll() override;

  // Reads the light settings block back from the headset: the active profile index (profile
  // byte 0), then the block at index × 33. Its first 21 bytes replace `block`; `record` takes the
  // mode (the device's mode code turned back into its index in `codes`, 0 when unknown), the
  // brightness, the speed (4 − the device's speed), the multi-colour switch and the colour.
  // False (nothing changed) when a read fails.
  bool read_light_settings(const std::vector<int>& codes, std::vector<std::uint8_t>& block,
                           LightEffectRecord& record);
  // Reads the light settings (read_light_settings with the headset's mode list) into the light
  // record and the profile, saves it and shows it in the page's light editor. False (nothing
  // changed) when the headset is closed or a read fails.
  bool adopt_light_settings();
  // The light settings block as last read (empty before the first read).
  const std::vector<std::uint8_t>& light_block() const { return light_block_; }

  // Sets up the chip's layer: the headset chip kept in "osConfLib.json" of the user folder.
  void load_library();
  // The same with a given layer (null: no library, the page shows the stored values only).
  void load_library(std::unique_ptr<OsConfLib> library);
  OsConfLib* conf_lib() const { return library_.get(); }
  bool library_loaded() const { return library_ != nullptr; }

  // A routed event of the page ("selectchanged", "valuechanged", "itemselect", "click" and the
  // control's name); false when it is none of the headset's controls.
  bool handle_page_event(std::string_view type, std::string_view name);

  // Page events.
  void on_magic_switch();
  void on_magic_type(int n);
  void on_mic_mute_switch();
  void on_monitor_mute_switch();
  void on_mic_level(int level);
  void on_monitor_level(int level);
  void on_band_gain(int band);
  void on_eq_preset(int n);
  void apply_user_preset(int index);
  // False (and the message "message_text_5" shown) when the preset could not be saved.
  bool save_user_preset();
  void delete_user_preset();

  // State.
  int field(int index) const { return settings_.values[static_cast<std::size_t>(index)]; }
  const HeadsetSettings& settings() const { return settings_; }
  const Gains& shown_gains() const { return gains_; }
  const std::vector<std::string>& user_preset_names() const { return names_; }
  const ConfDeviceRecord& speaker() const { return speaker_; }
  const ConfDeviceRecord& microphone() const { return microphone_; }
  // Capability words of the speaker (false) or microphone (true): feature list items 0, 4, 6.
  const std::array<std::int32_t, 3>& capabilities(bool microphone) const {
    return microphone ? mic_caps_ : speaker_caps_;
  }
  CRi6533Profiledata& profile() { return *profile_; }
  // The light editor edits this same object, so neither saves a stale copy over the other.
  std::shared_ptr<CBasicProfiledata> profile_object() const override { return profile_; }

 private:
  CVoice6533ControlUI voice() const { return CVoice6533ControlUI(page()); }
  CMagicControlUI magic() const { return CMagicControlUI(page()); }
  void set_field(int index, int value) {
    settings_.values[static_cast<std::size_t>(index)] = value;
  }

  // Library calls on one endpoint; false when the library is missing or the call fails.
  bool read_property(const ConfDeviceRecord& device, std::string_view name, std::string& text,
                     const ConfBuffer* b = nullptr);
  bool read_int(const ConfDeviceRecord& device, std::string_view name, int& value,
                const ConfBuffer* b = nullptr);
  bool write_int(const ConfDeviceRecord& device, std::string_view name, int value,
                 const ConfBuffer* b = nullptr);
  bool write_float(const ConfDeviceRecord& device, std::string_view name, float value,
                   const ConfBuffer* b);
  // Reads a property and writes 0 when the read fails.
  void read_or_zero(const ConfDeviceRecord& device, std::string_view name,
                    const ConfBuffer* b = nullptr);

  void choose_endpoints();
  void read_capabilities(const ConfDeviceRecord& device, std::array<std::int32_t, 3>& caps);
  void initialise_effects();
  void read_chip_state();
  void message(std::string_view text);

  // Shows gains on the sliders and sends them to the chip (the equaliser switched on first).
  void apply_gains(const Gains& gains);
  void show_names(int selected);
  // Stores the record in the profile and saves the document.
  void store_and_save();

  std::unique_ptr<OsConfLib> library_;
  bool library_set_up_ = false;
  bool profile_loaded_ = false;
  ConfDeviceRecord speaker_{};
  ConfDeviceRecord microphone_{};
  bool has_speaker_ = false;
  bool has_microphone_ = false;
  std::array<std::int32_t, 3> speaker_caps_{};
  std::array<std::int32_t, 3> mic_caps_{};
  std::array<int, 3> mic_range_{0, 100, 1};      // min, max, step
  std::array<int, 3> monitor_range_{0, 100, 1};  // min, max, step

  std::shared_ptr<CRi6533Profiledata> profile_ = std::make_shared<CRi6533Profiledata>();
  HeadsetSettings settings_{};
  Gains gains_{};
  std::vector<std::string> names_;
  std::vector<std::uint8_t> light_block_;
};

}  // namespace zova::models
