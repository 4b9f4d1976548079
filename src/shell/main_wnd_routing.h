#pragma once
// The event routing of the main window: what CMainWnd does not handle itself is offered here.
//
// CMainWnd handles the process frame and the devices on its own: "windowinit", the selector tabs
// ("device_select", "device_select_prev", "device_select_next"), the discovery messages (0xC12,
// 0xC13, 0xD00..0xD03, 3330), the messages of other programs (software identifier, update
// notice, lighting-control request, device-list query) and kMsgDestroy. Every other notification
// and message is first offered to the routing; when the routing does not take it (returns false),
// CMainWnd applies its basic behaviour:
//   notifications: "closebtn" hides to the tray, "minbtn"/"maxbtn"/"restorebtn" the system
//                  commands, "control_light_status" toggles host light control;
//   messages:      kMsgClose hides to the tray, kMsgTrayIcon left click toggles the window and
//                  right click opens the tray menu, kMsgMenuCommand "exit" ends the program,
//                  kMsgActivate mirrors activation to the devices.
//
// The routing object is made once per main window by CreateMainWndRouting() (defined in
// main_wnd_routing.cpp; the default routing takes nothing). It lives from window creation until
// the main window object is destroyed, and runs on the user-interface thread only.

#include <cstdint>
#include <memory>

#include "ui/messages.h"
#include "ui/notify.h"

namespace zova::shell {

class CMainWnd;

class MainWndRouting {
 public:
  virtual ~MainWndRouting() = default;

  // After CMainWnd's own window init (devices pages built, workers started).
  virtual void on_window_init(CMainWnd& wnd) { (void)wnd; }
  // At kMsgDestroy, before the workers are stopped.
  virtual void on_destroy(CMainWnd& wnd) { (void)wnd; }

  // A notification CMainWnd does not own. True when handled (no default behaviour follows).
  virtual bool route_notify(CMainWnd& wnd, ui::TNotifyUI& msg) {
    (void)wnd;
    (void)msg;
    return false;
  }
  // A message CMainWnd does not own. True when handled; `result` is then the answer.
  virtual bool route_message(CMainWnd& wnd, const ui::TMessage& msg, std::intptr_t& result) {
    (void)wnd;
    (void)msg;
    (void)result;
    return false;
  }

  // Closes the secondary windows (settings, about, colour picker, music) that are open. Called by
  // CMainWnd when the program exits, when the selected tab disappears and on "closebtn".
  virtual void close_secondary_windows(CMainWnd& wnd) { (void)wnd; }
  // The settings window is open (a 2.4G switch closes it). Default: none is open.
  virtual bool settings_window_open(CMainWnd& wnd) const {
    (void)wnd;
    return false;
  }
  // Forwards a message (update notice) to the settings window when one is open.
  virtual void post_to_settings_window(CMainWnd& wnd, const ui::TMessage& msg) {
    (void)wnd;
    (void)msg;
  }
  // Stops key capture of the input hook when it runs (the selected tab disappeared).
  virtual void stop_key_capture(CMainWnd& wnd) { (void)wnd; }
};

std::unique_ptr<MainWndRouting> CreateMainWndRouting(CMainWnd& wnd);

}  // namespace zova::shell
