/*
 * Holds the main window's routing decisions as constant tables and pure functions: given a
 * notification, menu item, window message, timer or copy-data block, they answer what should
 * handle it but perform nothing. Notifications are matched by type and then by control name, and
 * the first fitting row wins, so row order is part of the behaviour. Input hook names get
 * consecutive numbers from their place in a list, and the message table is built on the same
 * numbers. Three geometry helpers choose the display scale and place the tray menu.
 */
#include "shell/routing/route_table.h"

#include <algorithm>
#include <array>

#include "platform/name_compare.h"
#include "ui/message_ids.h"

namespace zova::shell {
namespace {

using O = RouteOwner;
using R = NameRule;

// Notification types.
constexpr std::string_view kClick = "click";
constexpr std::string_view kSelect = "selectchanged";
constexpr std::string_view kValue = "valuechanged";
constexpr std::string_view kCombo = "itemselect";
constexpr std::string_view kEdit = "killfocus";

// A family row may stand before full names with the same prefix: "key_" precedes
// "key_butt_keysave" and "key_fictitious_keyboard", so those rows are reached only when
// ParseFamilyIndex gives no index for them. A control may also appear under several types with
// different owners: "keyset_keyboard_text_edit" starts key capture on "setfocus" and belongs to
// key assignment on "killfocus". The empty name in the kAny rows is never compared.
constexpr RouteRow kNotificationRoutes[] = {
    {"windowinit", "", R::kAny, O::kWindowInit},
    {"windowsize", "root", R::kNoCase, O::kFirstWindowSize},
    {"colorchanged", "deng_Color_Pallet", R::kNoCase, O::kLightColorPicker},
    {"colorchanged", "deng_audioColor_Pallet", R::kNoCase, O::kMusicColorPicker},
    // Clicks, in the order they are tested.
    {kClick, "closebtn", R::kNoCase, O::kHideToTray},
    {kClick, "nodevice_ok_btn", R::kNoCase, O::kHideMainWindow},
    {kClick, "control_light_status", R::kNoCase, O::kHostLightToggle},
    {kClick, "minbtn", R::kNoCase, O::kMinimize},
    {kClick, "maxbtn", R::kNoCase, O::kMaximize},
    {kClick, "restorebtn", R::kNoCase, O::kRestore},
    {kClick, "skinbtn", R::kNoCase, O::kSkinChooser},
    {kClick, "setbtn", R::kNoCase, O::kSettingsWindow},
    {kClick, "menubtn", R::kNoCase, O::kProgramMenu},
    {kClick, "key_", R::kFamily, O::kKeyButton},
    {kClick, "color_option_", R::kFamily, O::kLightColorPreset},
    {kClick, "audiocolor_option_", R::kFamily, O::kMusicColorPreset},
    {kClick, "windowdeviceset_", R::kFamily, O::kControlPanel},
    {kClick, "DPI_color_option_", R::kFamily, O::kDpiStageColor},
    {kClick, "default_btn", R::kNoCase, O::kKeyboardDefaults},
    {kClick, "reset_repeat_btn", R::kNoCase, O::kKeyboardDefaults},
    {kClick, "device_add_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_sub_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_export_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_import_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_copy_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_reset_btn", R::kNoCase, O::kProfiles},
    {kClick, "device_profile_edit_save_btn", R::kNoCase, O::kProfiles},
    {kClick, "profile_fun_spread_btn", R::kNoCase, O::kProfiles},
    {kClick, "key_butt_keysave", R::kNoCase, O::kKeyAssignment},
    {kClick, "key_butt_keydefalut", R::kNoCase, O::kKeyAssignment},
    {kClick, "key_butt_keycancel", R::kNoCase, O::kKeyAssignment},
    {kClick, "key_butt_prosave", R::kNoCase, O::kKeyAssignment},
    {kClick, "macro_btn_starredio", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_stopredio", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_name_add", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_name_sub", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_name_edit", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_save", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_cancel", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_export", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_import", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_up", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_down", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_uptop", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_downbottom", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_delete", R::kNoCase, O::kMacroEditor},
    {kClick, "macro_btn_deleteall", R::kNoCase, O::kMacroEditor},
    {kClick, "shootdate_save_btn", R::kNoCase, O::kShootPatterns},
    {kClick, "shootdate_reset_btn", R::kNoCase, O::kShootPatterns},
    {kClick, "shootdate_import_btn", R::kNoCase, O::kShootPatterns},
    {kClick, "shootdate_export_btn", R::kNoCase, O::kShootPatterns},
    {kClick, "bullet_selected_prev", R::kNoCase, O::kShootPatterns},
    {kClick, "bullet_selected_next", R::kNoCase, O::kShootPatterns},
    {kClick, "custom_bright_color_btn", R::kNoCase, O::kLighting},
    {kClick, "custom_off_color_btn", R::kNoCase, O::kLighting},
    {kClick, "deng_same_mode", R::kNoCase, O::kLighting},
    {kClick, "deng_colordp_btn", R::kNoCase, O::kLighting},
    {kClick, "hs_EQ_btn_save", R::kNoCase, O::kHeadset},
    {kClick, "hs_EQ_btn_delete", R::kNoCase, O::kHeadset},
    {kClick, "macro_inset_moveleftkey_btn", R::kCase, O::kMacroEditor},
    {kClick, "macro_inset_moverightkey_btn", R::kCase, O::kMacroEditor},
    {kClick, "macro_inset_moveupkey_btn", R::kCase, O::kMacroEditor},
    {kClick, "macro_inset_movedownkey_btn", R::kCase, O::kMacroEditor},
    {kClick, "device_select_prev", R::kNoCase, O::kDeviceTabs},
    {kClick, "device_select_next", R::kNoCase, O::kDeviceTabs},
    {kClick, "Close_bkColor_btn", R::kNoCase, O::kMusicLighting},
    {kClick, "deng_audiocolordp_btn", R::kNoCase, O::kMusicLighting},
    {kClick, "music_setting_btn", R::kNoCase, O::kMusicLighting},
    {kClick, "key_fictitious_keyboard", R::kNoCase, O::kOnScreenKeyboard},
    // Option selections.
    {kSelect, "DPI_enable_check_", R::kFamily, O::kMouseSettings},
    {kSelect, "DPI_select_check_", R::kFamily, O::kMouseSettings},
    {kSelect, "polling_rate_option_", R::kFamily, O::kMouseSettings},
    {kSelect, "mouse_device_seting_option_", R::kFamily, O::kMouseSettings},
    {kSelect, "pointer_precision_check", R::kNoCase, O::kMouseSettings},
    {kSelect, "scrolls_page_check", R::kNoCase, O::kMouseSettings},
    {kSelect, "repeat_delay_check_", R::kFamily, O::kKeyboardSettings},
    {kSelect, "winlockflag_option", R::kNoCase, O::kKeyboardSettings},
    {kSelect, "wflag_option", R::kNoCase, O::kKeyboardSettings},
    {kSelect, "6flag_option", R::kNoCase, O::kKeyboardSettings},
    {kSelect, "shoot_gun_op_", R::kFamily, O::kShootPatterns},
    {kSelect, "bullet_op_", R::kFamily, O::kShootPatterns},
    {kSelect, "bullet_x_check", R::kNoCase, O::kShootPatterns},
    {kSelect, "bullet_y_check", R::kNoCase, O::kShootPatterns},
    {kSelect, "magic_option_", R::kFamily, O::kHeadset},
    {kSelect, "6533_eq_option_", R::kFamily, O::kHeadset},
    {kSelect, "magic_enable_option", R::kNoCase, O::kHeadset},
    {kSelect, "6533_MicIn_option", R::kNoCase, O::kHeadset},
    {kSelect, "6533_MicMoniter_option", R::kNoCase, O::kHeadset},
    {kSelect, "key_ComBox_check_", R::kFamily, O::kKeyAssignment},
    {kSelect, "device_select", R::kNoCase, O::kDeviceTabs},
    {kSelect, "synchro_device_select", R::kNoCase, O::kDeviceTabs},
    {kSelect, "deng_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "key_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "macro_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "system_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "cursor_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "6533_voice_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "magic_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "Virtual7.1_Op_tab", R::kNoCase, O::kFunctionTabs},
    {kSelect, "deng_FXL_check", R::kNoCase, O::kLighting},
    {kSelect, "deng_FXR_check", R::kNoCase, O::kLighting},
    {kSelect, "deng_7color_check", R::kNoCase, O::kLighting},
    {kSelect, "deng_7audiocolor_check", R::kNoCase, O::kMusicLighting},
    {kSelect, "audio_BkColor_check", R::kNoCase, O::kMusicLighting},
    {kSelect, "audio_FgColor_check", R::kNoCase, O::kMusicLighting},
    // Sliders.
    {kValue, "DPI_slider_", R::kFamily, O::kMouseSettings},
    {kValue, "pointer_speed_slider", R::kNoCase, O::kMouseSettings},
    {kValue, "scroll_speed_slider", R::kNoCase, O::kMouseSettings},
    {kValue, "double_click_slider", R::kNoCase, O::kMouseSettings},
    {kValue, "repeat_rate_slider", R::kNoCase, O::kKeyboardSettings},
    {kValue, "deng_light_slider", R::kNoCase, O::kLighting},
    {kValue, "deng_speed_slider", R::kNoCase, O::kLighting},
    {kValue, "R_light_slider", R::kNoCase, O::kLighting},
    {kValue, "G_light_slider", R::kNoCase, O::kLighting},
    {kValue, "B_light_slider", R::kNoCase, O::kLighting},
    {kValue, "6533_eq_hz_slider_", R::kFamily, O::kHeadset},
    {kValue, "6533_MicIn_slider", R::kNoCase, O::kHeadset},
    {kValue, "6533_MicMoniter_slider", R::kNoCase, O::kHeadset},
    {"movevaluechanged", "kavor_DPI_slider_", R::kFamily, O::kDpiLiveValue},
    {"movevaluechanged", "DPI_slider_", R::kFamily, O::kDpiLiveValue},
    // Combos.
    {kCombo, "device_profile_combo", R::kNoCase, O::kProfiles},
    {kCombo, "light_combo_modeSelect", R::kNoCase, O::kLighting},
    {kCombo, "light_combo_custommodeSelect", R::kNoCase, O::kLighting},
    {kCombo, "light_combo_ZZCCmodeSelect", R::kNoCase, O::kLighting},
    {kCombo, "light_combo_audiomodeSelect", R::kNoCase, O::kMusicLighting},
    {kCombo, "keyset_function_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_mousekey_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_mouseswing_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_mousewheel_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_mousedpi_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_media_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_system_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_macro_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_gunkey_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_combokey_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "keyset_macro_over_combo", R::kNoCase, O::kKeyAssignment},
    {kCombo, "macro_name_list", R::kNoCase, O::kMacroEditor},
    {kCombo, "custom_eq_name_combo", R::kNoCase, O::kHeadset},
    // Edits losing the focus.
    {kEdit, "kavor_DPI_edit_", R::kFamily, O::kMouseSettings},
    {kEdit, "DPI_edit_", R::kFamily, O::kMouseSettings},
    {kEdit, "deng_edit_R", R::kNoCase, O::kLighting},
    {kEdit, "deng_edit_G", R::kNoCase, O::kLighting},
    {kEdit, "deng_edit_B", R::kNoCase, O::kLighting},
    {kEdit, "deng_audioedit_R", R::kNoCase, O::kMusicLighting},
    {kEdit, "deng_audioedit_G", R::kNoCase, O::kMusicLighting},
    {kEdit, "deng_audioedit_B", R::kNoCase, O::kMusicLighting},
    {kEdit, "keyset_keyboard_text_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mouseswing_num_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mouseswing_delay_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mouseswing_speed_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mousewheel_num_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mousewheel_delay_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mousewheel_speed_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mousefire_interval_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_mousefire_num_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "keyset_macro_cycle_edit", R::kNoCase, O::kKeyAssignment},
    {kEdit, "bullet_x_eidt", R::kNoCase, O::kShootPatterns},
    {kEdit, "bullet_y_eidt", R::kNoCase, O::kShootPatterns},
    {kEdit, "bullet_delay_eidt", R::kNoCase, O::kShootPatterns},
    {kEdit, "macro_delay", R::kNoCase, O::kMacroEditor},
    // Other types.
    {"click_select_end", "device_key_light", R::kNoCase, O::kRubberBand},
    {"click_select_end", "mouse_device_key_light", R::kNoCase, O::kRubberBand},
    {"itemactivate", "macro_action", R::kNoCase, O::kMacroActionEditor},
    {"menu", "macro_action", R::kNoCase, O::kMacroEditor},
    {"setfocus", "keyset_keyboard_text_edit", R::kNoCase, O::kKeyCaptureStart},
    {"msleave", "", R::kAny, O::kPassOn},
    {"msenter", "", R::kAny, O::kPassOn},
    {"itemclick", "", R::kAny, O::kPassOn},
    {"textchanged", "", R::kAny, O::kPassOn},
    {"click_wpremove", "", R::kAny, O::kSwallow},
    {"click_wpedit", "", R::kAny, O::kSwallow},
};

// Item names are compared exactly, case included, unlike the kNoCase rows above. "setwnd_menu" has
// the same owner as a click on "setbtn".
constexpr MenuRow kMenuRoutes[] = {
    {"exit", O::kExit},
    {"about_menu", O::kAboutWindow},
    {"setwnd_menu", O::kSettingsWindow},
    {"macro_action_edit", O::kMacroEditor},
    {"redio_previous_record_time", O::kMacroEditor},
    {"redio_previous_constant_time", O::kMacroEditor},
    {"redio_previous_ignore_time", O::kMacroEditor},
    {"redio_later_record_time", O::kMacroEditor},
    {"redio_later_constant_time", O::kMacroEditor},
    {"redio_later_ignore_time", O::kMacroEditor},
    {"left_down", O::kMacroEditor},
    {"left_up", O::kMacroEditor},
    {"left_click", O::kMacroEditor},
    {"middle_down", O::kMacroEditor},
    {"middle_up", O::kMacroEditor},
    {"middle_click", O::kMacroEditor},
    {"right_down", O::kMacroEditor},
    {"right_up", O::kMacroEditor},
    {"right_click", O::kMacroEditor},
    {"forward_down", O::kMacroEditor},
    {"forward_up", O::kMacroEditor},
    {"forward_click", O::kMacroEditor},
    {"back_down", O::kMacroEditor},
    {"back_up", O::kMacroEditor},
    {"back_click", O::kMacroEditor},
};

// The position of a name fixes its message number: entry i is kMsgInputHookFirst + i. Inserting or
// reordering names renumbers the ones behind, and the four game events have to stay last because
// their range is counted back from the end.
constexpr std::string_view kInputHookNames[] = {
    "WM_HOOK_KEY_SINGLEKEY_MSG",
    "WM_HOOK_KEY_HITKEY_MSG",
    "WM_HOOK_KEY_KBMACRO_MSG",
    "WM_HOOK_KEY_KBMACROPREVIOUS_MSG",
    "WM_HOOK_KEY_KBMACROLATER_MSG",
    "WM_HOOK_KEY_KBMACROSINGLE_MSG",
    "WM_HOOK_MOU_SINGLEKEY_MSG",
    "WM_HOOK_MOU_HITKEY_MSG",
    "WM_HOOK_MOU_KBMACRO_MSG",
    "WM_HOOK_MOU_MSMACRO_MSG",
    "WM_HOOK_KEY_MSMACRO_MSG",
    "WM_HOOK_KEY_MSMACROPREVIOUS_MSG",
    "WM_HOOK_KEY_MSMACROLATER_MSG",
    "WM_HOOK_KEY_MSMACROSINGLE_MSG",
    "UWM_MOUSEMOVE_USER_MSG",
    "UWM_MOUSELBUTTONDOWN_USER_MSG",
    "UWM_MOUSELBUTTONUP_USER_MSG",
    "UWM_MOUSERBUTTONDOWN_USER_MSG",
    "UWM_MOUSERBUTTONUP_USER_MSG",
    "Game_Start",
    "Game_End",
    "Game_Kill",
    "Game_Death",
};
constexpr std::uint32_t kInputHookCount = std::size(kInputHookNames);
constexpr std::uint32_t kGameMessageCount = 4;
// With 23 names and 4 game events the offset is 19, the place of "Game_Start"; the range ends at
// offset 22, "Game_Death".
constexpr std::uint32_t kFirstGameMessage =
    kMsgInputHookFirst + kInputHookCount - kGameMessageCount;

using A = MessageAction;
// In the order they are tested. Everything after the power row is ignored while suspended.
constexpr MessageRow kMessageRoutes[] = {
    {ui::kMsgActivate, ui::kMsgActivate, A::kActivate, false},
    {ui::kMsgDestroy, ui::kMsgDestroy, A::kDestroy, false},
    {kMsgMouseLeave, kMsgMouseLeave, A::kMouseLeaveLine, false},
    {kMsgMouseHover, kMsgMouseHover, A::kMouseHoverLine, false},
    {kMsgPowerBroadcast, kMsgPowerBroadcast, A::kPower, false},
    {kMsgInputHookFirst, kFirstGameMessage - 1, A::kInputHook, true},
    {kFirstGameMessage, kFirstGameMessage + kGameMessageCount - 1, A::kGameMessage, true},
    {kMsgShowSettingProgress, kMsgShowSettingProgress, A::kShowSettingProgress, true},
    {kMsgLanguageChanged, kMsgLanguageChanged, A::kLanguageChanged, true},
    {kMsgDeviceArrived, kMsgDeviceLost, A::kDeviceMessage, true},
    {kMsgDeviceSlot, kMsgLinkChanged, A::kDeviceMessage, true},  // 3330 is 0xD02
    {kMsgOpenSettingsWindow, kMsgOpenSettingsWindow, A::kOpenSettings, true},
    {kMsgClearUpdateBadge, kMsgClearUpdateBadge, A::kClearUpdateBadge, true},
    {kMsgDpi1Changed, kMsgDpi1Changed, A::kDpi1Changed, true},
    {kMsgKeyCapture, kMsgKeyCapture, A::kKeyCapture, true},
    {ui::kMsgDpiChanged, ui::kMsgDpiChanged, A::kDpiChanged, true},
    {ui::kMsgTrayIcon, ui::kMsgTrayIcon, A::kTrayIcon, true},
    {ui::kMsgMenuCommand, ui::kMsgMenuCommand, A::kMenuCommand, true},
    {ui::kMsgTimer, ui::kMsgTimer, A::kTimer, true},
    {ui::kMsgCopyData, ui::kMsgCopyData, A::kCopyData, true},
    {ui::kMsgDisplayChange, ui::kMsgDisplayChange, A::kDisplayChange, true},
};

// Tests the name part of a row; the caller has already compared the type. *index is written just
// for a family row that fits, so under the other rules and after a failed test it keeps the
// caller's value.
bool NameMatches(const RouteRow& row, std::string_view name, int* index) {
  switch (row.rule) {
    case NameRule::kAny:
      return true;
    case NameRule::kNoCase:
      return EqualsNoCase(name, row.name);
    case NameRule::kCase:
      // Exact comparison, used by the four "macro_inset_move" rows: a name that differs in case
      // does not fit them.
      return name == row.name;
    case NameRule::kFamily: {
      const std::optional<int> n = ParseFamilyIndex(name, row.name);
      // Tests whether a number was found, not its value, so index 0 is a match.
      if (!n) return false;
      *index = *n;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view owner_name(RouteOwner owner) {
  // Indexed by the numeric value of RouteOwner, so the texts must stand in the order of the
  // enumeration. The length comes from kCount: one text too many does not compile, but a missing
  // one compiles and leaves an empty view at the end.
  static constexpr std::array<std::string_view, static_cast<size_t>(RouteOwner::kCount)> kNames = {
      "none",
      "pass-on",
      "swallow",
      "window-init",
      "first-window-size",
      "light-color-picker",
      "music-color-picker",
      "dpi-live-value",
      "rubber-band",
      "macro-action-editor",
      "key-capture-start",
      "hide-to-tray",
      "hide-main-window",
      "host-light-toggle",
      "minimize",
      "maximize",
      "restore",
      "skin-chooser",
      "settings-window",
      "key-button",
      "light-color-preset",
      "music-color-preset",
      "control-panel",
      "dpi-stage-color",
      "keyboard-defaults",
      "profiles",
      "key-assignment",
      "macro-editor",
      "shoot-patterns",
      "lighting",
      "music-lighting",
      "headset",
      "device-tabs",
      "on-screen-keyboard",
      "mouse-settings",
      "keyboard-settings",
      "function-tabs",
      "exit",
      "about-window",
      "input-hook",
      "key-capture",
      "update-check",
      "program-menu",
  };
  const auto i = static_cast<size_t>(owner);
  // kCount itself and values beyond it give "?" instead of reading past the array.
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::span<const RouteRow> notification_routes() {
  return kNotificationRoutes;
}

// Finds the owner by linear search. For "click" on "closebtn" the rows of other types are skipped,
// the first click row fits, and the result is kHideToTray with index -1. For "valuechanged" on a
// "DPI_slider_" control the index is the number ParseFamilyIndex found. With no fit the RouteMatch
// is returned as it was default-constructed.
RouteMatch route_notification(std::string_view type, std::string_view name) {
  RouteMatch match;
  for (const RouteRow& row : kNotificationRoutes) {
    // Types are compared exactly. This separates the "DPI_slider_" family under "movevaluechanged"
    // (kDpiLiveValue) from the same family under "valuechanged" (kMouseSettings).
    if (row.type != type) continue;
    // Fresh for each row; -1 tells the caller that the match carries no family number.
    int index = -1;
    if (!NameMatches(row, name, &index)) continue;
    match.owner = row.owner;
    match.index = index;
    // Points into the constant table, so it stays valid after the call.
    match.row = &row;
    return match;
  }
  return match;
}

// Answers for the type alone, whether or not a route exists: "timer" stays out of the log, while
// an unknown type is logged.
bool logs_notification(std::string_view type) {
  return type != "timer";
}

std::span<const MenuRow> menu_routes() {
  return kMenuRoutes;
}

// The text must equal the item name exactly: "exit" gives kExit, "Exit" gives kNone. Item names
// are unique in the table, so row order does not matter here.
RouteOwner route_menu_command(std::string_view item) {
  for (const MenuRow& row : kMenuRoutes) {
    if (row.item == item) return row.owner;
  }
  return RouteOwner::kNone;
}

std::span<const std::string_view> input_hook_message_names() {
  return kInputHookNames;
}

// Turns a hook name into its number: "Game_End" stands at index 20 and gives kMsgInputHookFirst +
// 20. The comparison is case-sensitive.
std::uint32_t input_hook_message_id(std::string_view name) {
  for (std::uint32_t i = 0; i < kInputHookCount; ++i) {
    if (kInputHookNames[i] == name) return kMsgInputHookFirst + i;
  }
  // 0 means no such name; it lies below the game range, so is_game_message needs no separate test
  // for it.
  return 0;
}

// Works on the number rather than the text: offsets 19 to 22 are the game events.
// is_accepted_program_message relies on this to admit them from other programs while the hook
// names before them are refused.
bool is_game_message(std::string_view name) {
  const std::uint32_t id = input_hook_message_id(name);
  return id >= kFirstGameMessage && id < kFirstGameMessage + kGameMessageCount;
}

std::span<const MessageRow> message_routes() {
  return kMessageRoutes;
}

// Finds the first row whose range holds the id, both ends included; nullptr means the id has no
// row. Hook messages split at kFirstGameMessage: ids below it give kInputHook, ids from it on give
// kGameMessage. The last column of the row, which concerns the suspended state, is not examined
// here and is left to the caller.
const MessageRow* route_message_id(std::uint32_t id) {
  for (const MessageRow& row : kMessageRoutes) {
    if (id >= row.first && id <= row.last) return &row;
  }
  return nullptr;
}

// Maps an id to an action without starting or stopping a timer; an id not listed gives kNone.
TimerAction route_timer(std::uintptr_t id) {
  switch (id) {
    case kTimerDisplayScale:
      return TimerAction::kDisplayScale;
    case kTimerTrayMenu:
      return TimerAction::kTrayMenu;
    case kTimerMacroImport:
      return TimerAction::kMacroImport;
    case kTimerUpdateCheck:
      return TimerAction::kUpdateCheck;
    case kTimerGameMessage:
      return TimerAction::kGameMessage;
    default:
      return TimerAction::kNone;
  }
}

// Accepts a block by its kind and a minimum size. The size returned is that of the fixed block,
// not data_size, so a longer block is accepted but its trailing bytes are not counted.
CopyDataBlock classify_copy_data(std::uintptr_t kind, std::size_t data_size) {
  if (kind == 1 && data_size >= kSpectrumBlockSize) {
    return {CopyDataKind::kSpectrum, kSpectrumBlockSize};
  }
  if (kind == 2 && data_size >= kMusicParamBlockSize) {
    return {CopyDataKind::kMusicParams, kMusicParamBlockSize};
  }
  // Blocks that are too short and other kinds end here, among them kDeviceListDataKind (5).
  return {};
}

// Chooses between two scales: 144 DPI is 150 % of the base 96. Both limits are exclusive and both
// have to be exceeded: 1920x1080 gives 144, while 1920x960 and 1500x1080 give 96.
int choose_display_dpi(int monitor_width, int monitor_height) {
  return (monitor_width > 1500 && monitor_height > 960) ? 144 : 96;
}

// Finds the screen edge a panel is docked to by comparing rectangles: it has to span one direction
// fully and touch one end of the other. On a 1920x1080 screen at the origin, a panel from (0,
// 1040) to (1920, 1080) spans the width but not the height, starts below the top and reaches the
// bottom, so the answer is kBottom.
PanelEdge panel_edge(const ScreenRect& screen, const ScreenRect& panel) {
  const int pw = panel.right - panel.left;
  const int ph = panel.bottom - panel.top;
  // An empty or inverted rectangle counts as no panel; without this test a strip of height zero
  // along the top would be reported as kTop.
  if (pw <= 0 || ph <= 0) return PanelEdge::kNone;
  const bool full_width = panel.left <= screen.left && panel.right >= screen.right;
  const bool full_height = panel.top <= screen.top && panel.bottom >= screen.bottom;
  // Since the height is not fully covered, at most one of the two tests inside can hold, so their
  // order is free. A full-width panel that touches neither edge falls through to kNone.
  if (full_width && !full_height) {
    if (panel.top <= screen.top) return PanelEdge::kTop;
    if (panel.bottom >= screen.bottom) return PanelEdge::kBottom;
  }
  // The same for a vertical panel. A panel that covers the whole screen enters neither branch and
  // gives kNone.
  if (full_height && !full_width) {
    if (panel.left <= screen.left) return PanelEdge::kLeft;
    if (panel.right >= screen.right) return PanelEdge::kRight;
  }
  return PanelEdge::kNone;
}

// Places the menu's top left corner by the cursor, then corrects it to fit the screen. Example:
// cursor (1900, 1060), menu 200x300, screen 1920x1080 at the origin, panel at the bottom: y
// becomes 1060 - 300 = 760, x is pulled back from 1900 to 1920 - 200 = 1720, and the result is
// (1720, 760).
ScreenPoint tray_menu_position(ScreenPoint cursor, int menu_width, int menu_height,
                               const ScreenRect& screen, PanelEdge edge) {
  // The cursor position itself is the starting point for kTop, kLeft and kNone: the menu then
  // extends right and down from it.
  ScreenPoint p = cursor;
  switch (edge) {
    case PanelEdge::kBottom:  // above the cursor
      p.y = cursor.y - menu_height;
      break;
    case PanelEdge::kRight:  // to the left of the cursor
      p.x = cursor.x - menu_width;
      break;
    case PanelEdge::kTop:   // below
    case PanelEdge::kLeft:  // to the right
    case PanelEdge::kNone:
      break;
  }
  // Keep the whole menu on the screen.
  p.x = std::min(p.x, screen.right - menu_width);
  p.y = std::min(p.y, screen.bottom - menu_height);
  // Left and top are applied last so that they win when the menu is larger than the screen: a
  // width of 2000 on 1920 gives x = -80 from the right limit, and this brings it back to 0, so the
  // menu's top left corner stays visible.
  p.x = std::max(p.x, screen.left);
  p.y = std::max(p.y, screen.top);
  return p;
}

}  // namespace zova::shell
