/*
 * Runs a body on a thread and stops it through two events: one asks, the other answers. The thread
 * holds its own reference to both, so they outlive a Worker that detached it.
 */
#include "platform/worker.h"

namespace zova {

Worker::~Worker() {
  stop(std::chrono::milliseconds(1000));
}

bool Worker::start(Body body) {
  // A thread stays joinable after its body returns, so a new start is refused until stop() has
  // run.
  if (thread_.joinable()) return false;
  shared_ = std::make_shared<Shared>();
  thread_ = std::thread([shared = shared_, body = std::move(body)] {
    body(shared->stop);
    shared->finished.set();
  });
  return true;
}

void Worker::request_stop() {
  if (thread_.joinable()) shared_->stop.set();
}

bool Worker::stop(std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) return false;
  shared_->stop.set();
  if (shared_->finished.wait_for(timeout)) {
    thread_.join();
    return true;
  }
  thread_.detach();
  return false;
}

}  // namespace zova
