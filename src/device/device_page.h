#pragma once
// What a device object needs from its page, its selector tab and its power control. The device
// object is Qt-free; the page class of each kind implements this on the user-interface thread
// (and tests implement it without a display). Every operation here touches controls or timers, so
// the device calls them on the user-interface thread only; worker threads go through post_to_ui.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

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
  // True when the button's light preview is visible.
  virtual bool button_preview_visible(int id) const = 0;

  // The tab layouts "device_function_switch" and "device_key_function_switch": an id, or -1 when
  // the page has no such layout; then selecting a page of it.
  virtual int find_tab_layout(std::string_view name) = 0;
  virtual void select_tab_page(int layout, int page) = 0;

  // Starts (or restarts) a timer of the device's selector tab, e.g. 1002 (re-synchronise).
  virtual void start_tab_timer(int timer_id, int milliseconds) = 0;
  // Shows or hides the power control's "device_power_Layout".
  virtual void show_power_layout(bool visible) = 0;
  // Sends a window message of the device (0xD00..0xD03) to the main window.
  virtual void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;

  // Runs `task` later on the user-interface thread; callable from any thread.
  virtual void post_to_ui(std::function<void()> task) = 0;
};

}  // namespace zova
