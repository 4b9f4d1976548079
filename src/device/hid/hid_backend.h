#pragma once
// The seam between CHidDevice and the place HID interfaces come from: the kernel's hidraw nodes,
// or the in-process simulated bus used by the tests and the demo. A backend lists interface paths
// (one per top-level collection) and opens a connection to the USB interface behind a path.
// Backends that watch their interfaces tell a count of changes and a descriptor to sleep on
// until the next one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

struct HidAttributes {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version = 0;  // bcdDevice
};

enum class HidOpenError { none, not_found, permission_denied, busy, bad_descriptor, io_error };

enum class HidIoStatus { ok, timeout, aborted, failed };

// Time-out meaning "wait until the report moves or the connection is aborted".
inline constexpr int kHidInfinite = -1;

// One open USB interface, with hidraw's report framing: reads deliver the report id in byte 0
// only when the interface numbers its reports; writes always start with the report id byte
// (0 when the interface has no ids).
class HidConnection {
 public:
  virtual ~HidConnection() = default;

  virtual HidAttributes attributes() const = 0;

  // The report descriptor of the whole USB interface (every top-level collection).
  virtual const std::vector<uint8_t>& report_descriptor() const = 0;

  // Moves one whole report; `transferred` gets the byte count (0 unless ok). A write's time-out
  // bounds only the wait for the node to take it: the kernel call itself may block for seconds
  // and cannot be woken (CHidDevice bounds the whole write on its own writer thread).
  virtual HidIoStatus read(uint8_t* buffer, size_t length, size_t& transferred, int timeout_ms) = 0;
  virtual HidIoStatus write(const uint8_t* buffer, size_t length, size_t& transferred,
                            int timeout_ms) = 0;

  // Synchronous output report (the headset's lights use it). On hidraw it takes the same
  // interrupt-pipe path as write() and blocks the same way.
  virtual bool set_output_report(const uint8_t* buffer, size_t length) = 0;

  // Wakes every pending read and write with `aborted`; every later read and write fails at once.
  // Safe to call from any thread, any number of times.
  virtual void abort() = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // True when `path` names an interface of this backend.
  virtual bool owns(std::string_view path) const = 0;

  // Appends the paths of every present interface; false when the list could not be built.
  virtual bool enumerate(std::vector<std::string>& paths) = 0;

  virtual std::unique_ptr<HidConnection> open(std::string_view path, bool read_access,
                                              bool write_access, bool exclusive,
                                              HidOpenError& error) = 0;

  // A count that grows whenever interfaces may have come, gone or changed their access rights;
  // nothing when this backend cannot watch for that (its callers must then look every time).
  virtual std::optional<uint64_t> change_count() { return std::nullopt; }

  // A descriptor that polls readable while a change that change_count() has not counted yet may
  // be pending (change_count() clears it; a readable descriptor may still bring no change of the
  // count); -1 when this backend cannot wake a waiter. Only polled, never read, by its callers;
  // it stays open as long as the backend.
  virtual int change_fd() { return -1; }
};

// The backends CHidDevice uses, process-wide. By default only the hidraw backend; the demo and
// the tests replace the list with the simulated bus.
void set_hid_backends(std::vector<std::shared_ptr<HidBackend>> backends);
std::vector<std::shared_ptr<HidBackend>> hid_backends();

// A count that grows whenever an interface of any backend may have come, gone or changed its
// access rights, or the list of backends was replaced; nothing when some backend cannot tell.
std::optional<uint64_t> hid_change_count();

enum class HidChangeWait { may_have_changed, woken, timed_out, cannot_wait };

// Sleeps until a change that hid_change_count() has not counted yet may be pending (a backend's
// change_fd() or a replacement of the list), `wake_fd` polls readable (woken, before any change;
// it is only polled; -1 for none), or `timeout` (whole milliseconds) passes. Returns cannot_wait
// at once when some backend has no change_fd() or the descriptors cannot be polled. A change
// stays pending until hid_change_count() counts it, so the thread that waits is the one that
// counts (the discovery thread).
HidChangeWait wait_for_hid_change(int wake_fd, std::chrono::milliseconds timeout);

// The kernel's hidraw nodes.
std::shared_ptr<HidBackend> hidraw_backend();

}  // namespace zova
