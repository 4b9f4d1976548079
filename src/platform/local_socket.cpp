#include "platform/local_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace zova {
namespace {

// Connections that may wait to be accepted while the owner's thread is busy.
constexpr int kBacklog = 50;
// While a listener's backlog is full, a connecting client tries again after this long (ms).
constexpr int kConnectRetryMs = 5;

bool make_address(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The path and its terminating zero must fit.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

const sockaddr* as_address(const sockaddr_un& address) {
  // The socket calls take the generic address type; sockaddr_un is one of its layouts.
  return reinterpret_cast<const sockaddr*>(&address);
}

int64_t now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until `fd` shows one of `events` or `timeout_ms` pass (signals do not shorten the
// wait). The events seen; 0 on time-out.
short wait_for(int fd, short events, int timeout_ms) {
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    pollfd entry{fd, events, 0};
    const int64_t left = deadline - now_ms();
    const int ready = ::poll(&entry, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready > 0) return entry.revents;
    if (ready == 0 || errno != EINTR) return 0;
  }
}

bool is_retry(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

LocalStream::~LocalStream() {
  close();
}

LocalStream::LocalStream(LocalStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outgoing_(std::move(other.outgoing_)),
      written_(std::exchange(other.written_, 0)) {}

LocalStream& LocalStream::operator=(LocalStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    outgoing_ = std::move(other.outgoing_);
    written_ = std::exchange(other.written_, 0);
  }
  return *this;
}

void LocalStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  outgoing_.clear();
  written_ = 0;
}

std::optional<uid_t> LocalStream::peer_uid() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool LocalStream::read_available(std::vector<uint8_t>& out) {
  if (fd_ < 0) return false;
  uint8_t chunk[16 * 1024];
  for (;;) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      out.insert(out.end(), chunk, chunk + got);
      continue;
    }
    if (got == 0) return false;  // the peer hung up; everything it sent is read
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool LocalStream::write(const std::vector<uint8_t>& bytes) {
  if (fd_ < 0) return false;
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
  return flush();
}

bool LocalStream::flush() {
  if (fd_ < 0) return false;
  while (written_ < outgoing_.size()) {
    const ssize_t sent = ::send(fd_, outgoing_.data() + written_, outgoing_.size() - written_,
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      written_ += static_cast<size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the kernel's buffer is full: the rest waits for writability
    } else {
      return false;  // EPIPE, ECONNRESET, ...
    }
  }
  // Drop what went out once it is a large part of the queue, so erasing stays cheap.
  if (written_ == outgoing_.size()) {
    outgoing_.clear();
    written_ = 0;
  } else if (written_ > 64 * 1024 && written_ * 2 > outgoing_.size()) {
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(written_));
    written_ = 0;
  }
  return true;
}

LocalListener::~LocalListener() {
  close();
}

bool LocalListener::listen(const std::string& path) {
  close();
  sockaddr_un address{};
  if (!make_address(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Linux gives the socket file the mode of the unbound socket (less the umask): set before the
  // bind, no other user can ever open the file; the chmod after it covers other kernels.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  ::unlink(path.c_str());
  struct stat bound {};
  if (::bind(fd, as_address(address), sizeof address) != 0 ||
      ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::stat(path.c_str(), &bound) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  device_ = bound.st_dev;
  inode_ = bound.st_ino;
  return true;
}

void LocalListener::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  struct stat present {};
  if (::stat(path_.c_str(), &present) == 0 && present.st_dev == device_ &&
      present.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

LocalStream LocalListener::accept() {
  if (fd_ < 0) return LocalStream();
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return LocalStream(fd);
    // A connection that was given up before we took it: look at the next one.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return LocalStream();
  }
}

LocalStream connect_local(const std::string& path, int timeout_ms) {
  sockaddr_un address{};
  if (!make_address(path, address)) return LocalStream();
  LocalStream stream(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!stream.is_open()) return stream;
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    if (::connect(stream.fd(), as_address(address), sizeof address) == 0) return stream;
    if (errno == EINPROGRESS) {
      // Completes in the background: writable once it did, SO_ERROR tells how.
      int error = 0;
      socklen_t size = sizeof error;
      const int64_t left = deadline - now_ms();
      if (wait_for(stream.fd(), POLLOUT, static_cast<int>(left > 0 ? left : 0)) == 0 ||
          ::getsockopt(stream.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return LocalStream();
      }
      return stream;
    }
    // EAGAIN: the listener's backlog is full; it may take its waiting connections soon.
    const int error = errno;
    if (!is_retry(error) || now_ms() >= deadline) return LocalStream();
    if (error != EINTR) ::poll(nullptr, 0, kConnectRetryMs);
  }
}

bool write_all(LocalStream& stream, const std::vector<uint8_t>& bytes, int timeout_ms) {
  if (!stream.write(bytes)) return false;
  while (stream.unwritten() > 0) {
    if (wait_for(stream.fd(), POLLOUT, timeout_ms) == 0 || !stream.flush()) return false;
  }
  return true;
}

ReadResult read_within(LocalStream& stream, std::vector<uint8_t>& out, int timeout_ms) {
  if (!stream.is_open()) return ReadResult::closed;
  if (wait_for(stream.fd(), POLLIN, timeout_ms) == 0) return ReadResult::timed_out;
  const size_t before = out.size();
  const bool open = stream.read_available(out);
  if (out.size() > before) return ReadResult::data;
  return open ? ReadResult::timed_out : ReadResult::closed;
}

}  // namespace zova
