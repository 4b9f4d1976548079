#pragma once
// CMainWnd: the main window "AT42 ZOVA". It owns the device table and the discovery thread, the
// device pages with their selector tabs and power controls, the tray icon, and the link to other
// programs (MessageEndpoint) and the routing (ShellRouting), through which every notification
// and message of the window goes. As the routing's host it does what the route tables give the
// main window: window init, the discovery messages (device arrived / lost, link changes, overlay
// refresh), the selector and function tabs, the messages of other programs, host light control,
// revealing and hiding the window and the shutdown order. The device pages register as the
// owners of their kind's events.
//
// Threads: the discovery thread runs in worker slot 0 from window init until kMsgDestroy; it
// reaches the window only through SendMessage/PostMessage. Every member is used on the
// user-interface thread, except the device table (locked) and the atomic flags.

#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "device/catalogue.h"
#include "device/command_channel.h"
#include "input/device_hook.h"
#include "lighting/light_page.h"
#include "lighting/sync_light_thread.h"
#include "platform/local_message.h"
#include "platform/thread_gate.h"
#include "platform/worker.h"
#include "shell/discovery/device_table.h"
#include "shell/music_lighting.h"
#include "shell/routing/shell_routing.h"
#include "ui/tray_menu.h"
#include "ui/window.h"

namespace zova {
class CVornixUSBDevice;
class MessageEndpoint;
}  // namespace zova

class QAbstractButton;

namespace zova::input {
class CMacroControlUI;
}

namespace zova::shell {

class CDeviceOptionUI;
class CDevicePageUI;
class CMpDevicePowerUI;

// Registers the control classes the layouts name (ours and the shell's) with the control
// factory, once per process.
void RegisterShellControls();

class CMainWnd : public ui::WindowImplBase, public RoutingHost, public input::HookTarget {
  Q_OBJECT
 public:
  static constexpr int kWorkerSlots = 20;
  static constexpr int kDiscoverySlot = 0;
  static constexpr int kSyncLightSlot = 8;
  static constexpr std::chrono::milliseconds kWorkerStopTimeout{1000};
  static constexpr int kWindowWidth = 1000;
  static constexpr int kWindowHeight = 640;

  CMainWnd();
  ~CMainWnd() override;

  QString GetSkinFile() const override { return QStringLiteral("XML_MAIN"); }
  QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;
  QWidget* CreateControl(const QString& class_name, QWidget* parent) override;
  QString GetPlaceholderFile(const QString& class_name) override;

  // ------------------------------------------------------------------ wiring
  // The endpoint other programs reach us through (not owned; may be null).
  void set_endpoint(MessageEndpoint* endpoint) { endpoint_ = endpoint; }
  MessageEndpoint* endpoint() const { return endpoint_; }
  // A message of another program (by name) delivered to this window: known registered names
  // and copy-data blocks are posted; unknown names are dropped.
  void deliver_local_message(const LocalMessage& message);
  // Whether kMsgDestroy ends the application's event loop (tests keep it running).
  void set_quit_on_destroy(bool quit) { quit_on_destroy_ = quit; }
  ShellRouting& routing() { return *routing_; }
  CMusicLighting& music() { return *music_; }

  // ------------------------------------------------------------------ state
  DeviceTable& device_table() { return table_; }
  const std::vector<CDeviceOptionUI*>& tabs() const { return tabs_; }
  // Device objects of a device-kind row (0 mouse, 1 keyboard, 2 mouse pad, 3 headset).
  const std::vector<CVornixUSBDevice*>& devices(int kind_row) const;
  const std::vector<CMpDevicePowerUI*>& power_controls() const { return power_controls_; }
  int selected_tab() const { return selected_tab_; }
  CVornixUSBDevice* selected_keyboard() const { return selected_keyboard_; }
  CVornixUSBDevice* selected_mouse() const { return selected_mouse_; }
  bool host_light_control() const { return host_light_control_; }
  bool window_active() const { return window_active_; }
  bool first_pass_done() const { return first_pass_done_.load(); }
  // A catalogue interface could not be opened for lack of permission (the overlay says so).
  bool permission_problem() const { return permission_problem_.load(); }
  ui::CTrayIcon& tray() { return tray_; }
  bool worker_running(int slot) const;

  // ------------------------------------------------------------------ devices and tabs
  void device_arrived(int row);
  void device_lost(int row);
  // Builds power control, page and tab of a device-kind row; false when a layout fails. The
  // device's profile and lighting wait until its device needs them, the page's controls until
  // the page is selected.
  bool create_page(int kind_row, int role);
  void show_tab(int index, bool visible, bool select);
  void hide_tab(int index);
  void select_prev();
  void select_next();
  // Selects the tab of a device-kind row when it is shown; false otherwise.
  bool select_kind(int kind_row);
  // (first visible tab or -1, number of visible tabs)
  std::pair<int, int> count_visible() const;
  // The wired/2.4G switch of the keyboard or mouse whose wired row is `row`.
  void switch_connection(int row, int role);
  // Shows "No_device_Link" when the selected tab's device is not connected (or is a keyboard in
  // its first-use state), hides it otherwise.
  void refresh_overlay();
  bool overlay_visible() const;

  // ------------------------------------------------------------------ window
  // Brings the window to the front after the first discovery pass and for a second instance.
  void reveal();
  // Hides the window to the tray (tray click, close request); minimises it without a tray.
  void close_to_tray();
  // The window's close (close button, the window manager's close): hidden to the tray when its
  // icon is shown, otherwise the program ends as the menu's "exit" ends it.
  void close_window();
  // Ends the program: secondary windows first, then the main window.
  void exit_program();
  // Switches host light control and tells the devices; `announce` also tells other programs
  // (the user's toggle does, another program's request does not).
  void set_host_light_control(bool on, bool announce);
  // Workers: starts `body` in a free slot; false when the slot is taken or out of range.
  bool start_worker(int slot, Worker::Body body);
  // Stops every worker (at most kWorkerStopTimeout each), with the debug lines, then closes the
  // discovery thread's gate for good (the window is going).
  void stop_workers();

  // ------------------------------------------------------------------ input hook
  // Installs the hook in `mode` for this window (the global hook, else the window's own events,
  // telling the user once) or removes it; the device selector and the profile areas are
  // enabled exactly when it is off, and a recording on any page stops with it.
  void set_hook(int mode, bool on);
  bool hook_on() const { return hook_on_; }
  // The hook's messages, sent synchronously to this window.
  void SendHookMessage(std::string_view name, std::uintptr_t wparam, std::intptr_t lparam) override;

  // ------------------------------------------------------------------ RoutingHost
  ui::WindowImplBase& Window() override { return *this; }
  void WindowInit() override;
  void HideWindowToTray() override { close_to_tray(); }
  void CloseWindow() override { close_window(); }
  void Reveal() override { reveal(); }
  void ExitProgram() override { exit_program(); }
  bool HostLightControl() const override { return host_light_control_; }
  void ToggleHostLightControl() override { set_host_light_control(!host_light_control_, true); }
  void ApplyHostLightToDevices(bool on) override;
  void Resumed() override;
  void DeviceTabs(const RouteEvent& ev) override;
  void FunctionTab(const RouteEvent& ev) override;
  void DeviceMessage(const ui::TMessage& msg) override;
  void WindowActivated(bool active) override;
  void WindowDestroyed() override;
  bool ProgramMessage(const ui::TMessage& msg) override;
  void GameMessage(const ui::TMessage& msg) override;
  void RefreshDevicePageTexts() override;
  void OpenSettingsWindow(bool beside_setbtn) override;
  int PageKindOf(QWidget* control) const override;

 private:
  void on_tab_selected(CDeviceOptionUI* tab);
  void on_link_changed(int selector_index, bool linked);
  void answer_device_list_query();
  // The page's controls from its layout, bound to its device, profiles, lighting and routes.
  void build_page_controls(CDevicePageUI* page, int kind_row);
  // The page whose controls are being built, once, when its layout asks for a page of its kind.
  QWidget* page_being_built(int page_kind);
  // The device's active profile and lighting, before it opens or its page is built.
  void prepare_page_device(CDevicePageUI* page, int kind_row);
  void register_page_owners(CDevicePageUI* page, int kind_row);
  // The macro page of a device page (when it has one): folder, messages, saving to the device.
  void init_macro_page(CDevicePageUI* page, const char* kind_name);
  input::CMacroControlUI* selected_macro_page() const;
  void route_macro_event(const RouteEvent& ev);
  // The macro library changed names: the device reloads its macro name list.
  void macro_names_changed();
  // Deletes the selected macro of the selected page; the device follows a renumbered key map.
  void delete_macro(input::CMacroControlUI& macro);
  void route_hook_message(const RouteEvent& ev);
  void start_discovery();
  // False when the row's command interface could not be opened (the row was given back).
  bool attach(int row);
  bool attach_switchable(int row, const HidCatalogueRecord& record);
  // Opens the row's command interface into the device's channel; false when it cannot.
  bool open_command_interface(CVornixUSBDevice* device, int row, const HidCatalogueRecord& record,
                              CCommandChannel::Role role);
  void update_tab_row();
  // Each power control shows its device's connection (cable, 2.4G receiver, none).
  void refresh_links();
  void tell_window_hidden(bool hidden);
  int tab_index(const CDeviceOptionUI* tab) const;
  CDeviceOptionUI* tab_of_sender(QWidget* sender) const;
  // The row of the device's own command interface for any row of the device (its secondary
  // interface, its receiver's interfaces).
  static int wired_primary_row(int row);
  CDeviceOptionUI* tab_for_row(int row) const;
  CVornixUSBDevice* device_for_row(int row) const;
  // Hands every device, keyboards first, then mice, mouse pads and headsets, to synchronised
  // lighting.
  void update_sync_light_devices();

  // Shared with the discovery thread, which may outlive the window by one pass; it calls the
  // window only through the gate, which stop_workers() closes.
  std::shared_ptr<DeviceTable> shared_table_ = std::make_shared<DeviceTable>();
  DeviceTable& table_ = *shared_table_;
  std::shared_ptr<ThreadGate> discovery_gate_ = std::make_shared<ThreadGate>();
  std::unique_ptr<ShellRouting> routing_;
  std::unique_ptr<CMusicLighting> music_;
  std::array<std::vector<CVornixUSBDevice*>, kDeviceKindRows> devices_;
  // The light pages of every device page, for synchronised lighting.
  lighting::LightingGroup light_group_;
  // Synchronised lighting (worker slot 8) over every device page.
  lighting::SyncLightThread sync_light_;
  std::vector<CDeviceOptionUI*> tabs_;
  // The page whose controls are being built.
  QPointer<CDevicePageUI> page_being_built_;
  std::vector<CMpDevicePowerUI*> power_controls_;
  std::array<std::unique_ptr<Worker>, kWorkerSlots> workers_;
  QPointer<QWidget> select_layout_;
  QPointer<QWidget> device_switch_;
  QPointer<QWidget> power_switch_;
  QPointer<QWidget> overlay_;
  QPointer<QWidget> permission_hint_;
  QPointer<QWidget> prev_button_;
  QPointer<QWidget> next_button_;
  QPointer<QWidget> light_status_;
  ui::CTrayIcon tray_;
  MessageEndpoint* endpoint_ = nullptr;
  int selected_tab_ = -1;
  CVornixUSBDevice* selected_keyboard_ = nullptr;
  CVornixUSBDevice* selected_mouse_ = nullptr;
  bool host_light_control_ = true;
  bool window_active_ = true;
  bool window_initialised_ = false;
  bool destroyed_ = false;
  bool quit_on_destroy_ = true;
  bool exiting_ = false;
  std::atomic<bool> first_pass_done_{false};
  std::atomic<bool> permission_problem_{false};
  // Rows whose command interface could not be opened: kept claimed, so they are not offered
  // again until unplugged; each is reported once.
  std::set<int> attach_failures_reported_;
  // The input hook: global where the desktop allows it, else the window's own events.
  std::unique_ptr<input::CDeviceHook> global_hook_;
  std::unique_ptr<input::CDeviceHook> window_hook_;
  bool global_hook_tried_ = false;
  bool told_window_only_ = false;
  bool hook_on_ = false;
  // Device arrivals and losses that came while suspended, acted on at resume.
  std::vector<ui::TMessage> deferred_device_messages_;
};

}  // namespace zova::shell
