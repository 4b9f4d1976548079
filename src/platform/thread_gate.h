#pragma once
// A gate that keeps worker threads away from an object that is going away.
//
// A thread does each piece of work on the object inside a pass of the gate; the owner closes the
// gate before the object's members go. close() waits for the passes in progress to end, and once
// it has returned no pass opens again, so a worker left behind by a bounded stop (worker.h)
// never touches the object. The owner shares the gate with its workers (std::shared_ptr), so a
// worker can still ask it after the object is gone.
//
// Passes may run at the same time. A thread must not open a second pass on a gate it is already
// in, nor close a gate from inside a pass (both can wait for ever).

#include <mutex>
#include <shared_mutex>

namespace zova {

class ThreadGate {
 public:
  class Pass {
   public:
    explicit Pass(ThreadGate& gate) : lock_(gate.mutex_), open_(gate.open_) {}
    // False when the gate is closed: the pass must not touch the owner.
    explicit operator bool() const { return open_; }

   private:
    std::shared_lock<std::shared_mutex> lock_;
    bool open_;
  };

  Pass enter() { return Pass(*this); }
  // Waits for the passes in progress, then lets no pass through again.
  void close() {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    open_ = false;
  }
  bool is_open() const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return open_;
  }

 private:
  mutable std::shared_mutex mutex_;
  bool open_ = true;
};

}  // namespace zova
