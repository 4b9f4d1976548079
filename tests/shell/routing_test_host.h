#pragma once
// A stand-in for the main window behind the routing: a small window of our own, and a record of
// every call the routing makes on its host, by name.

#include <QString>
#include <string>
#include <vector>

#include "shell/routing/shell_routing.h"
#include "shell_test_env.h"

namespace zova::shell::test {

// The test window passes its messages (timers, posted messages) to the routing, as the main
// window does.
class RoutedWnd : public TestWnd {
 public:
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override {
    std::intptr_t result = 0;
    handled = routing && routing->RouteMessage(msg, result);
    return result;
  }
  ShellRouting* routing = nullptr;
};

class RecordingHost : public RoutingHost {
 public:
  RecordingHost() { created = wnd.Create(nullptr, "main"); }
  ui::WindowImplBase& Window() override { return wnd; }
  void WindowInit() override { calls.push_back("window-init"); }
  void HideWindowToTray() override {
    calls.push_back("hide-to-tray");
    wnd.hide();
    visible_told.push_back(false);
  }
  void Reveal() override {
    calls.push_back("reveal");
    wnd.ShowWindow(true);
    visible_told.push_back(true);
  }
  void ExitProgram() override { calls.push_back("exit"); }
  bool HostLightControl() const override { return host_light; }
  void ToggleHostLightControl() override {
    calls.push_back("host-light-toggle");
    host_light = !host_light;
  }
  void ApplyHostLightToDevices(bool on) override { device_light.push_back(on); }
  void Resumed() override { calls.push_back("resumed"); }
  void DeviceTabs(const RouteEvent& ev) override {
    calls.push_back("device-tabs " + ev.name.toStdString());
  }
  void FunctionTab(const RouteEvent& ev) override {
    calls.push_back("function-tab " + ev.name.toStdString());
  }
  void DeviceMessage(const ui::TMessage& msg) override { device_messages.push_back(msg.id); }
  // Activation and destruction come from the window system at any time: kept apart.
  void WindowActivated(bool active) override { activations.push_back(active); }
  void WindowDestroyed() override { ++destroyed; }
  bool ProgramMessage(const ui::TMessage& msg) override {
    program_messages.push_back(msg.id);
    return false;
  }
  void GameMessage(const ui::TMessage& msg) override { game_messages.push_back(msg); }
  void RefreshDevicePageTexts() override { ++texts_refreshed; }
  void OpenSettingsWindow(bool beside) override { settings_opened.push_back(beside); }
  int PageKindOf(QWidget*) const override { return page_kind; }

  RoutedWnd wnd;
  bool created = false;
  bool host_light = true;
  int page_kind = -1;
  std::vector<std::string> calls;
  std::vector<bool> visible_told;
  std::vector<bool> device_light;
  std::vector<bool> settings_opened;
  std::vector<std::uint32_t> device_messages;
  std::vector<std::uint32_t> program_messages;
  std::vector<ui::TMessage> game_messages;
  std::vector<bool> activations;
  int destroyed = 0;
  int texts_refreshed = 0;
};

}  // namespace zova::shell::test
