#include "device/hid/hid_backend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/event_fd.h"

namespace zova {

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Bumped by every replacement of the list, so a new list never repeats an old count.
uint64_t g_replacements = 0;

// Raised while a replacement of the list has not been counted by hid_change_count(), so a
// waiter wakes for it; without a descriptor nobody can wait for changes.
const EventFd& replacement_signal() {
  static const EventFd signal;
  return signal;
}

std::vector<std::shared_ptr<HidBackend>>& registry() {
  static std::vector<std::shared_ptr<HidBackend>> backends = {hidraw_backend()};
  return backends;
}

}  // namespace

void set_hid_backends(std::vector<std::shared_ptr<HidBackend>> backends) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  registry() = std::move(backends);
  ++g_replacements;
  replacement_signal().raise();  // hid_change_count() clears it
}

std::vector<std::shared_ptr<HidBackend>> hid_backends() {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return registry();
}

std::optional<uint64_t> hid_change_count() {
  uint64_t replacements = 0;
  std::vector<std::shared_ptr<HidBackend>> backends;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    replacement_signal().clear();
    replacements = g_replacements;
    backends = registry();
  }
  // Every part only grows, so the sum changes whenever one of them does.
  uint64_t sum = replacements;
  for (const std::shared_ptr<HidBackend>& backend : backends) {
    const std::optional<uint64_t> count = backend->change_count();
    if (!count) return std::nullopt;
    sum += *count;
  }
  return sum;
}

HidChangeWait wait_for_hid_change(int wake_fd, std::chrono::milliseconds timeout) {
  // The copy keeps every backend, and so its descriptor, alive while it is polled; a list that
  // is replaced meanwhile wakes the poll through the replacement descriptor.
  const std::vector<std::shared_ptr<HidBackend>> backends = hid_backends();
  std::vector<pollfd> fds = {{wake_fd, POLLIN, 0}, {replacement_signal().fd(), POLLIN, 0}};
  if (fds[1].fd < 0) return HidChangeWait::cannot_wait;
  for (const std::shared_ptr<HidBackend>& backend : backends) {
    const int fd = backend->change_fd();
    if (fd < 0) return HidChangeWait::cannot_wait;
    fds.push_back({fd, POLLIN, 0});
  }
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(ms));
  // A signal ends the sleep early: a pass that finds nothing costs less than a missed change.
  if (ready < 0)
    return errno == EINTR ? HidChangeWait::may_have_changed : HidChangeWait::cannot_wait;
  if (ready == 0) return HidChangeWait::timed_out;
  // A descriptor that is broken stays "ready": waiting on it again would spin.
  for (const pollfd& entry : fds) {
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) return HidChangeWait::cannot_wait;
  }
  if (fds[0].revents & POLLIN) return HidChangeWait::woken;
  return HidChangeWait::may_have_changed;
}

}  // namespace zova
