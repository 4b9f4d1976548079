/*
 * Checks how a key's assignment becomes the text shown for it. key_label turns a record, the
 * device type and the macro names into a KeyLabel, which holds name keys, a literal text or the
 * order to keep what is there; label_text then resolves the name keys and joins them. The
 * remaining tests pin the key and code tables, whose rows are addressed by index, so that a
 * reordered row shows up as a failure.
 */
#include "input/key_labels.h"

#include <gtest/gtest.h>

#include "input/key_tables.h"
#include "input/keyboard_keys.h"

namespace zova::input {
namespace {

using Kind = KeyLabel::Kind;

// Packs the three bytes the way the cases write them: 0x20, 0x02, 0x4E give 0x20024E. The key
// index stays 0.
KeyActionRecord rec(std::uint8_t category, std::uint8_t p1, std::uint8_t p2) {
  return KeyActionRecord::from_assignment(0, category << 16 | p1 << 8 | p2);
}

KeyLabel names(std::vector<std::string> keys) {
  return KeyLabel{Kind::kNames, std::move(keys), {}};
}

KeyLabel text(std::string literal) {
  return KeyLabel{Kind::kText, {}, std::move(literal)};
}

TEST(KeyLabels, EveryCategory) {
  const std::vector<std::string> macros = {"First", "Second"};
  struct Case {
    std::uint32_t assignment;
    // Part of the input, since one assignment can read differently per device: 0x720200 is a gun
    // name on a mouse but the fixed "关闭" text on a keyboard, and 0xD0A203 is M3 on a keyboard but
    // that text on a mouse.
    int device_type;
    // An empty name list and kKeep are different results: label_text turns the first into an empty
    // string.
    KeyLabel expected;
  };
  // The top byte is the category and the lower two its parameters. 0x200104 is category 0x20 with
  // modifier bit 0x01 and usage 0x04, so Left Ctrl and A; 0x201012 has the same form but matches a
  // shortcut row, which wins over joining the parts. In 0x112785 the top bit of the last byte
  // selects right, and 0x112705 without it is left. In 0x700102 the middle byte 1 picks the second
  // macro name.
  const Case cases[] = {
      {0x000000, kKeyboardType, names({"com_key_nothing"})},
      {0x200104, kKeyboardType, names({"keyboard_key_LCtrl", "keyboard_key_A"})},
      {0x200004, kKeyboardType, names({"keyboard_key_A"})},
      {0x200200, kKeyboardType, names({"keyboard_key_LShift"})},
      {0x204029, kKeyboardType, names({"keyboard_key_RAlt", "keyboard_key_Esc"})},
      {0x201012, kKeyboardType, names({"custem_open"})},
      {0x201004, kMouseType, names({"custem_select_all"})},
      {0x200032, kKeyboardType, names({"keyboard_key_K42"})},
      {0x100200, kMouseType, names({"mouse_key_right"})},
      {0x101000, kMouseType, names({"mouse_key_forward"})},
      {0x112785, kMouseType, names({"mouse_key_right_Swing"})},
      {0x112705, kMouseType, names({"mouse_key_left_Swing"})},
      {0x1235FD, kMouseType, names({"mouse_key_down_Swing"})},
      {0x123503, kMouseType, names({"mouse_key_up_Swing"})},
      {0x130300, kMouseType, names({"mouse_key_DPI_loop"})},
      {0x140A02, kMouseType, names({"mouse_key_fire_key"})},
      {0x160507, kMouseType, names({"mouse_key_DPI_shift"})},
      {0x220003, kKeyboardType, names({"custem_save"})},
      {0x230000, kKeyboardType, names({"show_window"})},
      {0x30CD00, kKeyboardType, names({"media_play"})},
      {0x308301, kKeyboardType, names({"media_text"})},
      {0x402000, kKeyboardType, names({})},  // no such system code: cleared, not kept
      {0x400200, kKeyboardType, names({"system_sleep"})},
      {0x700102, kKeyboardType, text("Second")},
      {0x710005, kMouseType, text("First")},
      {0x700200, kKeyboardType, names({})},  // macro 2 of 2 does not exist
      {0x720200, kMouseType, names({"gun_3_txt"})},
      {0x720200, kKeyboardType, text("关闭")},
      {0xA00200, kMouseType, names({"mouse_key_smart_key"})},
      {0xA00000, kKeyboardType, names({"com_key_nothing"})},
      {0xA00100, kKeyboardType, names({"keyboard_key_FN"})},
      {0xA01B00, kKeyboardType, names({"keyboard_key_GM"})},
      {0xD0A203, kKeyboardType, names({"keyboard_key_M3"})},
      {0xD0A203, kMouseType, text("关闭")},
      {0x500000, kKeyboardType, KeyLabel{Kind::kKeep, {}, {}}},
      {0xB01012, kMouseType, KeyLabel{Kind::kKeep, {}, {}}},
      {0x990000, kMouseType, text("关闭")},
      {0x200099, kKeyboardType, names({})},  // a usage no key has
  };
  for (const Case& c : cases) {
    const KeyActionRecord r = KeyActionRecord::from_assignment(3, c.assignment);
    EXPECT_EQ(key_label(r, c.device_type, macros), c.expected) << std::hex << c.assignment;
  }
}

TEST(KeyLabels, ComboWithoutOwnRowJoinsOnlyItsParts) {
  // Shift + Page Down: the modifier by its bit and the key by its usage, nothing else.
  EXPECT_EQ(key_label(rec(0x20, 0x02, 0x4E), kKeyboardType, {}),
            names({"keyboard_key_LShift", "keyboard_key_Page Down"}));
}

// Only name keys go through the resolver; a literal such as a macro name is passed on unchanged.
TEST(KeyLabels, TextJoinsResolvedNames) {
  const auto upper = [](const std::string& key) { return "[" + key + "]"; };
  EXPECT_EQ(label_text(names({"a", "b"}), upper), "[a]+[b]");
  EXPECT_EQ(label_text(names({"a"}), upper), "[a]");
  EXPECT_EQ(label_text(names({}), upper), "");
  EXPECT_EQ(label_text(text("walk"), upper), "walk");
}

// Covers both parts of the table: rows 0, 91 and 112 lie within the 113 scan-coded rows, and those
// from 113 on follow them.
TEST(KeyboardKeyTable, RowsWithoutScanCode) {
  struct Case {
    int row;
    const char* name;
    std::uint16_t virtual_key;
    std::uint32_t assignment;
  };
  const Case cases[] = {
      {0, "keyboard_key_LCtrl", 0xA2, 0x200100},
      {91, "keyboard_key_Num Enter", 0x0101, 0x200058},
      {112, "keyboard_key_K151", 0xFF, 0x200090},
      {113, "keyboard_key_K42", 0xBF, 0x200032},
      {114, "keyboard_key_Launch App2", 0xB7, 0x309201},
      {130, "wed_stop", 0xA9, 0x302602},
      {131, "keyboard_key_Launch Media Select", 0xB5, 0x308301},
      {132, "keyboard_key_Power", 0x0103, 0x400100},
      {134, "keyboard_key_Wakeup", 0x0105, 0x400400},
      {135, "keyboard_key_M1", 0, 0xD0A201},
      {139, "keyboard_key_M5", 0, 0xD0A205},
      {140, "keyboard_key_FN", 0, 0xA00100},
      {141, "keyboard_key_GM", 0, 0xA01B00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard_key_name(c.row), c.name) << c.row;
    const KeyActionRecord action = keyboard_key_action(c.row);
    // The action's key index is the virtual key, which needs 16 bits: Num Enter has 0x0101.
    EXPECT_EQ(action.key_index, c.virtual_key) << c.row;
    EXPECT_EQ(action.assignment(), c.assignment) << c.row;
  }
  // The row count is itself the first index out of range; it gives an empty name, and -1 gives an
  // empty record.
  EXPECT_EQ(keyboard_key_name(kKeyboardKeyRows), "");
  EXPECT_EQ(keyboard_key_action(-1), KeyActionRecord{});
  // Capture looks at the scan-coded rows only.
  EXPECT_EQ(keyboard_keys().size(), 113u);
}

TEST(CodeTables, RowsAndOrder) {
  EXPECT_EQ(code_row_action(mouse_button_rows(), 1).assignment(), 0x100400);
  EXPECT_EQ(code_row_action(mouse_button_rows(), 4).assignment(), 0x100800);
  EXPECT_EQ(code_row_action(media_rows(), 10).assignment(), 0x302602);
  EXPECT_EQ(code_row_action(media_rows(), 17).assignment(), 0x308A01);
  EXPECT_EQ(code_row_action(shortcut_rows(), 10).assignment(), 0x20102E);
  EXPECT_EQ(code_row_action(system_rows(), 2).assignment(), 0x400400);
  EXPECT_EQ(code_row_action(dpi_action_rows(), 1).assignment(), 0x130200);
  EXPECT_EQ(code_row_action(shortcut_function_rows(), 8).assignment(), 0x220008);
  // Here the key index is the row number itself, unlike in keyboard_key_action.
  EXPECT_EQ(code_row_action(media_rows(), 5).key_index, 5);
  // 17 is the last of the 18 media rows, so 18 yields the empty record instead of reading past the
  // table.
  EXPECT_EQ(code_row_action(media_rows(), 18), KeyActionRecord{});
  EXPECT_EQ(mouse_button_rows().size(), 5u);
  EXPECT_EQ(media_rows().size(), 18u);
  EXPECT_EQ(shortcut_rows().size(), 11u);
  EXPECT_EQ(gun_names().size(), 4u);
}

}  // namespace
}  // namespace zova::input
