/*
 * Sends an HTTP GET or POST through the run-time loaded libcurl and stores the reply body in the
 * caller's buffer. Request checks its arguments and the URL, sets up a fresh handle, sends, and
 * sends once more through the desktop's proxy if no server was reached. It returns -1 for bad
 * arguments or a missing handle, otherwise the number of body bytes stored, which may be 0. When
 * no server was reached the buffer holds kNoLinkServer, which sets that case apart from an empty
 * reply. Settings and the last error stay in the client between requests.
 */
#include "update/win_http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/name_compare.h"
#include "update/curl_library.h"

namespace zova {
namespace {

// Settings after Init.
constexpr const char* kUserAgent = "WinHTTP Client/1.0";
constexpr int kResolveTimeoutMs = 0;
constexpr int kConnectTimeoutMs = 60000;
constexpr int kSendTimeoutMs = 30000;
constexpr int kReceiveTimeoutMs = 30000;

// Limits of the URL parts.
constexpr size_t kMaxHostLength = 260;
constexpr size_t kMaxPathLength = 1300;

// Older libcurl releases do not allow concurrent global initialisation, so first requests on
// several threads wait here for a single call.
void global_init(const CurlLibrary& curl) {
  static std::once_flag once;
  std::call_once(once, [&] { curl.global_init(CURL_GLOBAL_DEFAULT); });
}

uint32_t error_code_of(CURLcode rc) {
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return http_error::kUnrecognizedScheme;
    case CURLE_URL_MALFORMAT:
      return http_error::kInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return http_error::kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return http_error::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return http_error::kTimeout;
    case CURLE_ABORTED_BY_CALLBACK:
      return http_error::kOperationCancelled;
    case CURLE_OUT_OF_MEMORY:
      return http_error::kNotEnoughMemory;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return http_error::kSecureFailure;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      return http_error::kInvalidServerResponse;
    default:
      return http_error::kConnectionError;
  }
}

// Errors raised before the request reached a server: the send did not succeed.
bool is_connect_phase_error(CURLcode rc) {
  // A time-out is left out because it can strike before or after the request went out; the size of
  // the sent request decides that case.
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return true;
    default:
      return false;
  }
}

// The reply sink: appends body bytes behind what is already there, keeps one byte for the
// terminator, and stops the transfer once the buffer is full.
struct ReplySink {
  char* buffer = nullptr;
  size_t capacity = 0;  // >= 1
  size_t used = 0;
  bool cut = false;
};

// With capacity 8 and 5 bytes used, an offer of 4 finds room for 8 - 1 - 5 = 2: two bytes are
// copied, the terminator lands at index 7 and libcurl ends with a write error. A body of exactly
// capacity - 1 bytes still fits uncut.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const size_t length = size * count;
  const size_t room = sink->capacity - 1 - sink->used;
  const size_t taken = std::min(length, room);
  if (taken > 0) std::memcpy(sink->buffer + sink->used, data, taken);
  sink->used += taken;
  sink->buffer[sink->used] = '\0';
  if (taken < length) sink->cut = true;
  return taken;  // less than offered ends the transfer
}

// Any non-zero result makes libcurl end with CURLE_ABORTED_BY_CALLBACK. The flag arrives as a void
// pointer, so CURLOPT_XFERINFODATA must be given a std::atomic<bool> pointer or null; null means
// the transfer cannot be aborted.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(user);
  return (flag && flag->load()) ? 1 : 0;
}

// The deleters carry the function table because libcurl is not linked; the table must outlive the
// handles they release.
struct CurlDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct SlistDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
struct UrlDeleter {
  const CurlLibrary* curl;
  void operator()(CURLU* url) const { curl->url_cleanup(url); }
};

// The host of a URL as libcurl reads it (IPv6 literals in brackets); empty when it has none.
std::string url_host(const CurlLibrary& curl, const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl.url(), UrlDeleter{&curl});
  if (!parsed || curl.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  char* text = nullptr;
  std::string host;
  if (curl.url_get(parsed.get(), CURLUPART_HOST, &text, 0) == CURLUE_OK && text) host = text;
  // libcurl allocated the text, so its own free function must release it; null is accepted.
  curl.free(text);
  return host;
}

bool is_loopback_ipv4(const std::string& host) {
  in_addr address{};
  // The whole 127 network counts: 0x7F000001 shifted right by 24 bits gives 127. Host names fail
  // in inet_pton and are not resolved.
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// Checks scheme and the lengths of host and path with query; 0 when the URL is usable.
uint32_t check_url(const CurlLibrary& curl, const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl.url(), UrlDeleter{&curl});
  if (!parsed) return http_error::kNotEnoughMemory;
  // With flags 0 libcurl demands an explicit scheme, so "host/path" already fails here and not at
  // the scheme test below.
  if (curl.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return http_error::kInvalidUrl;
  }
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::string value;
    if (curl.url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text) value = text;
    curl.free(text);
    return value;
  };
  const std::string scheme = part(CURLUPART_SCHEME);
  if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) {
    return http_error::kUnrecognizedScheme;
  }
  const std::string host = part(CURLUPART_HOST);
  if (host.empty() || host.size() > kMaxHostLength) return http_error::kInvalidUrl;
  const std::string path = part(CURLUPART_PATH);
  const std::string query = part(CURLUPART_QUERY);
  // The query comes without its question mark, hence the extra 1: "/api/updates" with query "a=1"
  // counts 12 + 1 + 3 = 16.
  const size_t path_length = path.size() + (query.empty() ? 0 : 1 + query.size());
  if (path_length > kMaxPathLength) return http_error::kInvalidUrl;
  return 0;
}

bool names_this_machine(const CurlLibrary& curl, const std::string& url) {
  if (check_url(curl, url) != 0) return false;
  const std::string host = url_host(curl, url);
  return EqualsNoCase(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

// Needs a capacity of at least 1, otherwise capacity - 1 wraps around. A small buffer gets a
// shortened text: capacity 5 keeps four characters.
void write_no_link_server(char* reply, size_t capacity) {
  const size_t length = std::min(kNoLinkServer.size(), capacity - 1);
  std::memcpy(reply, kNoLinkServer.data(), length);
  reply[length] = '\0';
}

}  // namespace

bool is_loopback_url(std::string_view url) {
  const CurlLibrary* curl = curl_library();
  // Without libcurl the URL cannot be read, and the answer is false.
  return curl && names_this_machine(*curl, std::string(url));
}

// gnome_desktop_proxy is overloaded, so its bare name would be ambiguous here; the lambda picks
// the form that takes only the URL.
WinHttpClient::WinHttpClient()
    : desktop_proxy_([](std::string_view url) { return gnome_desktop_proxy(url); }),
      curl_source_(curl_library) {
  Init();
}

// Resets the agent, the time-outs and the last error only. The abort flag, the loopback
// restriction, the proxy reader and the libcurl source survive it.
void WinHttpClient::Init() {
  user_agent_ = kUserAgent;
  resolve_timeout_ms_ = kResolveTimeoutMs;
  connect_timeout_ms_ = kConnectTimeoutMs;
  send_timeout_ms_ = kSendTimeoutMs;
  receive_timeout_ms_ = kReceiveTimeoutMs;
  last_error_ = 0;
}

void WinHttpClient::SetTimeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  resolve_timeout_ms_ = std::max(0, resolve_ms);
  connect_timeout_ms_ = std::max(0, connect_ms);
  send_timeout_ms_ = std::max(0, send_ms);
  receive_timeout_ms_ = std::max(0, receive_ms);
}

int32_t WinHttpClient::Request(std::string_view verb, std::string_view url, const void* body,
                               uint32_t body_length, char* reply, size_t reply_capacity) {
  last_status_ = 0;
  const bool is_get = EqualsNoCase(verb, "GET");
  if (!is_get && !EqualsNoCase(verb, "POST")) {
    last_error_ = http_error::kInvalidParameter;
    return -1;
  }
  if (url.empty()) {
    last_error_ = http_error::kPathNotFound;
    return -1;
  }
  // From here on the buffer has room for at least a terminator, which the sink and
  // write_no_link_server rely on.
  if (!reply || reply_capacity == 0 || (!body && body_length > 0)) {
    last_error_ = http_error::kInvalidParameter;
    return -1;
  }

  // Without libcurl no session can be opened: no server is reached.
  const CurlLibrary* lib = curl_source_ ? curl_source_() : nullptr;
  if (!lib) {
    last_error_ = http_error::kNotEnoughMemory;
    write_no_link_server(reply, reply_capacity);
    return 0;
  }
  // Must come before easy_init, which would otherwise run the global initialisation itself,
  // outside the once flag.
  global_init(*lib);
  std::unique_ptr<CURL, CurlDeleter> curl(lib->easy_init(), CurlDeleter{lib});
  if (!curl) {
    last_error_ = http_error::kNotEnoughMemory;
    return -1;
  }

  const std::string url_text(url);
  if (const uint32_t url_error = check_url(*lib, url_text); url_error != 0) {
    last_error_ = url_error;
    write_no_link_server(reply, reply_capacity);
    return 0;
  }
  if (loopback_only_ && !names_this_machine(*lib, url_text)) {
    last_error_ = http_error::kCannotConnect;
    write_no_link_server(reply, reply_capacity);
    return 0;
  }

  // One header per line; libcurl would add its own Content-Length, Accept and Expect otherwise.
  curl_slist* raw = nullptr;
  const std::string content_length = "Content-Length: " + std::to_string(body_length);
  // "Expect:" without a value removes that header, so a larger POST does not wait for a "100
  // Continue" first.
  for (const char* line :
       {content_length.c_str(), "Content-Type: application/x-www-form-urlencoded",
        "Accept:application/prs.Kavor.v1+json", "Expect:"}) {
    // On failure slist_append returns null and leaves the old list intact; assigning straight to
    // raw would leak it.
    curl_slist* next = lib->slist_append(raw, line);
    if (!next) {
      last_error_ = http_error::kNotEnoughMemory;  // the request goes on without them
      break;
    }
    raw = next;
  }
  // libcurl keeps only a pointer to this list, so it must live until the last send is over.
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw, SlistDeleter{lib});

  ReplySink sink{reply, reply_capacity, 0, false};
  CURL* h = curl.get();
  // Following redirects is off by default in libcurl and is not turned on, so a redirect reply is
  // returned as it came and its target is not contacted.
  lib->easy_setopt(h, CURLOPT_URL, url_text.c_str());
  lib->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for time-outs, which would disturb a program with several
  // threads. easy_setopt is variadic, so numbers must be passed as exactly long or curl_off_t.
  lib->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
  lib->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  lib->easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  lib->easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  lib->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  lib->easy_setopt(h, CURLOPT_XFERINFODATA, abort_flag_);
  // libcurl calls on_progress only with this set to 0; without it the abort flag would go
  // unnoticed.
  lib->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (loopback_only_) lib->easy_setopt(h, CURLOPT_PROXY, "");  // no proxy, not even from env
  // This limit includes name resolution. At zero the option is not set and libcurl's own default
  // applies.
  if (connect_timeout_ms_ > 0) {
    lib->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_ms_));
  }
  // A send or receive that moves nothing for the longer of the two time-outs ends the transfer.
  const int stall_ms = std::max(send_timeout_ms_, receive_timeout_ms_);
  if (stall_ms > 0) {
    lib->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds up to whole seconds: 30000 ms gives 30 and 1500 ms gives 2. Rounding 500 ms down
    // would give 0, which switches the stall check off.
    lib->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((stall_ms + 999) / 1000));
  }
  static const char kEmpty[] = "";
  if (is_get && body_length == 0) {
    lib->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    lib->easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay valid until Request returns. A null pointer
    // would make libcurl ask a read callback for data. The explicit size lets a body contain zero
    // bytes, as update_request_body's does.
    lib->easy_setopt(h, CURLOPT_POSTFIELDS, body_length > 0 ? body : kEmpty);
    lib->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_length));
    // A GET with a body goes through the POST path and only has its method name replaced.
    if (is_get) lib->easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
  }

  // Returns true when the request reached a server (whether or not a response came).
  auto send = [&](CURLcode& rc, long& status) {
    rc = lib->easy_perform(h);
    status = 0;
    lib->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long request_size = 0;
    lib->easy_getinfo(h, CURLINFO_REQUEST_SIZE, &request_size);
    if (rc != CURLE_OK) last_error_ = error_code_of(rc);
    // If 300 bytes went out and the answer timed out, status is 0 but this is true, so the request
    // is not sent twice. A time-out while connecting has size 0 and permits the proxy send.
    return status > 0 || (request_size > 0 && !is_connect_phase_error(rc));
  };

  CURLcode rc = CURLE_OK;
  long status = 0;
  bool sent = send(rc, status);
  // A cancelled request must not start another send, and a loopback-only one must not go through a
  // proxy.
  if (!sent && rc != CURLE_ABORTED_BY_CALLBACK && desktop_proxy_ && !loopback_only_) {
    // The one extra send, through the proxy the desktop names.
    if (std::optional<DesktopProxy> proxy = desktop_proxy_(url); proxy && !proxy->proxy.empty()) {
      // The other options stay set on the handle, so the second send repeats the same request.
      lib->easy_setopt(h, CURLOPT_PROXY, proxy->proxy.c_str());
      lib->easy_setopt(h, CURLOPT_NOPROXY, proxy->bypass.c_str());
      // The second reply has to start at the front of the buffer.
      sink.used = 0;
      sink.cut = false;
      sent = send(rc, status);
    }
  }

  if (!sent) {
    write_no_link_server(reply, reply_capacity);
    return 0;
  }
  if (status <= 0) return 0;  // sent, but no response: the buffer stays as it was
  last_status_ = static_cast<int32_t>(status);
  // Replaces the general connection error that send recorded for the write error. The bytes that
  // fitted are still returned, as are those of a reply that broke off midway.
  if (sink.cut) last_error_ = http_error::kInsufficientBuffer;
  return static_cast<int32_t>(sink.used);
}

}  // namespace zova
