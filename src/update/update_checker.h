#pragma once
// The update check on its own worker thread, for the settings window. Events are handed to a
// delivery function that must not block (the window posts them to its own thread). Stopping
// withdraws the delivery first, so nothing reaches a closed window, and waits at most the given
// time; a worker that is still inside a request is abandoned and ends at its next pass.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/worker.h"
#include "update/update_check.h"

namespace zova {

class UpdateChecker {
 public:
  using Deliver = std::function<void(const UpdateCheckEvent&)>;

  UpdateChecker() = default;
  ~UpdateChecker();
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  // Starts a check over `rows`; false when one is already running.
  bool start(std::vector<UpdateTarget> rows, UpdateCheckOptions options, Deliver deliver);

  // Withdraws the delivery (no event is delivered after this returns), aborts the running
  // request and waits at most `timeout` for the worker. True when it ended in time.
  bool stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(100));

  bool running() const { return worker_.running(); }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Worker worker_;
};

}  // namespace zova
