// The routing tables of the main window: every row reachable, first match wins, family and case
// rules, message rows and suspend flags, copy-data sizes, display scale, tray menu placement.

#include "shell/routing/route_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input/device_hook.h"

namespace zova::shell {
namespace {

// Builds a control name that the row has to match. A family row stores only its prefix, so "key_"
// becomes "key_7"; a kAny row takes whatever name it is given, and "any_control" serves as one.
// The other rules use the stored name unchanged.
std::string MemberName(const RouteRow& row) {
  switch (row.rule) {
    case NameRule::kAny:
      return "any_control";
    case NameRule::kFamily:
      return std::string(row.name) + "7";
    default:
      return std::string(row.name);
  }
}

TEST(RouteTable, EveryRowIsReachedByItsOwnName) {
  for (const RouteRow& row : notification_routes()) {
    const std::string name = MemberName(row);
    const RouteMatch m = route_notification(row.type, name);
    // Compares addresses, not contents: a row hidden behind an earlier one fails here even when
    // both have the same owner. This needs notification_routes() and the match to refer to the
    // same stored table.
    EXPECT_EQ(m.row, &row) << row.type << " " << name << " went to " << owner_name(m.owner);
    EXPECT_EQ(m.owner, row.owner) << row.type << " " << name;
    EXPECT_EQ(m.index, row.rule == NameRule::kFamily ? 7 : -1) << name;
  }
}

TEST(RouteTable, NamesWithoutCaseRuleMatchInAnyCase) {
  for (const RouteRow& row : notification_routes()) {
    // Rows with other rules are skipped: a kAny row ignores the name, and the remaining ones may
    // depend on exact case, as macro_inset_moveleftkey_btn does in NamedCases.
    if (row.rule != NameRule::kNoCase && row.rule != NameRule::kFamily) continue;
    std::string upper = MemberName(row);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(route_notification(row.type, upper).owner, row.owner) << upper;
  }
}

struct Case {
  const char* type;
  const char* name;
  RouteOwner owner;
  int index;
};

// Pins the edges of name matching. A family index must be plain digits that fit an int: key_0
// gives 0 and KEY_12 gives 12, while key_, key_1a, key_-1 and key_99999999999 reach no owner. The
// type is part of the key too, since DPI_slider_3 goes to kMouseSettings on valuechanged but to
// kDpiLiveValue on movevaluechanged. DPI_color_option_2 and color_option_2 must stay apart, so a
// prefix counts only from the start of the name.
TEST(RouteTable, NamedCases) {
  const Case cases[] = {
      {"click", "key_butt_keysave", RouteOwner::kKeyAssignment, -1},
      {"click", "KEY_12", RouteOwner::kKeyButton, 12},
      {"click", "key_0", RouteOwner::kKeyButton, 0},
      {"click", "key_", RouteOwner::kNone, -1},
      {"click", "key_1a", RouteOwner::kNone, -1},
      {"click", "key_-1", RouteOwner::kNone, -1},
      {"click", "key_99999999999", RouteOwner::kNone, -1},
      {"click", "key_fictitious_keyboard", RouteOwner::kOnScreenKeyboard, -1},
      {"click", "Macro_inset_moveleftkey_btn", RouteOwner::kNone, -1},
      {"click", "macro_inset_moveleftkey_btn", RouteOwner::kMacroEditor, -1},
      {"click", "DPI_color_option_2", RouteOwner::kDpiStageColor, 2},
      {"click", "color_option_2", RouteOwner::kLightColorPreset, 2},
      {"click", "audiocolor_option_5", RouteOwner::kMusicColorPreset, 5},
      {"click", "windowdeviceset_1", RouteOwner::kControlPanel, 1},
      {"click", "CloseBtn", RouteOwner::kHideToTray, -1},
      {"click", "no_such_control", RouteOwner::kNone, -1},
      {"click", "", RouteOwner::kNone, -1},
      {"valuechanged", "DPI_slider_3", RouteOwner::kMouseSettings, 3},
      {"movevaluechanged", "DPI_slider_3", RouteOwner::kDpiLiveValue, 3},
      {"movevaluechanged", "kavor_DPI_slider_0", RouteOwner::kDpiLiveValue, 0},
      {"movevaluechanged", "deng_light_slider", RouteOwner::kNone, -1},
      {"selectchanged", "device_select", RouteOwner::kDeviceTabs, -1},
      {"selectchanged", "Virtual7.1_Op_tab", RouteOwner::kFunctionTabs, -1},
      {"killfocus", "kavor_DPI_edit_4", RouteOwner::kMouseSettings, 4},
      {"killfocus", "DPI_edit_4", RouteOwner::kMouseSettings, 4},
      {"setfocus", "keyset_keyboard_text_edit", RouteOwner::kKeyCaptureStart, -1},
      {"setfocus", "deng_edit_R", RouteOwner::kNone, -1},
      {"windowsize", "root", RouteOwner::kFirstWindowSize, -1},
      {"windowsize", "other", RouteOwner::kNone, -1},
      {"click_wpremove", "anything", RouteOwner::kSwallow, -1},
      {"msenter", "anything", RouteOwner::kPassOn, -1},
      {"timer", "anything", RouteOwner::kNone, -1},
      {"no_such_type", "closebtn", RouteOwner::kNone, -1},
  };
  for (const Case& c : cases) {
    const RouteMatch m = route_notification(c.type, c.name);
    EXPECT_EQ(m.owner, c.owner) << c.type << " " << c.name << " -> " << owner_name(m.owner);
    EXPECT_EQ(m.index, c.index) << c.type << " " << c.name;
  }
}

TEST(RouteTable, TimerNotificationsAreNotLogged) {
  EXPECT_FALSE(logs_notification("timer"));
  EXPECT_TRUE(logs_notification("click"));
  EXPECT_TRUE(logs_notification("windowinit"));
}

TEST(RouteTable, OwnersHaveDistinctNames) {
  std::set<std::string_view> names;
  for (int i = 0; i < static_cast<int>(RouteOwner::kCount); ++i) {
    const std::string_view n = owner_name(static_cast<RouteOwner>(i));
    EXPECT_NE(n, "?");
    // insert reports false in second when the name is already in the set, so two owners sharing a
    // name fail. The routing tests print these names to say where a notification went.
    EXPECT_TRUE(names.insert(n).second) << n;
  }
}

TEST(RouteTable, MenuCommands) {
  EXPECT_EQ(route_menu_command("exit"), RouteOwner::kExit);
  EXPECT_EQ(route_menu_command("about_menu"), RouteOwner::kAboutWindow);
  EXPECT_EQ(route_menu_command("setwnd_menu"), RouteOwner::kSettingsWindow);
  EXPECT_EQ(route_menu_command("back_click"), RouteOwner::kMacroEditor);
  EXPECT_EQ(route_menu_command("Exit"), RouteOwner::kNone);  // item names as they stand
  EXPECT_EQ(route_menu_command(""), RouteOwner::kNone);
  for (const MenuRow& row : menu_routes()) EXPECT_EQ(route_menu_command(row.item), row.owner);
}

TEST(RouteTable, MessageRowsAndSuspendRule) {
  struct M {
    std::uint32_t id;
    MessageAction action;
    bool ignored_while_suspended;
  };
  // Ids appear as constants, hex or decimal: 3330 is 0xD02, which lies in the run 0xD00 to 0xD03.
  // The rows with false must still be handled while suspended; kPower is among them because the
  // resume notice arrives as a power broadcast.
  const M cases[] = {
      {kMsgPowerBroadcast, MessageAction::kPower, false},
      {kMsgMouseLeave, MessageAction::kMouseLeaveLine, false},
      {kMsgInputHookFirst, MessageAction::kInputHook, true},
      {input_hook_message_id("UWM_MOUSERBUTTONUP_USER_MSG"), MessageAction::kInputHook, true},
      {input_hook_message_id("Game_Start"), MessageAction::kGameMessage, true},
      {input_hook_message_id("Game_Death"), MessageAction::kGameMessage, true},
      {kMsgShowSettingProgress, MessageAction::kShowSettingProgress, true},
      {kMsgLanguageChanged, MessageAction::kLanguageChanged, true},
      {kMsgOpenSettingsWindow, MessageAction::kOpenSettings, true},
      {kMsgClearUpdateBadge, MessageAction::kClearUpdateBadge, true},
      {kMsgKeyCapture, MessageAction::kKeyCapture, true},
      {1025, MessageAction::kTrayIcon, true},
      {1145, MessageAction::kMenuCommand, true},
      {0x0113, MessageAction::kTimer, true},
      {0x004A, MessageAction::kCopyData, true},
      {0x007E, MessageAction::kDisplayChange, true},
      {0x02E0, MessageAction::kDpiChanged, true},
      {0x0006, MessageAction::kActivate, false},
      {0x0002, MessageAction::kDestroy, false},
      {0xC12, MessageAction::kDeviceMessage, true},
      {0xC13, MessageAction::kDeviceMessage, true},
      {0xD00, MessageAction::kDeviceMessage, true},
      {0xD03, MessageAction::kDeviceMessage, true},
      {3330, MessageAction::kDeviceMessage, true},
  };
  for (const M& c : cases) {
    const MessageRow* row = route_message_id(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->action, c.action) << c.id;
    EXPECT_EQ(row->ignored_while_suspended, c.ignored_while_suspended) << c.id;
  }
  // The close request is the window's own (hide to the tray); 0xC14 and 0xD04 are no messages.
  for (std::uint32_t id : {0x0010u, 0xC14u, 0xD04u}) EXPECT_EQ(route_message_id(id), nullptr) << id;
}

TEST(RouteTable, EveryHookModeMessageIsRouted) {
  // Ties the hooks to the routing: the name a hook mode reports must turn into an id that has a
  // kInputHook row. An unlisted name maps to 0, as WM_HOOK_NOPE does in InputHookMessageIds.
  for (int mode : {1, 2, 4, 8, 16, 32, 256, 512, 1024}) {
    const std::string_view key = input::keyboard_hook_message(mode);
    EXPECT_EQ(route_message_id(input_hook_message_id(key))->action, MessageAction::kInputHook)
        << mode;
    const std::string_view mouse = input::mouse_hook_message(mode);
    // A mode may have no mouse message; an empty name is skipped, as there is nothing to look up.
    if (!mouse.empty()) {
      EXPECT_EQ(route_message_id(input_hook_message_id(mouse))->action, MessageAction::kInputHook)
          << mode;
    }
  }
}

TEST(RouteTable, TimerNumbersAreDistinct) {
  const int timers[] = {kTimerDisplayScale, kTimerTrayMenu, kTimerMacroImport, kTimerUpdateCheck,
                        kTimerGameMessage};
  std::set<int> seen(std::begin(timers), std::end(timers));
  // The set drops duplicates, so the sizes agree only when no two of these timers share a number.
  EXPECT_EQ(seen.size(), std::size(timers));
  EXPECT_EQ(route_timer(kTimerUpdateCheck), TimerAction::kUpdateCheck);
  EXPECT_EQ(route_timer(kTimerGameMessage), TimerAction::kGameMessage);
}

TEST(RouteTable, InputHookMessageIds) {
  const auto names = input_hook_message_names();
  EXPECT_EQ(names.front(), "WM_HOOK_KEY_SINGLEKEY_MSG");
  std::set<std::uint32_t> ids;
  for (std::string_view n : names) {
    const std::uint32_t id = input_hook_message_id(n);
    EXPECT_TRUE(ids.insert(id).second);
    ASSERT_NE(route_message_id(id), nullptr) << n;
    // The Game_ prefix alone decides between the two actions, and is_game_message has to agree
    // with it.
    const bool game = n.starts_with("Game_");
    EXPECT_EQ(is_game_message(n), game) << n;
    EXPECT_EQ(route_message_id(id)->action,
              game ? MessageAction::kGameMessage : MessageAction::kInputHook)
        << n;
  }
  EXPECT_EQ(input_hook_message_id("WM_HOOK_NOPE"), 0u);
  // With ids numbered in a row from kMsgInputHookFirst, this is the first one past the last name;
  // the routed range has to end there.
  EXPECT_EQ(route_message_id(kMsgInputHookFirst + static_cast<std::uint32_t>(names.size())),
            nullptr);
}

TEST(RouteTable, Timers) {
  EXPECT_EQ(route_timer(1011), TimerAction::kDisplayScale);
  EXPECT_EQ(route_timer(1032), TimerAction::kTrayMenu);
  EXPECT_EQ(route_timer(1055), TimerAction::kMacroImport);
  EXPECT_EQ(route_timer(1066), TimerAction::kUpdateCheck);
  EXPECT_EQ(route_timer(1), TimerAction::kNone);
}

TEST(RouteTable, CopyDataBlocks) {
  struct C {
    std::uintptr_t kind;
    std::size_t size;
    CopyDataKind want;
    std::size_t used;
  };
  // Kinds 1 and 2 each have a fixed size that is both the minimum and the amount used. Kind 1
  // needs 2000 bytes: 1999 is ignored with size 0, and 5000 is cut to 2000. Kind 2 needs 24 in the
  // same way. Kinds 0 and 3 are ignored even at sizes that would suit the others.
  const C cases[] = {
      {1, 2000, CopyDataKind::kSpectrum, 2000},  {1, 1999, CopyDataKind::kIgnored, 0},
      {1, 5000, CopyDataKind::kSpectrum, 2000},  {1, 0, CopyDataKind::kIgnored, 0},
      {2, 24, CopyDataKind::kMusicParams, 24},   {2, 23, CopyDataKind::kIgnored, 0},
      {2, 2000, CopyDataKind::kMusicParams, 24}, {3, 2000, CopyDataKind::kIgnored, 0},
      {0, 24, CopyDataKind::kIgnored, 0},
  };
  for (const C& c : cases) {
    const CopyDataBlock b = classify_copy_data(c.kind, c.size);
    EXPECT_EQ(b.kind, c.want) << c.kind << "/" << c.size;
    EXPECT_EQ(b.size, c.used) << c.kind << "/" << c.size;
  }
}

TEST(RouteTable, DisplayScaleByMonitor) {
  // Both sides must exceed a limit to get 144: the width has to be over 1500 and the height over
  // 960. So 1500x1080 and 1501x960 stay at 96, while 1501x961 gets 144. A size of 0x0 also ends at
  // 96.
  EXPECT_EQ(choose_display_dpi(1920, 1080), 144);
  EXPECT_EQ(choose_display_dpi(1366, 768), 96);
  EXPECT_EQ(choose_display_dpi(1500, 1080), 96);
  EXPECT_EQ(choose_display_dpi(1501, 961), 144);
  EXPECT_EQ(choose_display_dpi(1501, 960), 96);
  EXPECT_EQ(choose_display_dpi(0, 0), 96);
  // The accepted values are steps of 24 from 48 to 192; 240 is such a step too, but past the end.
  for (int dpi : {48, 72, 96, 120, 144, 168, 192}) EXPECT_TRUE(is_supported_dpi(dpi));
  for (int dpi : {0, 95, 97, 100, 240, -96}) EXPECT_FALSE(is_supported_dpi(dpi));
}

TEST(RouteTable, TrayMenuOpensAwayFromThePanel) {
  const ScreenRect screen{0, 0, 1920, 1080};
  // The second rectangle is the panel. A bottom strip also touches the left and right sides of the
  // screen, so touching a side is not enough to name the edge; an empty rectangle gives kNone.
  EXPECT_EQ(panel_edge(screen, {0, 1040, 1920, 1080}), PanelEdge::kBottom);
  EXPECT_EQ(panel_edge(screen, {0, 0, 1920, 32}), PanelEdge::kTop);
  EXPECT_EQ(panel_edge(screen, {0, 0, 60, 1080}), PanelEdge::kLeft);
  EXPECT_EQ(panel_edge(screen, {1860, 0, 1920, 1080}), PanelEdge::kRight);
  EXPECT_EQ(panel_edge(screen, {}), PanelEdge::kNone);

  const int w = 160, h = 120;
  // Bottom panel: above the cursor.
  ScreenPoint p = tray_menu_position({1800, 1060}, w, h, screen, PanelEdge::kBottom);
  EXPECT_EQ(p.y, 1060 - h);
  // 1800 + 160 would reach 1960, so x has to move left to 1760 or less.
  EXPECT_LE(p.x + w, 1920);
  // Top panel: below the cursor.
  p = tray_menu_position({1800, 10}, w, h, screen, PanelEdge::kTop);
  EXPECT_EQ(p.y, 10);
  // Right panel: to the left of the cursor.
  p = tray_menu_position({1900, 500}, w, h, screen, PanelEdge::kRight);
  EXPECT_EQ(p.x, 1900 - w);
  EXPECT_EQ(p.y, 500);
  // Left panel: to the right.
  p = tray_menu_position({20, 500}, w, h, screen, PanelEdge::kLeft);
  EXPECT_EQ(p.x, 20);
  // Never off the screen.
  p = tray_menu_position({1919, 1079}, w, h, screen, PanelEdge::kNone);
  // Opening at the cursor would overrun both sides, so the corner is pulled back to 1760, 960.
  EXPECT_EQ(p.x, 1920 - w);
  EXPECT_EQ(p.y, 1080 - h);
  p = tray_menu_position({5, 5}, w, h, screen, PanelEdge::kBottom);
  // Above the cursor would be 5 - 120 = -115, which is clamped to the top.
  EXPECT_EQ(p.y, 0);
}

}  // namespace
}  // namespace zova::shell
