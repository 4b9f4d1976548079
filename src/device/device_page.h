#pragma once
// What a device object needs from its page, its selector tab and its power control. The device
// object is Qt-free; the shell's page class implements this on the user-interface thread (and
// tests implement it without a display). The operations after post_to_ui have a default that
// suits a page without such controls, so a test page implements only what it watches. Every
// operation here touches controls or timers, so the device calls them on the user-interface thread
// only; worker threads go through post_to_ui.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/device_records.h"

namespace zova {

// Window messages of a device object to the main window (post_window_message): the active slot
// (wParam), a status event byte (wParam), the first-use flag of the device information (wParam).
inline constexpr uint32_t kMsgDeviceSlot = 0xD00;
inline constexpr uint32_t kMsgDeviceEvent = 0xD01;
inline constexpr uint32_t kMsgDeviceFirstUse = 0xD02;

class IDevicePage {
 public:
  virtual ~IDevicePage() = default;

  struct Button {
    std::string name;  // control name, e.g. "key_12", "light_3"
    int id = -1;       // the page's handle for it
  };

  // The children of class "DeviceKeyButton" inside the page's "SelectPanel"; false when the page
  // has no "SelectPanel".
  virtual bool select_panel_buttons(std::vector<Button>& buttons) = 0;
  // Shows a key or light button in a colour at a level (0..255).
  virtual void set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) = 0;
  // Takes the light preview off a button (a keyboard's keys outside its light view); a page
  // without a separate look for that shows the button dark.
  virtual void hide_button_preview(int id) { set_button_colour(id, 0, 0, 0, 0); }
  // True when the button is shown on the page, so its light preview can be seen.
  virtual bool button_preview_visible(int id) const = 0;

  // The tab layouts "device_function_switch" and "device_key_function_switch": an id, or -1 when
  // the page has no such layout; then selecting a page of it.
  virtual int find_tab_layout(std::string_view name) = 0;
  virtual void select_tab_page(int layout, int page) = 0;

  // Starts (or restarts) a timer of the device's selector tab, e.g. 1002 (re-synchronise).
  virtual void start_tab_timer(int timer_id, int milliseconds) = 0;
  // A change of the light frame found its publisher (the tab's light-frame timer) resting: the
  // change is published at once, or when a period has passed since the last publication.
  virtual void wake_light_publisher() = 0;
  // Shows or hides the power control's "device_power_Layout".
  virtual void show_power_layout(bool visible) = 0;
  // Sends a window message of the device (0xD00..0xD03) to the main window.
  virtual void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;

  // Runs `task` later on the user-interface thread; callable from any thread.
  virtual void post_to_ui(std::function<void()> task) = 0;

  // ---------------------------------------------------------------- key buttons
  // The key assignment's marks on key button `id`: "set" (the key has its own action), "unset"
  // (the key is switched off) and "current" (the key being edited).
  struct KeyMarks {
    bool set = false;
    bool unset = false;
    bool current = false;
  };
  virtual void set_key_marks(int /*id*/, const KeyMarks& /*marks*/) {}
  // The text shown on key button `id` (UTF-8; empty: the layout's own).
  virtual void set_key_label(int /*id*/, std::string_view /*text*/) {}
  // Redraws the labels of the key buttons from the key slots (index = key index) in the
  // language of the page; macro records are named from `macro_names` (macro list order).
  virtual void show_key_labels(const std::vector<KeySlot>& /*slots*/,
                               const std::vector<std::string>& /*macro_names*/) {}
  // True while the page shows its light view (the light preview on the key buttons).
  virtual bool light_view_shown() const { return false; }
  // Shows the device's light effect record, audio light record and custom group in the page's
  // light editor (a page without one ignores it).
  virtual void show_light_records() {}

  // ---------------------------------------------------------------- named controls
  // Controls of the page found by name (case ignored). A name the page does not have is
  // ignored, and reads give -1, false or "".
  virtual void set_slider(std::string_view /*name*/, int /*value*/) {}
  virtual int slider_value(std::string_view /*name*/) const { return -1; }
  virtual void set_option(std::string_view /*name*/, bool /*selected*/) {}
  virtual bool option_selected(std::string_view /*name*/) const { return false; }
  virtual void set_combo_items(std::string_view /*name*/,
                               const std::vector<std::string>& /*items*/) {}
  virtual void set_combo_index(std::string_view /*name*/, int /*index*/) {}
  virtual int combo_index(std::string_view /*name*/) const { return -1; }
  virtual void set_edit_text(std::string_view /*name*/, std::string_view /*text*/) {}
  virtual std::string edit_text(std::string_view /*name*/) const { return {}; }
  // The tip an edit shows while it is empty (its place-holder text; a language key or the text).
  virtual void set_edit_tip(std::string_view /*name*/, std::string_view /*text*/) {}
  virtual void set_control_visible(std::string_view /*name*/, bool /*visible*/) {}
  virtual void set_control_enabled(std::string_view /*name*/, bool /*enabled*/) {}
  // The range of a slider, or of the number an edit takes.
  virtual void set_range(std::string_view /*name*/, int /*minimum*/, int /*maximum*/) {}
  // The thumb image of a slider (a skin resource path).
  virtual void set_slider_thumb(std::string_view /*name*/, std::string_view /*image*/) {}
  // The colour a swatch (an option or button) shows.
  virtual void set_control_colour(std::string_view /*name*/, uint8_t /*r*/, uint8_t /*g*/,
                                  uint8_t /*b*/) {}
  // A tab layout found by name: its number of pages (0 when absent), and showing page `page`.
  virtual int tab_page_count(std::string_view /*name*/) const { return 0; }
  // The page a tab layout found by name shows (-1 when absent).
  virtual int named_tab_page(std::string_view /*name*/) const { return -1; }
  virtual void select_named_tab_page(std::string_view /*name*/, int /*page*/) {}

  // ---------------------------------------------------------------- power, profiles, messages
  // The status block a status poll read (battery percentage, charging state, -, receiver flag,
  // event byte, phone type), shown by the power control.
  virtual void show_power_status(const std::vector<uint8_t>& /*block*/) {}
  // Fills the profile area again from the profile list file (after the device changed it).
  virtual void refresh_profile_list() {}
  // A message box with the text of a language key (or the text itself when it is no key).
  // Returns 1 when the user confirmed, 0 otherwise.
  enum class MessageButtons { kOk, kOkCancel };
  virtual int message_box(std::string_view /*text_or_key*/, MessageButtons /*buttons*/) {
    return 0;
  }
};

}  // namespace zova
