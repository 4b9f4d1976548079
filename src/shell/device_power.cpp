#include "shell/device_power.h"

#include <QProgressBar>
#include <algorithm>

#include "ui/texts.h"
#include "ui/window.h"

namespace zova::shell {

CMpDevicePowerUI::CMpDevicePowerUI(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

QWidget* CMpDevicePowerUI::power_layout() {
  if (!power_layout_) {
    power_layout_ = ui::WindowImplBase::FindSubControlByName(this, "device_power_Layout");
  }
  return power_layout_;
}

void CMpDevicePowerUI::show_power_layout(bool visible) {
  power_visible_ = visible;
  if (QWidget* layout = power_layout()) layout->setVisible(visible);
}

void CMpDevicePowerUI::set_battery(int percent, bool charging) {
  percent = std::clamp(percent, 0, 100);
  if (auto* bar =
          ui::WindowImplBase::FindSubControlByName<QProgressBar>(this, "device_power_bar")) {
    bar->setValue(percent);
  }
  if (QWidget* text = ui::WindowImplBase::FindSubControlByName(this, "device_power_text")) {
    ui::SetText(
        text, QString::number(percent) + (charging ? QStringLiteral("% ⚡") : QStringLiteral("%")));
  }
}

void CMpDevicePowerUI::set_link(DeviceLink link) {
  link_ = link;
  QWidget* text = ui::WindowImplBase::FindSubControlByName(this, "device_link_text");
  if (!text) return;
  text->setVisible(link != DeviceLink::kNone);
  if (link != DeviceLink::kNone) {
    ui::SetText(text, link == DeviceLink::kCable ? QStringLiteral("link_cable_text")
                                                 : QStringLiteral("link_receiver_text"));
  }
}

}  // namespace zova::shell
