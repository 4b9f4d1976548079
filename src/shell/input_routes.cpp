// The main window's part of the input features: the input hook (installed for key capture and
// macro recording, removed when the device page changes or the window goes), and the routing of
// the macro page's events and of the hook's messages to the macro page of the selected device.

#include <QCursor>
#include <QGuiApplication>

#include "device/usb_device.h"
#include "input/macro_control_ui.h"
#include "input/window_hook_backend.h"
#include "input/x11_hook_backend.h"
#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/registered_messages.h"
#include "ui/notify.h"
#include "ui/tray_menu.h"

namespace zova::shell {
namespace {

using input::Placement;
using input::TimeMode;

constexpr const char* kMsgHookWindowOnly = "message_text_hook_window_only";
constexpr const char* kMacroActionMenu = "XML\\Menus\\macro_action_menu.xml";

// The hook messages a macro page handles: placement, and whether it is a key message.
struct HookRoute {
  const char* name;
  Placement placement;
  bool key;
};
constexpr HookRoute kHookRoutes[] = {
    {"WM_HOOK_KEY_KBMACRO_MSG", Placement::kAppend, true},
    {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", Placement::kBefore, true},
    {"WM_HOOK_KEY_KBMACROLATER_MSG", Placement::kAfter, true},
    {"WM_HOOK_KEY_KBMACROSINGLE_MSG", Placement::kReplace, true},
    {"WM_HOOK_KEY_MSMACRO_MSG", Placement::kAppend, false},
    {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", Placement::kBefore, false},
    {"WM_HOOK_KEY_MSMACROLATER_MSG", Placement::kAfter, false},
    {"WM_HOOK_KEY_MSMACROSINGLE_MSG", Placement::kReplace, false},
};

// Menu items that start a recording: time mode and hook mode. Time mode 0: the real delays, or
// the fixed delay when the page's option is set.
struct RecordItem {
  const char* item;
  int time_mode;
  int hook_mode;
};
constexpr RecordItem kRecordItems[] = {
    {"redio_previous_record_time", 0, input::kModeMacroPrevious},
    {"redio_previous_constant_time", 2, input::kModeMacroPrevious},
    {"redio_previous_ignore_time", 3, input::kModeMacroPrevious},
    {"redio_later_record_time", 0, input::kModeMacroLater},
    {"redio_later_constant_time", 2, input::kModeMacroLater},
    {"redio_later_ignore_time", 3, input::kModeMacroLater},
    {"macro_action_edit", 3, input::kModeMacroSingle},
};

constexpr const char* kMoveButtons[] = {"macro_inset_moveleftkey_btn",
                                        "macro_inset_moverightkey_btn", "macro_inset_moveupkey_btn",
                                        "macro_inset_movedownkey_btn"};

// The name of a hook message, whether it came under its registered number or the routing's own.
std::string hook_message_name(std::uint32_t id) {
  std::string name = RegisteredMessageName(id);
  const auto names = input_hook_message_names();
  if (name.empty() && id >= kMsgInputHookFirst && id - kMsgInputHookFirst < names.size())
    name = std::string(names[id - kMsgInputHookFirst]);
  return name;
}

// The device's profile documents: the active one and the others.
struct ProfileDocuments {
  std::filesystem::path current;
  std::vector<std::filesystem::path> others;
};

ProfileDocuments profile_documents(CDevicePageUI* page) {
  ProfileDocuments docs;
  auto* area = page ? page->findChild<CDeviceProfileUI*>() : nullptr;
  const CProfileList* list = area ? area->List() : nullptr;
  if (!list) return docs;
  docs.current = area->ActiveDocument();
  for (int i = 0; i < list->Count(); ++i) {
    std::filesystem::path doc = list->DocumentPath(list->IdentifierAt(i));
    if (doc != docs.current) docs.others.push_back(std::move(doc));
  }
  return docs;
}

TimeMode time_mode_of(int mode, const input::CMacroControlUI& macro) {
  if (mode == 2) return TimeMode::kFixedDelay;
  if (mode == 3) return TimeMode::kNoDelay;
  return macro.FixedDelayOption() ? TimeMode::kFixedDelay : TimeMode::kRealTime;
}

}  // namespace

void CMainWnd::SendHookMessage(std::string_view name, std::uintptr_t wparam, std::intptr_t lparam) {
  SendMessage(RegisterWindowMessage(name), wparam, lparam);
}

void CMainWnd::set_hook(int mode, bool on) {
  if (on) {
    if (!global_hook_ && !global_hook_tried_) {
      global_hook_tried_ = true;
      // Only where the windows themselves are X11 windows: elsewhere a grab of some other
      // display would take keys the user does not see going anywhere.
      if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto backend = input::X11HookBackend::Open()) {
          global_hook_ = std::make_unique<input::CDeviceHook>(std::move(backend));
        }
      }
    }
    if (!window_hook_) {
      window_hook_ =
          std::make_unique<input::CDeviceHook>(std::make_unique<input::WindowHookBackend>());
    }
    const bool global = global_hook_ && global_hook_->Install(0, mode, this, true, true);
    if (global) {
      window_hook_->Remove();
    } else {
      // Capture falls back to the window's own keys and buttons; the user is told once.
      window_hook_->Install(0, mode, this, true, true);
      if (!told_window_only_) {
        told_window_only_ = true;
        routing_->ShowMessage(QString::fromLatin1(kMsgHookWindowOnly));
      }
    }
  } else {
    if (global_hook_) global_hook_->Remove();
    if (window_hook_) window_hook_->Remove();
  }
  hook_on_ = on;
  // While the hook runs the user stays on the page: no device switch, no profile switch.
  if (select_layout_) select_layout_->setEnabled(!on);
  for (CDeviceOptionUI* tab : tabs_) {
    if (CDevicePageUI* page = tab->page()) {
      if (QWidget* area = FindSubControlByName(page, QStringLiteral("device_profile_area")))
        area->setEnabled(!on);
    }
  }
  if (!on) {
    for (CDeviceOptionUI* tab : tabs_) {
      CDevicePageUI* page = tab->page();
      auto* macro = page ? page->findChild<input::CMacroControlUI*>() : nullptr;
      if (macro && macro->recording()) macro->StopRecording();
    }
  }
}

input::CMacroControlUI* CMainWnd::selected_macro_page() const {
  if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return nullptr;
  CDevicePageUI* page = tabs_[static_cast<size_t>(selected_tab_)]->page();
  return page ? page->findChild<input::CMacroControlUI*>() : nullptr;
}

void CMainWnd::init_macro_page(CDevicePageUI* page, const char* kind_name) {
  auto* macro = page->findChild<input::CMacroControlUI*>();
  if (!macro) return;
  macro->SetMessageBox([this](const QString& key) { routing_->ShowMessage(key); });
  macro->SetQuestionBox([this](const QString& key) { return routing_->ShowMessage(key) == 1; });
  QPointer<CDevicePageUI> guarded(page);
  macro->SetSavedCallback([guarded] {
    // The device gets the macros its keys use, the edited one among them.
    if (!guarded || !guarded->device()) return;
    CVornixUSBDevice* device = guarded->device();
    device->download_macros(device->list_used_macros());
  });
  macro->SetFolder(user_data_dir(kind_name));
}

void CMainWnd::route_macro_event(const RouteEvent& ev) {
  input::CMacroControlUI* macro = selected_macro_page();
  if (!macro) return;
  const std::string name = ev.name.toStdString();
  if (ev.type == QLatin1String("menu") &&
      ev.name.compare(QLatin1String("macro_action"), Qt::CaseInsensitive) == 0) {
    ui::CMenuWnd::Show(this, QString::fromLatin1(kMacroActionMenu), QCursor::pos());
    return;
  }
  if (ev.type == QLatin1String(ui::kNotifyItemActivate)) {  // an action: replace its key
    macro->StartRecording(TimeMode::kNoDelay);
    set_hook(input::kModeMacroSingle, true);
    return;
  }
  if (ev.type == QLatin1String("itemselect") && name == "macro_name_list") {
    macro->OpenMacro(static_cast<int>(ev.wParam));
    return;
  }
  if (ev.type == QLatin1String("killfocus")) {  // a delay edit
    macro->SaveMacro();
    return;
  }
  if (name == "macro_btn_starredio") {
    macro->StartRecording(macro->FixedDelayOption() ? TimeMode::kFixedDelay : TimeMode::kRealTime);
    set_hook(input::kModeMacro, true);
  } else if (name == "macro_btn_stopredio") {
    set_hook(0, false);
    macro->StopRecording();
    macro->SaveMacro();
  } else if (name == "macro_btn_save") {
    macro->SaveMacro();
  } else if (name == "macro_btn_cancel") {
    macro->OpenMacro(macro->store() ? macro->store()->Selected() : -1);
  } else if (name == "macro_btn_name_edit") {
    macro->RenameMacro();
  } else if (name == "macro_btn_name_add") {
    if (routing_->ShowMessage(QString::fromLatin1(kAskAddMacro)) == 1 && macro->AddMacro())
      macro_names_changed();
  } else if (name == "macro_btn_name_sub") {
    delete_macro(*macro);
  } else if (name == "macro_btn_import") {
    if (macro->ImportMacro()) macro_names_changed();
  } else if (name == "macro_btn_export") {
    macro->ExportMacro();
  } else if (macro->InsertMenuAction(name) || macro->ListOperation(name)) {
    // done (and saved) by the page
  } else {
    for (const RecordItem& item : kRecordItems) {
      if (name != item.item) continue;
      macro->StartRecording(time_mode_of(item.time_mode, *macro));
      set_hook(item.hook_mode, true);
      return;
    }
    for (int i = 0; i < 4; ++i) {
      if (name == kMoveButtons[i]) macro->InsertMove(i);
    }
  }
}

void CMainWnd::macro_names_changed() {
  if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return;
  CDevicePageUI* page = tabs_[static_cast<size_t>(selected_tab_)]->page();
  if (CVornixUSBDevice* device = page ? page->device() : nullptr) device->load_name_lists();
}

void CMainWnd::delete_macro(input::CMacroControlUI& macro) {
  if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return;
  CDevicePageUI* page = tabs_[static_cast<size_t>(selected_tab_)]->page();
  const ProfileDocuments docs = profile_documents(page);
  const std::optional<MacroDeleteOutcome> outcome = macro.DeleteMacro(docs.current, docs.others);
  if (!outcome) return;
  macro_names_changed();
  CVornixUSBDevice* device = page ? page->device() : nullptr;
  if (device && outcome->current_changed) {
    // The current profile's keys were rewritten in its document: the device takes them again.
    device->load_current_profile();
    device->apply_profile_to_page();
  }
}

void CMainWnd::route_hook_message(const RouteEvent& ev) {
  if (ev.lParam == 0) return;
  const std::string name = hook_message_name(ev.message);
  if (name == input::keyboard_hook_message(input::kModeSingleKey)) {
    if (selected_tab_ < 0 || selected_tab_ >= static_cast<int>(tabs_.size())) return;
    if (CDevicePageUI* page = tabs_[static_cast<size_t>(selected_tab_)]->page()) {
      page->route_key_capture(static_cast<std::uint32_t>(ev.wParam),
                              *reinterpret_cast<const input::KeyboardRecord*>(ev.lParam));
    }
    return;
  }
  input::CMacroControlUI* macro = selected_macro_page();
  if (!macro || !macro->recording()) return;
  for (const HookRoute& route : kHookRoutes) {
    if (name != route.name) continue;
    const auto message = static_cast<std::uint32_t>(ev.wParam);
    if (route.key) {
      macro->KeyEvent(route.placement, message,
                      *reinterpret_cast<const input::KeyboardRecord*>(ev.lParam));
    } else {
      macro->MouseEvent(route.placement, message,
                        *reinterpret_cast<const input::MouseRecord*>(ev.lParam));
    }
    return;
  }
}

}  // namespace zova::shell
