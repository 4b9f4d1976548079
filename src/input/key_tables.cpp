/*
 * Holds the fixed name and code tables behind the key editor's lists and converts between a list
 * row and a key action record. Each accessor hands out a view of one constant array;
 * code_row_action goes from a row to a record, and find_code_row goes back from a record's
 * parameters to a row. The caller picks the table in both directions, because neither function
 * chooses one by category. Nothing here changes at run time, so the calls need no set-up or order.
 */
#include "input/key_tables.h"

namespace zova::input {
namespace {

constexpr std::uint8_t kMouseButton = 0x10;
constexpr std::uint8_t kDpi = 0x13;
constexpr std::uint8_t kKeyboard = 0x20;
constexpr std::uint8_t kShortcutFunction = 0x22;
constexpr std::uint8_t kConsumer = 0x30;
constexpr std::uint8_t kSystem = 0x40;
// Right Ctrl alone as the modifier marks a shortcut.
constexpr std::uint8_t kShortcutModifier = 0x10;

// Parameter 1 is one bit per button, with the same bits the macro recorder uses. The rows follow
// list order, not bit order: row 1 is the middle button with 0x04 and row 2 the right one with
// 0x02.
constexpr CodeRow kMouseButtons[] = {
    {"mouse_key_left", kMouseButton, 0x01, 0},  {"mouse_key_middle", kMouseButton, 0x04, 0},
    {"mouse_key_right", kMouseButton, 0x02, 0}, {"mouse_key_forward", kMouseButton, 0x10, 0},
    {"mouse_key_back", kMouseButton, 0x08, 0},
};

constexpr CodeRow kDpiActions[] = {
    {"mouse_key_DPI_add", kDpi, 1, 0},
    {"mouse_key_DPI_sub", kDpi, 2, 0},
    {"mouse_key_DPI_loop", kDpi, 3, 0},
};

constexpr CodeRow kSystem3[] = {
    {"system_power", kSystem, 0x01, 0},
    {"system_sleep", kSystem, 0x02, 0},
    {"system_wake_up", kSystem, 0x04, 0},
};

// A consumer-control usage: low byte in parameter 1, high byte in parameter 2.
constexpr CodeRow media(const char* name_key, std::uint16_t usage) {
  // media_text, usage 0x0183, becomes 0x83 and 0x01; media_play, 0x00CD, becomes 0xCD and 0x00.
  return {name_key, kConsumer, static_cast<std::uint8_t>(usage & 0xFF),
          static_cast<std::uint8_t>(usage >> 8)};
}

// The keyboard key table carries these same 18 usages in another order, so a row number from one
// table means nothing in the other.
constexpr CodeRow kMedia[] = {
    media("media_text", 0x0183),    media("media_play", 0x00CD),   media("media_stop", 0x00B7),
    media("media_prev", 0x00B6),    media("media_next", 0x00B5),   media("media_vol_sub", 0x00EA),
    media("media_vol_add", 0x00E9), media("media_mute", 0x00E2),   media("web_text", 0x0223),
    media("web_refresh", 0x0227),   media("wed_stop", 0x0226),     media("wed_back", 0x0224),
    media("wed_forward", 0x0225),   media("wed_favorite", 0x022A), media("web_search", 0x0221),
    media("media_mypc", 0x0194),    media("media_calc", 0x0192),   media("media_mail", 0x018A),
};

// Parameter 2 is the key's HID usage: 0x12 in the first row is O, so that row stands for right
// Ctrl+O.
constexpr CodeRow kShortcuts[] = {
    {"custem_open", kKeyboard, kShortcutModifier, 0x12},
    {"custem_new", kKeyboard, kShortcutModifier, 0x11},
    {"custem_undo", kKeyboard, kShortcutModifier, 0x1D},
    {"custem_save", kKeyboard, kShortcutModifier, 0x16},
    {"custem_copy", kKeyboard, kShortcutModifier, 0x06},
    {"custem_cut", kKeyboard, kShortcutModifier, 0x1B},
    {"custem_paste", kKeyboard, kShortcutModifier, 0x19},
    {"custem_find", kKeyboard, kShortcutModifier, 0x09},
    {"custem_select_all", kKeyboard, kShortcutModifier, 0x04},
    {"custem_narrow", kKeyboard, kShortcutModifier, 0x2D},
    {"custem_magnify", kKeyboard, kShortcutModifier, 0x2E},
};

// The first nine shortcuts as device functions: parameter 2 is the function number.
constexpr CodeRow kShortcutFunctions[] = {
    {"custem_open", kShortcutFunction, 0, 0},       {"custem_new", kShortcutFunction, 0, 1},
    {"custem_undo", kShortcutFunction, 0, 2},       {"custem_save", kShortcutFunction, 0, 3},
    {"custem_copy", kShortcutFunction, 0, 4},       {"custem_cut", kShortcutFunction, 0, 5},
    {"custem_paste", kShortcutFunction, 0, 6},      {"custem_find", kShortcutFunction, 0, 7},
    {"custem_select_all", kShortcutFunction, 0, 8},
};

// In the order labels look them up.
constexpr CodeRow kSpecialFunctions[] = {
    {"mouse_key_smart_key", 0xA0, 0x02, 0},
    {"com_key_nothing", 0xA0, 0x00, 0},
    {"mouse_key_DPI_shift", 0x16, 0x00, 0},
    {"show_window", 0x23, 0x00, 0},
};

constexpr const char* kGunNames[] = {"gun_1_txt", "gun_2_txt", "gun_3_txt", "gun_4_txt"};

}  // namespace

// The views point into constants with static storage, so callers may keep them for the whole run.
std::span<const CodeRow> mouse_button_rows() {
  return kMouseButtons;
}
std::span<const CodeRow> dpi_action_rows() {
  return kDpiActions;
}
std::span<const CodeRow> system_rows() {
  return kSystem3;
}
std::span<const CodeRow> media_rows() {
  return kMedia;
}
std::span<const CodeRow> shortcut_rows() {
  return kShortcuts;
}
std::span<const CodeRow> shortcut_function_rows() {
  return kShortcutFunctions;
}
std::span<const CodeRow> special_function_rows() {
  return kSpecialFunctions;
}
std::span<const char* const> gun_names() {
  return kGunNames;
}

KeyActionRecord code_row_action(std::span<const CodeRow> table, int row) {
  KeyActionRecord record;
  if (row < 0 || static_cast<size_t>(row) >= table.size()) return record;
  const CodeRow& code = table[static_cast<size_t>(row)];
  // The key index is the list row here, unlike in keyboard_key_action, which puts a virtual-key
  // code there.
  record.key_index = static_cast<std::uint16_t>(row);
  record.category = code.category;
  record.param1 = code.param1;
  record.param2 = code.param2;
  return record;
}

int find_code_row(std::span<const CodeRow> table, const KeyActionRecord& record) {
  for (size_t i = 0; i < table.size(); ++i) {
    // The category is not compared, so the table must already fit the record: parameters 1 and 0
    // match mouse_key_left, mouse_key_DPI_add and system_power, each in row 0 of its own table.
    if (table[i].param1 == record.param1 && table[i].param2 == record.param2)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace zova::input
