#pragma once
// The discovery thread: watches the machine's HID interfaces and tells the main window which rows
// of its device table appeared or disappeared.
//
// While some row is missing a pass enumerates the interfaces; it checks every present row by
// opening its path again and comparing the interface's identity, because hidraw node numbers are
// reused by other devices. When the backends watch their nodes, a pass whose backends saw no
// change does neither, except once a second (for a path that could not be opened for a reason no
// node event tells, such as another program holding it).
//
// Between passes the thread sleeps: when every backend can wake it, until a backend may have
// seen a change (then a pass runs at once), the stop, or the once-a-second look; otherwise for
// kPassInterval, so a backend that cannot watch is still looked at ten times a second.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "device/hid/hid_device.h"
#include "platform/stop_event.h"
#include "platform/thread_gate.h"
#include "platform/worker.h"
#include "shell/discovery/device_table.h"

namespace zova {

struct DiscoveryEvents {
  // Called on the discovery thread after the row was claimed or released; the main window
  // handles them synchronously (the thread waits).
  std::function<void(int row)> arrived;
  std::function<void(int row)> lost;
  // After the first enumeration, once.
  std::function<void()> first_pass_done;
  // A candidate path of ours that could not be opened, once per path and error.
  std::function<void(const std::string& path, HidOpenError error)> open_failed;
};

// The table is only borrowed: it must outlive run() (see DiscoveryThreadBody).
class DeviceDiscovery {
 public:
  // The sleep between passes while some backend cannot wake the thread.
  static constexpr std::chrono::milliseconds kPassInterval{100};
  // Passes that may skip their work while the backends report no change.
  static constexpr int kQuietPasses = 10;
  // The longest time without a pass that looks while the backends report no change.
  static constexpr std::chrono::milliseconds kLookInterval = kPassInterval * kQuietPasses;

  DeviceDiscovery(DeviceTable& table, DiscoveryEvents events);

  // The thread body: passes until `stop` is set, then the exit debug line.
  void run(const ManualResetEvent& stop);

  // One pass: look for missing rows (when any), then check the present ones; nothing when the
  // backends saw no change since the last pass that looked (within kQuietPasses passes), unless
  // `look_due` (the once-a-second look of a thread that sleeps until a change).
  void pass(bool look_due = false);

 private:
  enum class Wake { stop, change, look_due, interval };
  // Sleeps until the next pass is called for (see the top of this file).
  Wake wait_for_next_pass(const ManualResetEvent& stop);
  bool anything_to_look_at(bool look_due);
  void look_for_new_interfaces();
  void claim_listed_interfaces();
  void check_present_rows();

  DeviceTable& table_;
  DiscoveryEvents events_;
  CHidDevice enumerator_;
  bool first_pass_ = true;
  std::optional<uint64_t> seen_changes_;
  int quiet_passes_ = 0;
  std::chrono::steady_clock::time_point last_look_;
  std::set<std::pair<std::string, HidOpenError>> reported_failures_;
};

// The body of a window's discovery thread. The thread shares the table and the gate with the
// window and calls `events` only inside a pass of the gate. A thread that overruns its stop bound
// is left behind (worker.h); the window then closes the gate and may go: the thread finishes its
// pass on the shared table and never calls the window again.
Worker::Body DiscoveryThreadBody(std::shared_ptr<DeviceTable> table,
                                 const std::shared_ptr<ThreadGate>& gate, DiscoveryEvents events);

}  // namespace zova
