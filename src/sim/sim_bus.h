#pragma once
// The simulated HID bus: tests and the demo plug simulated USB interfaces into it and pull them
// out again. It is a HidBackend, so everything above CHidDevice works on it unchanged.
//
// It behaves like the kernel's hidraw nodes: one node per interface, shared by all its
// collections; every open file has its own ring of 63 input reports that drops the newest
// report when full; a write blocks as long as the device does not take the report, whatever
// its time-out.
//
// Paths look like the hidraw ones, one per top-level collection of the interface's descriptor:
//   "sim:<name>#vid_320f&pid_5055&mi_01&col04"   ("&colNN" only when there are several).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/hid/hid_backend.h"
#include "platform/event_fd.h"

namespace zova::sim {

struct SimInterfaceLayout {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version = 0;
  uint8_t interface_number = 0;
  std::vector<uint8_t> report_descriptor;
};

class SimConnection;

// One USB interface of a simulated device. Device behaviour (firmware) derives from it.
class SimHidInterface : public std::enable_shared_from_this<SimHidInterface> {
 public:
  explicit SimHidInterface(SimInterfaceLayout layout);
  virtual ~SimHidInterface();
  SimHidInterface(const SimHidInterface&) = delete;
  SimHidInterface& operator=(const SimHidInterface&) = delete;

  const SimInterfaceLayout& layout() const { return layout_; }

  // Queues an input report (report id first, 0 when the interface has no ids; connections then
  // drop that byte as hidraw does) for every open connection to this interface that reads, on
  // any of its collections. Each connection keeps at most 63 reports; a report that finds the
  // ring full is dropped. Reports sent while handling an output report (replies) are held back
  // by the reply latency, in order; all others go at once.
  void send_input_report(std::vector<uint8_t> report);

  // The time the device takes to answer (0 by default).
  void set_reply_latency(std::chrono::milliseconds latency);

  // Fault injection: while stalled, host writes (and output reports) block, whatever their
  // time-out and even when their connection is aborted, as a write stuck in the kernel does.
  // They go out when the stall ends, and fail when the interface is unplugged.
  void set_stalled(bool stalled);

  // Top-level collections of the descriptor (0 when it does not parse).
  size_t collection_count() const { return collection_count_; }
  // Connections currently open to this interface.
  size_t open_connections() const;
  bool is_unplugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unplugged_;
  }

 protected:
  // Called on the host's writing thread, without any bus lock held, for every output report
  // (report id first, 0 when the interface has no ids).
  virtual void on_output_report(const std::vector<uint8_t>& report);
  // Called for set_output_report; by default the same as an interrupt-pipe output report.
  virtual bool on_set_output_report(const std::vector<uint8_t>& report);

 private:
  friend class SimConnection;
  friend class SimBus;
  bool attach(SimConnection* connection);  // false when unplugged or kept out (exclusive)
  void detach(SimConnection* connection);
  void unplugged();
  HidIoStatus wait_while_stalled();
  // Runs the device's handler for one output report, holding its replies back by the latency.
  void handle_output(const std::vector<uint8_t>& report);
  bool handle_set_output(const std::vector<uint8_t>& report);
  void deliver(const std::vector<uint8_t>& report);
  void run_delayed_replies();

  SimInterfaceLayout layout_;
  size_t collection_count_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stall_changed_;
  std::vector<SimConnection*> connections_;
  bool stalled_ = false;
  bool unplugged_ = false;
  // Replies waiting for their latency, in the order sent, and the thread that delivers them.
  std::chrono::milliseconds reply_latency_{0};
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::vector<uint8_t>>> delayed_;
  std::condition_variable delayed_changed_;
  bool stopping_ = false;
  std::thread delayed_thread_;
};

class SimBus : public HidBackend {
 public:
  // Plugs an interface under a unique name of letters, digits, '-' and '.'; replaces nothing
  // (false when the name is taken or malformed).
  bool plug(const std::string& name, std::shared_ptr<SimHidInterface> device_interface);
  // Pulls it out: its paths vanish, pending reads and writes fail, open connections are dead.
  void unplug(const std::string& name);
  bool is_plugged(const std::string& name) const;
  std::vector<std::string> plugged_names() const;

  // The path of collection `collection` (1-based; 0 for an interface with a single collection).
  static std::string path_of(const std::string& name, const SimInterfaceLayout& layout,
                             size_t collection);

  bool owns(std::string_view path) const override;
  bool enumerate(std::vector<std::string>& paths) override;
  std::unique_ptr<HidConnection> open(std::string_view path, bool read_access, bool write_access,
                                      bool exclusive, HidOpenError& error) override;
  // Plugs and unplugs so far.
  std::optional<uint64_t> change_count() override;
  // Readable while a plug or unplug has not been counted by change_count(); -1 when no
  // descriptor could be made.
  int change_fd() override { return change_fd_.fd(); }

 private:
  void count_change();  // with mutex_ held

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<SimHidInterface>> interfaces_;
  uint64_t changes_ = 0;
  EventFd change_fd_;  // raised while changes_ moved since the last change_count()
};

}  // namespace zova::sim
