/*
 * Turns a device's raw status block into what the power control displays, and reports a left click
 * on it to the owning window. The block is copied into a fixed buffer and its bytes are read by
 * offset to set the battery text, bar, images and marks. The kind stored by set_kind decides
 * whether the receiver mark and phone type are updated, so it has to be set before a block is
 * shown. Child controls are looked up by name, and those used for status are remembered between
 * polls.
 */
#include "shell/device_power.h"

#include <QMouseEvent>
#include <QProgressBar>
#include <algorithm>
#include <array>

#include "device/catalogue.h"
#include "ui/controls.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

constexpr std::size_t kBattery = 0;
constexpr std::size_t kCharging = 1;
constexpr std::size_t kReceiver = 3;
constexpr std::size_t kPhone = 5;

}  // namespace

PhoneType phone_type_of(uint8_t code) {
  switch (code) {
    case 1:
      return {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"};
    case 2:
      return {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"};
    case 3:
      return {"Phone_type_other", "file='power/Phone_type_other.png'"};
    default:
      return {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"};
  }
}

CMpDevicePowerUI::CMpDevicePowerUI(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

// A QPointer empties itself when its widget is destroyed, so the next call searches again. A
// failed search is not remembered either, so a control added later is still found.
QWidget* CMpDevicePowerUI::child(QPointer<QWidget>& cache, const char* name) {
  if (!cache) cache = ui::WindowImplBase::FindSubControlByName(this, QString::fromLatin1(name));
  return cache;
}

void CMpDevicePowerUI::set_kind(int kind, int value) {
  kind_ = kind;
  value_ = value;
  if (QWidget* phone = child(phone_type_, "device_phone_type"))
    phone->setVisible(kind == kDeviceMousePad);
}

void CMpDevicePowerUI::show_status(const uint8_t* bytes, std::size_t length) {
  // The zero fill makes every offset readable for short input; a null block shows as 0% and
  // discharging.
  std::array<uint8_t, kMaxStatusBytes> b{};
  if (bytes) std::copy_n(bytes, std::min(length, b.size()), b.begin());
  QWidget* value = child(value_text_, "device_power_value");
  QWidget* wireless = child(wireless_logo_, "device_wuxian_logo");
  auto* progress = qobject_cast<QProgressBar*>(child(progress_, "device_Power_progress"));
  QWidget* status = child(status_image_, "device_power_status");
  QWidget* phone = child(phone_type_, "device_phone_type");
  if (!value || !wireless || !progress || !status || !phone) return;

  ui::SetText(value, QString::number(b[kBattery]) + QStringLiteral("%"));
  // The bar holds the missing charge, not the level: a battery byte of 80 sets it to 20.
  progress->setValue(100 - b[kBattery]);
  if (kind_ == kDeviceKeyboard || kind_ == kDeviceMouse) wireless->setVisible(b[kReceiver] != 0);
  switch (b[kCharging]) {
    case 0:
      progress->setVisible(true);
      ui::SetBkImage(status, QString::fromLatin1(kPowerImageDischarging));
      break;
    case 1:
      ui::SetBkImage(status, QString::fromLatin1(kPowerImageCharging));
      // While charging, a nonzero receiver byte hides the bar; the other known states always show
      // it.
      progress->setVisible(b[kReceiver] == 0);
      break;
    case 2:
      progress->setVisible(true);
      ui::SetBkImage(status, QString::fromLatin1(kPowerImageCharged));
      break;
    default:
      // An unknown state keeps the image and bar visibility of the previous block.
      break;
  }
  if (kind_ == kDeviceMousePad) {
    const PhoneType type = phone_type_of(b[kPhone]);
    ui::SetText(phone, QString::fromLatin1(type.text_key));
    ui::SetBkImage(phone, QString::fromLatin1(type.image));
  }
}

void CMpDevicePowerUI::show_power_layout(bool visible) {
  // Recorded even when the layout control is not found, so power_layout_visible() returns the last
  // request.
  power_visible_ = visible;
  if (QWidget* layout = child(power_layout_, "device_power_Layout")) layout->setVisible(visible);
}

void CMpDevicePowerUI::set_link(DeviceLink link) {
  link_ = link;
  QWidget* text = ui::WindowImplBase::FindSubControlByName(this, "device_link_text");
  if (!text) return;
  // For kNone the label is only hidden and keeps its old text.
  text->setVisible(link != DeviceLink::kNone);
  if (link != DeviceLink::kNone) {
    ui::SetText(text, link == DeviceLink::kCable ? QStringLiteral("link_cable_text")
                                                 : QStringLiteral("link_receiver_text"));
  }
}

void CMpDevicePowerUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this))
      window->SendNotify(this, QStringLiteral("selectchanged"));
  }
  QWidget::mousePressEvent(event);
}

}  // namespace zova::shell
