/*
 * Serves HTTP on a loopback socket from one background thread, handling connections strictly one
 * after another. The thread collects a request until the declared body length has arrived, splits
 * it into an exchange, records that, and then sends what the handler returns. Starting creates the
 * listening socket and a wake pipe before the thread runs; stopping writes to the pipe, which each
 * blocking poll also watches. The recorded exchanges are shared with callers under a mutex and
 * stay readable after a stop.
 */
#include "update/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/name_compare.h"

namespace zova {
namespace {

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// One send may take just part of the data, so this loops until the rest is out. MSG_NOSIGNAL turns
// a closed peer into an error return instead of a SIGPIPE that would end the process. On an error
// the remainder is dropped silently.
void send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

struct LoopbackHttpServer::State {
  int listen_fd = -1;
  // Read end first, write end second. The byte written on stop is not read back, so the pipe stays
  // readable and each later poll sees the stop as well.
  int wake_pipe[2] = {-1, -1};
  Handler handler;
  // Guards exchanges, which the server thread appends to while callers copy it. The descriptors
  // and the handler are set before the thread starts.
  mutable std::mutex mutex;
  std::vector<HttpExchange> exchanges;
};

std::string HttpExchange::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

bool HttpExchange::has_header(std::string_view name) const {
  for (const auto& entry : headers) {
    if (EqualsNoCase(entry.first, name)) return true;
  }
  return false;
}

// Builds head and body as a single piece, so pause_ms has no effect on it. Content-Length counts
// bytes, not characters.
HttpReply http_reply(int status, std::string_view content_type, std::string_view body) {
  HttpReply reply;
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
  text += "Content-Type: " + std::string(content_type) + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "Connection: close\r\n\r\n";
  text += body;
  reply.pieces.push_back(std::move(text));
  return reply;
}

// Stopping here joins the thread; destroying a std::thread that is still joinable would terminate
// the process.
LoopbackHttpServer::~LoopbackHttpServer() {
  stop();
}

bool LoopbackHttpServer::start(Handler handler) {
  // A running server refuses a second start. After stop() a new start is possible and begins with
  // a fresh State, so earlier exchanges are gone.
  if (thread_.joinable()) return false;
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  state->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listen_fd < 0) return false;
  int yes = 1;
  ::setsockopt(state->listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads the choice back into address.
  // pipe2 comes last in the chain, so on failure the socket is the one descriptor to close.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(state->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state->listen_fd, 16) != 0 ||
      ::getsockname(state->listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(state->wake_pipe, O_CLOEXEC) != 0) {
    ::close(state->listen_fd);
    return false;
  }
  port_ = ntohs(address.sin_port);
  // Must be set before the thread is created, because serve() dereferences state_ at once.
  state_ = state;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void LoopbackHttpServer::stop() {
  if (!thread_.joinable()) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(state_->wake_pipe[1], &byte, 1);
  // The join comes before the closes, so the thread cannot poll or accept on a descriptor number
  // that was already released. state_ is kept so that exchanges() still works.
  thread_.join();
  ::close(state_->listen_fd);
  ::close(state_->wake_pipe[0]);
  ::close(state_->wake_pipe[1]);
}

std::string LoopbackHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/api/";
}

std::vector<HttpExchange> LoopbackHttpServer::exchanges() const {
  if (!state_) return {};
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->exchanges;
}

// One connection at a time: read one request, answer it, close.
void LoopbackHttpServer::serve() {
  State& state = *state_;
  auto stopped = [&state] {
    pollfd wake{state.wake_pipe[0], POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0;
  };
  for (;;) {
    pollfd fds[2] = {{state.listen_fd, POLLIN, 0}, {state.wake_pipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the listening socket, so a stop wins over a connection that is already
    // waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(state.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;

    std::string data;
    size_t head_end = std::string::npos;
    size_t body_length = 0;
    bool complete = false;
    char chunk[4096];
    while (!complete) {
      pollfd in[2] = {{fd, POLLIN, 0}, {state.wake_pipe[0], POLLIN, 0}};
      // The 5000 ms limit applies to each wait for more bytes, not to the whole request. A
      // timeout, an error or a stop leaves the request incomplete, and it is then closed without
      // being recorded.
      if (::poll(in, 2, 5000) <= 0 || in[1].revents) break;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      data.append(chunk, static_cast<size_t>(n));
      if (head_end == std::string::npos) {
        // Searches all data received so far, since the blank line may be split across two chunks.
        head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          HttpExchange probe;
          size_t line_start = data.find("\r\n") + 2;
          while (line_start < head_end) {
            const size_t line_end = data.find("\r\n", line_start);
            const std::string line = data.substr(line_start, line_end - line_start);
            const size_t colon = line.find(':');
            if (colon != std::string::npos &&
                EqualsNoCase(line.substr(0, colon), "Content-Length")) {
              body_length = std::strtoul(line.c_str() + colon + 1, nullptr, 10);
            }
            line_start = line_end + 2;
          }
        }
      }
      // The 4 is the length of "\r\n\r\n". With the head ending at 60 and a Content-Length of 10,
      // the request is complete at 74 bytes. Without that header the body length stays 0.
      if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length) {
        complete = true;
      }
    }
    if (!complete) {
      ::close(fd);
      if (stopped()) return;
      continue;
    }

    HttpExchange exchange;
    exchange.head = data.substr(0, head_end);
    exchange.body = data.substr(head_end + 4, body_length);
    const size_t first_end = exchange.head.find("\r\n");
    const std::string request_line = exchange.head.substr(0, first_end);
    const size_t space1 = request_line.find(' ');
    const size_t space2 = request_line.find(' ', space1 + 1);
    exchange.method = request_line.substr(0, space1);
    if (space1 != std::string::npos) {
      // For "POST /api/updates HTTP/1.1" the spaces are at 4 and 17, so 12 characters are taken
      // from position 5. Without a second space the rest of the line becomes the target.
      exchange.target = request_line.substr(space1 + 1, space2 - space1 - 1);
    }
    size_t line_start = first_end == std::string::npos ? exchange.head.size() : first_end + 2;
    while (line_start < exchange.head.size()) {
      size_t line_end = exchange.head.find("\r\n", line_start);
      if (line_end == std::string::npos) line_end = exchange.head.size();
      const std::string line = exchange.head.substr(line_start, line_end - line_start);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        size_t value_start = colon + 1;
        while (value_start < line.size() && line[value_start] == ' ') ++value_start;
        exchange.headers.emplace_back(line.substr(0, colon), line.substr(value_start));
      }
      line_start = line_end + 2;
    }
    {
      // Recorded before the handler runs, so a request that is held or closed without a reply is
      // listed too. The lock is released before the handler is called.
      std::lock_guard<std::mutex> lock(state.mutex);
      state.exchanges.push_back(exchange);
    }

    const HttpReply reply = state.handler ? state.handler(exchange) : HttpReply{};
    if (reply.hold_without_reply) {
      pollfd wait[2] = {{fd, POLLIN, 0}, {state.wake_pipe[0], POLLIN, 0}};
      // Reads and discards whatever the client sends until it disconnects or the server stops.
      // Meanwhile no other connection is served.
      while (::poll(wait, 2, -1) > 0 && !wait[1].revents) {
        if (::recv(fd, chunk, sizeof chunk, 0) <= 0) break;  // the client gave up
      }
    } else if (!reply.close_without_reply) {
      for (size_t i = 0; i < reply.pieces.size(); ++i) {
        if (i > 0 && reply.pause_ms > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(reply.pause_ms));
        }
        send_all(fd, reply.pieces[i]);
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    if (stopped()) return;
  }
}

// Binds to a kernel-chosen port, reads its number and closes the socket without ever listening.
// Nothing reserves the port afterwards, so another process can take it. Returns 0 on failure.
uint16_t unused_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace zova
