#pragma once
// The light operations of one device object: its light effect record mirrored in the current
// profile's "LightInfo", its mode list, the settings write of the light bytes, synchronised
// lighting and, on keyboards, the custom key colour groups. The light editor's page handlers
// act through this class only. Qt-free; runs on the user-interface thread.
//
// The host-driven effects themselves (preview and streamed frames) belong to the device's light
// thread; this class reaches them through two operations of the device object:
// clear_effect_state() when the mode changes (or is the custom mode) and ReloadLighting().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "device/usb_device.h"
#include "lighting/mode_list.h"
#include "records/device_records.h"
#include "store/profile_data.h"

namespace zova::lighting {

// The keyboard mode that shows the custom key colours.
inline constexpr std::uint8_t kCustomColourMode = 20;
// The fill buttons colour keys below this index only.
inline constexpr int kFillKeyLimit = 126;
// Pause after a failed key colour write.
inline constexpr int kKeyColourRetryPauseMs = 200;

class CDeviceLighting {
 public:
  // `profile`: the device class's own profile object when it keeps one (both then work on one
  // document in memory); otherwise this class makes the kind's profile object.
  explicit CDeviceLighting(CVornixUSBDevice& device,
                           std::shared_ptr<CBasicProfiledata> profile = nullptr);
  CDeviceLighting(const CDeviceLighting&) = delete;
  CDeviceLighting& operator=(const CDeviceLighting&) = delete;

  CVornixUSBDevice& device() const { return device_; }
  int kind() const { return device_.kind(); }

  // Reads the mode list of the device's model index from the default data folder.
  bool LoadModes(const std::filesystem::path& default_data_folder);
  const ModeList& modes() const { return modes_; }

  // Loads the profile document (falling back to the factory document) and takes its record, its
  // audio light record and, on keyboards, its custom group.
  void LoadProfile(const std::filesystem::path& document,
                   const std::filesystem::path& default_document);
  CBasicProfiledata& profile() const { return *profile_; }

  LightEffectRecord GetLightInfo() const { return device_.light_record(); }
  // Replaces the device's record and the profile's "LightInfo".
  void SetLightInfo(const LightEffectRecord& record);
  // The music mode's record, kept by the device and mirrored in the profile's "AudioLightInfo".
  AudioLightRecord GetAudioLightInfo() const { return device_.get_audio_light_record(); }
  void SetAudioLightInfo(const AudioLightRecord& record);
  bool SaveProfile() { return profile_->SaveProfile(); }
  // Reads the record back from the profile into the device and refreshes the light effects;
  // their state is reset when the mode changed or is the custom mode.
  int ReloadLighting();
  // Writes the light bytes of the kind's settings block at slot × stride (BeginConfig, write,
  // EndConfig) when the device is open; a device class that builds its whole block sends it
  // itself. Returns the write's result code (1 when it went out).
  int SendSettings(int slot, std::uint8_t byte0);
  // The settings block as last built (the bytes that belong to the device classes stay 0).
  const std::vector<std::uint8_t>& settings_block() const { return block_; }

  // Synchronised lighting: the device's flag.
  bool sync() const { return device_.command_channel().synchronised_lighting(); }
  void set_sync(bool on) { device_.command_channel().set_synchronised_lighting(on); }

  // ---------------------------------------------------------------- keyboard custom colours
  // The profile's custom group (0 on other kinds).
  int custom_group() const;
  // Profile group index, the device's group, save.
  void SelectCustomGroup(int group);
  // The group's colours replace the frame's colours; then the upload.
  void LoadCustomGroup();
  // Keys below 126 take the record's colour (bright) or black; upload; store and save.
  void FillCustomColours(bool bright);
  // Key n takes the record's colour while the custom mode runs; store, save and upload without
  // the mode check. False when nothing changed (other mode, key beyond the frame).
  bool SetKeyColour(int key);
  // The same for several keys with one store and one upload.
  bool SetKeyColours(const std::vector<int>& keys);
  // Sends the frame's colours as the group's key-colour page; only in the custom mode unless
  // `check_mode` is false. Returns the write's result code (0 when nothing was sent).
  int UploadCustomColours(bool check_mode = true);

 private:
  int frame_length() const;
  void StoreCustomGroup();

  CVornixUSBDevice& device_;
  std::shared_ptr<CBasicProfiledata> profile_;
  ModeList modes_;
  std::vector<std::uint8_t> block_;
  int last_mode_ = -1;
};

}  // namespace zova::lighting
