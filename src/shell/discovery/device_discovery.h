#pragma once
// The discovery thread: watches the machine's HID interfaces and tells the main window which rows
// of its device table appeared or disappeared.
//
// While some row is missing the interfaces are enumerated every pass (about ten times a second);
// a present row is checked every pass by opening its path again and comparing the interface's
// identity, because hidraw node numbers are reused by other devices.

#include <chrono>
#include <functional>
#include <memory>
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
  static constexpr std::chrono::milliseconds kPassInterval{100};

  DeviceDiscovery(DeviceTable& table, DiscoveryEvents events);

  // The thread body: passes until `stop` is set, then the exit debug line.
  void run(const ManualResetEvent& stop);

  // One pass: look for missing rows (when any), then check the present ones.
  void pass();

 private:
  void look_for_new_interfaces();
  void claim_listed_interfaces();
  void check_present_rows();

  DeviceTable& table_;
  DiscoveryEvents events_;
  CHidDevice enumerator_;
  bool first_pass_ = true;
  std::set<std::pair<std::string, HidOpenError>> reported_failures_;
};

// The body of a window's discovery thread. The thread shares the table and the gate with the
// window and calls `events` only inside a pass of the gate. A thread that overruns its stop bound
// is left behind (worker.h); the window then closes the gate and may go: the thread finishes its
// pass on the shared table and never calls the window again.
Worker::Body DiscoveryThreadBody(std::shared_ptr<DeviceTable> table,
                                 std::shared_ptr<ThreadGate> gate, DiscoveryEvents events);

}  // namespace zova
