/*
 * Joins the main window and ShellRouting in both directions. The window calls the MainWndRouting
 * hook, which forwards to its ShellRouting; ShellRouting acts on the window through RoutingHost,
 * implemented by MainWndHost. The adapter owns both halves but holds the window by reference, so
 * the window must outlive it. The settings window is looked up through CSetWnd::Current() on each
 * use instead of being stored.
 */
#include "shell/routing/main_wnd_adapter.h"

#include "device/usb_device.h"
#include "shell/device_option.h"
#include "shell/main_wnd.h"
#include "shell/registered_messages.h"
#include "shell/routing/shell_routing.h"
#include "update/setwnd/set_wnd.h"
#include "update/update_devices.h"

namespace zova::shell {
namespace {

class MainWndHost : public RoutingHost {
 public:
  explicit MainWndHost(CMainWnd& wnd) : wnd_(wnd) {}
  ui::WindowImplBase& Window() override { return wnd_; }
  void HideToTray() override { wnd_.close_to_tray(); }
  void Reveal() override { wnd_.reveal(); }
  bool HostLightControl() const override { return wnd_.host_light_control(); }
  void ApplyHostLightToDevices(bool on) override {
    // Mice, keyboards and mouse pads; the main window's own flag stays as it is.
    for (int kind = 0; kind < 3; ++kind) {
      for (CVornixUSBDevice* d : wnd_.devices(kind)) d->set_host_light_control(on);
    }
  }
  void OpenSettingsWindow(bool beside_setbtn) override;
  // Not owned. Set in the ShellMainWndRouting constructor, since the host has to exist before the
  // routing that takes it.
  ShellRouting* routing = nullptr;

 private:
  CMainWnd& wnd_;
};

class ShellMainWndRouting : public MainWndRouting {
 public:
  explicit ShellMainWndRouting(CMainWnd& wnd) : host_(wnd), routing_(host_) {
    host_.routing = &routing_;
    // Lets the routing turn a registered message number back into its name.
    routing_.SetMessageNames(RegisteredMessageName);
  }
  void on_window_init(CMainWnd&) override { routing_.OnWindowInit(); }
  void on_destroy(CMainWnd&) override { routing_.OnDestroy(); }
  bool route_notify(CMainWnd&, ui::TNotifyUI& msg) override { return routing_.RouteNotify(msg); }
  bool route_message(CMainWnd&, const ui::TMessage& msg, std::intptr_t& result) override {
    return routing_.RouteMessage(msg, result);
  }
  void close_secondary_windows(CMainWnd&) override { routing_.CloseSecondaryWindows(); }
  bool settings_window_open(CMainWnd&) const override { return CSetWnd::Current() != nullptr; }
  void post_to_settings_window(CMainWnd&, const ui::TMessage& msg) override {
    // The settings window gets kMsgUpdateNotice whatever number msg carries; just the two
    // parameters are forwarded. With no such window open the message is dropped.
    if (CSetWnd* set = CSetWnd::Current())
      set->PostMessage(kMsgUpdateNotice, msg.wParam, msg.lParam);
  }
  void stop_key_capture(CMainWnd&) override { routing_.StopKeyCapture(); }
  ShellRouting& routing() { return routing_; }

 private:
  // Declared before routing_ because members are built in this order and routing_ receives host_;
  // on destruction routing_ goes first.
  MainWndHost host_;
  ShellRouting routing_;
};

void MainWndHost::OpenSettingsWindow(bool beside_setbtn) {
  // A negative current_index, or no routing, gives language 0.
  const int language = routing ? std::max(0, routing->language().current_index()) : 0;
  const int dpi = routing ? routing->display_dpi() : 96;
  // The update rows come from the device pages' own channels: no second enumeration and no
  // query of our own behind the pages' backs.
  std::vector<PresentDevice> devices;
  for (CDeviceOptionUI* tab : wnd_.tabs()) {
    // A null tab or a tab without a device adds no row.
    if (CVornixUSBDevice* device = tab ? tab->device() : nullptr)
      devices.push_back(
          present_device_of_page(tab->device_type(), device->command_channel(), tab->shown()));
  }
  OpenSetWnd(&wnd_, devices, language, dpi, beside_setbtn);
}

}  // namespace

std::unique_ptr<MainWndRouting> CreateShellRouting(CMainWnd& wnd) {
  return std::make_unique<ShellMainWndRouting>(wnd);
}

ShellRouting* ShellRoutingOf(CMainWnd& wnd) {
  auto* hook = dynamic_cast<ShellMainWndRouting*>(&wnd.routing());
  return hook ? &hook->routing() : nullptr;
}

}  // namespace zova::shell
