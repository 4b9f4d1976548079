#pragma once
// A manual-reset event: once set it stays set until reset, and wakes every waiter.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zova {

class ManualResetEvent {
 public:
  void set();
  void reset();
  bool is_set() const;

  // Waits until the event is set or the time-out passes; true when set.
  bool wait_for(std::chrono::milliseconds timeout) const;
  void wait() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool signalled_ = false;
};

}  // namespace zova
