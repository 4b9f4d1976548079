#pragma once
// The single-instance lock: an exclusive advisory lock on a file in the runtime folder. The
// kernel releases it when the process ends, however it ends, so a crash never blocks the next
// start.

#include <filesystem>

namespace zova {

class InstanceLock {
 public:
  enum class State { acquired, held_elsewhere, unavailable };

  explicit InstanceLock(const std::filesystem::path& lock_file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // acquired: we are the first instance; held_elsewhere: another instance runs; unavailable:
  // the file could not be opened (we then start normally, as without a lock).
  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::unavailable;
};

}  // namespace zova
