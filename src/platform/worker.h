#pragma once
// A worker thread with its own manual-reset stop event and a bounded stop.
//
// stop() sets the event and waits up to the given time for the thread to end. A worker that does
// not end in time is detached, never killed: it may hold a lock, and it exits at its next pass
// because its event stays set. The state the body uses is shared with the thread, so a detached
// worker never touches a destroyed object of ours.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/stop_event.h"

namespace zova {

class Worker {
 public:
  // The body runs once on the new thread; it should return soon after `stop` is set.
  using Body = std::function<void(const ManualResetEvent& stop)>;

  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts the thread; false when one is already running.
  bool start(Body body);

  // Sets the stop event without waiting: a body that waits on an event of its own can then be
  // woken and find the stop set.
  void request_stop();

  // Sets the stop event and waits at most `timeout`. True when the thread ended in time;
  // false when it was detached (or never started).
  bool stop(std::chrono::milliseconds timeout);

  bool running() const { return thread_.joinable(); }

 private:
  struct Shared {
    ManualResetEvent stop;
    ManualResetEvent finished;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace zova
