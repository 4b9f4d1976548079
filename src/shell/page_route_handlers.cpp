/*
 * Passes a routed event to the profile area around its sender, found by climbing the parent chain,
 * so that equally named controls on several pages stay apart.
 */
#include "shell/page_route_handlers.h"

#include "shell/pages/device_profile_ui.h"
#include "ui/notify.h"

namespace zova::shell {
namespace {

// The profile area that holds `control`, or nullptr.
CDeviceProfileUI* profile_area_of(QWidget* control) {
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<CDeviceProfileUI*>(w)) return area;
  }
  return nullptr;
}

}  // namespace

void PageRouteHandlers::OnProfiles(const RouteEvent& ev) {
  CDeviceProfileUI* area = profile_area_of(ev.sender);
  // Senders outside a profile area, and null senders, are ignored.
  if (!area) return;
  ui::TNotifyUI msg;
  msg.sType = ev.type;
  msg.pSender = ev.sender;
  msg.wParam = ev.wParam;
  msg.lParam = ev.lParam;
  area->HandleNotify(msg);
}

}  // namespace zova::shell
