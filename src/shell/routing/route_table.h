#pragma once
// The routing of the main window as data: which owner each notification (type + control name),
// each window message and each menu command reaches. The dispatch reads these tables and the
// tests read the same tables, so the whole routing is visible in one place.
//
// Qt-free: names are UTF-8, compared as the rows say.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/display_dpi.h"
#include "shell/messages/window_messages.h"

namespace zova::shell {

// Who acts on an event: the routing itself, the main window (RoutingHost), or the owner that the
// feature registers for its page kind (ShellRouting::SetOwner).
enum class RouteOwner {
  kNone,               // matched nothing: nothing happens
  kPassOn,             // known, does nothing here ("msleave", ...): default handling only
  kSwallow,            // ignored, not even passed on ("click_wpremove", "click_wpedit")
  kWindowInit,         // "windowinit"
  kFirstWindowSize,    // "windowsize" of "root", the first time: display scale
  kLightColorPicker,   // "deng_Color_Pallet"
  kMusicColorPicker,   // "deng_audioColor_Pallet"
  kDpiLiveValue,       // "movevaluechanged" of the DPI sliders
  kRubberBand,         // "click_select_end" on the device pictures
  kMacroActionEditor,  // "itemactivate" of "macro_action"
  kKeyCaptureStart,    // "setfocus" of "keyset_keyboard_text_edit"
  kHideToTray,         // "closebtn"
  kHideMainWindow,     // "nodevice_ok_btn"
  kHostLightToggle,    // "control_light_status"
  kMinimize,
  kMaximize,
  kRestore,
  kSkinChooser,     // "skinbtn"
  kSettingsWindow,  // "setbtn", menu "setwnd_menu", message 0xC15
  kKeyButton,       // "key_" + n
  kLightColorPreset,
  kMusicColorPreset,
  kControlPanel,  // "windowdeviceset_" + n
  kDpiStageColor,
  kKeyboardDefaults,  // "default_btn", "reset_repeat_btn"
  kProfiles,
  kKeyAssignment,
  kMacroEditor,
  kShootPatterns,
  kLighting,
  kMusicLighting,
  kHeadset,
  kDeviceTabs,  // "device_select_prev"/"next", "device_select", "synchro_device_select"
  kOnScreenKeyboard,
  kMouseSettings,
  kKeyboardSettings,
  kFunctionTabs,  // the function tabs of a device page (switch view)
  kExit,          // menu "exit"
  kAboutWindow,   // menu "about_menu"
  kInputHook,     // the input-hook and game messages
  kKeyCapture,    // message 1054: key capture of the input hook
  kUpdateCheck,   // timer 1066: the update check goes on
  kProgramMenu,   // "menubtn": the tray's menu under the caption's menu button
  kCount
};

// The owner's name as written in debug lines and test output.
std::string_view owner_name(RouteOwner owner);

// How a row's name is compared with the control name.
enum class NameRule {
  kAny,     // every control (the type decides)
  kNoCase,  // equal ignoring ASCII case
  kCase,    // equal with case
  kFamily,  // prefix (ASCII case ignored) + non-empty decimal index, nothing else
};

struct RouteRow {
  std::string_view type;  // notification type, compared with case
  std::string_view name;  // control name or family prefix
  NameRule rule;
  RouteOwner owner;
};

// Every notification row in the order they are tested; the first match wins.
std::span<const RouteRow> notification_routes();

struct RouteMatch {
  RouteOwner owner = RouteOwner::kNone;
  int index = -1;                 // the family index, -1 for single names
  const RouteRow* row = nullptr;  // the row that matched, nullptr when none
};

// Where a notification goes. Unknown types and names give kNone.
RouteMatch route_notification(std::string_view type, std::string_view name);

// True when the type gets two debug lines (type and control name) before routing.
bool logs_notification(std::string_view type);

// Menu command item names (tray menu and the macro editor's pop-up menus).
struct MenuRow {
  std::string_view item;
  RouteOwner owner;
};
std::span<const MenuRow> menu_routes();
RouteOwner route_menu_command(std::string_view item);

// Window messages the routing acts on (the program's own numbers are in
// shell/messages/window_messages.h).
inline constexpr std::uint32_t kMsgShowSettingProgress = 0xC00;
inline constexpr std::uint32_t kMsgDpi1Changed = 0x4C8;
inline constexpr std::uint32_t kMsgKeyCapture = 1054;
inline constexpr std::uint32_t kMsgPowerBroadcast = 0x0218;
inline constexpr std::uint32_t kMsgMouseLeave = 0x02A3;
inline constexpr std::uint32_t kMsgMouseHover = 0x02A1;
inline constexpr std::uintptr_t kPowerSuspend = 4;
inline constexpr std::uintptr_t kPowerResume = 18;
// The input-hook and game messages, by name; message id = kMsgInputHookFirst + position.
std::span<const std::string_view> input_hook_message_names();
inline constexpr std::uint32_t kMsgInputHookFirst = 0x8100;
std::uint32_t input_hook_message_id(std::string_view name);  // 0 when not one of them
// The game messages of other programs, the last four of those names.
bool is_game_message(std::string_view name);

// Main window timers: one number each.
inline constexpr int kTimerDisplayScale = 1011;
inline constexpr int kTimerTrayMenu = 1032;
inline constexpr int kTimerMacroImport = 1055;
inline constexpr int kTimerUpdateCheck = 1066;
// Started for 5 s by every game message; it has a number of its own so that a game message
// never starts the update check's next step.
inline constexpr int kTimerGameMessage = 1067;

enum class MessageAction {
  kActivate,        // the main window's activation, passed to the devices
  kDestroy,         // the main window is destroyed
  kDeviceMessage,   // device arrival and loss, link change, overlay refresh, slot and events
  kPower,           // suspend / resume
  kMouseLeaveLine,  // debug line "鼠标移出"
  kMouseHoverLine,  // debug line "鼠标移入"
  kInputHook,       // key capture, macro recording, mouse handlers
  kGameMessage,     // "Game_Start" ...: a lighting mode on the current device
  kShowSettingProgress,
  kLanguageChanged,
  kOpenSettings,
  kClearUpdateBadge,
  kDpi1Changed,
  kKeyCapture,
  kDpiChanged,
  kTrayIcon,
  kMenuCommand,
  kTimer,
  kCopyData,
  kDisplayChange,
};

struct MessageRow {
  std::uint32_t first;  // id, or the first of a range
  std::uint32_t last;   // == first for one id
  MessageAction action;
  bool ignored_while_suspended;
};

// The window-message table, in the order it is tested.
std::span<const MessageRow> message_routes();
// The row for a message id, nullptr when the routing does not act on it.
const MessageRow* route_message_id(std::uint32_t id);

// Timers of the main window.
enum class TimerAction {
  kNone,
  kDisplayScale,
  kTrayMenu,
  kMacroImport,
  kUpdateCheck,
  kGameMessage
};
TimerAction route_timer(std::uintptr_t id);

// Copy-data blocks: kind 1 a spectrum frame of 2000 bytes, kind 2 a block of 24 bytes. A block
// shorter than its size, an empty one or another kind is ignored; a longer one is cut to its
// size (nothing beyond the block is read).
inline constexpr std::size_t kSpectrumBlockSize = 2000;
inline constexpr std::size_t kMusicParamBlockSize = 24;
enum class CopyDataKind { kIgnored, kSpectrum, kMusicParams };
struct CopyDataBlock {
  CopyDataKind kind = CopyDataKind::kIgnored;
  std::size_t size = 0;  // bytes to use from the start of the data
};
CopyDataBlock classify_copy_data(std::uintptr_t kind, std::size_t data_size);

// Display scale: 144 when the monitor is wider than 1500 and taller than 960 pixels, else 96.
int choose_display_dpi(int monitor_width, int monitor_height);

// Tray menu placement. Rectangles in screen pixels (right and bottom exclusive).
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
enum class PanelEdge { kNone, kTop, kBottom, kLeft, kRight };
// The edge of the screen the panel (task bar) sits at; kNone when it is not at one.
PanelEdge panel_edge(const ScreenRect& screen, const ScreenRect& panel);
// Top-left corner of the menu opened at `cursor`: below a top panel, beside a left or right
// one, above a bottom one, and always kept on the screen.
struct ScreenPoint {
  int x = 0, y = 0;
};
ScreenPoint tray_menu_position(ScreenPoint cursor, int menu_width, int menu_height,
                               const ScreenRect& screen, PanelEdge edge);

}  // namespace zova::shell
