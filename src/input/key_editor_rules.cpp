/*
 * Translates between the compact action record of a key and the values shown on the editor's
 * pages. show_record picks a page through page_of_record and fills that page's fields, while
 * build_record reads the fields of view.page and packs them back into a record. capture_key takes
 * a pressed key, puts it into the view and a copy of the slot, and finishes through build_record.
 * The KeyEditorView is the shared state, so its page and fields must be set before a record is
 * built. Encoding and decoding mirror each other and have to be changed together.
 */
#include "input/key_editor_rules.h"

#include <algorithm>
#include <span>

#include "input/key_tables.h"
#include "input/keyboard_keys.h"

namespace zova::input {
namespace {

// The category values are written by build_record and matched again by page_of_record.
constexpr std::uint8_t kTilt = 0x11;
constexpr std::uint8_t kWheel = 0x12;
constexpr std::uint8_t kRapidFire = 0x14;
constexpr std::uint8_t kKeyboard = 0x20;
constexpr std::uint8_t kGun = 0x72;
// A param1 value rather than a category: it sends a keyboard record to the shortcut page.
constexpr std::uint8_t kShortcutModifier = 0x10;
constexpr std::uint8_t kDirectionBit = 0x80;
constexpr int kMinInterval = 10;
// Tilt and wheel counts have seven bits; the eighth is the direction.
constexpr int kMaxStepCount = 0x7F;
constexpr int kMaxNibble = 0x0F;
constexpr int kMaxByte = 0xFF;
// The modifier choices that stand for a modifier row, counted from 1.
constexpr int kModifierKinds = 4;

// The leading decimal digits of `text` (0 when there are none), held within [low, high].
int decimal(const std::string& text, int low, int high) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capping after each digit keeps long input from overflowing. With high = 255, "999" goes 9,
    // 99, 255 and stays there.
    value = std::min<long long>(value * 10 + (c - '0'), high);
  }
  return static_cast<int>(std::clamp<long long>(value, low, high));
}

std::string number_text(int value) {
  return std::to_string(value);
}

// The record's extra field is left alone, so a caller that wants it changed has to copy it
// separately.
void set_action(KeyActionRecord& record, std::uint8_t category, std::uint8_t param1,
                std::uint8_t param2) {
  record.category = category;
  record.param1 = param1;
  record.param2 = param2;
}

void set_action(KeyActionRecord& record, const KeyActionRecord& action) {
  set_action(record, action.category, action.param1, action.param2);
}

// Delay goes into the high four bits and speed into the low four. Each is held to 15 so they
// cannot overlap: delay "3" and speed "5" give 0x35.
std::uint8_t step_speed(const std::string& delay, const std::string& speed) {
  return static_cast<std::uint8_t>(decimal(delay, 0, kMaxNibble) << 4 |
                                   decimal(speed, 0, kMaxNibble));
}

// The table of a page that is one list over a table; empty for other pages.
std::span<const CodeRow> table_of_page(int page) {
  switch (page) {
    case kPageMouseButton:
      return mouse_button_rows();
    case kPageDpi:
      return dpi_action_rows();
    case kPageMedia:
      return media_rows();
    case kPageSystem:
      return system_rows();
    case kPageShortcut:
      return shortcut_rows();
    default:
      return {};
  }
}

// Has to cover the same pages as table_of_page, since build_record and show_record dereference the
// result without a null check.
int* row_of_page(KeyEditorView& view, int page) {
  switch (page) {
    case kPageMouseButton:
      return &view.mouse_button;
    case kPageDpi:
      return &view.dpi_action;
    case kPageMedia:
      return &view.media;
    case kPageSystem:
      return &view.system;
    case kPageShortcut:
      return &view.shortcut;
    default:
      return nullptr;
  }
}

// The first keyboard key table row from `first` on that matches.
template <typename Match>
int find_key_row(int first, int last, Match match) {
  for (int row = first; row < last; ++row) {
    if (match(keyboard_key_action(row))) return row;
  }
  return -1;
}

void show_keyboard(KeyEditorView& view, KeyActionRecord& current, const KeyActionRecord& record,
                   const NameText& text_of) {
  // Without a modifier, the key is looked up by param2 over the whole table, modifier rows
  // included.
  if (record.param1 == 0) {
    const int row = find_key_row(0, kKeyboardKeyRows, [&](const KeyActionRecord& a) {
      return a.param1 == 0 && a.param2 == record.param2;
    });
    // An unlisted key empties the fields and also clears both parameters in the record handed
    // back, so the caller's record agrees with the empty display.
    if (row < 0) {
      view.modifier_choice = -1;
      view.key_text.clear();
      current.param1 = 0;
      current.param2 = 0;
      return;
    }
    view.modifier_choice = 0;
    view.key_text = text_of(keyboard_key_name(row));
    return;
  }
  // Values above the highest single bit cannot be one modifier, so the modifier and key fields
  // stay as they were.
  if (record.param1 > 0x80) return;
  const int modifier = find_key_row(0, kFirstPlainKeyRow, [&](const KeyActionRecord& a) {
    return a.category == kKeyboard && a.param2 == 0 && a.param1 == record.param1;
  });
  // A param1 that matches no modifier row, such as several bits at once, is shown as choice 0.
  view.modifier_choice = modifier < 0 ? 0 : modifier_choice_of_row(modifier);
  const int key = find_key_row(kFirstPlainKeyRow, kKeyboardKeyRows, [&](const KeyActionRecord& a) {
    return a.category == kKeyboard && a.param1 == 0 && a.param2 == record.param2;
  });
  // A modifier alone (or a key the table lacks) shows no key rather than the previous key's.
  view.key_text = key < 0 ? std::string() : text_of(keyboard_key_name(key));
}

// param1 is the macro's index in both categories, but param2 is the mode in one and the repeat
// count in the other. An index at or beyond macro_count shows as -1, no selection.
void show_macro(KeyEditorView& view, const KeyActionRecord& record) {
  const bool known = record.param1 < view.macro_count;
  if (record.category == kCategoryMacro) {
    view.macro = known ? record.param1 : -1;
    view.macro_mode = known ? record.param2 : -1;
    view.cycle_shown = false;
    return;
  }
  view.macro = known ? record.param1 : -1;
  view.cycle_shown = known;
  view.macro_cycle = number_text(record.param2);
  // Selecting this row is what makes build_record choose the repeat category again.
  view.macro_mode = kMacroRepeatRow;
}

}  // namespace

// Rows four apart share a choice: rows 1 and 5 both give 2, since 5 % 4 + 1 = 2.
int modifier_choice_of_row(int row) {
  return (row % kModifierKinds) + 1;
}

// Tilt, wheel and keyboard fields and the current page are not touched. The macro row is -1 when
// there are no macros, which build_record takes as no selection.
void reset_page_values(KeyEditorView& view) {
  view.mouse_button = 0;
  view.dpi_action = 0;
  view.media = 0;
  view.system = 0;
  view.macro = view.macro_count > 0 ? 0 : -1;
  view.macro_mode = 0;
  view.gun = 0;
  view.shortcut = 0;
  view.fire_interval = "50";
  view.fire_count = "2";
  view.macro_cycle = "1";
}

int page_of_record(const KeyActionRecord& record, const KeyActionRecord& factory) {
  // Tested before the category, so a key that does what it did at the factory shows the default
  // page even if its category has a page of its own.
  if (record.same_function(factory) || record.category == 0) return kPageDefault;
  switch (record.category) {
    case 0x10:
      return kPageMouseButton;
    case kTilt:
      return kPageTilt;
    case kWheel:
      return kPageWheel;
    case 0x13:
      return kPageDpi;
    case kRapidFire:
      return kPageRapidFire;
    case kKeyboard:
      return record.param1 == kShortcutModifier ? kPageShortcut : kPageKeyboard;
    case 0x30:
      return kPageMedia;
    case 0x40:
      return kPageSystem;
    case kCategoryMacro:
    case kCategoryMacroRepeat:
      return kPageMacro;
    case kGun:
      return kPageGun;
    case 0xB0:
      return kPageShortcut;
    default:
      return -1;
  }
}

// Starts from slot.current, so whatever a page does not set is carried over. The view is not const
// because the rapid-fire page corrects its interval text and the keyboard page shows its button.
KeyActionRecord build_record(KeyEditorView& view, const KeySlot& slot) {
  KeyActionRecord record = slot.current;
  const int page = view.page;
  switch (page) {
    case kPageMouseButton:
    case kPageDpi:
    case kPageMedia:
    case kPageSystem:
    case kPageShortcut:
      set_action(record, code_row_action(table_of_page(page), *row_of_page(view, page)));
      break;
    case kPageTilt: {
      const int count = decimal(view.tilt_count, 0, kMaxStepCount);
      // Direction 1 sets the top bit over the plain count: 5 becomes 0x85.
      set_action(
          record, kTilt, step_speed(view.tilt_delay, view.tilt_speed),
          static_cast<std::uint8_t>(view.tilt_direction == 1 ? count | kDirectionBit : count));
      break;
    }
    case kPageWheel: {
      const int count = decimal(view.wheel_count, 0, kMaxStepCount);
      // Unlike tilt, direction 1 stores the count as a negative signed byte: for 3, 0x80 - 3 =
      // 0x7D, and with the top bit 0xFD, which is -3.
      set_action(record, kWheel, step_speed(view.wheel_delay, view.wheel_speed),
                 static_cast<std::uint8_t>(
                     view.wheel_direction == 1 ? (0x80 - count) | kDirectionBit : count));
      break;
    }
    case kPageRapidFire: {
      const int interval = decimal(view.fire_interval, kMinInterval, kMaxByte);
      // Writes the value in use back to the view, so typing "5" shows "10". The fire count is
      // limited in the record, but its text is left as typed.
      view.fire_interval = number_text(interval);
      set_action(record, kRapidFire, static_cast<std::uint8_t>(interval),
                 static_cast<std::uint8_t>(decimal(view.fire_count, 0, kMaxByte)));
      break;
    }
    case kPageKeyboard: {
      const int n = view.modifier_choice;
      record.category = kKeyboard;
      // Choice n becomes bit n - 1, so choice 3 gives 4; 0 or a negative choice gives no modifier.
      record.param1 = static_cast<std::uint8_t>(n <= 0 ? 0 : 1 << (n - 1));
      // The key text is not parsed back into a code. While it is non-empty, param2 stays as
      // slot.current has it, which is why capture_key stores the code there first.
      if (view.key_text.empty()) record.param2 = 0;
      view.keyboard_button_shown = true;
      break;
    }
    case kPageMacro: {
      const int r = view.macro >= view.macro_count ? -1 : view.macro;
      // With no valid macro selected, the slot's current action is returned unchanged.
      if (r < 0 || view.macro_count == 0) break;
      if (view.macro_mode == kMacroRepeatRow) {
        set_action(record, kCategoryMacroRepeat, static_cast<std::uint8_t>(r),
                   static_cast<std::uint8_t>(decimal(view.macro_cycle, 0, kMaxByte)));
      } else {
        set_action(record, kCategoryMacro, static_cast<std::uint8_t>(r),
                   static_cast<std::uint8_t>(std::max(view.macro_mode, 0)));
      }
      break;
    }
    case kPageGun:
      set_action(record, kGun, static_cast<std::uint8_t>(std::max(view.gun, 0)), 0);
      break;
    default:  // the factory page and anything unknown
      set_action(record, slot.factory);
      // set_action copies just the category and parameters, so extra needs its own copy to restore
      // the factory action in full.
      record.extra = slot.factory.extra;
      break;
  }
  return record;
}

// Returns the record as given, except that show_keyboard may clear the parameters of a key it
// cannot find.
KeyActionRecord show_record(KeyEditorView& view, const KeyActionRecord& record, const KeySlot& slot,
                            const NameText& text_of) {
  KeyActionRecord current = record;
  const int page = page_of_record(record, slot.factory);
  switch (page) {
    case kPageMouseButton:
    case kPageDpi:
    case kPageMedia:
    case kPageSystem:
    case kPageShortcut:
      // A code missing from the table leaves the earlier row selected.
      if (const int row = find_code_row(table_of_page(page), record); row >= 0)
        *row_of_page(view, page) = row;
      break;
    case kPageTilt:
    case kPageWheel: {
      const bool down = (record.param2 & kDirectionBit) != 0;
      const int low = record.param2 & kMaxStepCount;
      // Undoes the two encodings in build_record: tilt 0x85 gives 5, and wheel 0xFD gives 0x80 -
      // 0x7D = 3.
      const int count = !down ? record.param2 : page == kPageTilt ? low : 0x80 - low;
      std::string& delay = page == kPageTilt ? view.tilt_delay : view.wheel_delay;
      std::string& speed = page == kPageTilt ? view.tilt_speed : view.wheel_speed;
      std::string& edit = page == kPageTilt ? view.tilt_count : view.wheel_count;
      int& direction = page == kPageTilt ? view.tilt_direction : view.wheel_direction;
      delay = number_text(record.param1 >> 4);
      speed = number_text(record.param1 & kMaxNibble);
      direction = down ? 1 : 0;
      edit = number_text(count);
      break;
    }
    case kPageRapidFire:
      view.fire_interval = number_text(record.param1);
      view.fire_count = number_text(record.param2);
      break;
    case kPageKeyboard:
      show_keyboard(view, current, record, text_of);
      break;
    case kPageMacro:
      show_macro(view, record);
      break;
    case kPageGun:
      view.gun = record.param1;
      break;
    default:
      break;
  }
  // An unknown category gives page -1, which hides the editor and leaves the keyboard button's
  // state as it was.
  view.page = page;
  view.editor_shown = page >= 0;
  if (page >= 0) view.keyboard_button_shown = page == kPageKeyboard;
  return current;
}

// The result depends on view.page, which is not set here, so the keyboard page has to be current
// for the key to end up in the record.
std::optional<KeyActionRecord> capture_key(KeyEditorView& view, const KeySlot& slot,
                                           std::uint32_t scan, bool extended,
                                           const NameText& text_of) {
  const std::optional<int> found = find_keyboard_key(scan, extended);
  if (!found) return std::nullopt;
  const int row = *found;
  const KeyActionRecord action = keyboard_key_action(row);
  // Refused before the view is touched, so a key without a keyboard action changes nothing.
  if (action.category != kKeyboard) return std::nullopt;
  // Edits a copy, leaving the caller's slot as it was; the new action reaches the caller through
  // the return value.
  KeySlot edited = slot;
  if (row < kFirstPlainKeyRow) {
    view.modifier_choice = modifier_choice_of_row(row);
    // The empty text makes the keyboard page build a modifier alone, with param2 set to 0.
    view.key_text.clear();
    set_action(edited.current, action);
  } else {
    std::uint8_t modifier = action.param1;
    if (view.modifier_choice < 0) {
      view.modifier_choice = 0;
    } else {
      // Reuses the choice-to-bit step of build_record, so a chosen modifier stays with the new
      // key: choice 2 gives 0x02. The rest of that record is discarded.
      modifier = build_record(view, slot).param1;
    }
    // Must be set before the final build_record, which would clear the new key code if the text
    // were still empty.
    view.key_text = text_of(keyboard_key_name(row));
    set_action(edited.current, kKeyboard, modifier, action.param2);
  }
  return build_record(view, edited);
}

}  // namespace zova::input
