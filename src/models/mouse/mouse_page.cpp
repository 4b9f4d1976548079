// The mouse page's settings controls: showing the profile's DPI stages and polling choice, and
// the handlers of the DPI, polling, pointer and scroll controls.

#include <algorithm>
#include <string>

#include "models/mouse/mouse_device.h"
#include "platform/name_compare.h"

namespace zova::models {
namespace {

// The polling options are numbered 0 to 4; a stored index is checked against this before it is
// shown.
constexpr int kPollingChoices = 5;
constexpr const char* kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr const char* kOtherThumb = "Control/SliderBar2_Thumb.png";
constexpr const char* kSettingsLayout = "mouse_device_seting_layout";
constexpr const char* kSettingsOption = "mouse_device_seting_option_";

// Builds the numbered control names that route_setting takes apart again: "DPI_slider_" and 2 give
// "DPI_slider_2".
std::string member(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

}  // namespace

void CVornixMouseDevice::apply_profile_to_page() {
  // Loaded even without a page, because the macro names are also used for key labels outside this
  // method.
  load_name_lists();
  IDevicePage* p = page();
  if (!p) return;
  p->show_key_labels(key_slots_, macro_names_);
  // The light editor shows the record, which the mouse's own settings may just have replaced.
  p->show_light_records();
  for (int i = 0; i < kMouseStageCount && i < static_cast<int>(stages_.size()); ++i) {
    const DpiStage& s = stages_[static_cast<std::size_t>(i)];
    show_enabled(i);
    show_stage(i);
    p->set_control_colour(member("DPI_color_option_", i), s.red, s.green, s.blue);
  }
  // A stored index beyond the options is shown as the first one; the stored value itself does not
  // change.
  const int polling = settings_.polling_index < kPollingChoices ? settings_.polling_index : 0;
  for (int n = 0; n < kPollingChoices; ++n)
    p->set_option(member("polling_rate_option_", n), n == polling);
  // The settings area keeps the page it shows; its option tells which one it is.
  show_settings_page(std::max(p->named_tab_page(kSettingsLayout), 0));
}

void CVornixMouseDevice::show_settings_page(int n) {
  IDevicePage* p = page();
  if (!p) return;
  const int pages = p->tab_page_count(kSettingsLayout);
  // A page number past the end falls back to 0, and without any pages the loop below does nothing.
  const int shown = n < pages ? n : 0;
  p->select_named_tab_page(kSettingsLayout, shown);
  for (int i = 0; i < pages; ++i) p->set_option(member(kSettingsOption, i), i == shown);
}

void CVornixMouseDevice::show_stage(int stage) {
  IDevicePage* p = page();
  if (!p || stage < 0 || stage >= static_cast<int>(stages_.size())) return;
  // dpi_x holds a slider step, not a resolution: the slider takes it directly and the edit shows
  // it converted by dpi_display.
  const int value = stages_[static_cast<std::size_t>(stage)].dpi_x;
  p->set_slider(member("DPI_slider_", stage), value);
  p->set_edit_text(member("DPI_edit_", stage), std::to_string(dpi_display(value, dpi_)));
  const bool active = stage == profile_->GetActiveStage();
  p->set_slider_thumb(member("DPI_slider_", stage), active ? kActiveThumb : kOtherThumb);
  p->set_option(member("DPI_select_check_", stage), active);
  // The active stage's enable check is locked, so the user cannot switch off the stage in use.
  p->set_control_enabled(member("DPI_enable_check_", stage), !active);
}

void CVornixMouseDevice::show_enabled(int stage) {
  IDevicePage* p = page();
  if (!p || stage < 0 || stage >= static_cast<int>(stages_.size())) return;
  const bool enabled = stages_[static_cast<std::size_t>(stage)].active != 0;
  p->set_control_enabled(member("DPI_layout_", stage), enabled);
  p->set_option(member("DPI_enable_check_", stage), enabled);
  // The last enabled stage cannot be switched off: its check is disabled.
  int count = 0;
  int last = -1;
  for (int i = 0; i < kMouseStageCount && i < static_cast<int>(stages_.size()); ++i) {
    if (stages_[static_cast<std::size_t>(i)].active == 0) continue;
    ++count;
    last = i;
  }
  // Example: stages 0 and 2 are enabled and the user clears 2. The loop then finds count 1 and
  // last 0, so the check of stage 0 is locked.
  if (!enabled && count == 1) p->set_control_enabled(member("DPI_enable_check_", last), false);
}

// Grows the list so that the given stage exists: with two stages, asking for stage 4 makes five,
// the new ones with default values. Growing can move the elements, so a reference taken from an
// earlier call must not be used after this one.
std::vector<DpiStage>& CVornixMouseDevice::stages_up_to(int stage) {
  if (static_cast<int>(stages_.size()) < stage + 1)
    stages_.resize(static_cast<std::size_t>(stage) + 1);
  return stages_;
}

// The document and its file are updated before the mouse, so the edit is kept even when the mouse
// cannot be reached.
void CVornixMouseDevice::store_stages_and_send() {
  profile_->SetDpiStages(stages_);
  save_profile();
  send_page_settings();
}

// -1 stands for no value when there is no page; the caller skips negative values.
int CVornixMouseDevice::dpi_slider_value(int stage) const {
  IDevicePage* p = page();
  return p ? p->slider_value(member("DPI_slider_", stage)) : -1;
}

void CVornixMouseDevice::set_stage_colour(int stage, std::uint8_t red, std::uint8_t green,
                                          std::uint8_t blue) {
  if (stage < 0 || stage >= kMouseStageCount) return;
  DpiStage& s = stages_up_to(stage)[static_cast<std::size_t>(stage)];
  s.red = red;
  s.green = green;
  s.blue = blue;
  if (IDevicePage* p = page())
    p->set_control_colour(member("DPI_color_option_", stage), red, green, blue);
  store_stages_and_send();
}

// Tries the numbered control families first, then the single names. True means the name was
// recognised, even when its index is out of range and nothing changed.
bool CVornixMouseDevice::route_setting(std::string_view name, int value, std::string_view text) {
  IDevicePage* p = page();
  const int count = static_cast<int>(stages_.size());
  if (auto n = ParseFamilyIndex(name, "DPI_enable_check_")) {
    if (*n >= count) return true;
    stages_[static_cast<std::size_t>(*n)].active = value != 0 ? 1 : 0;
    show_enabled(*n);
    store_stages_and_send();
    return true;
  }
  if (auto n = ParseFamilyIndex(name, "DPI_select_check_")) {
    if (*n >= kMouseStageCount) return true;
    // Set before the stages are shown again, because show_stage reads the active stage from the
    // profile.
    profile_->SetActiveStage(*n);
    for (int i = 0; i < kMouseStageCount; ++i) {
      // The slider positions are taken into the stages first, otherwise showing them again would
      // put older values back on the page. A position of 0 is a valid step, so negative values
      // alone are skipped.
      const int slider = dpi_slider_value(i);
      if (slider >= 0)
        stages_up_to(i)[static_cast<std::size_t>(i)].dpi_x = static_cast<std::uint16_t>(slider);
    }
    // All stages are shown again, since the one that was active before must lose its marks.
    for (int i = 0; i < kMouseStageCount; ++i) show_stage(i);
    store_stages_and_send();
    return true;
  }
  if (auto n = ParseFamilyIndex(name, "DPI_slider_")) {
    // Only the sliders of stages the page shows act.
    if (*n >= kMouseStageCount || value < 0) return true;
    stages_up_to(*n)[static_cast<std::size_t>(*n)].dpi_x = static_cast<std::uint16_t>(value);
    // The slider already stands at the new value, so just the text beside it is updated.
    if (p) p->set_edit_text(member("DPI_edit_", *n), std::to_string(dpi_display(value, dpi_)));
    store_stages_and_send();
    return true;
  }
  if (auto n = ParseFamilyIndex(name, "DPI_edit_")) {
    if (*n >= count) return true;
    // Without a usable step size the stage keeps its value. show_stage then replaces the typed
    // text with the accepted resolution: with base 200 and step 100, 1234 is stored as step 10 and
    // shown as 1200.
    if (auto step = dpi_entry(text, dpi_))
      stages_[static_cast<std::size_t>(*n)].dpi_x = static_cast<std::uint16_t>(*step);
    show_stage(*n);
    store_stages_and_send();
    return true;
  }
  if (auto n = ParseFamilyIndex(name, "polling_rate_option_")) {
    settings_.polling_index = static_cast<std::uint16_t>(*n);
    for (int i = 0; i < kPollingChoices; ++i) {
      if (p) p->set_option(member("polling_rate_option_", i), i == *n);
    }
    profile_->SetMouseSettings(settings_);
    save_profile();
    send_page_settings();
    return true;
  }
  if (auto n = ParseFamilyIndex(name, kSettingsOption)) {
    show_settings_page(*n);
    return true;
  }
  // Pointer and scroll settings are kept in the profile only.
  if (EqualsNoCase(name, "pointer_speed_slider")) {
    settings_.mouse_speed = static_cast<std::uint16_t>(value);
  } else if (EqualsNoCase(name, "pointer_precision_check")) {
    settings_.pointer_precision = value != 0 ? 1 : 0;
  } else if (EqualsNoCase(name, "scroll_speed_slider")) {
    settings_.wheel_scroll_lines = static_cast<std::uint16_t>(value);
    // Choosing a number of lines ends page scrolling, so the flag and its check are cleared
    // together.
    settings_.scroll_page = 0;
    if (p) p->set_option("scrolls_page_check", false);
  } else if (EqualsNoCase(name, "scrolls_page_check")) {
    settings_.scroll_page = value != 0 ? 1 : 0;
    if (p) {
      // The line count is taken from the slider as well, so the saved settings match the page when
      // page scrolling is switched off again.
      const int lines = p->slider_value("scroll_speed_slider");
      if (lines >= 0) settings_.wheel_scroll_lines = static_cast<std::uint16_t>(lines);
    }
  } else if (EqualsNoCase(name, "double_click_slider")) {
    settings_.double_click_time = static_cast<std::uint16_t>(value);
  } else {
    // Leaves before the save below, so an unknown name does not write the profile.
    return false;
  }
  profile_->SetMouseSettings(settings_);
  save_profile();
  return true;
}

}  // namespace zova::models
