#pragma once
// Unix-domain stream sockets on a filesystem path, for talking to other programs of the same
// user: a listener whose socket file only our user may open, a non-blocking connected stream
// with an outgoing queue (its owner waits for readiness, e.g. with a QSocketNotifier), and the
// blocking client calls of a short-lived sender (connect, write everything, read with a
// deadline). Each object belongs to one thread at a time. Writes never raise SIGPIPE.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zova {

// A connected stream. Move-only; closes its descriptor when destroyed.
class LocalStream {
 public:
  LocalStream() = default;
  explicit LocalStream(int fd) : fd_(fd) {}
  ~LocalStream();
  LocalStream(LocalStream&& other) noexcept;
  LocalStream& operator=(LocalStream&& other) noexcept;
  LocalStream(const LocalStream&) = delete;
  LocalStream& operator=(const LocalStream&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

  // The user id of the process at the other end (the kernel's record of it at connect time);
  // nothing when the descriptor is not a connected local socket.
  std::optional<uid_t> peer_uid() const;

  // Appends every byte that is ready now to `out` without blocking. False when the peer hung up
  // or the connection failed; the bytes it sent before that are still appended.
  bool read_available(std::vector<uint8_t>& out);

  // Queues `bytes` behind what is still unwritten and writes as much as the kernel takes now.
  // False when the connection failed (the peer is gone).
  bool write(const std::vector<uint8_t>& bytes);
  // Writes as much of the queue as the kernel takes now; false when the connection failed.
  bool flush();
  // Bytes queued but not yet taken by the kernel: wait for the descriptor to be writable and
  // flush again while this is not 0.
  size_t unwritten() const { return outgoing_.size() - written_; }

 private:
  int fd_ = -1;
  std::vector<uint8_t> outgoing_;
  size_t written_ = 0;  // the front of outgoing_ that the kernel already took
};

// A listening socket bound to a path. The socket file is made for our user only (mode 0600);
// a file left at the path is replaced, so only the one process that owns the path (the holder of
// the instance lock) may listen on it. The file is removed again on close, unless another
// listener replaced it meanwhile.
class LocalListener {
 public:
  LocalListener() = default;
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // False when the path is too long for a socket address or the socket cannot be bound there.
  bool listen(const std::string& path);
  void close();
  // The descriptor that is readable while connections wait; -1 when not listening.
  int fd() const { return fd_; }

  // The next waiting connection, non-blocking and close-on-exec; a closed stream when none
  // waits (or accepting failed).
  LocalStream accept();

 private:
  int fd_ = -1;
  std::string path_;
  dev_t device_ = 0;  // the socket file we bound, to recognise it when we remove it
  ino_t inode_ = 0;
};

// Blocking client side. Each wait lasts at most `timeout_ms`.

// Connects to the listener at `path`. A closed stream when nobody listens there (no file, or a
// file nobody listens on: at once) or the listener's backlog stays full for `timeout_ms`.
LocalStream connect_local(const std::string& path, int timeout_ms);
// Writes all of `bytes`; false when the connection fails or the kernel takes nothing for
// `timeout_ms`.
bool write_all(LocalStream& stream, const std::vector<uint8_t>& bytes, int timeout_ms);

enum class ReadResult { data, timed_out, closed };
// Waits up to `timeout_ms` for bytes, then appends what is ready to `out`. `data` when bytes
// came, `closed` when the peer hung up (or the connection failed) without sending more.
ReadResult read_within(LocalStream& stream, std::vector<uint8_t>& out, int timeout_ms);

}  // namespace zova
