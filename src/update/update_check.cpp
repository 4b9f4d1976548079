/*
 * Asks an update server about each listed device or application and turns the JSON answers into
 * row results. A run first emits placeholders for all rows, then posts one request per row through
 * a single shared client, and reports each outcome through the callback on the calling thread.
 * Parsing compares the installed number with the offered one in the base that suits the row. A row
 * whose answer yields no name falls back to its placeholder, while the failure count tracks
 * requests that got no response. Once the stop flag is seen, the run returns without a finishing
 * event.
 */
#include "update/update_check.h"

#include <json/json.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/name_compare.h"
#include "platform/paths.h"

namespace zova {
namespace {

// Four digits is a minimum width: 0x102 becomes "V0102", while larger numbers keep all their
// digits.
std::string hex_version_text(uint32_t present) {
  char text[16];
  std::snprintf(text, sizeof text, "V%04x", present);
  return text;
}

// A member as text: strings as they are, numbers in decimal, anything else empty.
std::string member_text(const Json::Value& object, const char* key) {
  // A missing member reads as a null value and ends up as empty text. The argument must be a JSON
  // object, which parse_update_reply checks first.
  const Json::Value& value = object[key];
  if (value.isString()) return value.asString();
  if (value.isBool()) return {};
  if (value.isIntegral())
    return value.isUInt64() ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64());
  return {};
}

// Accepts a JSON integer or a string starting with a decimal number, so "12" and "12x" both give
// 12. Missing, unparsable or out-of-range values give 0.
int32_t member_int(const Json::Value& object, const char* key) {
  const Json::Value& value = object[key];
  if (value.isInt()) return value.asInt();
  if (value.isString()) {
    const std::string text = value.asString();
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && parsed >= INT32_MIN && parsed <= INT32_MAX) {
      return static_cast<int32_t>(parsed);
    }
  }
  return 0;
}

// The server's version number; 0 when the text holds none.
uint64_t version_number(const std::string& text, int base) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  // Rejects a sign, which strtoull would accept and wrap "-1" to a huge version. A prefixed text
  // such as "V0110" gives 0 too, because 'V' is no hex digit.
  if (!std::isxdigit(static_cast<unsigned char>(*start))) return 0;
  return std::strtoull(start, nullptr, base);
}

bool parse_json(std::string_view text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const std::exception&) {
    return false;  // nesting too deep and the like
  }
}

}  // namespace

std::string update_base_url(std::string_view setting) {
  std::string base;
  if (const char* env = std::getenv("ZOVA_UPDATE_URL"); env && *env) {
    base = env;
  } else if (!setting.empty()) {
    base = setting;
  } else {
    base = kDefaultUpdateBaseUrl;
  }
  // back() needs a non-empty string; the environment and setting branches are taken only for
  // non-empty values.
  if (base.back() != '/') base.push_back('/');
  return base;
}

std::string update_check_url(std::string_view base_url) {
  std::string url(base_url);
  if (!url.empty() && url.back() != '/') url.push_back('/');
  return url + "updates";
}

std::string listed_installed_text(const UpdateTarget& row) {
  return row.number != 0 ? hex_version_text(row.present) : row.version;
}

UpdateResult listed_row_result(const UpdateTarget& row, int32_t row_index) {
  UpdateResult result;
  result.state = kRowStateCurrent;
  result.name = EqualsNoCase(row.model_code, "ALL") ? "AP" : row.second_name;
  result.installed_text = listed_installed_text(row);
  result.row_index = row_index;
  return result;
}

UpdateResult parse_update_reply(const UpdateTarget& row, std::string_view reply) {
  UpdateResult result;
  result.state = kRowStateLess;
  // The caller passes its whole zero-filled buffer, so the text ends at the first NUL. Without the
  // cut the padding would reach the JSON parser and spoil the comparison with kNoLinkServer.
  const size_t end = reply.find('\0');
  if (end != std::string_view::npos) reply = reply.substr(0, end);
  Json::Value root;
  if (!parse_json(reply, root) || !root.isObject()) {
    // Not a reply we can read. "NO_LINK_SERVER" stays as the name so the caller counts it.
    if (EqualsNoCase(reply, kNoLinkServer)) result.name = std::string(reply);
    return result;
  }
  result.download_address = member_text(root, "path");
  result.name = member_text(root, "name");
  result.version_name = member_text(root, "version_name");
  const std::string version = member_text(root, "version");
  result.device_id = member_int(root, "device_id");
  uint64_t server_version = 0;
  // The base matters: "0110" is 272 for a row with a Number, but "110" is 110 for the application
  // row.
  if (row.number != 0) {
    server_version = version_number(version, 16);
    result.installed_text = hex_version_text(row.present);
    result.new_version_text = "V" + version;
  } else {
    server_version = version_number(version, 10);
    result.installed_text = decimal_version_text(row.present);
    result.new_version_text = result.version_name;
  }
  // Strictly less, so an equal or older offer counts as current. An unreadable version is 0 and
  // therefore cannot ask for an update. With 0x0102 installed, "0103" compares 258 < 259 and does.
  result.state = row.present < server_version ? kRowStateNeedUpdate : kRowStateCurrent;
  return result;
}

std::string safe_file_stem(std::string_view name) {
  std::string stem;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) {
      stem.push_back('_');
    } else {
      stem.push_back(c);
    }
  }
  // No hidden files, no "..", nothing that starts a relative walk.
  size_t first = stem.find_first_not_of(". ");
  stem = first == std::string::npos ? std::string() : stem.substr(first);
  // Each replacement shortens the text by one character, so the loop ends. "a...b" becomes "a_.b".
  for (size_t dots = stem.find(".."); dots != std::string::npos; dots = stem.find("..")) {
    stem.replace(dots, 2, "_");
  }
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  // The limit is in bytes, so the cut may split a character. Trailing continuation bytes go first,
  // then their lead byte: 119 ASCII letters followed by a two-byte character are cut to 120 and
  // end up as 119. A whole multi-byte character that ends exactly at the limit is dropped as well.
  if (stem.size() > 120) {
    stem.resize(120);
    // Do not leave a cut UTF-8 sequence behind.
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) {
      stem.pop_back();
    }
    if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80)) stem.pop_back();
  }
  return stem.empty() ? std::string("update") : stem;
}

std::filesystem::path update_download_dir() {
  const std::filesystem::path dir = cache_dir() / "UpdateData";
  std::error_code ignored;
  // A failure to create the folder is not reported; the path is returned either way, so callers
  // must handle a folder that does not exist.
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

UpdateResult check_update_target(WinHttpClient& client, std::string_view url,
                                 const UpdateTarget& row, int32_t row_index,
                                 const std::function<void(WinHttpClient&)>& prepare) {
  const std::string body = update_request_body(row);
  std::vector<char> reply(kUpdateReplyCapacity, '\0');
  client.Init();
  // Runs after Init() so that the reset does not undo what the callback sets.
  if (prepare) prepare(client);
  const int32_t count = client.Request("POST", url, body.data(), static_cast<uint32_t>(body.size()),
                                       reply.data(), reply.size());
  UpdateResult result = parse_update_reply(row, std::string_view(reply.data(), reply.size()));
  // No response at all (unreachable, or sent without an answer) is a failed check, never a
  // "current" one. A response with an empty body was an answer: the row only stays listed.
  result.unreachable = count < 0 || (count == 0 && client.LastStatusCode() == 0);
  result.row_index = row_index;
  return result;
}

int run_update_check(const std::vector<UpdateTarget>& rows, const UpdateCheckOptions& options,
                     const std::atomic<bool>& stop,
                     const std::function<void(const UpdateCheckEvent&)>& emit) {
  UpdateCheckEvent listed;
  listed.kind = UpdateCheckEvent::Listed;
  for (size_t i = 0; i < rows.size(); ++i) {
    listed.listed.push_back(listed_row_result(rows[i], static_cast<int32_t>(i)));
  }
  emit(listed);

  const std::string url = update_check_url(options.base_url);
  WinHttpClient client;
  // The client gets the address of the caller's flag, so setting it can also end a request in
  // progress, not just the loop.
  client.SetAbortFlag(&stop);
  client.SetLoopbackOnly(options.loopback_only);
  int failures = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (stop.load()) return failures;
    const auto index = static_cast<int32_t>(i);
    UpdateResult result = check_update_target(client, url, rows[i], index, options.prepare_client);
    // Checked again because a stop during the request leaves a result that says nothing about the
    // server. Returning here keeps it from being counted or emitted.
    if (stop.load()) return failures;
    // Clearing the marker sends the row into the placeholder branch below instead of showing the
    // marker as a product name.
    if (EqualsNoCase(result.name, kNoLinkServer)) result.name.clear();
    if (result.unreachable) ++failures;
    // An unreadable or nameless reply is replaced by the placeholder, which has the current state.
    // Only the unreachable flag is carried over, since the placeholder would otherwise reset it
    // and hide the failure from the receiver.
    if (result.name.empty()) {
      const bool unreachable = result.unreachable;
      result = listed_row_result(rows[i], index);
      result.unreachable = unreachable;
    }
    UpdateCheckEvent event;
    event.kind = UpdateCheckEvent::RowResult;
    event.result = std::move(result);
    emit(event);
  }
  UpdateCheckEvent finished;
  finished.kind = UpdateCheckEvent::Finished;
  finished.failures = failures;
  emit(finished);
  return failures;
}

}  // namespace zova
