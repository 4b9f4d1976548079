#pragma once
// WinHttpClient: the program's only network code. A small blocking HTTP client on libcurl that
// sends one request with a form-encoded body and collects the whole reply into a buffer the
// caller owns. It keeps no connection between requests. libcurl is opened when the first request
// is sent (update/curl_library.h).
//
// Proxies: the first send uses the environment's proxy variables (http_proxy, https_proxy,
// all_proxy, no_proxy, as libcurl reads them). When that send fails and the desktop names a
// manual proxy, exactly one more send goes through it. Credentials are never supplied
// automatically, and automatic-configuration scripts are never run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zova {

// Error codes of the client, in the vocabulary of the platform HTTP layer it replaces.
namespace http_error {
inline constexpr uint32_t kPathNotFound = 3;          // empty URL
inline constexpr uint32_t kNotEnoughMemory = 8;       // no session could be opened
inline constexpr uint32_t kInvalidParameter = 87;     // verb other than GET or POST
inline constexpr uint32_t kInsufficientBuffer = 122;  // reply cut at the buffer's capacity
inline constexpr uint32_t kTimeout = 12002;
inline constexpr uint32_t kInvalidUrl = 12005;
inline constexpr uint32_t kUnrecognizedScheme = 12006;
inline constexpr uint32_t kNameNotResolved = 12007;
inline constexpr uint32_t kOperationCancelled = 12017;
inline constexpr uint32_t kCannotConnect = 12029;
inline constexpr uint32_t kConnectionError = 12030;
inline constexpr uint32_t kInvalidServerResponse = 12152;
inline constexpr uint32_t kSecureFailure = 12175;
}  // namespace http_error

// Marker written at the start of the reply buffer when no send reached a server.
inline constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";

// A proxy named by the desktop's settings.
struct DesktopProxy {
  std::string proxy;   // "host:port" (scheme optional; libcurl defaults to http)
  std::string bypass;  // comma-separated host list for libcurl's no-proxy rule; may be empty
};

struct CurlLibrary;
struct GioLibrary;

// Asks the desktop for a manual proxy for `url`; nullopt when it names none.
using DesktopProxySource = std::function<std::optional<DesktopProxy>(std::string_view url)>;

// Gives the libcurl functions a request calls; nullptr when libcurl cannot be used.
using CurlLibrarySource = const CurlLibrary* (*)();

// The desktop proxy of GNOME ("org.gnome.system.proxy" in manual mode), when its settings exist.
// Reads them through GIO, opened on the first call (update/gio_library.h); without GIO there is
// no desktop proxy.
std::optional<DesktopProxy> gnome_desktop_proxy(std::string_view url);
// The same through the given GIO functions; nullopt when `gio` is nullptr.
std::optional<DesktopProxy> gnome_desktop_proxy(std::string_view url, const GioLibrary* gio);

// True when the URL is http or https to this machine: "localhost", an address in 127.0.0.0/8
// or ::1. False when libcurl, which parses the URL, cannot be opened.
bool is_loopback_url(std::string_view url);

class WinHttpClient {
 public:
  WinHttpClient();

  // Puts every setting back to its initial value and clears the last error.
  void Init();

  // Time-outs in milliseconds, 0 for no limit. The resolve time-out is part of the connect
  // time-out in libcurl; the send and receive time-outs end a transfer that moves no byte for
  // that long.
  void SetTimeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms);

  // Sends one request and appends the reply body into `reply` (capacity `reply_capacity`).
  // Returns the number of body bytes placed in the buffer; 0 when no server could be reached
  // (the buffer then starts with "NO_LINK_SERVER"; last error 8 when libcurl could not be
  // opened) or when no response came; -1 on a bad argument. The buffer always ends in a zero byte
  // within its capacity, so at most capacity - 1 reply bytes are kept; a longer reply is cut there
  // (last error 122).
  int32_t Request(std::string_view verb, std::string_view url, const void* body,
                  uint32_t body_length, char* reply, size_t reply_capacity);

  uint32_t LastError() const { return last_error_; }
  // The status code of the last request's response; 0 when no response came (or no request
  // was sent). A response with an empty body has its status here and returns 0 bytes.
  int32_t LastStatusCode() const { return last_status_; }

  // Where the one fallback send finds the desktop's proxy (default: gnome_desktop_proxy).
  void SetDesktopProxySource(DesktopProxySource source) { desktop_proxy_ = std::move(source); }

  // Where requests find libcurl (default: curl_library, the process's libcurl).
  void SetCurlLibrarySource(CurlLibrarySource source) { curl_source_ = source; }

  // Loopback only: a URL that does not name this machine is refused as unreachable without
  // any connection, and no proxy is used (neither the environment's nor the desktop's).
  void SetLoopbackOnly(bool loopback_only) { loopback_only_ = loopback_only; }

  // While *flag is true, a running request ends as soon as libcurl calls back (a stopped
  // worker uses it so an abandoned request does not run on to its time-outs).
  void SetAbortFlag(const std::atomic<bool>* flag) { abort_flag_ = flag; }

  const std::string& user_agent() const { return user_agent_; }
  int connect_timeout_ms() const { return connect_timeout_ms_; }
  int send_timeout_ms() const { return send_timeout_ms_; }
  int receive_timeout_ms() const { return receive_timeout_ms_; }
  int resolve_timeout_ms() const { return resolve_timeout_ms_; }

 private:
  std::string user_agent_;
  int resolve_timeout_ms_ = 0;
  int connect_timeout_ms_ = 0;
  int send_timeout_ms_ = 0;
  int receive_timeout_ms_ = 0;
  uint32_t last_error_ = 0;
  int32_t last_status_ = 0;
  bool loopback_only_ = false;
  DesktopProxySource desktop_proxy_;
  CurlLibrarySource curl_source_;
  const std::atomic<bool>* abort_flag_ = nullptr;
};

}  // namespace zova
