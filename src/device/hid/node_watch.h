#pragma once
// Watches a device folder for hidraw nodes that appear, vanish or change their access rights
// (udev sets the owner and ACL of a new node after it appears). Discovery uses the count to skip
// the work of a pass when nothing changed.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace zova {

class HidNodeWatch {
 public:
  explicit HidNodeWatch(std::string dev_dir);
  ~HidNodeWatch();
  HidNodeWatch(const HidNodeWatch&) = delete;
  HidNodeWatch& operator=(const HidNodeWatch&) = delete;

  // Events seen on "hidraw*" entries of the folder so far; the watch starts at the first call.
  // Nothing when the folder cannot be watched (or stopped being watchable).
  std::optional<uint64_t> change_count();

 private:
  void start();
  // Reads every queued event; false when the watch is gone.
  bool drain();

  std::mutex mutex_;
  std::string dev_dir_;
  bool started_ = false;
  int fd_ = -1;
  uint64_t changes_ = 0;
};

}  // namespace zova
