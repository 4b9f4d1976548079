#pragma once
// A manual-reset event: once set it stays set until reset, and wakes every waiter. A thread that
// waits in poll() on descriptors of its own can wait for the event there too (wait_fd()).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/event_fd.h"

namespace zova {

class ManualResetEvent {
 public:
  ManualResetEvent();
  ~ManualResetEvent();
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void set();
  void reset();
  bool is_set() const;

  // Waits until the event is set or the time-out passes; true when set. A time-out of zero (or
  // less) only looks: the thread does not sleep.
  bool wait_for(std::chrono::milliseconds timeout) const;
  void wait() const;

  // A descriptor that polls readable while the event is set, made at the first call and kept
  // until the event goes; the caller only polls it (never reads or closes it). -1 when none
  // could be made: then only wait_for() and wait() see the event.
  int wait_fd() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool signalled_ = false;
  mutable std::unique_ptr<EventFd> fd_;  // raised exactly while signalled_; made when asked
};

}  // namespace zova
