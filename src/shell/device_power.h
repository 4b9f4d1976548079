#pragma once
// CMpDevicePowerUI ("MpDevicePower"): the power control of one device page, shown in the main
// window's "device_power_switch" while the page's tab is selected. Its "device_link_text" says
// how the device is connected (cable or 2.4G receiver); its "device_power_Layout" (battery level
// and charging state) is visible only for devices that report their power.

#include <QPointer>
#include <QWidget>

#include "ui/control.h"

namespace zova::shell {

// How a device page's device is connected now.
enum class DeviceLink { kNone, kCable, kReceiver };

class CMpDevicePowerUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CMpDevicePowerUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("MpDevicePower"); }

  void show_power_layout(bool visible);
  bool power_layout_visible() const { return power_visible_; }
  // Battery level 0..100 and charging state, as the status poll reports them.
  void set_battery(int percent, bool charging);
  // The connection shown (nothing for kNone).
  void set_link(DeviceLink link);
  DeviceLink link() const { return link_; }

 private:
  QWidget* power_layout();
  QPointer<QWidget> power_layout_;
  bool power_visible_ = false;
  DeviceLink link_ = DeviceLink::kNone;
};

}  // namespace zova::shell
