#pragma once
// CMpDevicePowerUI ("MpDevicePower"): the power control of one device page, shown in the main
// window's "device_power_switch" while the page's tab is selected. It shows what a status poll
// read: battery level and charging state ("device_power_value", "device_Power_progress",
// "device_power_status" inside "device_power_Layout"), the 2.4G mark of the keyboard and mouse
// ("device_wuxian_logo") and the phone on the mouse pad ("device_phone_type"). Its
// "device_link_text" says how the device is connected (cable or 2.4G receiver).

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>

#include "ui/control.h"

class QProgressBar;

namespace zova::shell {

// How a device page's device is connected now.
enum class DeviceLink { kNone, kCable, kReceiver };

// Status images of the charging states 0, 1 and 2, and the phone types of the mouse pad.
inline constexpr const char* kPowerImageDischarging = "file='power/powered.png'";
inline constexpr const char* kPowerImageCharging = "file='power/powering.png'";
inline constexpr const char* kPowerImageCharged = "file='power/power.png'";
struct PhoneType {
  const char* text_key;
  const char* image;
};
// The phone type of the mouse pad's status byte 5: 1 iPhone, 2 Samsung, 3 other, else none.
PhoneType phone_type_of(uint8_t code);

class CMpDevicePowerUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  // Status bytes taken from a block; a shorter block reads as padded with zeros.
  static constexpr std::size_t kMaxStatusBytes = 64;

  explicit CMpDevicePowerUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("MpDevicePower"); }

  // The device kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset) and the main window's second
  // value; only the mouse pad shows a phone.
  void set_kind(int kind, int value);
  int kind() const { return kind_; }
  int value() const { return value_; }
  // Shows a status block (battery %, charging state, -, receiver flag, event byte, phone type).
  // Nothing changes when one of the five display controls is missing.
  void show_status(const uint8_t* bytes, std::size_t length);

  void show_power_layout(bool visible);
  bool power_layout_visible() const { return power_visible_; }
  // The connection shown (nothing for kNone).
  void set_link(DeviceLink link);
  DeviceLink link() const { return link_; }

 protected:
  // A click selects the control's page: "selectchanged" from this control.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* child(QPointer<QWidget>& cache, const char* name);

  int kind_ = 0;
  int value_ = 0;
  QPointer<QWidget> value_text_;
  QPointer<QWidget> wireless_logo_;
  QPointer<QWidget> progress_;
  QPointer<QWidget> status_image_;
  QPointer<QWidget> phone_type_;
  QPointer<QWidget> power_layout_;
  bool power_visible_ = false;
  DeviceLink link_ = DeviceLink::kNone;
};

}  // namespace zova::shell
