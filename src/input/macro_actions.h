#pragma once
// The action list of the macro being edited and the recorder that fills it: the rows in order
// with their event and delay text, the selection, the recording rules (repeat suppression, the
// three delay modes, the four placements), the mouse actions inserted by hand, the list
// operations and the limits. The macro page shows these rows; the delay text is what the row's
// delay edit holds and is the authority for the delay when the macro is saved. Qt-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/device_hook.h"
#include "store/macro_store.h"

namespace zova::input {

enum class TimeMode { kRealTime = 1, kFixedDelay = 2, kNoDelay = 3 };
enum class Placement { kAppend = 0, kBefore = 1, kAfter = 2, kReplace = 3 };

inline constexpr std::int64_t kDefaultFixedDelay = 50;
inline constexpr std::int64_t kMinFixedDelay = 10;
inline constexpr const char* kMsgFixedDelayRaised = "message_text_31";
// A pointer move's distance is one byte of the device form.
inline constexpr int kMaxMoveDistance = 255;

// Menu variants of the extra buttons and the pointer moves.
inline constexpr int kVariantForward = 0;
inline constexpr int kVariantBack = 1;
inline constexpr int kMoveLeft = 0;
inline constexpr int kMoveRight = 1;
inline constexpr int kMoveUp = 2;
inline constexpr int kMoveDown = 3;

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The name key of an event's row ("keyboard_key_A", "mouse_key_left", ...); empty when the
// event has none.
std::string macro_event_name(const MacroEvent& event);

struct FixedDelayRead {
  std::int64_t value = kDefaultFixedDelay;
  std::string text;         // what the edit shows afterwards
  std::string message_key;  // kMsgFixedDelayRaised when raised to the minimum
  bool changed = false;
};

class MacroActionList {
 public:
  struct Row {
    bool overflow = false;  // the empty marker added past the limit
    MacroEvent event;
    std::string name_key;
    std::string delay_text;
  };

  const std::vector<Row>& rows() const { return rows_; }
  int count() const { return static_cast<int>(rows_.size()); }
  int selected() const { return selected_; }
  // -1 (or any index outside the list) selects nothing.
  void Select(int index);
  // The delay edit of a row changed.
  void SetDelayText(int index, std::string text);

  // ---- recording
  std::int64_t fixed_delay() const { return fixed_delay_; }
  // Reads the fixed delay from the edit's text (unsigned decimal): raised to 10 with a message,
  // lowered to 65535; the edit shows the value afterwards.
  FixedDelayRead ReadFixedDelay(std::string_view text);
  // Starts recording in a time mode at tick `now_ms` (the caller reads the fixed delay first).
  void StartRecording(TimeMode mode, std::uint32_t now_ms);
  TimeMode time_mode() const { return time_mode_; }
  // A key event of the hook; true when the list changed.
  bool KeyEvent(Placement placement, std::uint32_t message, const KeyboardRecord& record,
                std::uint32_t now_ms);
  // A mouse button event of the hook; a left button event inside `stop_button` is not recorded.
  bool MouseEvent(Placement placement, std::uint32_t message, const MouseRecord& record,
                  std::uint32_t now_ms, const ScreenRect& stop_button);

  // ---- editing
  // A button action (message 0x0201 to 0x020C; variant chooses the extra button) or, for
  // message 0x0200, a pointer move (variant kMoveLeft..kMoveDown) of `distance`, kept within
  // 0..kMaxMoveDistance. Goes after the selected row with the fixed delay.
  bool InsertMouseAction(std::uint32_t message, int variant, int distance = 0);
  bool MoveUp();
  bool MoveDown();
  bool MoveToTop();
  bool MoveToBottom();
  bool DeleteSelected();
  void DeleteAll();

  // ---- files
  void Load(const std::vector<MacroEvent>& events);
  // The events to save, delays taken from the delay texts (an empty one becomes "0"). More
  // than 250 rows: the rows from 250 on are removed and nothing is returned.
  std::optional<std::vector<MacroEvent>> EventsToSave();

 private:
  struct KeyMemory {
    bool set = false;
    std::uint32_t scan = 0;
    bool extended = false;
  };
  bool Record(Placement placement, const MacroEvent& event, std::uint32_t now_ms);
  bool Replace(const MacroEvent& event);
  std::int64_t ElapsedDelay(std::uint32_t now_ms);
  void InsertRow(int index, const MacroEvent& event);
  bool MoveSelectedTo(int target);
  static Row MakeRow(const MacroEvent& event);

  std::vector<Row> rows_;
  int selected_ = -1;
  TimeMode time_mode_ = TimeMode::kRealTime;
  std::int64_t fixed_delay_ = kDefaultFixedDelay;
  std::uint32_t last_tick_ = 0;
  KeyMemory last_key_[4];
  std::uint32_t last_mouse_[4] = {};
};

}  // namespace zova::input
