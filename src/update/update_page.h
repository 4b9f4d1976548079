#pragma once
// The state of the settings window's update page without any window: the listed rows with
// their states, check boxes and progress, the page status, the update button and the
// confirmation page, the update notices, the closing rules and the last-check record
// "updatetime.config". The window (or the command line) shows what this model holds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_check.h"

namespace zova {

// Colours of a row's name check box (ARGB).
struct RowColours {
  uint32_t text = 0;
  uint32_t selected_text = 0;
  uint32_t disabled_text = 0;
};
inline constexpr RowColours kRowColoursBlue{0xFF0099FF, 0xFF0099FF, 0xFF0078C8};
inline constexpr RowColours kRowColoursPlain{0xFFFFFFFF, 0xFFFFFFFF, 0xFF666666};

// How a row looks in one state.
struct RowStateLook {
  const char* text_key = "";
  bool progress_shown = false;
  bool done_shown = false;
  bool check_enabled = false;
  RowColours colours = kRowColoursPlain;
};
RowStateLook row_state_look(int32_t state);

// Page status (the list's header).
enum UpdatePageStatus : int32_t {
  kPageChecking = 0,
  kPageHaveUpdates = 1,
  kPageNoServer = 2,
  kPageUpdating = 3,
  kPageCurrent = 4,
};
struct PageStatusLook {
  const char* text_key = "";
  bool ring_shown = false;
  bool image_shown = false;
  // The tip bar above the list: it says the versions were checked only once the server answered.
  const char* tip_key = "UpdateTipText";
};
PageStatusLook page_status_look(int32_t status);

// One row of the list.
struct UpdateListRow {
  UpdateResult result;
  bool checked = false;
  bool check_enabled = false;
  bool progress_shown = false;
  bool done_shown = false;
  std::string progress_text = "0%";
};

// "%d-%d-%d" of the local date (no zero padding).
std::string local_date_text();

// "updatetime.config" in the product's data folder.
std::filesystem::path update_time_config_path();

// The stored "updatelasttime"."value"; nullopt when the file, the key or a text value is missing.
std::optional<std::string> read_last_check_date(const std::filesystem::path& file);

// Sets "updatelasttime"."value" to date, keeping the document's other keys, and writes it as
// every stored JSON document is written (styled, through a temporary file and a rename).
bool write_last_check_date(const std::filesystem::path& file, const std::string& date);

// Update notice codes (wParam).
inline constexpr int kNoticeDone = 1;
inline constexpr int kNoticeEnded = 2;
inline constexpr int kNoticeFailed = 3;
inline constexpr int kNoticeProgress = 4;

// The result of the last update, process-wide: -1 failed (also at start), 0 success.
int32_t last_update_result();
void set_last_update_result(int32_t value);

class UpdatePageModel {
 public:
  using TodayFn = std::function<std::string()>;
  UpdatePageModel(std::filesystem::path time_config, TodayFn today = local_date_text);

  // Window init: keeps the stored last-check date, or writes and keeps today's.
  void init_last_check();
  const std::string& last_check_date() const { return last_check_date_; }

  // Applies one event of the running check. Returns true when the check ended with everything
  // current (the window then tells the main window, which clears its update badge).
  bool apply(const UpdateCheckEvent& event);

  // Sets a row's state; setting the state it already has does nothing.
  void set_row_state(size_t index, int32_t state);

  // The user ticks or unticks a row's name box.
  void set_row_checked(size_t index, bool checked);
  // "update_fw_and_ap": show the confirmation page.
  void show_confirmation();
  // "update_OK_btn": the ticked rows that need an update wait for download.
  void confirm();

  // An update notice (wParam, lParam). Returns true when the window should then close.
  bool notice(int wparam, intptr_t lparam);

  // Whether a close request is accepted: refused while any row waits or is busy (states 0 and
  // 3 to 6). The window also asks after every update notice.
  bool can_close() const;
  // Whether the user's own close ("closebtn", "laterbtn") is accepted: refused only while an
  // update is downloading or installing (states 4 to 6). A confirmed row waiting in state 3 does
  // not keep the user in the window, since nothing here may ever start its download.
  bool can_close_by_user() const;

  // The header text: the resolved status key, and for status 4 the last-check date behind it.
  std::string status_text(const std::function<std::string(std::string_view key)>& resolve) const;

  const std::vector<UpdateListRow>& rows() const { return rows_; }
  int32_t status() const { return status_; }
  void set_status(int32_t status) { status_ = status; }
  bool update_button_enabled() const { return update_button_enabled_; }
  bool update_button_shown() const { return update_button_shown_; }
  int confirmation_page() const { return tab_page_; }
  bool check_finished() const { return finished_; }
  int failures() const { return failures_; }

 private:
  void apply_result(const UpdateResult& result);
  bool finish(int failures);
  void refresh_update_button();
  // The row an update notice acts on: the first ticked row that is confirmed or being updated.
  std::optional<size_t> row_being_updated() const;

  std::filesystem::path time_config_;
  TodayFn today_;
  std::string last_check_date_;
  std::vector<UpdateListRow> rows_;
  int32_t status_ = kPageChecking;
  bool update_button_enabled_ = false;
  bool update_button_shown_ = false;
  int tab_page_ = 0;
  bool finished_ = false;
  int failures_ = 0;
};

}  // namespace zova
