#pragma once
// The main window's routing: every notification, window message, menu command and timer of the
// main window goes through here, and each row of the route tables (route_table.h) is acted on:
// by the routing itself (display scale, tray, dialogs, launcher), by the main window through
// RoutingHost, or by the owner registered for the row's owner and the page's device kind (the
// device classes' pages: profiles, lighting, key assignment, ...).
//
// RoutingHost is the one seam to the main window, so the same routing runs in the main window
// and in a test window.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "shell/language/language_switch.h"
#include "shell/language/skin_observer.h"
#include "shell/routing/route_table.h"
#include "shell/routing/system_launcher.h"
#include "ui/messages.h"
#include "ui/notify.h"

class QMenu;
class QScreen;

namespace zova::ui {
class WindowImplBase;
}

namespace zova::shell {

// One routed notification, message or command as an owner receives it.
struct RouteEvent {
  RouteOwner owner = RouteOwner::kNone;
  QString type;        // notification type; "menu", "message", "timer" or "copydata" otherwise
  QString name;        // control or menu item name
  int index = -1;      // family index
  int page_kind = -1;  // device-kind row of the page the event belongs to, -1 none
  QWidget* sender = nullptr;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::uint32_t message = 0;  // the window message id ("message" events)
  QByteArray data;            // message data (copy-data block, cut to its size)
};

// What the routing asks of the main window.
class RoutingHost {
 public:
  virtual ~RoutingHost() = default;
  virtual ui::WindowImplBase& Window() = 0;
  // "windowinit": pages, workers, discovery.
  virtual void WindowInit() = 0;
  // Hides the window to the tray (secondary windows closed, devices told it is hidden).
  virtual void HideWindowToTray() = 0;
  // The close button: by default the same as hiding to the tray.
  virtual void CloseWindow() { HideWindowToTray(); }
  // Shows the window in front (overlay checked, devices told it is visible).
  virtual void Reveal() = 0;
  // The menu's "exit": ends the program.
  virtual void ExitProgram() = 0;
  // Host light control: the main window's flag, the user's toggle (announced to other
  // programs), and applying a flag to the devices only (suspend and resume).
  virtual bool HostLightControl() const = 0;
  virtual void ToggleHostLightControl() = 0;
  virtual void ApplyHostLightToDevices(bool on) = 0;
  // The resume notice ended a suspend (after the flag went back to the devices).
  virtual void Resumed() = 0;
  // The selector tabs ("device_select", "synchro_device_select", previous and next).
  virtual void DeviceTabs(const RouteEvent& ev) = 0;
  // A function tab of a device page: switch view.
  virtual void FunctionTab(const RouteEvent& ev) = 0;
  // Device arrival and loss, link changes, overlay refresh, device slot and event messages.
  virtual void DeviceMessage(const ui::TMessage& msg) = 0;
  // Activation of the window (passed to the devices) and its destruction.
  virtual void WindowActivated(bool active) = 0;
  virtual void WindowDestroyed() = 0;
  // A registered message of another program; false when the number is not one of them.
  virtual bool ProgramMessage(const ui::TMessage& msg) = 0;
  // A game message of another program ("Game_Start" ...): wParam 0 to 2 selects the lighting
  // mode lParam on the current device.
  virtual void GameMessage(const ui::TMessage& msg) = 0;
  // Lets every device page refresh its texts (after a language change).
  virtual void RefreshDevicePageTexts() = 0;
  // Opens the settings window (modal); beside the "setbtn" button or centred.
  virtual void OpenSettingsWindow(bool beside_setbtn) = 0;
  // The device-kind row of the page holding `control`, or of the selected tab when `control` is
  // on no page; -1 when there is none.
  virtual int PageKindOf(QWidget* control) const = 0;
};

// An owner's handler for the events of one owner on the pages of one device kind.
using RouteHandler = std::function<void(const RouteEvent&)>;
// Registers an owner for the events of every device kind that has none of its own.
inline constexpr int kAnyPage = -1;

class ShellRouting : public QObject {
  Q_OBJECT
 public:
  explicit ShellRouting(RoutingHost& host);
  ~ShellRouting() override;

  // True when the notification was taken (nothing more happens to it).
  bool RouteNotify(ui::TNotifyUI& msg);
  // True when the message was acted on or dropped; `result` is then the answer.
  bool RouteMessage(const ui::TMessage& msg, std::intptr_t& result);
  // Called once the main window's init is done (language, skin button, display scale timer).
  void OnWindowInit();
  void OnDestroy();
  // Closes the settings, about and skin windows that are open.
  void CloseSecondaryWindows();
  // Closes the settings window only (a cable/receiver switch).
  void CloseSettingsWindow();
  bool SettingsWindowOpen() const;
  // Forwards a message (update notice) to the settings window when one is open.
  void PostToSettingsWindow(const ui::TMessage& msg);
  // Stops key capture of the input hook (message 1054 with wParam 0).
  void StopKeyCapture();
  // Shows a message (language key) in the message box; 1 when confirmed.
  int ShowMessage(const QString& key) { return message_box_(key); }

  // Registers (or, with an empty handler, removes) the owner of `owner`'s events on the pages of
  // device-kind row `page_kind` (kAnyPage: every kind without an owner of its own).
  void SetOwner(RouteOwner owner, int page_kind, RouteHandler handler);

  // State.
  bool suspended() const { return suspended_; }
  // True when `message_id` is dropped now (suspended and its row says so).
  bool Drops(std::uint32_t message_id) const;
  int display_dpi() const { return dpi_; }
  LanguageSwitcher& language() { return language_; }
  SystemLauncher& launcher() { return *launcher_; }
  // The last routed event and the number routed (diagnostics and tests).
  const RouteEvent& last_route() const { return last_; }
  int routed_count() const { return routed_; }
  // The program menu that is open (from the tray or the caption's "menubtn"), or nullptr.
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
  void Act(const RouteEvent& ev);
  bool ActAsShell(const RouteEvent& ev);
  bool ActAsWindow(const RouteEvent& ev);
  void Deliver(const RouteEvent& ev);
  bool ActOnMessage(const MessageRow& row, const ui::TMessage& msg);
  bool ActOnTimer(const ui::TMessage& msg);
  bool ActOnMenu(const ui::TMessage& msg);
  void ActOnCopyData(const ui::TMessage& msg);
  void ActOnDpiChanged(int dpi);
  void ShowTrayMenu();
  // The tray's menu just below the caption's menu button, for desktops without a tray.
  void ShowProgramMenu(const QWidget* anchor);
  void LaunchInBackground(LaunchTarget target);
  void OnLaunchResult(LaunchTarget target, LaunchResult result);
  void OnSkinChanged(const SkinChangedParam& param);
  void KeepOnScreen();
  // Display and scale changes of the desktop become the display-change and DPI-changed rows.
  void WatchScreens();
  void WatchScreen(QScreen* screen);

  class SkinReceiver;
  RoutingHost& host_;
  std::map<std::pair<RouteOwner, int>, RouteHandler> owners_;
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

// The two debug lines of a routed notification: its type and its control name.
void LogNotification(const ui::TNotifyUI& msg);

}  // namespace zova::shell
