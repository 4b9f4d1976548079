#pragma once
// The main window's routing: every notification and window message the main window does not
// handle itself reaches the owner the route tables name (route_table.h). Owners that live in
// other features are named hooks of RouteHandlers, which those features fill in.
//
// What the routing needs from the main window is the small RoutingHost interface, so the same
// routing runs in the main window and in a test window.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "shell/language/language_switch.h"
#include "shell/language/skin_observer.h"
#include "shell/routing/route_table.h"
#include "shell/routing/system_launcher.h"
#include "ui/messages.h"
#include "ui/notify.h"

class QMenu;

namespace zova::ui {
class WindowImplBase;
}

namespace zova::shell {

// What the routing asks of the main window (device side of the shell).
class RoutingHost {
 public:
  virtual ~RoutingHost() = default;
  virtual ui::WindowImplBase& Window() = 0;
  // Hides the window to the tray (secondary windows closed, devices told it is hidden).
  virtual void HideToTray() = 0;
  // Shows the window in front (overlay checked, devices told it is visible).
  virtual void Reveal() = 0;
  // The main window's host light control flag, and applying a flag to the devices only.
  virtual bool HostLightControl() const = 0;
  virtual void ApplyHostLightToDevices(bool on) = 0;
  // Lets every mouse and keyboard page refresh its texts (after a language change).
  virtual void RefreshDevicePageTexts() {}
  // Opens the settings window (modal); beside the "setbtn" button or centred.
  virtual void OpenSettingsWindow(bool beside_setbtn) = 0;
};

// One routed notification or command as an owner receives it.
struct RouteEvent {
  RouteOwner owner = RouteOwner::kNone;
  QString type;    // notification type, "menu" for a menu command, "message"
  QString name;    // control or menu item name
  int index = -1;  // family index
  QWidget* sender = nullptr;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  QByteArray data;  // message data (copy-data block, cut to its size)
};

// The owners of other features. Each hook does nothing until its feature fills it in.
class RouteHandlers {
 public:
  virtual ~RouteHandlers() = default;
  // Called for every routed event; the default calls the named hook of the owner.
  virtual void Handle(const RouteEvent& ev);

  virtual void OnLightColorPicker(const RouteEvent&) {}
  virtual void OnMusicColorPicker(const RouteEvent&) {}
  virtual void OnDpiLiveValue(const RouteEvent&) {}
  virtual void OnRubberBand(const RouteEvent&) {}
  virtual void OnMacroActionEditor(const RouteEvent&) {}
  virtual void OnKeyCaptureStart(const RouteEvent&) {}
  virtual void OnKeyButton(const RouteEvent&) {}
  virtual void OnLightColorPreset(const RouteEvent&) {}
  virtual void OnMusicColorPreset(const RouteEvent&) {}
  virtual void OnDpiStageColor(const RouteEvent&) {}
  virtual void OnKeyboardDefaults(const RouteEvent&) {}
  virtual void OnProfiles(const RouteEvent&) {}
  virtual void OnKeyAssignment(const RouteEvent&) {}
  virtual void OnMacroEditor(const RouteEvent&) {}
  virtual void OnShootPatterns(const RouteEvent&) {}
  virtual void OnLighting(const RouteEvent&) {}
  virtual void OnMusicLighting(const RouteEvent&) {}
  virtual void OnHeadset(const RouteEvent&) {}
  virtual void OnDeviceTabs(const RouteEvent&) {}
  virtual void OnMouseSettings(const RouteEvent&) {}
  virtual void OnKeyboardSettings(const RouteEvent&) {}
  virtual void OnFunctionTabs(const RouteEvent&) {}
  // Messages and timers of other features.
  virtual void OnInputHookMessage(const ui::TMessage&) {}
  virtual void OnKeyCaptureMessage(const ui::TMessage&) {}
  virtual void OnSpectrumBlock(const QByteArray&) {}
  virtual void OnMusicParamBlock(const QByteArray&) {}
  virtual void OnStartAudioCapture() {}
  virtual void OnMacroImportTimer() {}
  virtual void OnUpdateCheckTimer() {}
};

class ShellRouting : public QObject {
  Q_OBJECT
 public:
  explicit ShellRouting(RoutingHost& host);
  ~ShellRouting() override;

  // The hooks: true when taken (the main window does nothing more with it).
  bool RouteNotify(ui::TNotifyUI& msg);
  bool RouteMessage(const ui::TMessage& msg, std::intptr_t& result);
  void OnWindowInit();
  void OnDestroy();
  void CloseSecondaryWindows();
  // Stops key capture of the input hook (message 1054 with wParam 0).
  void StopKeyCapture();

  // Owners of other features (default: the no-op hooks). Not owned.
  void SetHandlers(RouteHandlers* handlers);

  // State.
  bool suspended() const { return suspended_; }
  int display_dpi() const { return dpi_; }
  LanguageSwitcher& language() { return language_; }
  SystemLauncher& launcher() { return *launcher_; }
  // The last routed event (diagnostics and tests).
  const RouteEvent& last_route() const { return last_; }
  int routed_count() const { return routed_; }
  QMenu* tray_menu() const;

  // Replaceable parts (tests): the monitor size, the message box, the launcher.
  void SetMonitorSizeSource(std::function<QSize()> source) { monitor_size_ = std::move(source); }
  void SetMessageBox(std::function<int(const QString& key)> box) { message_box_ = std::move(box); }
  void SetLauncher(std::unique_ptr<SystemLauncher> launcher);
  // The name of a registered message number (empty for others): the input-hook and game
  // messages arrive under the numbers the process registered for their names.
  void SetMessageNames(std::function<std::string(std::uint32_t)> name_of) {
    message_name_ = std::move(name_of);
  }

  // Display scale: 144 or 96 by the size of the window's monitor, window 1000 x 640 at 96.
  void ApplyDisplayScale();
  // Tray left click.
  void ToggleWindow();
  // Suspend (true) or resume (false), as the power notices do.
  void SetSuspended(bool suspended);

 public slots:
  // logind's PrepareForSleep(bool start).
  void OnPrepareForSleep(bool start);

 protected:
  // Keeps the main window on its screen when its content makes it grow.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Record(const RouteEvent& ev);
  bool HandleShellOwner(const RouteEvent& ev);
  void ShowTrayMenu();
  void LaunchInBackground(LaunchTarget target);
  void OnLaunchResult(LaunchTarget target, LaunchResult result);
  void OnSkinChanged(const SkinChangedParam& param);
  void KeepOnScreen();

  class SkinReceiver;
  RoutingHost& host_;
  RouteHandlers default_handlers_;
  RouteHandlers* handlers_ = &default_handlers_;
  LanguageSwitcher language_;
  std::unique_ptr<SystemLauncher> launcher_;
  std::unique_ptr<SkinReceiver> skin_receiver_;
  std::function<QSize()> monitor_size_;
  std::function<int(const QString&)> message_box_;
  std::function<std::string(std::uint32_t)> message_name_;
  QPointer<QMenu> tray_menu_;
  RouteEvent last_;
  int routed_ = 0;
  bool suspended_ = false;
  bool first_size_done_ = false;
  bool sleep_signal_connected_ = false;
  int dpi_ = 96;
};

// A debug line per routed notification type and control name, as the main window writes them.
void LogNotification(const ui::TNotifyUI& msg);

}  // namespace zova::shell
