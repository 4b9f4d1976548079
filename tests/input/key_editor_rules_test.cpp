#include "input/key_editor_rules.h"

#include <gtest/gtest.h>

namespace zova::input {
namespace {

KeyActionRecord rec(std::uint32_t assignment, std::uint16_t index = 7) {
  KeyActionRecord r = KeyActionRecord::from_assignment(index, assignment);
  r.extra = 0x5A;  // kept through every build
  return r;
}

// Names resolve to a visible stand-in so a test sees that the text came from the name key.
std::string text_of(const std::string& name_key) {
  return "<" + name_key + ">";
}

struct Editor {
  KeyEditorView view;
  KeySlot slot;
  Editor(std::uint32_t factory, int macros = 3) {
    view.macro_count = macros;
    reset_page_values(view);
    slot.factory = rec(factory);
    slot.current = slot.factory;
  }
  void show(std::uint32_t assignment) {
    slot.current = show_record(view, rec(assignment), slot, text_of);
  }
  KeyActionRecord build() {
    slot.current = build_record(view, slot);
    return slot.current;
  }
};

TEST(KeyEditorRules, EveryPageRoundTrips) {
  struct Case {
    std::uint32_t assignment;
    int page;
  };
  const Case cases[] = {
      {0x100400, kPageMouseButton}, {0x112785, kPageTilt},     {0x1235FD, kPageWheel},
      {0x123503, kPageWheel},       {0x130200, kPageDpi},      {0x140A02, kPageRapidFire},
      {0x200104, kPageKeyboard},    {0x200029, kPageKeyboard}, {0x204004, kPageKeyboard},
      {0x200800, kPageKeyboard},    {0x30E900, kPageMedia},    {0x400400, kPageSystem},
      {0x700102, kPageMacro},       {0x710207, kPageMacro},    {0x720300, kPageGun},
      {0x201012, kPageShortcut},
  };
  for (const Case& c : cases) {
    Editor editor(0x200004);  // factory: A
    editor.show(c.assignment);
    EXPECT_EQ(editor.view.page, c.page) << std::hex << c.assignment;
    EXPECT_TRUE(editor.view.editor_shown);
    const KeyActionRecord built = editor.build();
    // Right-hand modifiers are offered as their kind: Ctrl, Shift, Alt or Win.
    const std::uint32_t expected = c.assignment == 0x204004 ? 0x200404 : c.assignment;
    EXPECT_EQ(built.assignment(), expected) << std::hex << c.assignment;
    EXPECT_EQ(built.key_index, 7);
    EXPECT_EQ(built.extra, 0x5A);
  }
}

TEST(KeyEditorRules, WheelAndTiltFillTheirEdits) {
  Editor editor(0x200004);
  editor.show(0x1235FD);
  EXPECT_EQ(editor.view.wheel_delay, "3");
  EXPECT_EQ(editor.view.wheel_speed, "5");
  EXPECT_EQ(editor.view.wheel_direction, 1);
  EXPECT_EQ(editor.view.wheel_count, "3");
  editor.show(0x112785);
  EXPECT_EQ(editor.view.tilt_delay, "2");
  EXPECT_EQ(editor.view.tilt_speed, "7");
  EXPECT_EQ(editor.view.tilt_direction, 1);
  EXPECT_EQ(editor.view.tilt_count, "5");
}

TEST(KeyEditorRules, EditsAreHeldToTheirByteRanges) {
  struct Case {
    int page;
    const char* text;
    std::uint32_t expected;
  };
  Editor editor(0x200004);
  const Case cases[] = {
      {kPageRapidFire, "7", 0x140A02},    // interval raised to 10
      {kPageRapidFire, "", 0x140A02},     // nothing typed: the least interval
      {kPageRapidFire, "256", 0x14FF02},  // not 0
      {kPageRapidFire, "99999999999999", 0x14FF02},
      {kPageTilt, "256", 0x11007F},  // the count keeps its seven bits
      {kPageWheel, "256", 0x12007F},
      {kPageWheel, "x", 0x120000},
  };
  for (const Case& c : cases) {
    editor.view.page = c.page;
    editor.view.tilt_delay = editor.view.tilt_speed = "0";
    editor.view.wheel_delay = editor.view.wheel_speed = "0";
    editor.view.tilt_direction = editor.view.wheel_direction = 0;
    editor.view.fire_count = "2";
    (c.page == kPageRapidFire ? editor.view.fire_interval
     : c.page == kPageTilt    ? editor.view.tilt_count
                              : editor.view.wheel_count) = c.text;
    EXPECT_EQ(editor.build().assignment(), c.expected) << c.page << " " << c.text;
  }
  editor.view.page = kPageRapidFire;
  editor.view.fire_interval = "7";
  editor.build();
  EXPECT_EQ(editor.view.fire_interval, "10");
  // Delay and speed keep to their nibbles: 16 does not wrap to 0.
  editor.view.page = kPageWheel;
  editor.view.wheel_delay = "16";
  editor.view.wheel_speed = "2";
  editor.view.wheel_count = "1";
  EXPECT_EQ(editor.build().assignment(), 0x12F201);
}

TEST(KeyEditorRules, FactoryPageAndPagelessCategories) {
  Editor editor(0x140A02);
  editor.show(0x140A02);  // equal to the factory record: the factory page whatever its category
  EXPECT_EQ(editor.view.page, kPageDefault);
  editor.show(0x000000);
  EXPECT_EQ(editor.view.page, kPageDefault);
  EXPECT_TRUE(editor.view.editor_shown);
  editor.show(0x550102);  // no page for it: the editor is hidden
  EXPECT_EQ(editor.view.page, -1);
  EXPECT_FALSE(editor.view.editor_shown);
  editor.view.page = kPageDefault;
  editor.slot.current = rec(0x100100);
  EXPECT_EQ(editor.build().assignment(), 0x140A02);
  editor.view.page = 12;  // beyond the pages: the factory record too
  editor.slot.current = rec(0x100100);
  EXPECT_EQ(editor.build().assignment(), 0x140A02);
}

TEST(KeyEditorRules, MacroRowsBeyondTheListSelectNothing) {
  Editor editor(0x200004, 3);
  editor.show(0x700300);  // macro 3 of 0..2
  EXPECT_EQ(editor.view.macro, -1);
  EXPECT_EQ(editor.view.macro_mode, -1);
  EXPECT_FALSE(editor.view.cycle_shown);
  editor.show(0x710209);
  EXPECT_EQ(editor.view.macro, 2);
  EXPECT_EQ(editor.view.macro_mode, kMacroRepeatRow);
  EXPECT_EQ(editor.view.macro_cycle, "9");
  EXPECT_TRUE(editor.view.cycle_shown);
  // Saving with the row just past the list leaves the record as it is.
  editor.slot.current = rec(0x700001);
  editor.view.page = kPageMacro;
  editor.view.macro = 3;
  EXPECT_EQ(editor.build().assignment(), 0x700001);
  editor.view.macro = -1;
  EXPECT_EQ(editor.build().assignment(), 0x700001);
  Editor empty(0x200004, 0);
  empty.view.page = kPageMacro;
  empty.view.macro = 0;
  empty.slot.current = rec(0x100100);
  EXPECT_EQ(empty.build().assignment(), 0x100100);
}

TEST(KeyEditorRules, KeyboardPageTexts) {
  Editor editor(0x200029);
  editor.show(0x200104);
  EXPECT_EQ(editor.view.modifier_choice, 1);
  EXPECT_EQ(editor.view.key_text, "<keyboard_key_A>");
  EXPECT_TRUE(editor.view.keyboard_button_shown);
  editor.show(0x202000);  // right Shift alone: the Shift choice, no key left from before
  EXPECT_EQ(editor.view.modifier_choice, 2);
  EXPECT_EQ(editor.view.key_text, "");
  // A key the table does not know: no choice, no text, and its parameters dropped.
  editor.show(0x200099);
  EXPECT_EQ(editor.view.modifier_choice, -1);
  EXPECT_EQ(editor.view.key_text, "");
  EXPECT_EQ(editor.slot.current.assignment(), 0x200000);
  // Right Ctrl + O is a shortcut.
  editor.show(0x201012);
  EXPECT_EQ(editor.view.page, kPageShortcut);
  EXPECT_EQ(editor.view.shortcut, 0);
  EXPECT_FALSE(editor.view.keyboard_button_shown);
}

TEST(KeyEditorRules, CaptureOfKeys) {
  Editor editor(0x200004);
  editor.view.page = kPageKeyboard;
  editor.view.modifier_choice = -1;
  // Right Shift (scan 0x36, extended): the Shift choice, saved as left Shift.
  auto saved = capture_key(editor.view, editor.slot, 0x36, true, text_of);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->assignment(), 0x200200);
  EXPECT_EQ(editor.view.modifier_choice, 2);
  EXPECT_EQ(editor.view.key_text, "");
  editor.slot.current = *saved;
  // Then F5 with that choice: Shift + F5.
  saved = capture_key(editor.view, editor.slot, 0x3F, false, text_of);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->assignment(), 0x20023E);
  EXPECT_EQ(editor.view.key_text, "<keyboard_key_F5>");
  // A key without a choice takes choice 0.
  editor.view.modifier_choice = -1;
  saved = capture_key(editor.view, editor.slot, 0x1C, true, text_of);  // keypad Enter
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->assignment(), 0x200058);
  EXPECT_EQ(editor.view.modifier_choice, 0);
  // Keys outside the capture rows are ignored and change nothing.
  editor.view.key_text = "kept";
  EXPECT_FALSE(capture_key(editor.view, editor.slot, 0x36, false, text_of));
  EXPECT_FALSE(capture_key(editor.view, editor.slot, 0x00, false, text_of));
  EXPECT_EQ(editor.view.key_text, "kept");
}

TEST(KeyEditorRules, ModifierChoiceOfEveryModifierRow) {
  const int expected[] = {1, 2, 3, 4, 1, 2, 3, 4};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(modifier_choice_of_row(row), expected[row]) << row;
}

TEST(KeyEditorRules, ResetPageValues) {
  KeyEditorView view;
  view.macro_count = 2;
  view.media = 5;
  view.fire_interval = "90";
  view.macro_mode = 4;
  reset_page_values(view);
  EXPECT_EQ(view.media, 0);
  EXPECT_EQ(view.macro, 0);
  EXPECT_EQ(view.macro_mode, 0);
  EXPECT_EQ(view.fire_interval, "50");
  EXPECT_EQ(view.fire_count, "2");
  EXPECT_EQ(view.macro_cycle, "1");
}

}  // namespace
}  // namespace zova::input
