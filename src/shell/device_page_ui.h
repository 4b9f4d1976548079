#pragma once
// CDevicePageUI: the page of one device kind in the main window. It is the root element of the
// kind's page layout ("VornixKeyboardDevice", "VornixMouseDevice", "VornixMousePadDevice",
// "VornixRI6533Device"), owns the kind's device object and gives that object its controls
// (IDevicePage): the key and light buttons of the "SelectPanel", the function tab layouts, the
// selector tab's timers and the power control.
//
// The device classes of the kinds are made by a factory; until a kind has its own class the
// page holds a plain CVornixUSBDevice. Tests install a factory of their own to watch the calls.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "device/device_page.h"
#include "device/usb_device.h"
#include "shell/device_option.h"
#include "shell/device_power.h"
#include "ui/control.h"

namespace zova::widgets {
class CDeviceKeyButtonUI;
}

namespace zova::shell {

// Makes the device object of a kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset).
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
  void set_power(CMpDevicePowerUI* power) { power_ = power; }
  CMpDevicePowerUI* power() const { return power_; }
  // Stops the device's threads and closes its interfaces (shutdown).
  void tear_down();
  // Loads the kind's profile list into the page's profile area (when the layout has one); a
  // change of the active profile makes the device load and apply it.
  void init_profile_area(const std::filesystem::path& folder, int device_type,
                         const std::filesystem::path& default_document);

  // IDevicePage
  bool select_panel_buttons(std::vector<Button>& buttons) override;
  void set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) override;
  bool button_preview_visible(int id) const override;
  int find_tab_layout(std::string_view name) override;
  void select_tab_page(int layout, int page) override;
  void start_tab_timer(int timer_id, int milliseconds) override;
  void show_power_layout(bool visible) override;
  void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void post_to_ui(std::function<void()> task) override;

 private:
  int kind_;
  std::unique_ptr<CVornixUSBDevice> device_;
  QPointer<CDeviceOptionUI> tab_;
  QPointer<CMpDevicePowerUI> power_;
  std::vector<QPointer<widgets::CDeviceKeyButtonUI>> buttons_;
  std::vector<QPointer<QWidget>> tab_layouts_;
};

}  // namespace zova::shell
