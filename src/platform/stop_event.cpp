/*
 * Keeps a flag, a condition variable and an optional pollable descriptor in step under one mutex,
 * so threads sleeping in wait_for() or wait() and threads polling wait_fd() see the same state.
 */
#include "platform/stop_event.h"

namespace zova {

ManualResetEvent::ManualResetEvent() = default;
ManualResetEvent::~ManualResetEvent() = default;

void ManualResetEvent::set() {
  {
    std::lock_guard lock(mutex_);
    // Touches the descriptor only on the change from unset to set; a repeated set() leaves it
    // alone.
    if (!signalled_ && fd_) fd_->raise();
    signalled_ = true;
  }
  changed_.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard lock(mutex_);
  if (signalled_ && fd_) fd_->clear();
  signalled_ = false;
}

bool ManualResetEvent::is_set() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

bool ManualResetEvent::wait_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // A timed wait whose time is already up still puts the thread to sleep for a moment.
  if (timeout <= std::chrono::milliseconds(0)) return signalled_;
  return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

void ManualResetEvent::wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
}

int ManualResetEvent::wait_fd() const {
  std::lock_guard lock(mutex_);
  if (!fd_) {
    fd_ = std::make_unique<EventFd>();
    // The event may have been set before the descriptor existed; a poller would otherwise miss it.
    if (signalled_) fd_->raise();
  }
  return fd_->fd();
}

}  // namespace zova
