#include "input/key_labels.h"

#include "input/key_tables.h"
#include "input/keyboard_keys.h"

namespace zova::input {
namespace {

// The literal text of a category that is switched off or unknown.
constexpr const char* kOffText = "关闭";
constexpr const char* kNothing = "com_key_nothing";
constexpr std::uint8_t kShortcutModifier = 0x10;

KeyLabel names(std::vector<std::string> keys) {
  KeyLabel label;
  label.name_keys = std::move(keys);
  return label;
}

KeyLabel name(const char* key) {
  return names({key});
}

// A lookup that found nothing: the key shows the layout's own text rather than a stale one.
KeyLabel cleared() {
  return names({});
}

KeyLabel text(std::string literal) {
  KeyLabel label;
  label.kind = KeyLabel::Kind::kText;
  label.text = std::move(literal);
  return label;
}

KeyLabel kept() {
  KeyLabel label;
  label.kind = KeyLabel::Kind::kKeep;
  return label;
}

KeyLabel from_table(std::span<const CodeRow> table, const KeyActionRecord& record) {
  const int row = find_code_row(table, record);
  return row < 0 ? cleared() : name(table[static_cast<size_t>(row)].name_key);
}

// Keyboard keys: the row that matches exactly, else the keys that make up the combination
// (a modifier row by its bit, a key row by its usage), a shortcut named as such.
KeyLabel keyboard_label(const KeyActionRecord& record) {
  for (int row = 0; row < kKeyboardKeyRows; ++row) {
    const KeyActionRecord action = keyboard_key_action(row);
    if (action.param1 == record.param1 && action.param2 == record.param2)
      return names({keyboard_key_name(row)});
  }
  if (record.param1 == 0 && record.param2 == 0) return name(kNothing);
  // A zero parameter matches nothing here: every plain key has modifier 0 and every modifier
  // has usage 0, and they must not all join the label.
  const bool by_modifier = record.param1 != 0 && record.param1 != kShortcutModifier;
  const bool by_usage = record.param2 != 0;
  std::vector<std::string> parts;
  for (int row = 0; row < kKeyboardKeyRows; ++row) {
    const KeyActionRecord action = keyboard_key_action(row);
    if (action.category != record.category) continue;
    if ((by_modifier && action.param1 == record.param1) ||
        (by_usage && action.param2 == record.param2))
      parts.push_back(keyboard_key_name(row));
  }
  if (!parts.empty()) {
    const int shortcut = find_code_row(shortcut_rows(), record);
    if (shortcut >= 0) return name(shortcut_rows()[static_cast<size_t>(shortcut)].name_key);
  }
  return names(std::move(parts));
}

// Special keys: the special function table by category and parameter 1, else the keyboard key
// table by all three.
KeyLabel special_label(const KeyActionRecord& record) {
  for (const CodeRow& row : special_function_rows()) {
    if (row.category == record.category && row.param1 == record.param1) return name(row.name_key);
  }
  for (int row = 0; row < kKeyboardKeyRows; ++row) {
    if (keyboard_key_action(row).same_function(record)) return names({keyboard_key_name(row)});
  }
  return cleared();
}

}  // namespace

KeyLabel key_label(const KeyActionRecord& record, int device_type,
                   const std::vector<std::string>& macro_names) {
  switch (record.category) {
    case 0x00:
    case 0x20:
      return keyboard_label(record);
    case 0x10:
      for (const CodeRow& row : mouse_button_rows()) {
        if (row.param1 == record.param1) return name(row.name_key);
      }
      return cleared();
    case 0x11:
      return name(record.param2 & 0x80 ? "mouse_key_right_Swing" : "mouse_key_left_Swing");
    case 0x12:
      return name(record.param2 & 0x80 ? "mouse_key_down_Swing" : "mouse_key_up_Swing");
    case 0x13:
      for (const CodeRow& row : dpi_action_rows()) {
        if (row.param1 == record.param1) return name(row.name_key);
      }
      return cleared();
    case 0x14:
      return name("mouse_key_fire_key");
    case 0x16:
      return name("mouse_key_DPI_shift");
    case 0x23:
      for (const CodeRow& row : special_function_rows()) {
        if (row.category == record.category && row.param1 == record.param1 &&
            row.param2 == record.param2)
          return name(row.name_key);
      }
      return cleared();
    case 0x22:
      return from_table(shortcut_function_rows(), record);
    case 0x30:
      return from_table(media_rows(), record);
    case 0x40:
      return from_table(system_rows(), record);
    case kCategoryMacro:
    case kCategoryMacroRepeat:
      if (record.param1 < macro_names.size()) return text(macro_names[record.param1]);
      return cleared();
    case 0x72:
      if (device_type != kMouseType) return text(kOffText);
      if (record.param1 < gun_names().size()) return name(gun_names()[record.param1]);
      return cleared();
    case 0xD0:
      if (device_type != kKeyboardType) return text(kOffText);
      return special_label(record);
    case 0xA0:
      return special_label(record);
    case 0x21:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0:
      return kept();
    default:
      return text(kOffText);
  }
}

std::string label_text(const KeyLabel& label,
                       const std::function<std::string(const std::string&)>& text_of) {
  if (label.kind == KeyLabel::Kind::kText) return label.text;
  std::string joined;
  for (const std::string& key : label.name_keys) {
    if (!joined.empty()) joined += '+';
    joined += text_of(key);
  }
  return joined;
}

}  // namespace zova::input
