/*
 * Counts changes to hidraw entries in a folder through a non-blocking inotify descriptor. The
 * first change_count() or fd() call starts the watch; change_count() then drains the queue under
 * the mutex and returns the running total, so a caller compares it with an earlier result.
 */
#include "device/hid/node_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zova {

namespace {

constexpr uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

HidNodeWatch::HidNodeWatch(std::string dev_dir) : dev_dir_(std::move(dev_dir)) {}

HidNodeWatch::~HidNodeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> HidNodeWatch::change_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) start();
  if (!watching_) return std::nullopt;
  if (!drain()) {
    watching_ = false;
    return std::nullopt;
  }
  return changes_;
}

int HidNodeWatch::fd() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) start();
  return watching_ ? fd_ : -1;
}

void HidNodeWatch::start() {
  // Set before anything can fail, so a watch that could not start, or that ended later, is not
  // tried again.
  started_ = true;
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  if (::inotify_add_watch(fd_, dev_dir_.c_str(), kNodeEvents | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  watching_ = true;
}

bool HidNodeWatch::drain() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // EAGAIN is the normal way out: the queue is empty. After EINTR, events still queued wait for
    // the next call.
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      // The folder itself went away or moved: nothing more can be seen through this watch.
      if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return false;
      // Events were lost: any of them may have been ours.
      if (event.mask & IN_Q_OVERFLOW) ++changes_;
      if ((event.mask & kNodeEvents) && event.len > 0 && std::strncmp(name, "hidraw", 6) == 0) {
        ++changes_;
      }
      // Records vary in length: `len` counts the name with its padding and is 0 when there is no
      // name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

}  // namespace zova
