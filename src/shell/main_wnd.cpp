/*
 * Runs the main window: it ties attached HID interfaces to device pages and tabs, and hands
 * notifications and messages to the routing object. Discovery runs on a worker and reports
 * catalogue rows by message; device_arrived() and device_lost() map a row to its tab, then open,
 * switch or detach the command channel. Tabs, power display and overlay are then derived again
 * from the shown flags and channel states. WindowInit() builds the pages before it starts the
 * workers, and the destructor stops the workers before it tears the pages down.
 */
#include "shell/main_wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <string>

#include "device/usb_device.h"
#include "input/key_set_control_ui.h"
#include "input/macro_control_ui.h"
#include "input/shoot_control_ui.h"
#include "platform/debug_sink.h"
#include "platform/message_endpoint.h"
#include "platform/paths.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/device_power.h"
#include "shell/dialogs/set_wnd.h"
#include "shell/discovery/device_discovery.h"
#include "shell/messages/window_messages.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/program_messages.h"
#include "shell/registered_messages.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "update/update_check.h"
#include "update/update_devices.h"
#include "widgets/register.h"

namespace zova::shell {

namespace {

constexpr const char* kHostLightOnText = "控制灯光";
constexpr const char* kHostLightOffText = "不控制灯光";

bool is_keyboard_type(uint16_t type) {
  return kind_of_type(type) == kDeviceKeyboard;
}
bool is_mouse_type(uint16_t type) {
  return kind_of_type(type) == kDeviceMouse;
}

// These two messages are the ones HandleMessage() puts aside while the routing drops them;
// Resumed() replays them later.
bool is_device_presence(std::uint32_t id) {
  return id == kMsgDeviceArrived || id == kMsgDeviceLost;
}

// The mouse pad text is the fallback for every type that is neither a keyboard nor a mouse;
// removed_line() chooses in the same way.
const char* added_line(int type) {
  if (is_keyboard_type(type)) return "添加一个键盘设备";
  if (is_mouse_type(type)) return "添加一个鼠标设备";
  return "添加一个鼠标垫设备";
}

const char* removed_line(int type) {
  if (is_keyboard_type(type)) return "删除一个键盘设备";
  if (is_mouse_type(type)) return "删除一个鼠标设备";
  return "删除一个鼠标垫设备";
}

const char* open_error_text(HidOpenError error) {
  switch (error) {
    case HidOpenError::permission_denied:
      return "permission denied (install the udev rules, see README)";
    case HidOpenError::busy:
      return "busy";
    case HidOpenError::not_found:
      return "gone";
    case HidOpenError::bad_descriptor:
      return "bad report descriptor";
    case HidOpenError::io_error:
      return "input/output error";
    case HidOpenError::none:
      break;
  }
  return "unknown error";
}

template <typename T>
void Regist(const char* name) {
  ui::CControlFactory::Instance().RegistControl(QString::fromLatin1(name),
                                                [](QWidget* parent) { return new T(parent); });
}

}  // namespace

// The static flag turns later calls into no-ops, so constructing another main window does not
// register the classes twice. The flag has no lock, so calls must come from one thread.
void RegisterShellControls() {
  static bool done = false;
  if (done) return;
  done = true;
  widgets::RegisterControls();
  Regist<CDeviceOptionUI>("CDeviceOptionUI");
  Regist<CMpDevicePowerUI>("CMpDevicePowerUI");
  RegisterDeviceProfileControl();
  lighting::RegisterLightControl();
  input::RegisterMacroControl();
  input::RegisterKeySetControl();
  input::RegisterShootControl();
}

// ====================================================================== construction

CMainWnd::CMainWnd() : routing_(std::make_unique<ShellRouting>(*this)) {
  RegisterShellControls();
  // The stopping flag is shared by all windows and WindowDestroyed() leaves it set. It has to be
  // cleared here, or the SendMessage() calls of this window's workers would return at once instead
  // of waiting to be handled.
  ui::WindowImplBase::SetStopping(false);
  // Registering gives each name its message number at run time. ProgramMessage() goes the other
  // way and looks up the name for an arriving number, so these names must be known before messages
  // are routed.
  for (const char* name : {kSoftwareIdentifierMessage, kUpdateNoticeMessage, kLightingOwnerMessage,
                           kLightingControlMessage, kDeviceListQueryMessage, kMusicSliderMessage}) {
    RegisterWindowMessage(name);
  }
  routing_->SetMessageNames(RegisteredMessageName);
  // Key capture (message 1054), the macro pages and the hook's messages.
  routing_->SetOwner(RouteOwner::kKeyCapture, kAnyPage, [this](const RouteEvent& ev) {
    set_hook(input::kModeSingleKey, ev.wParam == 1);
  });
  routing_->SetOwner(RouteOwner::kMacroEditor, kAnyPage,
                     [this](const RouteEvent& ev) { route_macro_event(ev); });
  routing_->SetOwner(RouteOwner::kMacroActionEditor, kAnyPage,
                     [this](const RouteEvent& ev) { route_macro_event(ev); });
  routing_->SetOwner(RouteOwner::kInputHook, kAnyPage,
                     [this](const RouteEvent& ev) { route_hook_message(ev); });
  // Music lighting: its settings are read now; capture starts with the display-scale timer.
  music_ = std::make_unique<CMusicLighting>(*this, product_data_dir() / store::kMusicSettingsFile,
                                            default_data_dir() / store::kMusicSettingsFile);
  routing_->SetOwner(RouteOwner::kMusicLighting, kAnyPage,
                     [this](const RouteEvent& ev) { music_->route(ev); });
}

CMainWnd::~CMainWnd() {
  // The order matters. The hook is released and the workers are stopped first, then the
  // synchronised lighting gives up its device pointers, because its worker uses the same devices
  // as the pages torn down below.
  set_hook(0, false);
  stop_workers();
  sync_light_.set_devices({});
  // The device pages stop their threads and close their interfaces before the controls go.
  for (CDeviceOptionUI* tab : tabs_) {
    if (CDevicePageUI* page = tab->page()) page->tear_down();
  }
  for (auto& list : devices_) list.clear();
  tabs_.clear();
  power_controls_.clear();
}

// Returns a reference to the live list, so its contents change as devices are added or cleared. A
// row outside the table gives a shared empty list, which lets callers loop without checking the
// range first.
const std::vector<CVornixUSBDevice*>& CMainWnd::devices(int kind_row) const {
  static const std::vector<CVornixUSBDevice*> none;
  if (kind_row < 0 || kind_row >= static_cast<int>(devices_.size())) return none;
  return devices_[static_cast<size_t>(kind_row)];
}

QWidget* CMainWnd::CreateControl(const QString& class_name, QWidget* parent) {
  if (const int kind = DevicePageKind(class_name); kind != 0) {
    // A page whose controls are being built takes the place of its layout's root.
    if (QWidget* page = page_being_built(kind)) return page;
    return new CDevicePageUI(kind, parent);
  }
  return nullptr;
}

// Finds the layout file for a custom element, ignoring case: "keysetcontrolui" gives
// KeySetControl.xml. The result is empty both for an element that is not in the table and for one
// whose file the resource manager does not find.
QString CMainWnd::GetPlaceholderFile(const QString& class_name) {
  static const struct {
    const char* element;
    const char* file;
  } kPlaceholders[] = {
      {"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
      {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
      {"Voice6533SetControlUI", "XML\\CustomControlXML\\Voice6533Control.xml"},
      {"MagicSetControlUI", "XML\\CustomControlXML\\MagicControl.xml"},
      {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
      {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"},
      {"ShootKeySetControlUI", "XML\\CustomControlXML\\ShootControl.xml"},
      {"VirtualSetControlUI", "XML\\CustomControlXML\\VirtualSet.xml"},
  };
  for (const auto& p : kPlaceholders) {
    if (class_name.compare(QLatin1String(p.element), Qt::CaseInsensitive) == 0) {
      // Only when the layout is shipped; otherwise the element stays a plain container.
      const QString file = QString::fromLatin1(p.file);
      if (!ui::CResourceManager::Instance().GetSkinFile(file).isEmpty()) return file;
    }
  }
  return QString();
}

// The overlay, the permission hint, the lighting status, the power switch and the previous and
// next buttons may be absent from a layout. Their pointers are then null, and later code tests
// them before calling their members.
void CMainWnd::InitWindow() {
  debug_line("InitWindow");
  select_layout_ = FindControl(QStringLiteral("device_select_layout"));
  device_switch_ = FindControl(QStringLiteral("device_switch"));
  power_switch_ = FindControl(QStringLiteral("device_power_switch"));
  overlay_ = FindControl(QStringLiteral("No_device_Link"));
  permission_hint_ = FindControl(QStringLiteral("nodevice_permission_text"));
  prev_button_ = FindControl(QStringLiteral("device_select_prev"));
  next_button_ = FindControl(QStringLiteral("device_select_next"));
  light_status_ = FindControl(QStringLiteral("control_light_status"));
  if (permission_hint_) permission_hint_->setVisible(false);
  // The window icon has to be set before the tray icon is created, because the tray takes its
  // picture from windowIcon().
  const QString icon =
      ui::CResourceManager::Instance().ResolvePath(QStringLiteral("common/logo.svg"));
  if (!icon.isEmpty()) setWindowIcon(QIcon(icon));
  tray_.CreateTrayIcon(this, windowIcon(), QStringLiteral("AT42 ZOVA"));
}

// ====================================================================== notifications

void CMainWnd::Notify(ui::TNotifyUI& msg) {
  routing_->RouteNotify(msg);
}

// A "device_select" event counts only while its sender is selected, so an option that is being
// cleared does not bring its own tab forward. The previous and next buttons skip that test because
// they carry no selection.
void CMainWnd::DeviceTabs(const RouteEvent& ev) {
  if (ev.name.compare(QLatin1String("device_select_prev"), Qt::CaseInsensitive) == 0) {
    select_prev();
  } else if (ev.name.compare(QLatin1String("device_select_next"), Qt::CaseInsensitive) == 0) {
    select_next();
  } else if (ev.name.compare(QLatin1String("device_select"), Qt::CaseInsensitive) == 0) {
    if (ui::IsSelected(ev.sender)) on_tab_selected(tab_of_sender(ev.sender));
  } else {
    // "synchro_device_select": the tab row keeps the synchronised-lighting marks consistent.
    update_tab_row();
  }
}

void CMainWnd::FunctionTab(const RouteEvent& ev) {
  // Function tabs of a device page: the tab names its view ("view" property).
  if (!ev.sender || !ui::IsSelected(ev.sender)) return;
  const QVariant view = ev.sender->property("view");
  if (!view.isValid()) return;
  // The device is found through the enclosing page and not through the selected tab, so the view
  // is switched on the page that holds the clicked control.
  for (QWidget* w = ev.sender->parentWidget(); w; w = w->parentWidget()) {
    if (auto* page = qobject_cast<CDevicePageUI*>(w)) {
      page->device()->switch_view(view.toInt());
      return;
    }
  }
}

// The page around the control decides first, by its device's selector index. A control outside any
// page, or a null one, falls back to the selected tab, and -1 means that there is no selected tab
// or that it has no device.
int CMainWnd::PageKindOf(QWidget* control) const {
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (auto* page = qobject_cast<CDevicePageUI*>(w)) return page->device()->selector_index();
  }
  if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return -1;
  CVornixUSBDevice* device = tabs_[static_cast<size_t>(selected_tab_)]->device();
  return device ? device->selector_index() : -1;
}

// ====================================================================== messages

std::intptr_t CMainWnd::HandleMessage(const ui::TMessage& msg, bool& handled) {
  // The exit closes the window for good; any other close hides it to the tray, or, where no
  // tray icon could bring it back, ends the program the same way the exit does.
  if (msg.id == ui::kMsgClose) {
    if (!exiting_ && !tray_.IsVisible()) {
      routing_->CloseSecondaryWindows();
      exiting_ = true;
    }
    // With a tray icon the message ends here and the window is only hidden. When exiting_ is set,
    // either by exit_program() or just above, the message is left unhandled so that the normal
    // closing goes on.
    handled = !exiting_;
    if (handled) close_to_tray();
    return 0;
  }
  // A device that came or went while suspended is not lost: it is acted on at resume.
  if (is_device_presence(msg.id) && routing_->Drops(msg.id)) {
    deferred_device_messages_.push_back(msg);
    handled = true;
    return 0;
  }
  std::intptr_t result = 0;
  handled = routing_->RouteMessage(msg, result);
  return result;
}

// The meaning of wParam depends on the message: arrival and loss carry a catalogue row, while a
// link change carries the device's selector index, with lParam non-zero for linked. Mixing the two
// up would address another device.
void CMainWnd::DeviceMessage(const ui::TMessage& msg) {
  switch (msg.id) {
    case kMsgDeviceArrived:
      device_arrived(static_cast<int>(msg.wParam));
      return;
    case kMsgDeviceLost:
      device_lost(static_cast<int>(msg.wParam));
      return;
    case kMsgLinkChanged:
      on_link_changed(static_cast<int>(msg.wParam), msg.lParam != 0);
      return;
    case kMsgRefreshOverlay:  // also 0xD02, the first-use flag a keyboard reports
      refresh_overlay();
      return;
    default:  // the active slot and status events: accepted, no action here
      return;
  }
}

// The list is swapped out before the replay, so a message deferred meanwhile goes into the emptied
// member and cannot disturb this loop. Messages are replayed in the order they came: a loss
// followed by an arrival detaches the device first and then attaches it again.
void CMainWnd::Resumed() {
  std::vector<ui::TMessage> deferred;
  deferred.swap(deferred_device_messages_);
  for (const ui::TMessage& msg : deferred) DeviceMessage(msg);
}

void CMainWnd::WindowActivated(bool active) {
  window_active_ = active;
  for (const auto& list : devices_) {
    for (CVornixUSBDevice* d : list) d->set_window_active(active);
  }
}

void CMainWnd::ApplyHostLightToDevices(bool on) {
  // Mice, keyboards and mouse pads; the main window's own flag stays as it is.
  for (int k = 0; k < 3; ++k) {
    for (CVornixUSBDevice* d : devices_[static_cast<size_t>(k)]) d->set_host_light_control(on);
  }
}

void CMainWnd::OpenSettingsWindow(bool beside_setbtn) {
  // The update rows come from the device pages' own channels: no second enumeration and no
  // query of our own behind the pages' backs.
  std::vector<PresentDevice> devices;
  for (CDeviceOptionUI* tab : tabs_) {
    if (CVornixUSBDevice* device = tab ? tab->device() : nullptr) {
      devices.push_back(
          present_device_of_page(tab->device_type(), device->command_channel(), tab->shown()));
    }
  }
  // The language index is -1 until a language has been applied; the settings window then gets 0.
  OpenSetWnd(this, devices, std::max(0, routing_->language().current_index()),
             routing_->display_dpi(), beside_setbtn);
}

void CMainWnd::RefreshDevicePageTexts() {
  for (CDeviceOptionUI* tab : tabs_) {
    if (CDevicePageUI* page = tab->page()) page->refresh_texts();
  }
}

// Message numbers are handed out at run time, so the choice is made by name and not by a switch on
// the number. True means that the message belongs here, even when its arguments are ignored; false
// leaves it to the caller.
bool CMainWnd::ProgramMessage(const ui::TMessage& msg) {
  const std::string name = RegisteredMessageName(msg.id);
  if (name.empty()) return false;
  // The arguments are logged but do not decide anything. Both a second start of the program (0, 1)
  // and the end of the first discovery pass (0, 0) therefore bring the window up.
  if (name == kSoftwareIdentifierMessage) {
    char line[96];
    std::snprintf(line, sizeof line, "软件标示 %u，%xd%xd", msg.id,
                  static_cast<unsigned>(msg.wParam), static_cast<unsigned>(msg.lParam));
    debug_line(line);
    reveal();
    return true;
  }
  if (name == kUpdateNoticeMessage) {
    // Without an open settings window the notice is dropped, yet it still counts as handled.
    if (CSetWnd* set = CSetWnd::Current())
      set->PostMessage(kMsgUpdateNotice, msg.wParam, msg.lParam);
    return true;
  }
  if (name == kLightingControlMessage) {
    // Only wParam 1 is a request: lParam 0 gives the lighting to the other program, 1 takes it
    // back. The request is not announced back.
    if (msg.wParam == 1 && (msg.lParam == 0 || msg.lParam == 1))
      set_host_light_control(msg.lParam == 1, false);
    return true;
  }
  if (name == kDeviceListQueryMessage) {
    answer_device_list_query();
    return true;
  }
  return false;
}

void CMainWnd::GameMessage(const ui::TMessage& msg) {
  if (msg.wParam > 2) return;
  if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return;
  CDevicePageUI* page = tabs_[static_cast<size_t>(selected_tab_)]->page();
  if (!page) return;
  // The mode is chosen as the user would choose it in the lighting editor, which applies it
  // to the device; a number outside the device's mode list changes nothing.
  QWidget* modes = FindSubControlByName(page, QStringLiteral("light_combo_modeSelect"));
  // The number is an index into the combo box: with 8 entries, 0 to 7 are accepted and 8 or -1 is
  // ignored.
  if (msg.lParam < 0 || msg.lParam >= ui::GetCount(modes)) return;
  ui::SelectItem(modes, static_cast<int>(msg.lParam), true);
}

// Turns a message from the local endpoint into a posted window message. For copy data, the kind in
// the sender's lparam becomes wParam and the sender's own wparam is not passed on. The bytes are
// copied into a QByteArray, because the posted message is handled after this call, when the
// LocalMessage may be gone.
void CMainWnd::deliver_local_message(const LocalMessage& message) {
  if (message.name == kCopyDataMessage) {
    PostMessage(ui::kMsgCopyData, static_cast<std::uintptr_t>(message.lparam), 0,
                QByteArray(reinterpret_cast<const char*>(message.data.data()),
                           static_cast<qsizetype>(message.data.size())));
    return;
  }
  // Only the names other programs may send us (game messages among them); anything else (and the
  // input-hook messages, which the endpoint already refuses) is dropped before it takes a number.
  if (!is_accepted_program_message(message.name)) return;
  const uint32_t id = RegisterWindowMessage(message.name);
  PostMessage(id, static_cast<std::uintptr_t>(message.wparam),
              static_cast<std::intptr_t>(message.lparam),
              QByteArray(reinterpret_cast<const char*>(message.data.data()),
                         static_cast<qsizetype>(message.data.size())));
}

void CMainWnd::answer_device_list_query() {
  if (!endpoint_) return;
  LocalMessage reply;
  reply.name = kCopyDataMessage;
  reply.wparam = static_cast<int64_t>(winId());
  reply.lparam = kDeviceListDataKind;
  reply.data = device_list_reply();
  // Nothing happens when no peer registered as "RiduRozo".
  endpoint_->send_to_peer(kDeviceListPeerTitle, reply);
}

// Changes the window's own flag, the status text and the devices of the first three kind rows
// together. `announce` is false when another program made the request: the control message with
// wParam 1 and lParam 0 arrives here as on = false, and no broadcast answers it.
// ApplyHostLightToDevices() passes a value to the devices alone.
void CMainWnd::set_host_light_control(bool on, bool announce) {
  host_light_control_ = on;
  if (announce && endpoint_) endpoint_->broadcast({kLightingOwnerMessage, 1, on ? 1 : 0, {}});
  if (light_status_) {
    ui::SetText(light_status_, QString::fromUtf8(on ? kHostLightOnText : kHostLightOffText));
  }
  for (int k = 0; k < 3; ++k) {
    for (CVornixUSBDevice* d : devices_[static_cast<size_t>(k)]) d->set_host_light_control(on);
  }
  debug_line(on ? "控制灯光" : "不控制灯光");
}

// ====================================================================== window init / shutdown

void CMainWnd::WindowInit() {
  if (window_initialised_) return;
  window_initialised_ = true;
  // Other programs learn that we drive the lighting.
  if (endpoint_) endpoint_->broadcast({kLightingOwnerMessage, 1, 1, {}});
  if (light_status_) ui::SetText(light_status_, QString::fromUtf8(kHostLightOnText));
  // The language (its texts and the window's font face) before the pages: a page added later
  // takes both as it is attached, while a face set over built pages restyles every control.
  routing_->OnWindowInit();
  // Pages of the mouse, keyboard and mouse pad kinds; the headset's is made on arrival.
  for (int k = 0; k < 3; ++k) create_page(k, kRolePrimary);
  update_tab_row();
  hide();
  // Discovery can send an arrival as soon as it runs, so the language, the pages and the tab row
  // must be in place before this call.
  start_discovery();
  start_worker(kSyncLightSlot, sync_light_.body());
}

// Builds one flat list in the fixed order keyboards, mice, mouse pads, headsets, whatever the
// order of the rows in devices_. The list replaces the former one as a whole, so this has to run
// again whenever a device is added.
void CMainWnd::update_sync_light_devices() {
  std::vector<CVornixUSBDevice*> devices;
  for (int kind : {kDeviceKeyboard, kDeviceMouse, kDeviceMousePad, kDeviceHeadset}) {
    for (const auto& row : devices_) {
      for (CVornixUSBDevice* d : row) {
        if (d->kind() == kind) devices.push_back(d);
      }
    }
  }
  sync_light_.set_devices(std::move(devices));
}

// These callbacks run on the discovery thread. Arrival and loss use SendMessage(), so the thread
// waits until the window has acted on the row before it goes on. The other reports are posted and
// do not wait. first_pass_done_ and permission_problem_ are atomic because they are written on
// that thread.
void CMainWnd::start_discovery() {
  DiscoveryEvents events;
  events.arrived = [this](int row) {
    SendMessage(kMsgDeviceArrived, static_cast<std::uintptr_t>(row));
  };
  events.lost = [this](int row) { SendMessage(kMsgDeviceLost, static_cast<std::uintptr_t>(row)); };
  events.first_pass_done = [this] {
    first_pass_done_.store(true);
    PostMessage(RegisterWindowMessage(kSoftwareIdentifierMessage), 0, 0);
  };
  events.open_failed = [this](const std::string& path, HidOpenError error) {
    debug_line("cannot open " + path + ": " + open_error_text(error));
    // exchange() returns the former value, so the hint and the overlay refresh follow only the
    // first refusal, however many interfaces are refused afterwards.
    if (error == HidOpenError::permission_denied && !permission_problem_.exchange(true)) {
      debug_line("no permission for our HID interfaces: install the udev rules (see README)");
      PostMessage(kMsgRefreshOverlay);
    }
  };
  start_worker(kDiscoverySlot,
               DiscoveryThreadBody(shared_table_, discovery_gate_, std::move(events)));
}

// One slot holds one worker. A running worker is never replaced and the call returns false, but a
// finished one gives way to a new object, so a slot can be used again.
bool CMainWnd::start_worker(int slot, Worker::Body body) {
  if (slot < 0 || slot >= kWorkerSlots) return false;
  auto& worker = workers_[static_cast<size_t>(slot)];
  if (worker && worker->running()) return false;
  worker = std::make_unique<Worker>();
  return worker->start(std::move(body));
}

bool CMainWnd::worker_running(int slot) const {
  if (slot < 0 || slot >= kWorkerSlots) return false;
  const auto& worker = workers_[static_cast<size_t>(slot)];
  return worker && worker->running();
}

// The stopping flag must be set before the first wait: discovery may be inside SendMessage(),
// waiting for this thread, while this thread waits for it, and the two would block each other
// until the timeout. The former value is restored at the end, so a caller that was already
// stopping stays so.
void CMainWnd::stop_workers() {
  // A worker waiting in SendMessage returns at once while the program is stopping.
  const bool was_stopping = IsStopping();
  SetStopping(true);
  for (int slot = 0; slot < kWorkerSlots; ++slot) {
    auto& worker = workers_[static_cast<size_t>(slot)];
    if (!worker || !worker->running()) continue;
    if (worker->stop(kWorkerStopTimeout)) {
      debug_line("所有对象处于激发状态");
    } else {
      debug_line("所有对象处于非激发状态，超时");
    }
    worker.reset();
  }
  // While stopping, a send of the discovery thread returns at once, so this wait is short.
  discovery_gate_->close();
  SetStopping(was_stopping);
}

// Runs its steps once, however often it is called. The hook and the secondary parts go first, then
// the workers, then the device list of the synchronised lighting. The stopping flag stays set
// afterwards, until another main window is constructed.
void CMainWnd::WindowDestroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  tray_.DeleteTrayIcon();
  debug_line("退出测试");
  set_hook(0, false);  // no grab outlives the window
  hide();
  routing_->OnDestroy();
  SetStopping(true);
  stop_workers();
  sync_light_.set_devices({});
  SetStopping(true);
  if (quit_on_destroy_) QApplication::quit();
}

void CMainWnd::close_to_tray() {
  routing_->CloseSecondaryWindows();
  HideToTray(tray_.IsVisible());
  tell_window_hidden(true);
}

// Makes the same choice as the close message in HandleMessage(): the tray when an icon can bring
// the window back, the exit otherwise.
void CMainWnd::close_window() {
  if (tray_.IsVisible()) {
    close_to_tray();
  } else {
    exit_program();
  }
}

void CMainWnd::exit_program() {
  routing_->CloseSecondaryWindows();
  // Closing runs kMsgClose first, which would hide to the tray: mark the exit so it is taken.
  exiting_ = true;
  Close(0);
}

// Only the mouse and keyboard rows are told; mouse pads and headsets get no hidden state.
void CMainWnd::tell_window_hidden(bool hidden) {
  for (int k = 0; k < 2; ++k) {
    for (CVornixUSBDevice* d : devices_[static_cast<size_t>(k)]) d->set_window_hidden(hidden);
  }
}

// Shows the window and decides on the overlay from a fresh reading, where refresh_overlay() relies
// on the stored device information. The first keyboard with an open channel is asked, and the loop
// ends there whether or not the read succeeds; after a failed read the overlay stays off if any
// tab is shown.
void CMainWnd::reveal() {
  const auto [first, visible] = count_visible();
  (void)first;
  if (overlay_) {
    bool show_overlay = visible == 0;
    if (!show_overlay) {
      // A keyboard in its first-use state keeps the overlay.
      for (CVornixUSBDevice* d : devices_[1]) {
        if (!d->command_channel().is_open()) continue;
        uint8_t info[kDeviceInfoSize] = {};
        if (d->command_channel().ReadDeviceInfo(info) == 1) {
          // The stored copy is renewed before the byte is judged, so later calls of
          // refresh_overlay() come to the same answer. Values 0 and 1 at index 7 hide the overlay;
          // a value such as 2 keeps it.
          std::copy(std::begin(info), std::end(info), d->device_info().begin());
          show_overlay = info[7] != 0 && info[7] != 1;
        }
        break;
      }
    }
    overlay_->setVisible(show_overlay);
    if (show_overlay) overlay_->raise();
  }
  tell_window_hidden(false);
  ShowWindow(true);
}

// ====================================================================== pages and tabs

int CMainWnd::tab_index(const CDeviceOptionUI* tab) const {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i] == tab) return static_cast<int>(i);
  }
  return -1;
}

// The sender may be a control nested inside the tab, so the search starts at the sender itself and
// climbs until it meets a tab; null means that it lies outside all tabs.
CDeviceOptionUI* CMainWnd::tab_of_sender(QWidget* sender) const {
  for (QWidget* w = sender; w; w = w->parentWidget()) {
    if (auto* tab = qobject_cast<CDeviceOptionUI*>(w)) return tab;
  }
  return nullptr;
}

// Gives the index of the first shown tab and the number of shown tabs, or {-1, 0} when all are
// hidden.
std::pair<int, int> CMainWnd::count_visible() const {
  int first = -1;
  int count = 0;
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (!tabs_[i]->shown()) continue;
    if (first < 0) first = static_cast<int>(i);
    ++count;
  }
  return {first, count};
}

// The shown flag is set before the selection, because on_tab_selected() refreshes the overlay and
// would still cover the page of a tab marked as hidden. An index out of range, such as the -1 of
// tab_index(), does nothing.
void CMainWnd::show_tab(int index, bool visible, bool select) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  CDeviceOptionUI* tab = tabs_[static_cast<size_t>(index)];
  tab->set_shown(visible);
  if (select) {
    tab->set_selected(true);
    on_tab_selected(tab);
  }
  update_tab_row();
}

// Brings everything that depends on the number of shown tabs up to date, so it has to run after
// each change of a shown flag. The previous and next buttons need at least two shown tabs.
void CMainWnd::update_tab_row() {
  const auto [first, count] = count_visible();
  (void)first;
  if (count == 0) {
    if (overlay_) {
      overlay_->setVisible(true);
      overlay_->raise();
    }
    ui::SelectItem(device_switch_, 0, false);
    ui::SelectItem(power_switch_, 0, false);
    // No device: no power display either (the overlay covers only the page).
    if (power_switch_) power_switch_->setVisible(false);
  } else {
    refresh_overlay();
  }
  if (prev_button_) prev_button_->setEnabled(count > 1);
  if (next_button_) next_button_->setEnabled(count > 1);
  int synchro = 0;
  for (CDeviceOptionUI* tab : tabs_) {
    if (tab->shown() && tab->synchro_option() && tab->synchro_option()->isChecked()) ++synchro;
  }
  // Synchronised lighting needs two devices. If two tabs are marked and one of them is hidden, the
  // count falls to 1 and the marks of all tabs are cleared, the hidden one's included.
  if (synchro <= 1) {
    for (CDeviceOptionUI* tab : tabs_) {
      if (tab->synchro_option()) ui::SetSelected(tab->synchro_option(), false, false);
    }
  }
  refresh_links();
}

// The link shown beside the power display comes from the channel as it is now: none for a hidden
// tab or a closed channel, the receiver in 2.4G mode, otherwise the cable. It must run again after
// a channel is attached, detached or switched.
void CMainWnd::refresh_links() {
  for (CDeviceOptionUI* tab : tabs_) {
    CVornixUSBDevice* device = tab->device();
    CMpDevicePowerUI* power = tab->power();
    if (!device || !power) continue;
    const CCommandChannel& channel = device->command_channel();
    DeviceLink link = DeviceLink::kNone;
    if (tab->shown() && channel.is_open()) {
      link = channel.is_24g_mode() ? DeviceLink::kReceiver : DeviceLink::kCable;
    }
    power->set_link(link);
  }
}

void CMainWnd::hide_tab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  CDeviceOptionUI* tab = tabs_[static_cast<size_t>(index)];
  if (tab->shown() && tab->is_selected()) {
    routing_->CloseSecondaryWindows();
    routing_->StopKeyCapture();
    int other = -1;
    for (size_t i = 0; i < tabs_.size(); ++i) {
      if (static_cast<int>(i) != index && tabs_[i]->shown()) {
        other = static_cast<int>(i);
        break;
      }
    }
    // With no other tab shown, a neighbour is selected although it is hidden: tab 1 when tab 0
    // goes, tab 0 in every other case. The selection thus leaves the lost device, and the overlay
    // covers the page because no tab is shown.
    if (other < 0) other = index == 0 ? 1 : 0;
    if (other < static_cast<int>(tabs_.size())) {
      tabs_[static_cast<size_t>(other)]->set_selected(true);
      on_tab_selected(tabs_[static_cast<size_t>(other)]);
    }
  }
  tab->set_shown(false);
  update_tab_row();
}

// Moves the selection and all that follows it: the other tabs are cleared, the page builds its
// controls, and the device and power views switch to this tab. A tab that is not in tabs_, or a
// null one, is ignored.
void CMainWnd::on_tab_selected(CDeviceOptionUI* tab) {
  const int index = tab_index(tab);
  if (index < 0) return;
  // The page that loses the tab loses key capture and its recording.
  if (index != selected_tab_ && hook_on_) set_hook(0, false);
  selected_tab_ = index;
  for (CDeviceOptionUI* other : tabs_) {
    if (other != tab) other->set_selected(false);
  }
  if (CDevicePageUI* page = tab->page()) page->build_controls();
  CVornixUSBDevice* device = tab->device();
  // The last selected keyboard is remembered apart from the last selected mouse, so choosing a tab
  // of another kind leaves this pointer as it was.
  if (device && device->kind() == kDeviceKeyboard) selected_keyboard_ = device;
  if (music_) music_->follow_screen_colour_mode();
  if (device && device->kind() == kDeviceMouse) selected_mouse_ = device;
  ui::SelectItem(device_switch_, tab->switch_index(), false);
  if (power_switch_) {
    // A negative power index marks a tab without a power display, so the whole switch is hidden
    // for it.
    power_switch_->setVisible(tab->power_index() >= 0);
    ui::SelectItem(power_switch_, tab->power_index(), false);
  }
  refresh_overlay();
}

// Skips hidden tabs and does not wrap round: with tabs 0 and 2 shown, a step back from 2 reaches 0
// and a further one does nothing. select_next() mirrors this.
void CMainWnd::select_prev() {
  for (int i = selected_tab_ - 1; i >= 0; --i) {
    if (tabs_[static_cast<size_t>(i)]->shown()) {
      show_tab(i, true, true);
      return;
    }
  }
}

void CMainWnd::select_next() {
  for (int i = selected_tab_ + 1; i < static_cast<int>(tabs_.size()); ++i) {
    if (tabs_[static_cast<size_t>(i)]->shown()) {
      show_tab(i, true, true);
      return;
    }
  }
}

// Selects the first shown tab of that kind. A device that exists but has a hidden tab does not
// count, and the result is then false with the selection unchanged.
bool CMainWnd::select_kind(int kind_row) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    CVornixUSBDevice* d = tabs_[i]->device();
    if (d && d->selector_index() == kind_row && tabs_[i]->shown()) {
      show_tab(static_cast<int>(i), true, true);
      return true;
    }
  }
  return false;
}

void CMainWnd::on_link_changed(int selector_index, bool linked) {
  int index = -1;
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i]->device() && tabs_[i]->device()->selector_index() == selector_index) {
      index = static_cast<int>(i);
    }
  }
  if (index < 0) return;
  if (!linked) {
    debug_line("2.4gcesvdfherhue 1");
    hide_tab(index);
    return;
  }
  // A repeated report for a tab that is already shown changes nothing. Visible tabs are counted
  // before this one is shown, so 0 means that it is the first and should be selected; otherwise
  // the user's selection stays.
  if (!tabs_[static_cast<size_t>(index)]->shown()) {
    const auto [first, count] = count_visible();
    (void)first;
    show_tab(index, true, count == 0);
  }
}

// isHidden() tells whether the overlay itself was hidden. isVisible() would also be false whenever
// the main window is hidden, for example in the tray.
bool CMainWnd::overlay_visible() const {
  return overlay_ && !overlay_->isHidden();
}

// The overlay goes away only when the selected tab is shown, its device's channel is open and, for
// a keyboard, stored byte 7 is 0 or 1. Everything else, no selection included, leaves the page
// covered. No device is queried here.
void CMainWnd::refresh_overlay() {
  if (!overlay_) return;
  bool show = true;
  if (selected_tab_ >= 0 && selected_tab_ < static_cast<int>(tabs_.size())) {
    CDeviceOptionUI* tab = tabs_[static_cast<size_t>(selected_tab_)];
    CVornixUSBDevice* device = tab->device();
    show = !tab->shown() || !device || !device->command_channel().is_open();
    if (!show && device->kind() == kDeviceKeyboard) {
      const uint8_t first_use = device->device_info()[7];
      show = first_use != 0 && first_use != 1;
    }
  }
  if (count_visible().second == 0) show = true;
  if (permission_hint_) permission_hint_->setVisible(permission_problem_.load());
  overlay_->setVisible(show);
  if (show) overlay_->raise();
}

// ====================================================================== discovery

int CMainWnd::wired_primary_row(int row) {
  // Leads all interfaces of one device to a single row in up to two steps. A secondary interface
  // is first replaced by the primary one of the same vendor, product and type; a receiver is then
  // replaced by its partner, the cable row. The secondary interface of a receiver thus ends at the
  // cable's primary row. -1 means an invalid row or no primary interface.
  const auto& catalogue = hid_catalogue();
  if (row < 0 || row >= static_cast<int>(catalogue.size())) return -1;
  int primary = row;
  const HidCatalogueRecord& r = catalogue[static_cast<size_t>(row)];
  if (r.role != kRolePrimary) {
    primary = find_interface_row(r.vendor_id, r.product_id, r.type, kRolePrimary);
    if (primary < 0) return -1;
  }
  const HidCatalogueRecord& p = catalogue[static_cast<size_t>(primary)];
  if (is_receiver_type(p.type)) return p.partner;
  return primary;
}

// Compares vendor, product, interface number and collection of the wired primary row with the
// record each device holds. This works only as long as devices keep their wired record, also while
// they are connected through the receiver.
CDeviceOptionUI* CMainWnd::tab_for_row(int row) const {
  const int primary = wired_primary_row(row);
  if (primary < 0) return nullptr;
  const HidCatalogueRecord& want = hid_catalogue()[static_cast<size_t>(primary)];
  for (CDeviceOptionUI* tab : tabs_) {
    CVornixUSBDevice* d = tab->device();
    if (!d) continue;
    const HidCatalogueRecord& have = d->catalogue_record();
    if (have.vendor_id == want.vendor_id && have.product_id == want.product_id &&
        have.interface_number == want.interface_number && have.collection == want.collection) {
      return tab;
    }
  }
  return nullptr;
}

CVornixUSBDevice* CMainWnd::device_for_row(int row) const {
  CDeviceOptionUI* tab = tab_for_row(row);
  return tab ? tab->device() : nullptr;
}

// Logs the arrival, makes a page if the row has no tab yet but its kind is known, and then
// attaches the interface. The page must exist first, because attach() finds the device through its
// tab.
void CMainWnd::device_arrived(int row) {
  if (row < 0 || row >= static_cast<int>(table_.size())) return;
  const HidCatalogueRecord record = table_.row(row);
  debug_line(added_line(record.type));
  const int primary = wired_primary_row(row);
  if (primary < 0) return;
  const HidCatalogueRecord& p = hid_catalogue()[static_cast<size_t>(primary)];
  const int kind_row = find_kind_row(p.vendor_id, p.product_id, p.type, kRolePrimary);
  if (!tab_for_row(row) && kind_row >= 0) create_page(kind_row, record.role);
  // An interface that cannot be opened comes back at every pass until it can: it does not bring
  // the window to the front each time.
  if (attach(row)) reveal();
}

bool CMainWnd::open_command_interface(CVornixUSBDevice* device, int row,
                                      const HidCatalogueRecord& record,
                                      CCommandChannel::Role role) {
  CCommandChannel& channel = device->command_channel();
  // The mouse pad and the headset keep the wired chunk size they start with.
  const bool switchable = record.switchable != 0;
  if (channel.attach(record.device_path, role, {.set_mode = switchable})) {
    // Forgetting the row after a success lets a failure at a later arrival be logged again.
    attach_failures_reported_.erase(row);
    return true;
  }
  // The row stays claimed, so discovery does not offer it again until the device is unplugged:
  // no retry on every pass. The reason is told once.
  const HidOpenError error = channel.last_attach_error();
  if (attach_failures_reported_.insert(row).second) {
    debug_line("cannot open " + record.device_path + " for commands: " + open_error_text(error));
  }
  // No refresh is posted here, unlike in the discovery callback: both callers refresh the overlay
  // themselves when they get false, and that also shows the permission hint.
  if (error == HidOpenError::permission_denied && !permission_problem_.exchange(true)) {
    debug_line("no permission for our HID interfaces: install the udev rules (see README)");
  }
  return false;
}

// False means that the command interface could not be opened, and it keeps device_arrived() from
// bringing the window up. A row without a device and a failed notification interface both give
// true; the latter is only logged, since commands do not depend on it.
bool CMainWnd::attach(int row) {
  const HidCatalogueRecord record = table_.row(row);
  CDeviceOptionUI* tab = tab_for_row(row);
  CVornixUSBDevice* device = tab ? tab->device() : nullptr;
  if (!device) return true;
  if (record.role == kRoleSecondary) {
    if (!device->open_notification_interface(record.type, record.device_path)) {
      debug_line("cannot open the notification interface " + record.device_path);
    }
    return true;
  }
  if (record.switchable) return attach_switchable(row, record);
  CCommandChannel& channel = device->command_channel();
  if (!channel.is_open()) {
    if (!open_command_interface(device, row, record, CCommandChannel::Role::kWired)) {
      refresh_overlay();
      return false;
    }
    device->set_catalogue_record(record);
  }
  const auto [first, count] = count_visible();
  (void)first;
  show_tab(tab_index(tab), true, count == 0);
  tab->start_timer(kTimerConnect, 500);
  return true;
}

bool CMainWnd::attach_switchable(int row, const HidCatalogueRecord& record) {
  CDeviceOptionUI* tab = tab_for_row(row);
  CVornixUSBDevice* device = tab->device();
  const bool receiver = is_receiver_type(record.type);
  const HidCatalogueRecord partner = table_.row(record.partner);
  // The partner counts only if it is present, has a path and points back to this row. A receiver
  // that arrives while the cable is in use therefore changes nothing, whereas an arriving cable
  // replaces the receiver.
  if (partner.present && !partner.device_path.empty() && partner.partner == row) {
    // Already attached through the other connection: a cable takes over from the receiver.
    if (!receiver) switch_connection(row, record.role);
    return true;
  }
  CCommandChannel& channel = device->command_channel();
  if (!channel.is_open()) {
    const auto role = receiver ? CCommandChannel::Role::kReceiver : CCommandChannel::Role::kWired;
    if (!open_command_interface(device, row, record, role)) {
      refresh_overlay();
      return false;
    }
    // A receiver is stored under its cable partner's record. tab_for_row() searches by the wired
    // primary row, so with the receiver's own record it would no longer find this tab.
    device->set_catalogue_record(receiver ? table_.row(record.partner) : record);
  }
  // A plugged receiver does not yet mean that the device behind it is linked, so its tab is not
  // shown here; on_link_changed() shows it when a link is reported.
  if (!receiver) {
    const auto [first, count] = count_visible();
    (void)first;
    show_tab(tab_index(tab), true, count == 0);
  }
  tab->start_timer(kTimerConnect, 500);
  return true;
}

void CMainWnd::device_lost(int row) {
  if (row < 0 || row >= static_cast<int>(table_.size())) return;
  const HidCatalogueRecord record = table_.row(row);
  debug_line(removed_line(record.type));
  if (is_keyboard_type(record.type)) debug_line("键盘设备丢失");
  if (is_mouse_type(record.type)) debug_line("鼠标设备丢失");
  CDeviceOptionUI* tab = tab_for_row(row);
  CVornixUSBDevice* device = tab ? tab->device() : nullptr;
  if (!device) return;
  if (record.role == kRoleSecondary) {
    device->close_notification_interface(record.type);
    return;
  }
  if (record.switchable) {
    // If the cable goes while the receiver is present, the channel moves to the receiver. If the
    // receiver goes while the cable is present, the channel stays on the cable and nothing has to
    // be done.
    const HidCatalogueRecord partner = table_.row(record.partner);
    if (partner.present && !partner.device_path.empty()) {
      // Still reachable through the other connection.
      if (!is_receiver_type(record.type)) switch_connection(row, record.role);
      return;
    }
  }
  // The channel is detached before the tab is hidden, because hide_tab() leads to refresh_links(),
  // which reads the state of the channel.
  device->command_channel().detach();
  hide_tab(tab_index(tab));
}

// Moves an open device between cable and receiver. Both callers pass the cable's row, so the row's
// own path is the cable and its partner's path is the receiver. The direction comes from the
// channel's current mode and not from `role`.
void CMainWnd::switch_connection(int row, int role) {
  (void)role;
  CDeviceOptionUI* tab = tab_for_row(row);
  CVornixUSBDevice* device = tab ? tab->device() : nullptr;
  if (!device) return;
  const HidCatalogueRecord record = table_.row(row);
  CCommandChannel& channel = device->command_channel();
  // This has to be read before attach(), which changes the mode.
  const bool to_cable = channel.is_24g_mode();
  const std::string path = to_cable ? record.device_path : table_.row(record.partner).device_path;
  // Opening the other connection flips the 2.4G mode and the chunk size with it.
  if (!channel.attach(
          path, to_cable ? CCommandChannel::Role::kWired : CCommandChannel::Role::kReceiver)) {
    debug_line("cannot switch the connection to " + path);
    return;
  }
  if (!to_cable) {
    if (device->power_status()) {
      // Asks for the link up to 25 times with 50 ms between tries, which adds at most 1.25 s of
      // sleep on the calling thread. It goes on after the last try even without a link.
      for (int attempt = 0; attempt < 25 && !channel.QueryLink(); ++attempt) {
        debug_line("获取2.4G模式失败");
        QThread::msleep(50);
      }
      debug_line("获取2");
      device->status_poll();
    }
    channel.BeginConfig();
    tab->start_timer(kTimerLinkWatch, 2000);
    if (CDevicePageUI* page = tab->page()) page->prepare_device();
    device->device_opened();
    routing_->CloseSettingsWindow();
  } else {
    tab->start_timer(kTimerConnect, 500);
    // The tab may have been hidden while the wireless link was down. Reporting the link as present
    // makes on_link_changed() show it again now that the cable is in use.
    SendMessage(kMsgLinkChanged, static_cast<std::uintptr_t>(device->selector_index()), 1);
    routing_->CloseSettingsWindow();
    if (device->power_status()) device->status_poll();
  }
  refresh_links();
}

}  // namespace zova::shell
