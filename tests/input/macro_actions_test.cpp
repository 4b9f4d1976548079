/*
 * Feeds MacroActionList with made-up hook records and checks the rows that result. StartRecording
 * sets the time mode and the starting tick; KeyEvent and MouseEvent then take a placement, a
 * message, a record and a tick, and return whether they were recorded. The editing tests fill the
 * list with Load or InsertMouseAction and work on the selected row, which the list moves along
 * with its changes. EventsToSave ends the path: it reads the delay texts back into numbers and
 * returns the events, or nothing when there are too many rows.
 */
#include "input/macro_actions.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

namespace zova::input {
namespace {

// Compared as parsed values, so member order does not matter, but types do: Delay is a string
// while Button and Type are numbers.
Json::Value parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

// Hands over a copy of the event, so the conversion cannot alter the row in the list.
Json::Value row_json(const MacroActionList& list, int i) {
  const MacroActionList::Row& row = list.rows()[static_cast<size_t>(i)];
  MacroEvent event = row.event;
  return macro_event_to_json(event, true);
}

KeyboardRecord key(std::uint32_t scan, bool extended = false) {
  KeyboardRecord r;
  r.scan_code = scan;
  r.flags = extended ? kKeyFlagExtended : 0;
  return r;
}

// The number of an X button travels in the high 16 bits of mouse_data: extra 2 becomes 0x20000.
MouseRecord at(int x, int y, std::uint32_t extra = 0) {
  MouseRecord r;
  r.x = x;
  r.y = y;
  r.mouse_data = extra << 16;
  return r;
}

// Left, top, right and bottom of the stop button on the screen.
constexpr ScreenRect kStop{500, 500, 600, 530};
constexpr std::uint32_t kA = 0x1E;
constexpr std::uint32_t kB = 0x30;

// In real time a row's delay is the wait until the next event, so it is filled in only when that
// event arrives: 1130 - 1010 = 120 goes to the down row, and the last row keeps 0. The 10 ms
// between the start and the first key are not stored in a row.
TEST(MacroRecording, KeyDownAndUpInRealTime) {
  MacroActionList list;
  list.StartRecording(TimeMode::kRealTime, 1000);
  EXPECT_TRUE(list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 1010));
  EXPECT_TRUE(list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 1130));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(row_json(list, 0), parse(R"({"Action":"down","Button":4,"Delay":"120","Type":10})"));
  EXPECT_EQ(row_json(list, 1), parse(R"({"Action":"up","Button":4,"Delay":"0","Type":10})"));
  EXPECT_EQ(list.rows()[0].delay_text, "120");
  EXPECT_EQ(list.rows()[1].delay_text, "0");
  EXPECT_EQ(list.rows()[0].name_key, "keyboard_key_A");
  EXPECT_EQ(list.selected(), 1);
}

// Held keys send repeated downs. Three downs, an up and a down leave three rows, because a down
// counts again only after the release.
TEST(MacroRecording, AutoRepeatGivesOneDownAndOneUp) {
  MacroActionList list;
  list.StartRecording(TimeMode::kNoDelay, 0);
  for (int i = 0; i < 3; ++i) list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 0);
  // Pressed again after the release: recorded again.
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0);
  ASSERT_EQ(list.count(), 3);
  EXPECT_TRUE(list.rows()[0].event.down);
  EXPECT_FALSE(list.rows()[1].event.down);
  EXPECT_TRUE(list.rows()[2].event.down);
}

// Type 9 rows hold a modifier bit in Button, 2 for Left Shift and 16 for Right Ctrl, where type 10
// rows hold a usage. The system messages sent while Alt is held are recorded as ordinary downs and
// ups.
TEST(MacroRecording, ModifiersAndSystemKeys) {
  MacroActionList list;
  list.StartRecording(TimeMode::kNoDelay, 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(0x2A), 0);           // Left Shift
  list.KeyEvent(Placement::kAppend, kMsgSysKeyDown, key(0x1D, true), 0);  // Right Ctrl, Alt held
  list.KeyEvent(Placement::kAppend, kMsgSysKeyUp, key(0x1D, true), 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(0x7F), 0);  // not a key of the table
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(row_json(list, 0), parse(R"({"Action":"down","Button":2,"Delay":"0","Type":9})"));
  EXPECT_EQ(list.rows()[0].name_key, "keyboard_key_LShift");
  EXPECT_EQ(row_json(list, 1), parse(R"({"Action":"down","Button":16,"Delay":"0","Type":9})"));
  EXPECT_FALSE(list.rows()[2].event.down);
}

// The ticks 5, 900 and 4000 have no influence in this mode; each row gets the 30 read before
// recording began, the last one included.
TEST(MacroRecording, FixedDelayOnEveryRow) {
  MacroActionList list;
  EXPECT_TRUE(list.ReadFixedDelay("30").changed);
  list.StartRecording(TimeMode::kFixedDelay, 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 5);
  list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 900);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kB), 4000);
  ASSERT_EQ(list.count(), 3);
  for (const auto& row : list.rows()) {
    EXPECT_EQ(row.delay_text, "30");
    EXPECT_EQ(row.event.delay, 30);
  }
}

// Differences are taken in unsigned 32-bit arithmetic, so a wrapped counter still gives the true
// gap: 100 - 0xFFFFFF00 is 356.
TEST(MacroRecording, LongGapsSaturate) {
  MacroActionList list;
  list.StartRecording(TimeMode::kRealTime, 0xFFFFFF00u);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0xFFFFFF00u);
  // The tick counter wrapped: 0x100 + 100 ms later.
  list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 100);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kB), 100 + 70000);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.rows()[0].delay_text, "356");
  // 70000 is held at the 16-bit maximum; cutting it to 16 bits would give 4464.
  EXPECT_EQ(list.rows()[1].delay_text, "65535");
}

// The range is 10 to 65535. A value below it is raised with a message, while one above it is
// lowered silently, even when the digits do not fit into 64 bits.
TEST(MacroRecording, FixedDelayIsKeptInItsRange) {
  struct Case {
    const char* text;
    std::int64_t value;
    const char* shown;
    const char* message;
  };
  const Case cases[] = {
      {"5", 10, "10", "message_text_31"}, {"70000", 65535, "65535", ""},
      {"0", 10, "10", "message_text_31"}, {"10", 10, "10", ""},
      {"65535", 65535, "65535", ""},      {"123456789012345678901", 65535, "65535", ""},
  };
  for (const Case& c : cases) {
    // A fresh list per case, so each read starts from the default of 50.
    MacroActionList list;
    const FixedDelayRead read = list.ReadFixedDelay(c.text);
    EXPECT_EQ(read.value, c.value) << c.text;
    EXPECT_EQ(list.fixed_delay(), c.value) << c.text;
    EXPECT_EQ(read.text, c.shown) << c.text;
    EXPECT_EQ(read.message_key, c.message) << c.text;
  }
  MacroActionList list;
  const FixedDelayRead same = list.ReadFixedDelay("50");  // the default: nothing changes
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(same.message_key, "");
}

// Follows one list through the placements. The two appended rows become three with the insert
// before, and four with the insert after; replacing adds none.
TEST(MacroRecording, PlacementsBeforeAfterAndReplace) {
  MacroActionList list;
  list.StartRecording(TimeMode::kNoDelay, 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 0);
  list.Select(1);
  // Before: the new row takes index 1, the old row 1 moves to 2 and stays selected.
  EXPECT_TRUE(list.KeyEvent(Placement::kBefore, kMsgKeyDown, key(kB), 0));
  EXPECT_EQ(list.rows()[1].name_key, "keyboard_key_B");
  EXPECT_EQ(list.selected(), 2);
  // After: the new row follows the selection and becomes selected.
  list.Select(0);
  EXPECT_TRUE(list.KeyEvent(Placement::kAfter, kMsgKeyDown, key(0x2E), 0));  // C
  EXPECT_EQ(list.rows()[1].name_key, "keyboard_key_C");
  EXPECT_EQ(list.selected(), 1);
  // Replace: the key changes, direction and delay stay.
  list.SetDelayText(1, "77");
  list.Select(1);
  // An up message on a down row: only type, button and name are taken from the new key.
  EXPECT_TRUE(list.KeyEvent(Placement::kReplace, kMsgKeyUp, key(0x2A), 0));  // Left Shift
  EXPECT_EQ(list.rows()[1].event.type, kEventModifier);
  EXPECT_EQ(list.rows()[1].event.button, 2);
  EXPECT_TRUE(list.rows()[1].event.down);
  EXPECT_EQ(list.rows()[1].delay_text, "77");
  EXPECT_EQ(list.count(), 4);
  // Without a selection these placements do nothing.
  list.Select(-1);
  // These keys have not been used before in this test, so the refusal comes from the missing
  // selection and not from the repeat check.
  EXPECT_FALSE(list.KeyEvent(Placement::kBefore, kMsgKeyDown, key(0x20), 0));
  EXPECT_FALSE(list.KeyEvent(Placement::kAfter, kMsgKeyDown, key(0x12), 0));
  EXPECT_FALSE(list.KeyEvent(Placement::kReplace, kMsgKeyDown, key(0x21), 0));
  EXPECT_EQ(list.count(), 4);
}

// X button 2 is forward with bit 0x10 and X button 1 is back with bit 0x08. The list is new for
// each case, which also shows that a release is recorded without a press before it.
TEST(MacroRecording, MouseButtons) {
  struct Case {
    std::uint32_t message;
    std::uint32_t extra;
    int button;
    bool down;
    const char* name;
  };
  const Case cases[] = {
      {kMsgLButtonDown, 0, 0x01, true, "mouse_key_left"},
      {kMsgRButtonUp, 0, 0x02, false, "mouse_key_right"},
      {kMsgMButtonDown, 0, 0x04, true, "mouse_key_middle"},
      {kMsgXButtonDown, 2, 0x10, true, "mouse_key_forward"},
      {kMsgXButtonUp, 1, 0x08, false, "mouse_key_back"},
  };
  for (const Case& c : cases) {
    MacroActionList list;
    list.StartRecording(TimeMode::kNoDelay, 0);
    // Asserted, because rows()[0] below does not exist if nothing was recorded.
    ASSERT_TRUE(list.MouseEvent(Placement::kAppend, c.message, at(1, 1, c.extra), 0, kStop))
        << c.name;
    EXPECT_EQ(list.rows()[0].event, (MacroEvent{kEventMouseButton, c.button, c.down, 0}));
    EXPECT_EQ(list.rows()[0].name_key, c.name);
  }
  MacroActionList list;
  // There is no X button 3, so the message adds no row.
  EXPECT_FALSE(list.MouseEvent(Placement::kAppend, kMsgXButtonDown, at(1, 1, 3), 0, kStop));
  EXPECT_FALSE(list.MouseEvent(Placement::kAppend, 0x020A, at(1, 1), 0, kStop));  // wheel
  EXPECT_EQ(list.count(), 0);
}

// The insert goes to index 1 and pushes the selected row to 2, as it does for keys.
TEST(MacroRecording, RightButtonInsertedBeforeSelection) {
  MacroActionList list;
  list.StartRecording(TimeMode::kNoDelay, 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyUp, key(kA), 0);
  list.Select(1);
  EXPECT_TRUE(list.MouseEvent(Placement::kBefore, kMsgRButtonDown, at(100, 200), 0, kStop));
  EXPECT_EQ(list.rows()[1].name_key, "mouse_key_right");
  // The same message again for this placement is a repeat.
  EXPECT_FALSE(list.MouseEvent(Placement::kBefore, kMsgRButtonDown, at(100, 200), 0, kStop));
  EXPECT_EQ(list.count(), 3);
}

// Only the left button within the rectangle is dropped, both press and release, so that ending a
// recording leaves no trace in the macro.
TEST(MacroRecording, TheClickOnTheStopButtonIsNotRecorded) {
  MacroActionList list;
  list.StartRecording(TimeMode::kNoDelay, 0);
  EXPECT_FALSE(list.MouseEvent(Placement::kAppend, kMsgLButtonDown, at(510, 510), 0, kStop));
  EXPECT_FALSE(list.MouseEvent(Placement::kAppend, kMsgLButtonUp, at(510, 510), 0, kStop));
  // Another button there, or the left one elsewhere, is recorded.
  EXPECT_TRUE(list.MouseEvent(Placement::kAppend, kMsgRButtonDown, at(510, 510), 0, kStop));
  // x = 600 is the right edge, which no longer belongs to the button.
  EXPECT_TRUE(list.MouseEvent(Placement::kAppend, kMsgLButtonDown, at(600, 510), 0, kStop));
  EXPECT_EQ(list.count(), 2);
}

// 250 rows is the limit. A further event still reports true and adds a row, but that row is
// flagged as overflow, and EventsToSave leaves such rows out.
TEST(MacroRecording, PastTheLimitOverflowMarkersAreAdded) {
  MacroActionList list;
  std::vector<MacroEvent> events(250, MacroEvent{kEventKey, 4, true, 0});
  list.Load(events);
  list.StartRecording(TimeMode::kNoDelay, 0);
  EXPECT_TRUE(list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kB), 0));
  ASSERT_EQ(list.count(), 251);
  EXPECT_TRUE(list.rows()[250].overflow);
}

// Each insert goes below the selection and then becomes the selection, so a press and release land
// in order: from row 2 the press takes 3 and the release 4. Inserted rows start with a delay of
// 50, and no StartRecording is needed.
TEST(MacroEditing, LeftClickInsertedAfterRowTwo) {
  MacroActionList list;
  list.Load(std::vector<MacroEvent>(4, MacroEvent{kEventKey, 4, true, 0}));
  list.Select(2);
  EXPECT_TRUE(list.InsertMouseAction(kMsgLButtonDown, 0));
  EXPECT_TRUE(list.InsertMouseAction(kMsgLButtonUp, 0));
  ASSERT_EQ(list.count(), 6);
  EXPECT_EQ(row_json(list, 3), parse(R"({"Action":"down","Button":1,"Delay":"50","Type":1})"));
  EXPECT_EQ(row_json(list, 4), parse(R"({"Action":"up","Button":1,"Delay":"50","Type":1})"));
  EXPECT_EQ(list.rows()[3].delay_text, "50");
  EXPECT_EQ(list.selected(), 4);
}

TEST(MacroEditing, InsertPositionsWithoutSelection) {
  MacroActionList list;
  EXPECT_TRUE(list.InsertMouseAction(kMsgXButtonDown, kVariantBack));  // empty list: top
  EXPECT_TRUE(list.InsertMouseAction(kMsgLButtonDown, 0));
  // Clearing the selection makes the next insert go between the two rows, giving back, right,
  // left.
  list.Select(-1);
  EXPECT_TRUE(list.InsertMouseAction(kMsgRButtonDown, 0));  // after row 0
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.rows()[0].name_key, "mouse_key_back");
  EXPECT_EQ(list.rows()[1].name_key, "mouse_key_right");
  EXPECT_EQ(list.rows()[2].name_key, "mouse_key_left");
  EXPECT_FALSE(list.InsertMouseAction(0x020A, 0));
  EXPECT_FALSE(list.InsertMouseAction(kMsgXButtonDown, 5));
}

// The distance is stored in button and held to 0 to 255, so 300 becomes 255 and -5 becomes 0. The
// direction is split over two fields: type 4 is horizontal and 5 vertical, and down is true for
// left and up.
TEST(MacroEditing, PointerMovesAreKeptInTheirField) {
  struct Case {
    int variant;
    int distance;
    int type;
    bool down;
    int button;
    const char* name;
  };
  const Case cases[] = {
      {kMoveLeft, 20, 4, true, 20, "mouse_move_to_left_text"},
      {kMoveRight, 300, 4, false, 255, "mouse_move_to_right_text"},
      {kMoveUp, -5, 5, true, 0, "mouse_move_to_up_text"},
      {kMoveDown, 255, 5, false, 255, "mouse_move_to_down_text"},
  };
  for (const Case& c : cases) {
    MacroActionList list;
    ASSERT_TRUE(list.InsertMouseAction(kMsgMouseMove, c.variant, c.distance));
    EXPECT_EQ(list.rows()[0].event, (MacroEvent{c.type, c.button, c.down, 50})) << c.name;
    EXPECT_EQ(list.rows()[0].name_key, c.name);
  }
}

TEST(MacroEditing, MovesAndDeletes) {
  MacroActionList list;
  std::vector<MacroEvent> events;
  for (int usage = 4; usage < 8; ++usage) events.push_back({kEventKey, usage, true, 0});
  list.Load(events);
  // Spells the row order with one letter per usage, 4 as a up to 7 as d.
  auto order = [&] {
    std::string s;
    for (const auto& row : list.rows()) s += static_cast<char>('a' + row.event.button - 4);
    return s;
  };
  list.Select(0);
  EXPECT_FALSE(list.MoveUp());  // the first row stays
  EXPECT_TRUE(list.MoveDown());
  EXPECT_EQ(order(), "bacd");
  EXPECT_EQ(list.selected(), 1);
  // The selection travels with the moved row: a sits at index 1 here and goes to the end, where
  // the next MoveDown has nowhere to go and returns false.
  EXPECT_TRUE(list.MoveToBottom());
  EXPECT_EQ(order(), "bcda");
  EXPECT_FALSE(list.MoveDown());
  EXPECT_TRUE(list.MoveToTop());
  EXPECT_EQ(order(), "abcd");
  list.Select(-1);
  EXPECT_FALSE(list.DeleteSelected());
  EXPECT_FALSE(list.MoveUp());
  // Index 2 of abcd is c, so abd remains.
  list.Select(2);
  EXPECT_TRUE(list.DeleteSelected());
  EXPECT_EQ(order(), "abd");
  list.DeleteAll();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.selected(), -1);
}

// EventsToSave changes the list when it refuses: the first call cuts 251 rows to 250 and returns
// nothing, so the same call succeeds the second time.
TEST(MacroSaving, MoreThan250RowsAreTrimmedAndNotSaved) {
  MacroActionList list;
  list.Load(std::vector<MacroEvent>(251, MacroEvent{kEventKey, 4, true, 0}));
  EXPECT_FALSE(list.EventsToSave().has_value());
  EXPECT_EQ(list.count(), 250);
  EXPECT_TRUE(list.EventsToSave().has_value());
}

// SetDelayText only stores what was typed. Saving turns it into a number, with an empty text as 0
// and 70000 as 65535, and writes the corrected text back to the row.
TEST(MacroSaving, DelaysComeFromTheEdits) {
  MacroActionList list;
  list.Load({{kEventKey, 4, true, 0}, {kEventKey, 4, false, 0}, {kEventKey, 5, true, 0}});
  list.SetDelayText(0, "");
  list.SetDelayText(1, "70000");
  list.SetDelayText(2, "42");
  const auto saved = list.EventsToSave();
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->size(), 3u);
  EXPECT_EQ((*saved)[0].delay, 0);
  EXPECT_EQ((*saved)[1].delay, 65535);
  EXPECT_EQ((*saved)[2].delay, 42);
  EXPECT_EQ(list.rows()[0].delay_text, "0");
  EXPECT_EQ(list.rows()[1].delay_text, "65535");
}

TEST(MacroSaving, AnOverflowRowAmongTheRowsDropsNothingAfterIt) {
  // 250 rows, one more recorded (a marker), the marker moved up between real rows and the
  // first row deleted: 250 rows with the marker at 248.
  MacroActionList list;
  list.Load(std::vector<MacroEvent>(250, MacroEvent{kEventKey, 6, true, 0}));
  list.StartRecording(TimeMode::kNoDelay, 0);
  list.KeyEvent(Placement::kAppend, kMsgKeyDown, key(kA), 0);
  // The marker was appended at index 250. Moving it up puts it at 249, and deleting row 0 brings
  // it to 248, with one real row left behind it.
  list.Select(250);
  ASSERT_TRUE(list.MoveUp());
  list.Select(0);
  ASSERT_TRUE(list.DeleteSelected());
  ASSERT_TRUE(list.rows()[248].overflow);
  const auto saved = list.EventsToSave();
  // The marker counts as a row for the limit, and 250 rows are still allowed.
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->size(), 249u);  // every real row, also the one after the marker
}

// Load also derives the names: an event of type 0 gets the cursor text, while type 2 has no name
// and gets an empty one.
TEST(MacroLoading, DelaysAboveTheLimitShowAsTheLimit) {
  MacroActionList list;
  list.Load({{kEventKey, 4, true, 70000}, {0, 0, false, 3}, {2, 1, true, 0}});
  EXPECT_EQ(list.rows()[0].delay_text, "65535");
  EXPECT_EQ(list.rows()[1].name_key, "mouse_cursor_text");
  EXPECT_EQ(list.rows()[2].name_key, "");
}

}  // namespace
}  // namespace zova::input
