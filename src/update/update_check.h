#pragma once
// The update check: one request per listed target to the update server, the reply's parsing
// into a row result, and the run over all rows that a worker or the command line drives.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_targets.h"
#include "update/win_http_client.h"

namespace zova {

// Size of the zero-filled reply buffer of one check.
inline constexpr size_t kUpdateReplyCapacity = 102400;

// Default base address of the update server; ZOVA_UPDATE_URL overrides it.
#ifndef ZOVA_UPDATE_URL_DEFAULT
#define ZOVA_UPDATE_URL_DEFAULT "https://update.at42zova.com/api/"
#endif
inline constexpr std::string_view kDefaultUpdateBaseUrl = ZOVA_UPDATE_URL_DEFAULT;

// The base address in use: ZOVA_UPDATE_URL when set and not empty, else `setting`, else the
// default; always ending in "/".
std::string update_base_url(std::string_view setting = {});

// The check's URL: the base address followed by "updates".
std::string update_check_url(std::string_view base_url);

// Row states.
enum UpdateRowState : int32_t {
  kRowStateLess = 0,  // checked, no reply that could be read yet
  kRowStateNeedUpdate = 1,
  kRowStateNeedUpdate2 = 2,
  kRowStateDownloadWait = 3,  // confirmed, waits for download
  kRowStateDownloading = 4,
  kRowStateDownloaded = 5,
  kRowStateUpdating = 6,
  kRowStateCurrent = 7,  // listed, or up to date, or updated
  kRowStateFailed = 8,
};

// The result of one target's check, kept per listed row.
struct UpdateResult {
  int32_t state = kRowStateLess;
  int32_t device_id = 0;
  std::string name;
  std::string installed_text;
  std::string version_name;
  std::string new_version_text;
  std::string download_address;
  std::filesystem::path local_file;
  int32_t row_index = 0;
  // The request reached no server or got no response: the row counts as a failure.
  bool unreachable = false;
};

// The placeholder of a listed row before (or instead of) its check: state 7, the row's display
// name ("AP" for the application), the installed version text, no new version.
UpdateResult listed_row_result(const UpdateTarget& row, int32_t row_index);

// "V%04x" of Present for rows with a Number; the Version text for the application row.
std::string listed_installed_text(const UpdateTarget& row);

// Reads a reply (the bytes the client placed, or "NO_LINK_SERVER") into a result.
UpdateResult parse_update_reply(const UpdateTarget& row, std::string_view reply);

// Reduces a server-supplied name to a plain file name: no separators, no control characters,
// no leading dots, at most 120 bytes; "update" when nothing is left.
std::string safe_file_stem(std::string_view name);

// Folder of downloaded updates: "<cache>/AT42 ZOVA/UpdateData", created when missing.
std::filesystem::path update_download_dir();

// Checks one target: builds the body, resets the client (then applies `prepare`, when given),
// posts, parses.
UpdateResult check_update_target(WinHttpClient& client, std::string_view url,
                                 const UpdateTarget& row, int32_t row_index,
                                 const std::function<void(WinHttpClient&)>& prepare = {});

// What a running check reports, in this order: Listed once, RowResult per row, Finished once
// (unless stopped first).
struct UpdateCheckEvent {
  enum Kind { Listed, RowResult, Finished } kind = Listed;
  std::vector<UpdateResult> listed;  // Listed: the placeholders, in list order
  UpdateResult result;               // RowResult: the row's result (row_index set)
  int failures = 0;                  // Finished: rows that could not be checked
};

struct UpdateCheckOptions {
  std::string base_url;  // see update_base_url()
  // Optional client settings for tests; the check resets the client before every request.
  std::function<void(WinHttpClient&)> prepare_client;
  // Requests go to this machine only, never through a proxy (the demo).
  bool loopback_only = false;
};

// Runs the check over `rows` (the listed targets, in list order) on the calling thread.
// `stop` is polled between rows and aborts a running request. Returns the number of failures.
int run_update_check(const std::vector<UpdateTarget>& rows, const UpdateCheckOptions& options,
                     const std::atomic<bool>& stop,
                     const std::function<void(const UpdateCheckEvent&)>& emit);

}  // namespace zova
