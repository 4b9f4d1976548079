/*
 * Keeps the update page's state and changes it in response to check events, user actions and
 * update notices. A check lists the rows, fills them in one by one and ticks the outdated ones
 * when it finishes; confirm() then queues the ticked rows, and notices move them to done or
 * failed. Row states go through set_row_state, which keeps the visible flags in step with the
 * state. The last update result is shared by the whole process, while the last-check date lives in
 * a JSON file.
 */
#include "update/update_page.h"

#include <json/json.h>

#include <atomic>
#include <ctime>
#include <system_error>

#include "platform/paths.h"
#include "store/json_file.h"

namespace zova {
namespace {

std::atomic<int32_t> g_last_update_result{-1};

bool is_busy_state(int32_t state) {
  return state == kRowStateDownloading || state == kRowStateDownloaded ||
         state == kRowStateUpdating;
}

}  // namespace

// The box is enabled only for rows that need an update or have failed, so a failed row can be
// ticked again. The bar shows while downloading or updating, the done mark only in between.
RowStateLook row_state_look(int32_t state) {
  switch (state) {
    case kRowStateLess:
      return {"LessUpdateText", false, false, false, kRowColoursPlain};
    case kRowStateNeedUpdate:
    case kRowStateNeedUpdate2:
      return {"NeedUpdateText", false, false, true, kRowColoursBlue};
    case kRowStateDownloadWait:
      return {"DownloadWaitText", false, false, false, kRowColoursBlue};
    case kRowStateDownloading:
      return {"DownloadIngText", true, false, false, kRowColoursBlue};
    case kRowStateDownloaded:
      return {"DownloadOkText", false, true, false, kRowColoursBlue};
    case kRowStateUpdating:
      return {"UpdateIngText", true, false, false, kRowColoursBlue};
    case kRowStateCurrent:
      return {"UpdateOkText", false, false, false, kRowColoursPlain};
    case kRowStateFailed:
      return {"UpdateFailText", false, false, true, kRowColoursBlue};
    default:
      return {"", false, false, false, kRowColoursPlain};
  }
}

// Entries that leave out the last field get the default tip from PageStatusLook; only checking and
// no server replace it.
PageStatusLook page_status_look(int32_t status) {
  switch (status) {
    case kPageChecking:
      return {"GetUpdateInfoText", true, false, "UpdateTipCheckingText"};
    case kPageHaveUpdates:
      return {"HaveUpdateInfoText", false, true};
    case kPageNoServer:
      return {"NoUpdateInfoText", false, true, "UpdateTipNoServerText"};
    case kPageUpdating:
      return {"ISUpdateINGText", false, true};
    case kPageCurrent:
      return {"UpdateIsLastText", false, true};
    default:
      return {"", false, true};
  }
}

std::string local_date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 7 gives "2024-3-7".
  return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
         std::to_string(local.tm_mday);
}

std::filesystem::path update_time_config_path() {
  return product_data_dir() / "updatetime.config";
}

std::optional<std::string> read_last_check_date(const std::filesystem::path& file) {
  const Json::Value root = store::read_json_file(file);
  // JsonCpp's const operator[] accepts only an object or null, so each level is checked before it
  // is indexed.
  if (!root.isObject()) return std::nullopt;
  const Json::Value& record = root["updatelasttime"];
  if (!record.isObject()) return std::nullopt;
  const Json::Value& value = record["value"];
  if (!value.isString() || value.asString().empty()) return std::nullopt;
  return value.asString();
}

bool write_last_check_date(const std::filesystem::path& file, const std::string& date) {
  // Read-modify-write: other keys of the document stay as they are.
  Json::Value root = store::read_json_file(file);
  // A missing or malformed document starts over as an empty object, since indexing a non-object by
  // key is an error in JsonCpp.
  if (!root.isObject()) root = Json::Value(Json::objectValue);
  if (!root["updatelasttime"].isObject()) root["updatelasttime"] = Json::Value(Json::objectValue);
  root["updatelasttime"]["value"] = date;
  std::error_code ec;
  // An error here is ignored; the result of the write below is what the caller gets.
  std::filesystem::create_directories(file.parent_path(), ec);
  return store::write_json_file(file, root);
}

int32_t last_update_result() {
  return g_last_update_result.load();
}

void set_last_update_result(int32_t value) {
  g_last_update_result.store(value);
}

UpdatePageModel::UpdatePageModel(std::filesystem::path time_config, TodayFn today)
    : time_config_(std::move(time_config)), today_(std::move(today)) {}

void UpdatePageModel::init_last_check() {
  if (std::optional<std::string> stored = read_last_check_date(time_config_)) {
    last_check_date_ = *stored;
    return;
  }
  last_check_date_ = today_();
  write_last_check_date(time_config_, last_check_date_);
}

bool UpdatePageModel::apply(const UpdateCheckEvent& event) {
  switch (event.kind) {
    case UpdateCheckEvent::Listed:
      // Listed starts a new check: old rows go, and the new ones are unticked with their boxes
      // locked until Finished. The button refresh therefore hides the button.
      rows_.clear();
      finished_ = false;
      failures_ = 0;
      status_ = kPageChecking;
      for (const UpdateResult& result : event.listed) {
        UpdateListRow row;
        row.result = result;
        const RowStateLook look = row_state_look(result.state);
        row.progress_shown = look.progress_shown;
        row.done_shown = look.done_shown;
        row.check_enabled = false;
        rows_.push_back(std::move(row));
      }
      refresh_update_button();
      return false;
    case UpdateCheckEvent::RowResult:
      apply_result(event.result);
      return false;
    case UpdateCheckEvent::Finished:
      return finish(event.failures);
  }
  return false;
}

void UpdatePageModel::apply_result(const UpdateResult& incoming) {
  // row_index is a position in the list given by the Listed event, so a result without a matching
  // row is dropped.
  if (incoming.row_index < 0 || static_cast<size_t>(incoming.row_index) >= rows_.size()) return;
  const auto index = static_cast<size_t>(incoming.row_index);
  UpdateListRow& row = rows_[index];
  const int32_t old_state = row.result.state;
  row.result = incoming;
  if (incoming.state == kRowStateCurrent) row.result.new_version_text.clear();
  row.result.local_file = update_download_dir() / (safe_file_stem(incoming.name) + ".exe");
  // The old state is put back so that set_row_state sees a change. With the incoming state already
  // in place it would return early and leave the progress and done flags stale.
  row.result.state = old_state;
  set_row_state(index, incoming.state);
  // set_row_state may just have enabled the box; it stays locked until finish() unlocks it.
  row.check_enabled = false;
  write_last_check_date(time_config_, today_());
}

bool UpdatePageModel::finish(int failures) {
  finished_ = true;
  failures_ = failures;
  bool any_ticked = false;
  for (UpdateListRow& row : rows_) {
    const int32_t state = row.result.state;
    // Every state other than current and Less is ticked in advance, failed rows included.
    if (state != kRowStateCurrent && state != kRowStateLess) {
      row.check_enabled = true;
      row.checked = true;
      any_ticked = true;
    } else {
      row.check_enabled = false;
    }
  }
  refresh_update_button();
  if (any_ticked) {
    status_ = kPageHaveUpdates;
    return false;
  }
  // Reached only when nothing was ticked. An empty list also ends here, since 0 failures >= 0
  // rows.
  if (static_cast<size_t>(failures) >= rows_.size()) {
    status_ = kPageNoServer;
    return false;
  }
  status_ = kPageCurrent;
  return true;
}

void UpdatePageModel::set_row_state(size_t index, int32_t state) {
  if (index >= rows_.size()) return;
  UpdateListRow& row = rows_[index];
  if (row.result.state == state) return;
  row.result.state = state;
  const RowStateLook look = row_state_look(state);
  // The text restarts when the bar appears or disappears. Going from downloading to downloaded
  // resets it to "0%", while a direct step from downloading to updating keeps the last percentage.
  if (row.progress_shown != look.progress_shown) row.progress_text = "0%";
  row.progress_shown = look.progress_shown;
  row.done_shown = look.done_shown;
  row.check_enabled = look.check_enabled;
}

void UpdatePageModel::set_row_checked(size_t index, bool checked) {
  if (index >= rows_.size()) return;
  rows_[index].checked = checked;
  refresh_update_button();
}

void UpdatePageModel::refresh_update_button() {
  bool any = false;
  // Only ticks count here, not row states, so code that finishes a row has to untick it before
  // calling this.
  for (const UpdateListRow& row : rows_) any = any || row.checked;
  update_button_enabled_ = any;
  update_button_shown_ = any;
}

void UpdatePageModel::show_confirmation() {
  tab_page_ = 1;
}

void UpdatePageModel::confirm() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    UpdateListRow& row = rows_[i];
    const int32_t state = row.result.state;
    // Rows in other states, such as current or already downloading ones, are left as they are.
    if (state != kRowStateNeedUpdate && state != kRowStateNeedUpdate2 && state != kRowStateFailed) {
      continue;
    }
    if (row.checked) {
      set_row_state(i, kRowStateDownloadWait);
    } else {
      row.check_enabled = false;
    }
  }
  // Set directly because the queued rows are still ticked, so refresh_update_button would enable
  // it again.
  update_button_enabled_ = false;
  tab_page_ = 0;
}

std::optional<size_t> UpdatePageModel::row_being_updated() const {
  // The state loop is the outer one, so an active row wins over a waiting one above it: with row 0
  // waiting and row 1 downloading, the result is 1.
  for (int32_t wanted :
       {kRowStateDownloading, kRowStateDownloaded, kRowStateUpdating, kRowStateDownloadWait}) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].checked && rows_[i].result.state == wanted) return i;
    }
  }
  return std::nullopt;
}

bool UpdatePageModel::notice(int wparam, intptr_t lparam) {
  const std::optional<size_t> target = row_being_updated();
  if (target) {
    UpdateListRow& row = rows_[*target];
    switch (wparam) {
      case kNoticeDone: {
        // The new version becomes the installed one before its text is cleared; the other order
        // would lose it.
        row.result.installed_text = row.result.new_version_text;
        row.result.new_version_text.clear();
        set_row_state(*target, kRowStateCurrent);
        // Unticked before the scan below and the button refresh, both of which go by ticks.
        row.checked = false;
        set_last_update_result(0);
        bool other_pending = false;
        for (const UpdateListRow& other : rows_) {
          if (other.checked && other.result.state != kRowStateCurrent) other_pending = true;
        }
        // Boxes are unlocked and the page status changes only once no other ticked row is left to
        // update.
        if (!other_pending) {
          bool any_left = false;
          for (UpdateListRow& other : rows_) {
            if (other.result.state != kRowStateCurrent) {
              other.check_enabled = true;
              any_left = true;
            }
          }
          status_ = any_left ? kPageHaveUpdates : kPageCurrent;
        }
        refresh_update_button();
        break;
      }
      case kNoticeEnded:
        // Results 0 and 1 leave the row as it is; any other value marks it failed.
        if (last_update_result() != 0 && last_update_result() != 1) {
          set_row_state(*target, kRowStateFailed);
        }
        break;
      case kNoticeFailed:
        set_last_update_result(-1);
        // The row stays ticked and its box is enabled again, so confirm() can queue it once more.
        set_row_state(*target, kRowStateFailed);
        break;
      case kNoticeProgress: {
        // Only the label changes; the row's state is moved by whoever drives the update.
        long percent = static_cast<long>(lparam);
        // Clamped to 0 to 100: -5 shows "0%" and 130 shows "100%".
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        row.progress_text = std::to_string(percent) + "%";
        break;
      }
      default:
        break;
    }
  }
  // Also evaluated when no row matched or the code is unknown, so the answer depends on the rows
  // alone.
  return can_close();
}

bool UpdatePageModel::can_close_by_user() const {
  for (const UpdateListRow& row : rows_) {
    if (is_busy_state(row.result.state)) return false;
  }
  return true;
}

bool UpdatePageModel::can_close() const {
  for (const UpdateListRow& row : rows_) {
    const int32_t state = row.result.state;
    // Stricter than can_close_by_user: waiting and Less rows also refuse. An empty list allows
    // closing.
    if (state == kRowStateLess || state == kRowStateDownloadWait || is_busy_state(state)) {
      return false;
    }
  }
  return true;
}

std::string UpdatePageModel::status_text(
    const std::function<std::string(std::string_view key)>& resolve) const {
  const PageStatusLook look = page_status_look(status_);
  // Without a resolver the key itself is shown.
  std::string text = resolve ? resolve(look.text_key) : std::string(look.text_key);
  if (status_ == kPageCurrent) text += last_check_date_;
  return text;
}

}  // namespace zova
