#include "platform/stop_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zova {

namespace {

void raise_count(int fd) {
  const uint64_t one = 1;
  // Fails only when the count would overflow, and it never goes past 1 here.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void clear_count(int fd) {
  uint64_t count = 0;
  // Non-blocking: a count already at 0 leaves it so.
  [[maybe_unused]] const ssize_t drained = ::read(fd, &count, sizeof count);
}

}  // namespace

ManualResetEvent::~ManualResetEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void ManualResetEvent::set() {
  {
    std::lock_guard lock(mutex_);
    if (!signalled_ && fd_ >= 0) raise_count(fd_);
    signalled_ = true;
  }
  changed_.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard lock(mutex_);
  if (signalled_ && fd_ >= 0) clear_count(fd_);
  signalled_ = false;
}

bool ManualResetEvent::is_set() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

bool ManualResetEvent::wait_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

void ManualResetEvent::wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
}

int ManualResetEvent::wait_fd() const {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ >= 0 && signalled_) raise_count(fd_);
  }
  return fd_;
}

}  // namespace zova
