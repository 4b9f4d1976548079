#pragma once
// Watches a device folder for hidraw nodes that appear, vanish or change their access rights
// (udev sets the owner and ACL of a new node after it appears). Discovery uses the count to skip
// the work of a pass when nothing changed, and sleeps on the descriptor until something may have.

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

  // The inotify descriptor: polls readable while events of the folder are queued that
  // change_count() has not read yet (any entry's, not only a node's). -1 when the folder cannot
  // be watched. It stays open as long as the watch, so a poll on it never meets a closed one.
  int fd();

 private:
  void start();
  // Reads every queued event; false when the watch is gone.
  bool drain();

  std::mutex mutex_;
  std::string dev_dir_;
  bool started_ = false;
  bool watching_ = false;  // false before the start and once the folder went
  int fd_ = -1;
  uint64_t changes_ = 0;
};

}  // namespace zova
