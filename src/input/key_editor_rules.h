#pragma once
// The key editor's rules without its controls: the editor's controls as plain values
// (KeyEditorView), and how a key action record is built from them, shown in them and taken from
// a captured key. CKeySetControlUI copies its controls into a view, runs these and copies the
// view back. Qt-free.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/device_records.h"

namespace zova::input {

// The editor's function pages (the user data of the function list's rows).
enum KeyEditorPage : int {
  kPageDefault = 0,
  kPageMouseButton = 1,
  kPageTilt = 2,
  kPageWheel = 3,
  kPageDpi = 4,
  kPageRapidFire = 5,
  kPageKeyboard = 6,
  kPageMedia = 7,
  kPageSystem = 8,
  kPageMacro = 9,
  kPageGun = 10,
  kPageShortcut = 11,
};
inline constexpr int kPageCount = 12;
// The play-mode row of the macro page that repeats the macro a number of times.
inline constexpr int kMacroRepeatRow = 4;
// Modifier choices: 0 none, 1 Ctrl, 2 Shift, 3 Alt, 4 Win; -1 when no choice is selected.
inline constexpr int kModifierChoices = 5;

struct KeyEditorView {
  int page = kPageDefault;  // the selected function page; -1 for none
  // Selected rows of the lists kept on a table (0 after reset).
  int mouse_button = 0;
  int dpi_action = 0;
  int media = 0;
  int system = 0;
  int shortcut = 0;
  int gun = 0;
  // Tilt and wheel: direction row (tilt 0 left, 1 right; wheel 0 up, 1 down) and the edits.
  int tilt_direction = 0;
  std::string tilt_delay, tilt_speed, tilt_count;
  int wheel_direction = 0;
  std::string wheel_delay, wheel_speed, wheel_count;
  std::string fire_interval, fire_count;
  int modifier_choice = -1;
  std::string key_text;
  // Macro page: selected macro row (-1 none), number of macros, play-mode row, repeat count.
  int macro = -1;
  int macro_count = 0;
  int macro_mode = -1;
  std::string macro_cycle;
  // What is shown.
  bool editor_shown = true;            // the whole editor area
  bool keyboard_button_shown = false;  // the on-screen keyboard button (keyboard page only)
  bool cycle_shown = false;            // the repeat count of the macro page
};

// Display text of a name key.
using NameText = std::function<std::string(const std::string& name_key)>;

// The state the editor's lists and edits take when a profile is loaded or reset.
void reset_page_values(KeyEditorView& view);

// The page a record opens on against the slot's factory record; -1 for a category without one.
int page_of_record(const KeyActionRecord& record, const KeyActionRecord& factory);

// The record the selected page makes from the controls, starting from `slot.current` (its key
// index and extra byte kept). An interval below 10 is raised and the view shows the new value.
KeyActionRecord build_record(KeyEditorView& view, const KeySlot& slot);

// Shows `record` (with `slot.factory` as the factory record) in the view; returns the editor's
// current record, whose parameters become 0 when a keyboard record names no known key.
KeyActionRecord show_record(KeyEditorView& view, const KeyActionRecord& record, const KeySlot& slot,
                            const NameText& text_of);

// A key captured while the key text has the focus: the record to save (from a fresh build of
// the view), or nothing when the key is not a keyboard key of the capture rows.
std::optional<KeyActionRecord> capture_key(KeyEditorView& view, const KeySlot& slot,
                                           std::uint32_t scan, bool extended,
                                           const NameText& text_of);

// The modifier choice of a modifier row of the keyboard key table (rows 0 to 7): 1 Ctrl,
// 2 Shift, 3 Alt, 4 Win for the left and the right keys alike.
int modifier_choice_of_row(int row);

}  // namespace zova::input
