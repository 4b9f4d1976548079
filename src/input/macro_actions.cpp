/*
 * Turns keyboard and mouse events into the rows of a macro, and edits, loads and saves those rows.
 * A hook event passes through KeyEvent or MouseEvent, which drop repeats and translate it, then
 * through Record, which places the row and writes the elapsed time into the row before it. Menu
 * actions bypass the recorder and enter through InsertMouseAction. The methods share the row list
 * and the selection. A delay exists both as number and as text, and EventsToSave settles the
 * number from the text.
 */
#include "input/macro_actions.h"

#include <algorithm>
#include <utility>

#include "input/keyboard_keys.h"

namespace zova::input {
namespace {

// Mouse buttons of the action rows.
constexpr int kButtonLeft = 0x01;
constexpr int kButtonRight = 0x02;
constexpr int kButtonMiddle = 0x04;
constexpr int kButtonBack = 0x08;
constexpr int kButtonForward = 0x10;

// The main buttons' messages: button and direction.
struct ButtonRow {
  std::uint32_t message;
  int button;
  bool down;
};
// The extra buttons are absent because their message does not tell which button it was;
// extra_button_event takes the button from its caller.
constexpr ButtonRow kButtonRows[] = {
    {kMsgLButtonDown, kButtonLeft, true},   {kMsgLButtonUp, kButtonLeft, false},
    {kMsgRButtonDown, kButtonRight, true},  {kMsgRButtonUp, kButtonRight, false},
    {kMsgMButtonDown, kButtonMiddle, true}, {kMsgMButtonUp, kButtonMiddle, false},
};

std::optional<MacroEvent> main_button_event(std::uint32_t message) {
  for (const ButtonRow& row : kButtonRows) {
    if (row.message == message) return MacroEvent{kEventMouseButton, row.button, row.down, 0};
  }
  return std::nullopt;
}

std::optional<MacroEvent> extra_button_event(std::uint32_t message, int button) {
  if (message != kMsgXButtonDown && message != kMsgXButtonUp) return std::nullopt;
  return MacroEvent{kEventMouseButton, button, message == kMsgXButtonDown, 0};
}

// An unsigned decimal number at the start of `text` (no digits: 0), saturated at `limit`.
std::int64_t leading_decimal(std::string_view text, std::int64_t limit) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Stopping at limit + 1 prevents overflow on long input and still shows that the limit was
    // passed: with limit 65535, "70000" gives 65536.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), limit + 1);
  }
  return std::min(value, limit + 1);
}

}  // namespace

std::string macro_event_name(const MacroEvent& event) {
  const auto keys = keyboard_keys();
  switch (event.type) {
    case kEventKey:
      // Starts after the modifiers, whose usage is 0, so that a key event can never take a
      // modifier's name.
      for (auto i = static_cast<size_t>(kFirstPlainKeyRow); i < keys.size(); ++i) {
        if (keys[i].usage == event.button) return keyboard_key_name(keys[i]);
      }
      return {};
    case kEventModifier:
      for (size_t i = 0; i < static_cast<size_t>(kFirstPlainKeyRow); ++i) {
        if (keys[i].modifier == event.button) return keyboard_key_name(keys[i]);
      }
      return {};
    case kEventMouseButton:
      switch (event.button) {
        case kButtonLeft:
          return "mouse_key_left";
        case kButtonRight:
          return "mouse_key_right";
        case kButtonMiddle:
          return "mouse_key_middle";
        case kButtonForward:
          return "mouse_key_forward";
        case kButtonBack:
          return "mouse_key_back";
        default:
          return {};
      }
    case kEventMoveX:
      // For pointer moves, down holds the direction, not a press: true is left or up.
      // InsertMouseAction encodes it the same way.
      return event.down ? "mouse_move_to_left_text" : "mouse_move_to_right_text";
    case kEventMoveY:
      return event.down ? "mouse_move_to_up_text" : "mouse_move_to_down_text";
    case 0:
      return "mouse_cursor_text";
    default:
      return {};
  }
}

void MacroActionList::Select(int index) {
  selected_ = (index >= 0 && index < count()) ? index : -1;
}

void MacroActionList::SetDelayText(int index, std::string text) {
  // Only the text changes; the number in the row's event stays as it was until EventsToSave parses
  // the text.
  if (index >= 0 && index < count()) rows_[static_cast<size_t>(index)].delay_text = std::move(text);
}

FixedDelayRead MacroActionList::ReadFixedDelay(std::string_view text) {
  FixedDelayRead read;
  std::int64_t value = leading_decimal(text, kMaxMacroDelay);
  read.value = fixed_delay_;
  read.text = std::string(text);
  // The comparison comes before the limits are applied. With a fixed delay of 50, "50ms" returns
  // unchanged, while "5" becomes 10 with the message and "70000" becomes 65535 without one.
  if (value == fixed_delay_) return read;
  if (value > kMaxMacroDelay) {
    value = kMaxMacroDelay;
  } else if (value < kMinFixedDelay) {
    value = kMinFixedDelay;
    read.message_key = kMsgFixedDelayRaised;
  }
  fixed_delay_ = value;
  read.value = value;
  read.text = std::to_string(value);
  read.changed = true;
  return read;
}

void MacroActionList::StartRecording(TimeMode mode, std::uint32_t now_ms) {
  time_mode_ = mode;
  last_tick_ = now_ms;
}

bool MacroActionList::KeyEvent(Placement placement, std::uint32_t message,
                               const KeyboardRecord& record, std::uint32_t now_ms) {
  const bool down = message == kMsgKeyDown || message == kMsgSysKeyDown;
  const bool extended = (record.flags & kKeyFlagExtended) != 0;
  // Each placement remembers one key, the last one pressed. Releasing another key leaves that
  // memory alone, so its release is still recorded.
  KeyMemory& memory = last_key_[static_cast<int>(placement)];
  const bool same = memory.set && memory.scan == record.scan_code && memory.extended == extended;
  if (down) {
    if (same) return false;  // auto-repeat of the held key
    memory = {true, record.scan_code, extended};
  } else if (same) {
    memory = {};
  }
  const std::optional<int> row = find_keyboard_key(record.scan_code, extended);
  if (!row) return false;
  const KeyboardKey& key = keyboard_keys()[static_cast<size_t>(*row)];
  MacroEvent event;
  // A usage of 0 marks a modifier, which is then identified by its bit.
  event.type = key.usage != 0 ? kEventKey : kEventModifier;
  event.button = key.usage != 0 ? key.usage : key.modifier;
  event.down = down;
  return Record(placement, event, now_ms);
}

bool MacroActionList::MouseEvent(Placement placement, std::uint32_t message,
                                 const MouseRecord& record, std::uint32_t now_ms,
                                 const ScreenRect& stop_button) {
  std::optional<MacroEvent> event = main_button_event(message);
  if (!event) {
    // The high word names the extra button. Other messages can use it for other data, so
    // extra_button_event still checks the message itself.
    const std::uint32_t extra = record.mouse_data >> 16;
    if (extra == kXButton2) event = extra_button_event(message, kButtonForward);
    if (extra == kXButton1) event = extra_button_event(message, kButtonBack);
  }
  if (!event) return false;
  std::uint32_t& last = last_mouse_[static_cast<int>(placement)];
  if (last == message) return false;
  // Stored before the stop button test, so a click left out there still counts as the last
  // message.
  last = message;
  const bool left = message == kMsgLButtonDown || message == kMsgLButtonUp;
  if (left && stop_button.contains(record.x, record.y)) return false;  // the click that stops
  return Record(placement, *event, now_ms);
}

std::int64_t MacroActionList::ElapsedDelay(std::uint32_t now_ms) {
  switch (time_mode_) {
    case TimeMode::kFixedDelay:
      return fixed_delay_;
    case TimeMode::kNoDelay:
      return 0;
    case TimeMode::kRealTime:
      break;
  }
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  const std::uint32_t elapsed = now_ms - last_tick_;  // wraps with the tick counter
  last_tick_ = now_ms;
  return elapsed > kMaxMacroDelay - 1 ? kMaxMacroDelay : elapsed;
}

bool MacroActionList::Record(Placement placement, const MacroEvent& recorded,
                             std::uint32_t now_ms) {
  // Comes before the limit check because replacing adds no row and so works on a full list.
  if (placement == Placement::kReplace) return Replace(recorded);
  if (count() >= kMaxMacroEvents) {
    Row marker;
    marker.overflow = true;
    rows_.push_back(marker);
    return true;
  }
  int index = count();
  if (placement != Placement::kAppend) {
    if (selected_ < 0) return false;
    index = placement == Placement::kBefore ? selected_ : selected_ + 1;
  }
  // Called for the first row too, since it moves the tick in real-time mode. Start at 900, press
  // at 1000 and release at 1080: the first 100 ms are dropped and the press row gets 80.
  const std::int64_t elapsed = ElapsedDelay(now_ms);
  MacroEvent event = recorded;
  const bool only_row = rows_.empty();
  event.delay = (!only_row && time_mode_ == TimeMode::kFixedDelay) ? fixed_delay_ : 0;
  InsertRow(index, event);
  // The delay of an action is the wait after it: the elapsed time belongs to the row before.
  if (!only_row && index > 0) {
    Row& previous = rows_[static_cast<size_t>(index - 1)];
    previous.event.delay = elapsed;
    previous.delay_text = std::to_string(elapsed);
  }
  // With kBefore this is again the row selected earlier, now one lower, so a series of events
  // keeps its order in front of it. With kAfter it is the new row.
  selected_ = placement == Placement::kAppend ? count() - 1 : selected_ + 1;
  return true;
}

bool MacroActionList::Replace(const MacroEvent& event) {
  if (selected_ < 0) return false;
  Row& row = rows_[static_cast<size_t>(selected_)];
  if (row.overflow) return false;
  // The row keeps its own down flag and delay, so a press stays a press; the press and release of
  // the new key both write the same values.
  row.event.type = event.type;
  row.event.button = event.button;
  row.name_key = macro_event_name(row.event);
  return true;
}

MacroActionList::Row MacroActionList::MakeRow(const MacroEvent& event) {
  Row row;
  row.event = event;
  row.event.delay = std::clamp<std::int64_t>(event.delay, 0, kMaxMacroDelay);
  row.name_key = macro_event_name(event);
  row.delay_text = std::to_string(row.event.delay);
  return row;
}

void MacroActionList::InsertRow(int index, const MacroEvent& event) {
  rows_.insert(rows_.begin() + index, MakeRow(event));
}

bool MacroActionList::InsertMouseAction(std::uint32_t message, int variant, int distance) {
  std::optional<MacroEvent> event = main_button_event(message);
  // Variant numbers overlap: 0 is both kVariantForward and kMoveLeft. The message decides, as
  // extra_button_event returns nothing for a pointer move.
  if (!event && variant == kVariantForward) event = extra_button_event(message, kButtonForward);
  if (!event && variant == kVariantBack) event = extra_button_event(message, kButtonBack);
  if (!event && message == kMsgMouseMove && variant >= kMoveLeft && variant <= kMoveDown) {
    const bool horizontal = variant == kMoveLeft || variant == kMoveRight;
    const bool down = variant == kMoveLeft || variant == kMoveUp;
    event = MacroEvent{horizontal ? kEventMoveX : kEventMoveY,
                       std::clamp(distance, 0, kMaxMoveDistance), down, 0};
  }
  if (!event) return false;
  if (count() >= kMaxMacroEvents) {
    Row marker;
    marker.overflow = true;
    rows_.push_back(marker);
    return true;
  }
  event->delay = fixed_delay_;
  // With rows present but none selected, the action goes in after the first row. The row before it
  // keeps its delay, unlike in Record.
  const int index = rows_.empty() ? 0 : (selected_ < 0 ? 1 : selected_ + 1);
  InsertRow(index, *event);
  selected_ = index;
  return true;
}

bool MacroActionList::MoveSelectedTo(int target) {
  if (selected_ < 0 || target < 0 || target >= count() || target == selected_) return false;
  Row row = std::move(rows_[static_cast<size_t>(selected_)]);
  rows_.erase(rows_.begin() + selected_);
  // The target is the final index, whichever way the row moves: moving A in A B C D to 2 leaves B
  // C D after the erase, then B C A D.
  rows_.insert(rows_.begin() + target, std::move(row));
  selected_ = target;
  return true;
}

bool MacroActionList::MoveUp() {
  // At row 0 the target is -1, which MoveSelectedTo refuses.
  return MoveSelectedTo(selected_ - 1);
}

bool MacroActionList::MoveDown() {
  return MoveSelectedTo(selected_ + 1);
}

bool MacroActionList::MoveToTop() {
  return MoveSelectedTo(0);
}

bool MacroActionList::MoveToBottom() {
  return MoveSelectedTo(count() - 1);
}

bool MacroActionList::DeleteSelected() {
  if (selected_ < 0) return false;
  rows_.erase(rows_.begin() + selected_);
  // The selection does not pass to a neighbour, so deleting again needs a new Select.
  selected_ = -1;
  return true;
}

void MacroActionList::DeleteAll() {
  rows_.clear();
  selected_ = -1;
}

void MacroActionList::Load(const std::vector<MacroEvent>& events) {
  rows_.clear();
  // MakeRow clamps each delay and writes its text, so a loaded row can be saved without being
  // edited.
  for (const MacroEvent& event : events) rows_.push_back(MakeRow(event));
  selected_ = -1;
}

std::optional<std::vector<MacroEvent>> MacroActionList::EventsToSave() {
  if (count() > kMaxMacroEvents) {
    // The list is cut to the limit here, so a second call gets past this check and returns the
    // events that remain.
    rows_.resize(static_cast<size_t>(kMaxMacroEvents));
    if (selected_ >= count()) selected_ = -1;
    return std::nullopt;
  }
  std::vector<MacroEvent> events;
  for (Row& row : rows_) {
    // An overflow marker holds no event; the rows after it are still saved.
    if (row.overflow) continue;
    // The text is normalised along with the number: "70000" becomes 65535 in both.
    row.event.delay = std::min(leading_decimal(row.delay_text, kMaxMacroDelay), kMaxMacroDelay);
    row.delay_text = std::to_string(row.event.delay);
    events.push_back(row.event);
  }
  return events;
}

}  // namespace zova::input
