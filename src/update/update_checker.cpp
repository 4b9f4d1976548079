/*
 * Runs one update check at a time on a worker thread and passes its events to the caller's
 * function. Worker and owner hold the stop flag, mutex and delivery function through a shared_ptr,
 * so a worker that outlives stop() still has valid state.
 */
#include "update/update_checker.h"

#include <atomic>
#include <mutex>

#include "platform/debug_sink.h"

namespace zova {

struct UpdateChecker::Shared {
  std::atomic<bool> stop{false};
  std::mutex delivery_mutex;
  Deliver deliver;  // empty once withdrawn
};

UpdateChecker::~UpdateChecker() {
  stop();
}

bool UpdateChecker::start(std::vector<UpdateTarget> rows, UpdateCheckOptions options,
                          Deliver deliver) {
  if (worker_.running()) return false;
  auto shared = std::make_shared<Shared>();
  shared->deliver = std::move(deliver);
  shared_ = shared;
  return worker_.start(
      [shared, rows = std::move(rows), options = std::move(options)](const ManualResetEvent&) {
        run_update_check(rows, options, shared->stop, [&shared](const UpdateCheckEvent& event) {
          std::lock_guard<std::mutex> lock(shared->delivery_mutex);
          if (shared->deliver && !shared->stop.load()) shared->deliver(event);
        });
      });
}

bool UpdateChecker::stop(std::chrono::milliseconds timeout) {
  if (!shared_) return false;
  // Set before the lock is taken, so the check can see it at once. Taking the lock then waits out
  // a delivery in progress, which is why a delivery function must not call stop() itself.
  shared_->stop.store(true);
  {
    std::lock_guard<std::mutex> lock(shared_->delivery_mutex);
    shared_->deliver = nullptr;
  }
  shared_.reset();
  if (!worker_.running()) return false;
  const bool ended = worker_.stop(timeout);
  debug_line(ended ? "所有对象处于激发状态" : "所有对象处于非激发状态，超时");
  return ended;
}

}  // namespace zova
