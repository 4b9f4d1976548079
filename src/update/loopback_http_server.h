#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests and the demo: it records every request as
// it arrived on the wire and answers with what a handler returns (whole, in pieces, not at all).
// Not used by the product's own code paths.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zova {

struct HttpExchange {
  std::string head;  // request line and header lines, as received, up to the blank line
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;                                          // Content-Length bytes
  // The value of the first header with this name (case-insensitive), empty when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct HttpReply {
  // Bytes sent one after the other (flushed separately, with `pause_ms` between them).
  std::vector<std::string> pieces;
  int pause_ms = 0;
  bool close_without_reply = false;  // read the request, then close
  bool hold_without_reply = false;   // read the request, then keep silent until stopped
};

// A complete response with the given status, content type and body.
HttpReply http_reply(int status, std::string_view content_type, std::string_view body);

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpExchange&)>;

  LoopbackHttpServer() = default;
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Listens on 127.0.0.1 at a free port; false when no socket could be set up.
  bool start(Handler handler);
  void stop();

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>/api/"
  std::string base_url() const;
  std::vector<HttpExchange> exchanges() const;

 private:
  struct State;
  void serve();
  std::shared_ptr<State> state_;
  std::thread thread_;
  uint16_t port_ = 0;
};

// A free TCP port on 127.0.0.1 with nothing listening on it (at the time of the call).
uint16_t unused_loopback_port();

}  // namespace zova
