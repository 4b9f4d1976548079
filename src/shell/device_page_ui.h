#pragma once
// CDevicePageUI: the page of one device kind in the main window. It is the root element of the
// kind's page layout ("VornixKeyboardDevice", "VornixMouseDevice", "VornixMousePadDevice",
// "VornixRI6533Device"), owns the kind's device object and gives that object its controls
// (IDevicePage): the key and light buttons of the "SelectPanel", the function tab layouts, the
// selector tab's timers and the power control.
//
// The device object of a kind comes from the registry of device classes (models/); tests
// install a factory of their own to watch the calls. The page hands the device every change of
// the active profile and runs the profile switch through the device's operations.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "device/device_page.h"
#include "device/usb_device.h"
#include "lighting/device_lighting.h"
#include "lighting/light_page.h"
#include "shell/device_option.h"
#include "shell/device_power.h"
#include "ui/control.h"

namespace zova {
class CProfileList;
struct ProfileChange;
}  // namespace zova

namespace zova::widgets {
class CDeviceKeyButtonUI;
class CSelectPanelUI;
}  // namespace zova::widgets

namespace zova::input {
class CKeySetControlUI;
struct KeyboardRecord;
}  // namespace zova::input

namespace zova::shell {

struct RouteEvent;

// Makes the device object of a kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset): the test
// factory when one is set and makes one, else the registry's class of the kind.
using DeviceFactory = std::function<std::unique_ptr<CVornixUSBDevice>(int kind)>;
// Replaces the factory (an empty one restores the default); returns the previous one.
DeviceFactory SetDeviceFactory(DeviceFactory factory);
std::unique_ptr<CVornixUSBDevice> MakeDevice(int kind);

// The kind of a page element name ("VornixKeyboardDevice" → 1 ...), 0 for other names.
int DevicePageKind(const QString& element_name);

class CDevicePageUI : public QWidget, public ui::IControlUI, public IDevicePage {
  Q_OBJECT
 public:
  CDevicePageUI(int kind, QWidget* parent = nullptr);
  ~CDevicePageUI() override;

  QString GetClass() const override { return QStringLiteral("VornixUSBDevice"); }
  int kind() const { return kind_; }
  CVornixUSBDevice* device() const { return device_.get(); }
  void set_tab(CDeviceOptionUI* tab) { tab_ = tab; }
  CDeviceOptionUI* tab() const { return tab_; }
  // What the device needs before it opens, whether or not its page has controls: the active
  // profile and the lighting. `prepare` runs once, at the first prepare_device(), which comes
  // before a device timer acts, a device task runs or the page's controls are built.
  void set_device_preparer(std::function<void()> prepare) { device_preparer_ = std::move(prepare); }
  void prepare_device();
  // The page's controls are built when the page is first shown: `build` runs once, at the first
  // build_controls(). Until then the page is an empty shell around its device, which opens and
  // runs without it; a device that did so shows its state in the controls once they are built.
  void set_controls_builder(std::function<void()> build) { controls_builder_ = std::move(build); }
  void build_controls();
  bool controls_waiting() const { return static_cast<bool>(controls_builder_); }
  void set_power(CMpDevicePowerUI* power) { power_ = power; }
  CMpDevicePowerUI* power() const { return power_; }
  // Stops the device's threads and closes its interfaces (shutdown).
  void tear_down();
  // Loads the kind's profile list and gives the device the active profile's identifier.
  void load_profiles(const std::filesystem::path& folder, int device_type,
                     const std::filesystem::path& default_document);
  // Hands the loaded profile list to the page's profile area (when the layout has one); every
  // later change of the active profile runs the profile switch (apply_profile).
  void init_profile_area();
  // The profile switch: a new active profile gives the device its identifier, then the device
  // loads the document, checks its macro references, applies it to the page and the device,
  // downloads the macros its keys use and writes its key map. A reset profile (still the active
  // one) is loaded and sent again the same way, without a new identifier.
  void apply_profile(const ProfileChange& change);
  // A routed event of the profile area's controls.
  void route_profile_event(const RouteEvent& ev);
  // The device's lighting: its modes and record from the active profile, in `group` for
  // synchronised lighting. Call after load_profiles.
  void prepare_lighting(const std::filesystem::path& default_data_folder,
                        lighting::LightingGroup& group);
  // Gives the page's light editor (when the layout has one) to the device's lighting and shows
  // the device's modes and record in it.
  void init_lighting(const std::filesystem::path& default_data_folder);
  lighting::CLightPage* light_page() const { return light_page_.get(); }
  // A routed event of the light editor, the key buttons (light view only) or the rubber band.
  void route_light_event(const RouteEvent& ev);
  // A routed event of the keyboard's settings controls (options and the repeat slider); the
  // keyboard page only.
  void route_keyboard_settings(const RouteEvent& ev);
  // "default_btn" (after the user confirmed: the keyboard's factory profile, written to the
  // keyboard) and "reset_repeat_btn" (the factory repeat rate and delay); the keyboard page only.
  void route_keyboard_defaults(const RouteEvent& ev);
  // The page's key assignment editor (when the layout has one): bound to its controls and set to
  // the page's device type. Call once, after the device built its page.
  void init_key_editor();
  input::CKeySetControlUI* key_editor() const;
  // A routed event of the key editor's controls.
  void route_key_event(const RouteEvent& ev);
  // A key of the device picture clicked: in the key view it becomes the editor's key.
  void route_key_button(const RouteEvent& ev);
  // A key event of key capture (the single-key hook message).
  void route_key_capture(std::uint32_t message, const input::KeyboardRecord& record);
  // Re-resolves the page's texts (after a language change).
  void refresh_texts();
  // Repaints the key buttons whose light preview changed since the last call, and no other key
  // (their panel may repaint the picture between keys that fill an area together, as it shows);
  // nothing at all while the page is hidden or its window minimised (they stay due until then).
  // At most once per frame of the page's screen: a preview repainted faster than the screen
  // shows it costs paint work nobody sees; the keys stay due for the next call.
  void repaint_changed_keys();
  // Changed keys wait for a repaint that a visible page will do.
  bool repaint_pending() const;
  // The message box used (tests replace it): text or language key, buttons 0 confirm only,
  // 1 confirm and cancel; returns 1 when confirmed.
  using MessageBoxFn = std::function<int(const QString& text, bool text_is_key, int buttons)>;
  void set_message_box(MessageBoxFn box) { message_box_ = std::move(box); }

  // IDevicePage
  bool select_panel_buttons(std::vector<Button>& buttons) override;
  void set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) override;
  void hide_button_preview(int id) override;
  bool button_preview_visible(int id) const override;
  int find_tab_layout(std::string_view name) override;
  void select_tab_page(int layout, int page) override;
  void start_tab_timer(int timer_id, int milliseconds) override;
  void wake_light_publisher() override;
  void show_power_layout(bool visible) override;
  void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void post_to_ui(std::function<void()> task) override;
  void set_key_marks(int id, const KeyMarks& marks) override;
  void set_key_label(int id, std::string_view text) override;
  void show_key_labels(const std::vector<KeySlot>& key_slots,
                       const std::vector<std::string>& macro_names) override;
  bool light_view_shown() const override;
  void show_light_records() override;
  void set_slider(std::string_view name, int value) override;
  int slider_value(std::string_view name) const override;
  void set_option(std::string_view name, bool selected) override;
  bool option_selected(std::string_view name) const override;
  void set_combo_items(std::string_view name, const std::vector<std::string>& items) override;
  void set_combo_index(std::string_view name, int index) override;
  int combo_index(std::string_view name) const override;
  void set_edit_text(std::string_view name, std::string_view text) override;
  std::string edit_text(std::string_view name) const override;
  void set_edit_tip(std::string_view name, std::string_view text) override;
  void set_control_visible(std::string_view name, bool visible) override;
  void set_control_enabled(std::string_view name, bool enabled) override;
  void set_range(std::string_view name, int minimum, int maximum) override;
  void set_slider_thumb(std::string_view name, std::string_view image) override;
  void set_control_colour(std::string_view name, uint8_t r, uint8_t g, uint8_t b) override;
  int tab_page_count(std::string_view name) const override;
  int named_tab_page(std::string_view name) const override;
  void select_named_tab_page(std::string_view name, int page) override;
  void show_power_status(const std::vector<uint8_t>& block) override;
  void refresh_profile_list() override;
  int message_box(std::string_view text_or_key, MessageButtons buttons) override;

 private:
  QWidget* control(std::string_view name) const;
  // `control(name)` kept in `slot` once found: a lookup walks the whole page.
  QWidget* kept_control(QPointer<QWidget>& slot, std::string_view name) const;
  widgets::CDeviceKeyButtonUI* key_button(int id) const;
  // A button's light preview; a change is marked for the next repaint of changed keys.
  void set_button_preview(int id, std::uint32_t colour, int level, bool shown);
  // Downloads the macros the device's keys use; false (after telling the user) when that failed
  // and nothing more may be sent.
  bool download_used_macros();
  // The editor's slot stored under the selected key.
  void save_key(const KeySlot& slot);
  // The key map written to the device and the profile stored.
  void write_keys();

  int kind_;
  std::unique_ptr<CVornixUSBDevice> device_;
  std::filesystem::path default_document_;
  std::filesystem::path active_document_;
  // Declared after the device they act on, so they go first.
  std::unique_ptr<lighting::CDeviceLighting> lighting_;
  std::unique_ptr<lighting::CLightPage> light_page_;
  QPointer<CDeviceOptionUI> tab_;
  QPointer<CMpDevicePowerUI> power_;
  QPointer<widgets::CSelectPanelUI> key_panel_;
  std::vector<QPointer<widgets::CDeviceKeyButtonUI>> buttons_;
  // Ids of the key buttons whose preview changed and is not yet repainted; each at most once.
  std::vector<int> changed_keys_;
  std::vector<bool> key_changed_;
  QElapsedTimer last_repaint_;
  std::vector<widgets::CDeviceKeyButtonUI*> repainted_keys_;  // kept: a frame allocates nothing
  std::vector<QPointer<QWidget>> tab_layouts_;
  // The function switches asked on every published light frame.
  mutable QPointer<QWidget> function_switch_;
  mutable QPointer<QWidget> key_function_switch_;
  MessageBoxFn message_box_;
  std::function<void()> device_preparer_;
  bool device_prepared_ = false;
  std::function<void()> controls_builder_;
  // The kind's profile list until the page's profile area takes it.
  std::unique_ptr<CProfileList> profiles_;
  int device_type_ = 0;
  // The last key labels drawn (drawn again after a language change) and the text each key button
  // had in the layout (what a key without a label shows).
  std::vector<KeySlot> label_slots_;
  std::vector<std::string> label_macros_;
  std::vector<QString> layout_labels_;
};

}  // namespace zova::shell
