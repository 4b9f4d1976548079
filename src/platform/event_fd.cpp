#include "platform/event_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zova {

EventFd::EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventFd::~EventFd() {
  if (fd_ >= 0) ::close(fd_);
}

void EventFd::raise() const {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // Fails only when the count would overflow, which a count cleared by every reader never does.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void EventFd::clear() const {
  if (fd_ < 0) return;
  uint64_t count = 0;
  // Non-blocking: a count already at 0 stays so.
  [[maybe_unused]] const ssize_t drained = ::read(fd_, &count, sizeof count);
}

}  // namespace zova
