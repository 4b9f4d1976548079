/*
 * Turns calls about the headset's equaliser, microphone, monitoring, user presets and voice
 * changer into reads and writes of named controls on a device page. The views keep no values of
 * their own: the page holds them, so a read gives what the page has at that moment. Each method
 * tests the page pointer first, because a view may be built over null.
 */
#include "models/headset/headset_controls.h"

namespace zova::models {
namespace {

// These names are the lookup keys handed to the page, so they must agree with the page's own
// control names, unusual spelling included.
constexpr std::string_view kMicSwitch = "6533_MicIn_option";
constexpr std::string_view kMicSlider = "6533_MicIn_slider";
constexpr std::string_view kMonitorSwitch = "6533_MicMoniter_option";
constexpr std::string_view kMonitorSlider = "6533_MicMoniter_slider";
constexpr std::string_view kNameEdit = "custom_eq_name_edit";
constexpr std::string_view kNameCombo = "custom_eq_name_combo";
constexpr std::string_view kUserPresetLayout = "custom_eq_option_layout";
constexpr std::string_view kMagicSwitch = "magic_enable_option";

// Options count from 1 while the band sliders below count from 0: the first option ends in _1, the
// first band in _0.
std::string eq_option(int n) {
  return "6533_eq_option_" + std::to_string(n);
}

std::string band_slider(int band) {
  return "6533_eq_hz_slider_" + std::to_string(band);
}

}  // namespace

// Writes all 13 options, so the group ends with at most one selected whatever it held before: n =
// 3 turns option 3 on and the other twelve off, n = 0 turns all of them off.
void CVoice6533ControlUI::select_eq_option(int n) {
  if (page_ == nullptr) return;
  for (int i = 1; i <= kEqPresetCount; ++i) page_->set_option(eq_option(i), i == n);
}

// A band outside 0..9 is dropped before a slider name is built from it.
void CVoice6533ControlUI::set_band(int band, int gain) {
  if (page_ != nullptr && band >= 0 && band < kEqBands) page_->set_slider(band_slider(band), gain);
}

int CVoice6533ControlUI::band(int band) const {
  return page_ != nullptr ? page_->slider_value(band_slider(band)) : -1;
}

void CVoice6533ControlUI::set_mic_switch(bool on) {
  if (page_ != nullptr) page_->set_option(kMicSwitch, on);
}

// False means either switched off or no page; a caller cannot tell the two apart here.
bool CVoice6533ControlUI::mic_switch() const {
  return page_ != nullptr && page_->option_selected(kMicSwitch);
}

void CVoice6533ControlUI::set_monitor_switch(bool on) {
  if (page_ != nullptr) page_->set_option(kMonitorSwitch, on);
}

bool CVoice6533ControlUI::monitor_switch() const {
  return page_ != nullptr && page_->option_selected(kMonitorSwitch);
}

void CVoice6533ControlUI::set_mic_level(int level) {
  if (page_ != nullptr) page_->set_slider(kMicSlider, level);
}

// -1 lies below the 0..100 level range, so a null page differs from a slider at zero.
int CVoice6533ControlUI::mic_level() const {
  return page_ != nullptr ? page_->slider_value(kMicSlider) : -1;
}

void CVoice6533ControlUI::set_monitor_level(int level) {
  if (page_ != nullptr) page_->set_slider(kMonitorSlider, level);
}

int CVoice6533ControlUI::monitor_level() const {
  return page_ != nullptr ? page_->slider_value(kMonitorSlider) : -1;
}

std::string CVoice6533ControlUI::name_edit() const {
  return page_ != nullptr ? page_->edit_text(kNameEdit) : std::string();
}

void CVoice6533ControlUI::set_name_edit(std::string_view text) {
  if (page_ != nullptr) page_->set_edit_text(kNameEdit, text);
}

void CVoice6533ControlUI::fill_names(const std::vector<std::string>& names) {
  if (page_ != nullptr) page_->set_combo_items(kNameCombo, names);
}

void CVoice6533ControlUI::select_name(int index) {
  if (page_ != nullptr) page_->set_combo_index(kNameCombo, index);
}

int CVoice6533ControlUI::selected_name() const {
  return page_ != nullptr ? page_->combo_index(kNameCombo) : -1;
}

void CVoice6533ControlUI::enable_user_presets(bool enabled) {
  if (page_ != nullptr) page_->set_control_enabled(kUserPresetLayout, enabled);
}

void CMagicControlUI::select_type(int n) {
  if (page_ == nullptr) return;
  for (int i = 1; i <= kMagicTypes; ++i)
    page_->set_option("magic_option_" + std::to_string(i), i == n);
}

void CMagicControlUI::set_enabled(bool on) {
  if (page_ != nullptr) page_->set_option(kMagicSwitch, on);
}

bool CMagicControlUI::enabled() const {
  return page_ != nullptr && page_->option_selected(kMagicSwitch);
}

}  // namespace zova::models
