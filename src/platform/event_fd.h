#pragma once
// EventFd: a descriptor that polls readable while it is raised (a Linux eventfd, non-blocking),
// so one thread can wake another that sleeps in poll() beside descriptors of its own. Any thread
// may raise or clear it; the sleeper only polls it.

namespace zova {

class EventFd {
 public:
  EventFd();
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  // The descriptor to poll; -1 when none could be made (then raise and clear do nothing).
  int fd() const { return fd_; }
  // Readable from now on, however often raised, until the next clear().
  void raise() const;
  // Not readable until the next raise().
  void clear() const;

 private:
  int fd_;
};

}  // namespace zova
