#pragma once
// The headset page's audio controls, reached by name through the page (IDevicePage), so the
// headset object drives them without a display:
// - CVoice6533ControlUI: the equaliser options "6533_eq_option_1".."13", the band sliders
//   "6533_eq_hz_slider_0".."9", the microphone and monitoring switches and level sliders, the
//   user preset name edit and name combo, and "custom_eq_option_layout" (enabled while the user
//   preset 13 is shown).
// - CMagicControlUI: the voice changer switch "magic_enable_option" and its type options
//   "magic_option_1".."4" grouped in "magic_option_layout".
// Both are small views over a page; a null page makes every call do nothing (reads give the
// page's defaults: -1, false, "").

#include <string>
#include <string_view>
#include <vector>

#include "device/device_page.h"

namespace zova::models {

inline constexpr int kEqPresetCount = 13;
inline constexpr int kEqBands = 10;
inline constexpr int kMagicTypes = 4;

class CVoice6533ControlUI {
 public:
  explicit CVoice6533ControlUI(IDevicePage* page) : page_(page) {}

  // Selects option n (1..13) and clears the others; any other n clears all.
  void select_eq_option(int n);
  void set_band(int band, int gain);  // band 0..9
  int band(int band) const;
  void set_mic_switch(bool on);
  bool mic_switch() const;
  void set_monitor_switch(bool on);
  bool monitor_switch() const;
  void set_mic_level(int level);
  int mic_level() const;
  void set_monitor_level(int level);
  int monitor_level() const;
  std::string name_edit() const;
  void set_name_edit(std::string_view text);
  // The name combo: its items and the selected one (-1 none).
  void fill_names(const std::vector<std::string>& names);
  void select_name(int index);
  int selected_name() const;
  void enable_user_presets(bool enabled);

 private:
  IDevicePage* page_;
};

class CMagicControlUI {
 public:
  explicit CMagicControlUI(IDevicePage* page) : page_(page) {}

  // Selects type option n (1..4) and clears the others; 0 selects none.
  void select_type(int n);
  void set_enabled(bool on);
  bool enabled() const;

 private:
  IDevicePage* page_;
};

}  // namespace zova::models
