// The names and numbers the main window's routing must know, written down here on their own
// (not taken from the routing table), and the table checked against them: every name reaches its
// owner (a family with its index), the table has no row beyond them, the menu items, the window
// messages with their suspend rule and the timers are all acted on.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "shell/routing/route_table.h"

namespace zova::shell {
namespace {

using O = RouteOwner;

// One notification that must be routed. Type and name together form the key, since a name can come
// back under another type with another owner: DPI_slider_ belongs to kMouseSettings on
// valuechanged and to kDpiLiveValue on movevaluechanged, and macro_action changes owner between
// itemactivate and menu. A row added to the routing table needs its counterpart in kNames, or
// TheTableHasNoRowBeyondTheNames fails; a row removed there must go here too.
struct Expected {
  std::string_view type;
  // Sent as spelled here, so odd spellings such as bullet_x_eidt have to stay as they are, and the
  // case of the letters matters for rows that match exactly. For a row open to any control, the
  // routing table's own name must be empty as well, because the two tables are compared by name.
  std::string_view name;  // empty: any control
  // When set, name is a prefix that ends in an underscore. The click entry key_ shares its start
  // with key_butt_keysave and key_fictitious_keyboard, which have other owners, so a prefix match
  // counts only if digits follow.
  bool family;            // name + decimal index
  RouteOwner owner;
};

// clang-format off
constexpr Expected kNames[] = {
    {"windowinit", "", false, O::kWindowInit},
    {"windowsize", "root", false, O::kFirstWindowSize},
    {"colorchanged", "deng_Color_Pallet", false, O::kLightColorPicker},
    {"colorchanged", "deng_audioColor_Pallet", false, O::kMusicColorPicker},
    {"movevaluechanged", "kavor_DPI_slider_", true, O::kDpiLiveValue},
    {"movevaluechanged", "DPI_slider_", true, O::kDpiLiveValue},
    {"click_select_end", "device_key_light", false, O::kRubberBand},
    {"click_select_end", "mouse_device_key_light", false, O::kRubberBand},
    {"itemactivate", "macro_action", false, O::kMacroActionEditor},
    {"menu", "macro_action", false, O::kMacroEditor},  // right click on an action row
    {"setfocus", "keyset_keyboard_text_edit", false, O::kKeyCaptureStart},
    {"msleave", "", false, O::kPassOn},
    {"msenter", "", false, O::kPassOn},
    {"itemclick", "", false, O::kPassOn},
    {"textchanged", "", false, O::kPassOn},
    {"click_wpremove", "", false, O::kSwallow},
    {"click_wpedit", "", false, O::kSwallow},
    // Clicks.
    {"click", "closebtn", false, O::kHideToTray},
    {"click", "nodevice_ok_btn", false, O::kHideMainWindow},
    {"click", "control_light_status", false, O::kHostLightToggle},
    {"click", "minbtn", false, O::kMinimize},
    {"click", "maxbtn", false, O::kMaximize},
    {"click", "restorebtn", false, O::kRestore},
    {"click", "skinbtn", false, O::kSkinChooser},
    {"click", "setbtn", false, O::kSettingsWindow},
    {"click", "menubtn", false, O::kProgramMenu},
    {"click", "key_", true, O::kKeyButton},
    {"click", "color_option_", true, O::kLightColorPreset},
    {"click", "audiocolor_option_", true, O::kMusicColorPreset},
    {"click", "windowdeviceset_", true, O::kControlPanel},
    {"click", "DPI_color_option_", true, O::kDpiStageColor},
    {"click", "default_btn", false, O::kKeyboardDefaults},
    {"click", "reset_repeat_btn", false, O::kKeyboardDefaults},
    {"click", "device_add_btn", false, O::kProfiles},
    {"click", "device_sub_btn", false, O::kProfiles},
    {"click", "device_export_btn", false, O::kProfiles},
    {"click", "device_import_btn", false, O::kProfiles},
    {"click", "device_copy_btn", false, O::kProfiles},
    {"click", "device_reset_btn", false, O::kProfiles},
    {"click", "device_profile_edit_save_btn", false, O::kProfiles},
    {"click", "profile_fun_spread_btn", false, O::kProfiles},
    {"click", "key_butt_keysave", false, O::kKeyAssignment},
    {"click", "key_butt_keydefalut", false, O::kKeyAssignment},
    {"click", "key_butt_keycancel", false, O::kKeyAssignment},
    {"click", "key_butt_prosave", false, O::kKeyAssignment},
    {"click", "macro_btn_starredio", false, O::kMacroEditor},
    {"click", "macro_btn_stopredio", false, O::kMacroEditor},
    {"click", "macro_btn_name_add", false, O::kMacroEditor},
    {"click", "macro_btn_name_sub", false, O::kMacroEditor},
    {"click", "macro_btn_name_edit", false, O::kMacroEditor},
    {"click", "macro_btn_save", false, O::kMacroEditor},
    {"click", "macro_btn_cancel", false, O::kMacroEditor},
    {"click", "macro_btn_export", false, O::kMacroEditor},
    {"click", "macro_btn_import", false, O::kMacroEditor},
    {"click", "macro_btn_up", false, O::kMacroEditor},
    {"click", "macro_btn_down", false, O::kMacroEditor},
    {"click", "macro_btn_uptop", false, O::kMacroEditor},
    {"click", "macro_btn_downbottom", false, O::kMacroEditor},
    {"click", "macro_btn_delete", false, O::kMacroEditor},
    {"click", "macro_btn_deleteall", false, O::kMacroEditor},
    {"click", "shootdate_save_btn", false, O::kShootPatterns},
    {"click", "shootdate_reset_btn", false, O::kShootPatterns},
    {"click", "shootdate_import_btn", false, O::kShootPatterns},
    {"click", "shootdate_export_btn", false, O::kShootPatterns},
    {"click", "bullet_selected_prev", false, O::kShootPatterns},
    {"click", "bullet_selected_next", false, O::kShootPatterns},
    {"click", "custom_bright_color_btn", false, O::kLighting},
    {"click", "custom_off_color_btn", false, O::kLighting},
    {"click", "deng_same_mode", false, O::kLighting},
    // The colour button beside R, G and B opens the colour picker.
    {"click", "deng_colordp_btn", false, O::kLighting},
    {"click", "hs_EQ_btn_save", false, O::kHeadset},
    {"click", "hs_EQ_btn_delete", false, O::kHeadset},
    {"click", "macro_inset_moveleftkey_btn", false, O::kMacroEditor},
    {"click", "macro_inset_moverightkey_btn", false, O::kMacroEditor},
    {"click", "macro_inset_moveupkey_btn", false, O::kMacroEditor},
    {"click", "macro_inset_movedownkey_btn", false, O::kMacroEditor},
    {"click", "device_select_prev", false, O::kDeviceTabs},
    {"click", "device_select_next", false, O::kDeviceTabs},
    {"click", "Close_bkColor_btn", false, O::kMusicLighting},
    // The music colour button opens the colour picker.
    {"click", "deng_audiocolordp_btn", false, O::kMusicLighting},
    {"click", "music_setting_btn", false, O::kMusicLighting},
    {"click", "key_fictitious_keyboard", false, O::kOnScreenKeyboard},
    // Option selections.
    {"selectchanged", "DPI_enable_check_", true, O::kMouseSettings},
    {"selectchanged", "DPI_select_check_", true, O::kMouseSettings},
    {"selectchanged", "polling_rate_option_", true, O::kMouseSettings},
    {"selectchanged", "mouse_device_seting_option_", true, O::kMouseSettings},
    {"selectchanged", "pointer_precision_check", false, O::kMouseSettings},
    {"selectchanged", "scrolls_page_check", false, O::kMouseSettings},
    {"selectchanged", "repeat_delay_check_", true, O::kKeyboardSettings},
    {"selectchanged", "winlockflag_option", false, O::kKeyboardSettings},
    {"selectchanged", "wflag_option", false, O::kKeyboardSettings},
    {"selectchanged", "6flag_option", false, O::kKeyboardSettings},
    {"selectchanged", "shoot_gun_op_", true, O::kShootPatterns},
    {"selectchanged", "bullet_op_", true, O::kShootPatterns},
    {"selectchanged", "bullet_x_check", false, O::kShootPatterns},
    {"selectchanged", "bullet_y_check", false, O::kShootPatterns},
    {"selectchanged", "magic_option_", true, O::kHeadset},
    {"selectchanged", "6533_eq_option_", true, O::kHeadset},
    {"selectchanged", "magic_enable_option", false, O::kHeadset},
    {"selectchanged", "6533_MicIn_option", false, O::kHeadset},
    {"selectchanged", "6533_MicMoniter_option", false, O::kHeadset},
    {"selectchanged", "key_ComBox_check_", true, O::kKeyAssignment},
    {"selectchanged", "device_select", false, O::kDeviceTabs},
    {"selectchanged", "synchro_device_select", false, O::kDeviceTabs},
    {"selectchanged", "deng_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "key_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "macro_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "system_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "cursor_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "6533_voice_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "magic_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "Virtual7.1_Op_tab", false, O::kFunctionTabs},
    {"selectchanged", "deng_FXL_check", false, O::kLighting},
    {"selectchanged", "deng_FXR_check", false, O::kLighting},
    {"selectchanged", "deng_7color_check", false, O::kLighting},
    {"selectchanged", "deng_7audiocolor_check", false, O::kMusicLighting},
    {"selectchanged", "audio_BkColor_check", false, O::kMusicLighting},
    {"selectchanged", "audio_FgColor_check", false, O::kMusicLighting},
    // Sliders.
    {"valuechanged", "DPI_slider_", true, O::kMouseSettings},
    {"valuechanged", "pointer_speed_slider", false, O::kMouseSettings},
    {"valuechanged", "scroll_speed_slider", false, O::kMouseSettings},
    {"valuechanged", "double_click_slider", false, O::kMouseSettings},
    {"valuechanged", "repeat_rate_slider", false, O::kKeyboardSettings},
    {"valuechanged", "deng_light_slider", false, O::kLighting},
    {"valuechanged", "deng_speed_slider", false, O::kLighting},
    {"valuechanged", "R_light_slider", false, O::kLighting},
    {"valuechanged", "G_light_slider", false, O::kLighting},
    {"valuechanged", "B_light_slider", false, O::kLighting},
    {"valuechanged", "6533_eq_hz_slider_", true, O::kHeadset},
    {"valuechanged", "6533_MicIn_slider", false, O::kHeadset},
    {"valuechanged", "6533_MicMoniter_slider", false, O::kHeadset},
    // Combos.
    {"itemselect", "device_profile_combo", false, O::kProfiles},
    {"itemselect", "light_combo_modeSelect", false, O::kLighting},
    {"itemselect", "light_combo_custommodeSelect", false, O::kLighting},
    {"itemselect", "light_combo_ZZCCmodeSelect", false, O::kLighting},
    {"itemselect", "light_combo_audiomodeSelect", false, O::kMusicLighting},
    {"itemselect", "keyset_function_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_mousekey_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_mouseswing_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_mousewheel_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_mousedpi_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_media_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_system_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_macro_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_gunkey_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_combokey_combo", false, O::kKeyAssignment},
    {"itemselect", "keyset_macro_over_combo", false, O::kKeyAssignment},
    {"itemselect", "macro_name_list", false, O::kMacroEditor},
    {"itemselect", "custom_eq_name_combo", false, O::kHeadset},
    // Edits losing the focus.
    {"killfocus", "kavor_DPI_edit_", true, O::kMouseSettings},
    {"killfocus", "DPI_edit_", true, O::kMouseSettings},
    {"killfocus", "deng_edit_R", false, O::kLighting},
    {"killfocus", "deng_edit_G", false, O::kLighting},
    {"killfocus", "deng_edit_B", false, O::kLighting},
    {"killfocus", "deng_audioedit_R", false, O::kMusicLighting},
    {"killfocus", "deng_audioedit_G", false, O::kMusicLighting},
    {"killfocus", "deng_audioedit_B", false, O::kMusicLighting},
    {"killfocus", "keyset_keyboard_text_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mouseswing_num_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mouseswing_delay_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mouseswing_speed_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mousewheel_num_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mousewheel_delay_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mousewheel_speed_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mousefire_interval_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_mousefire_num_edit", false, O::kKeyAssignment},
    {"killfocus", "keyset_macro_cycle_edit", false, O::kKeyAssignment},
    {"killfocus", "bullet_x_eidt", false, O::kShootPatterns},
    {"killfocus", "bullet_y_eidt", false, O::kShootPatterns},
    {"killfocus", "bullet_delay_eidt", false, O::kShootPatterns},
    {"killfocus", "macro_delay", false, O::kMacroEditor},
};

struct ExpectedMenu {
  std::string_view item;
  RouteOwner owner;
};
// The first three items go to owners outside the macro editor; the rest all go to kMacroEditor,
// including down, up and click for each of left, middle, right, forward and back. Each of these is
// a full item name of its own, not a prefix with a variable ending.
constexpr ExpectedMenu kMenuItems[] = {
    {"exit", O::kExit}, {"about_menu", O::kAboutWindow}, {"setwnd_menu", O::kSettingsWindow},
    {"macro_action_edit", O::kMacroEditor},
    {"redio_previous_record_time", O::kMacroEditor}, {"redio_previous_constant_time", O::kMacroEditor},
    {"redio_previous_ignore_time", O::kMacroEditor}, {"redio_later_record_time", O::kMacroEditor},
    {"redio_later_constant_time", O::kMacroEditor}, {"redio_later_ignore_time", O::kMacroEditor},
    {"left_down", O::kMacroEditor}, {"left_up", O::kMacroEditor}, {"left_click", O::kMacroEditor},
    {"middle_down", O::kMacroEditor}, {"middle_up", O::kMacroEditor},
    {"middle_click", O::kMacroEditor}, {"right_down", O::kMacroEditor},
    {"right_up", O::kMacroEditor}, {"right_click", O::kMacroEditor},
    {"forward_down", O::kMacroEditor}, {"forward_up", O::kMacroEditor},
    {"forward_click", O::kMacroEditor}, {"back_down", O::kMacroEditor},
    {"back_up", O::kMacroEditor}, {"back_click", O::kMacroEditor},
};

// Holds a window message and its suspend rule only. The action behind an id is left to
// MessageRowsAndSuspendRule in route_table_test.cpp, so a wrong action would not show up here.
struct ExpectedMessage {
  // Written in hex or decimal: 1025 is 0x0401, 1054 is 0x041E, 1145 is 0x0479 and 3330 is 0x0D02.
  // On Windows, ids from 0x0400 (WM_USER) up to 0x7FFF are free for a program's own messages; the
  // lower ones in kMessages are system messages.
  std::uint32_t id;
  // True means the message is dropped between suspend and resume. WM_POWERBROADCAST has to be
  // false, as it is the message that brings the resume notice: with true the window would not
  // learn that it may act again.
  bool ignored_while_suspended;
};
// WM_ACTIVATE, WM_DESTROY, WM_MOUSELEAVE, WM_MOUSEHOVER and WM_POWERBROADCAST stay acted on while
// suspended; everything else is ignored until the resume notice.
constexpr ExpectedMessage kMessages[] = {
    {0x0006, false}, {0x0002, false}, {0x02A3, false}, {0x02A1, false}, {0x0218, false},
    {0x0C00, true},  {0x0C11, true},  {0x0C12, true},  {0x0C13, true},  {0x0D03, true},
    {3330, true},    {0x0C15, true},  {0x0C16, true},  {0x04C8, true},  {1054, true},
    {0x02E0, true},  {1025, true},    {1145, true},    {0x0113, true},  {0x004A, true},
    {0x007E, true},
};
// clang-format on

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower accepts only unsigned char values or EOF, so a plain char that is negative has to be
  // converted first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Turns an entry into a name a control could have. The family entry DPI_slider_ becomes
// DPI_slider_7, deng_edit_R stays as it is, and an empty name becomes any_control, which no entry
// in kNames spells out. The 7 here and the 7 expected as index in EveryNameReachesItsOwner have to
// change together.
std::string Member(const Expected& e) {
  if (e.name.empty()) return "any_control";
  return std::string(e.name) + (e.family ? "7" : "");
}

// The forward direction: each expected name goes through the real lookup. An entry that is absent
// from the routing table, shadowed by an earlier row of another owner, or stored as a family when
// it is not one fails here.
TEST(RoutingNames, EveryNameReachesItsOwner) {
  for (const Expected& e : kNames) {
    const std::string name = Member(e);
    const RouteMatch m = route_notification(e.type, name);
    EXPECT_EQ(m.owner, e.owner) << e.type << " " << name << " went to " << owner_name(m.owner);
    // A family has to give back the 7 that Member appended. Other names have to give -1, so a
    // control whose name merely holds digits, such as 6533_MicIn_slider, yields no index.
    EXPECT_EQ(m.index, e.family ? 7 : -1) << e.type << " " << name;
    if (e.family) {
      // The bare prefix is not a member of the family.
      EXPECT_NE(route_notification(e.type, e.name).row, m.row) << e.type << " " << e.name;
    }
  }
}

// The reverse direction: each row of the routing table must have an entry here with the same type,
// name, family flag and owner. Together with the forward test this keeps the two lists in step,
// whichever one is edited.
TEST(RoutingNames, TheTableHasNoRowBeyondTheNames) {
  for (const RouteRow& row : notification_routes()) {
    bool known = false;
    for (const Expected& e : kNames) {
      // Names are lowered on both sides, so a difference in case alone does not make a row
      // unknown; the forward test sends the names as spelled. Of the rules only family or not is
      // compared, so kAny, kNoCase and the others all count as false here.
      known = known || (e.type == row.type && Lower(e.name) == Lower(row.name) &&
                        e.family == (row.rule == NameRule::kFamily) && e.owner == row.owner);
    }
    EXPECT_TRUE(known) << "row " << row.type << " " << row.name << " is not a name of the routing";
  }
  // The loop accepts a row that stands twice, since both copies find the same entry. Equal sizes
  // rule that out, as long as kNames has no repeated entry itself.
  EXPECT_EQ(notification_routes().size(), std::size(kNames));
}

TEST(RoutingNames, MenuItems) {
  for (const ExpectedMenu& m : kMenuItems) {
    EXPECT_EQ(route_menu_command(m.item), m.owner) << m.item;
  }
  // The loop above shows that each expected item is routed; the equal count then leaves no room
  // for an extra one. With an item added to the routing table only, the sizes differ by one.
  EXPECT_EQ(menu_routes().size(), std::size(kMenuItems));
  EXPECT_EQ(route_menu_command("EXIT"), O::kNone);  // item names are compared as they stand
}

TEST(RoutingNames, WindowMessagesAndTheSuspendRule) {
  for (const ExpectedMessage& m : kMessages) {
    const MessageRow* row = route_message_id(m.id);
    // The assert has to come before the flag is read: without it an absent row would end in a null
    // dereference instead of a failure that prints the id. std::hex makes 1054 show as 41e.
    ASSERT_NE(row, nullptr) << std::hex << m.id;
    EXPECT_EQ(row->ignored_while_suspended, m.ignored_while_suspended) << std::hex << m.id;
  }
  // The input-hook messages, whatever number they are known by, are ignored while suspended.
  for (std::string_view name : input_hook_message_names()) {
    // Goes from name to id to row, so renumbering the hook messages does not touch this test.
    const MessageRow* row = route_message_id(input_hook_message_id(name));
    ASSERT_NE(row, nullptr) << name;
    EXPECT_TRUE(row->ignored_while_suspended) << name;
  }
  // 0x0C14 lies between 0x0C13 and 0x0C15, which both have rows, so a range test across the block
  // would take it in. In the same way 0x0402 is the direct neighbour of 0x0401, the 1025 in
  // kMessages.
  EXPECT_EQ(route_message_id(0x0C14), nullptr);
  EXPECT_EQ(route_message_id(0x0402), nullptr);
}

// Uses literal numbers instead of the kTimer constants, so that a changed constant is noticed
// here. kTimerGameMessage is not among them; TimerNumbersAreDistinct in route_table_test.cpp looks
// it up by its constant.
TEST(RoutingNames, TimersOfTheMainWindow) {
  EXPECT_EQ(route_timer(1011), TimerAction::kDisplayScale);
  EXPECT_EQ(route_timer(1032), TimerAction::kTrayMenu);
  EXPECT_EQ(route_timer(1055), TimerAction::kMacroImport);
  EXPECT_EQ(route_timer(1066), TimerAction::kUpdateCheck);
  // Numbers without an action must give kNone, not the action of a nearby timer: 1010 is just
  // below 1011. The cast gives the id pointer width, like the WPARAM that carries it in WM_TIMER.
  for (int other : {1000, 1001, 1002, 1005, 1007, 1010, 0}) {
    EXPECT_EQ(route_timer(static_cast<std::uintptr_t>(other)), TimerAction::kNone) << other;
  }
}

}  // namespace
}  // namespace zova::shell
