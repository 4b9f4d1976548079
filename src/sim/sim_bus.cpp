/*
 * Keeps a map of named interfaces and hands out connections to them by path, with threads meeting
 * on condition variables instead of kernel files. A host write runs the device's output handler on
 * the writer's own thread; input reports go the other way, from the interface into the queue of
 * each attached connection that reads. Replies sent inside that handler can take a detour through
 * a delay thread. Locks nest in one direction, interface first and connection second, so a
 * connection releases its own mutex before it calls its interface. A connection shares ownership
 * of its interface, while the interface holds plain pointers that the connection's destructor
 * removes.
 */
#include "sim/sim_bus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device/hid/hid_device.h"
#include "device/hid/report_descriptor.h"

namespace zova::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrefix = "sim:";
// Input reports one open file keeps (hidraw's ring holds 64 slots, one always empty); a report
// that finds the ring full is dropped.
constexpr size_t kRingSize = 63;

// The interface whose output report handler runs on this thread: what it sends is a reply.
thread_local const SimHidInterface* replying_interface = nullptr;

bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  // No '#', '&' or '_': a name can never fake a path marker.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// "<name>" from "sim:<name>#...", empty when the path is not shaped so.
std::string name_of(std::string_view path) {
  // "sim:kbd#vid_320f" gives "kbd", while "sim:kbd" without a '#' gives an empty string. The empty
  // result finds no interface in open(), because valid_name() refuses empty names.
  if (path.substr(0, kPrefix.size()) != kPrefix) return {};
  path.remove_prefix(kPrefix.size());
  const size_t hash = path.find('#');
  if (hash == std::string_view::npos) return {};
  return std::string(path.substr(0, hash));
}

}  // namespace

// One open connection: its own queue of input reports.
class SimConnection final : public HidConnection {
 public:
  SimConnection(std::shared_ptr<SimHidInterface> device_interface, bool read_access,
                bool write_access, bool exclusive)
      : interface_(std::move(device_interface)),
        read_access_(read_access),
        write_access_(write_access),
        exclusive_(exclusive) {
    const SimInterfaceLayout& layout = interface_->layout();
    attributes_ = HidAttributes{layout.vendor_id, layout.product_id, layout.version};
    hid::ReportDescriptor parsed;
    // A descriptor that does not parse counts as one without report ids, so read() then strips the
    // first byte of its reports.
    uses_report_ids_ =
        hid::parse_report_descriptor(layout.report_descriptor, parsed) && parsed.uses_report_ids;
  }

  // detach() takes the interface's mutex, which is also held during delivery and unplugging, so
  // neither can be using this pointer once detach() returns.
  ~SimConnection() override { interface_->detach(this); }

  HidAttributes attributes() const override { return attributes_; }
  const std::vector<uint8_t>& report_descriptor() const override {
    return interface_->layout().report_descriptor;
  }

  HidIoStatus read(uint8_t* buffer, size_t length, size_t& transferred, int timeout_ms) override {
    transferred = 0;
    if (!buffer || length == 0) return HidIoStatus::failed;
    std::unique_lock<std::mutex> lock(mutex_);
    // An abort or unplug ends the wait as well as a report does. Both are tested before the queue
    // below, so reports still queued at that moment are not handed out, and an abort wins when
    // both flags are set.
    auto ready = [&] { return aborted_ || dead_ || !queue_.empty(); };
    // A negative time-out waits without limit; 0 polls, returning a queued report or timeout at
    // once.
    if (timeout_ms < 0) {
      changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
      return HidIoStatus::timeout;
    }
    if (aborted_) return HidIoStatus::aborted;
    if (dead_) return HidIoStatus::failed;
    std::vector<uint8_t> report = std::move(queue_.front());
    queue_.pop_front();
    // Like hidraw: the id byte travels only when the interface numbers its reports.
    const size_t skip = uses_report_ids_ ? 0 : 1;
    // Without report ids, a queued {0x00, 0x11, 0x22} yields two bytes, 0x11 and 0x22. With ids
    // all three are copied.
    const size_t size = report.size() > skip ? report.size() - skip : 0;
    // A buffer shorter than the report gets its beginning; the rest is lost, since the report has
    // already left the queue.
    const size_t copied = std::min(size, length);
    std::copy_n(report.begin() + static_cast<std::ptrdiff_t>(skip), copied, buffer);
    transferred = copied;
    return HidIoStatus::ok;
  }

  // Like a hidraw write: once started, neither the time-out nor an abort reaches it.
  HidIoStatus write(const uint8_t* buffer, size_t length, size_t& transferred,
                    int /*timeout_ms*/) override {
    transferred = 0;
    if (!buffer || length == 0 || !write_access_) return HidIoStatus::failed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (aborted_) return HidIoStatus::aborted;
      if (dead_) return HidIoStatus::failed;
    }
    // Called after the connection's mutex is released. Holding it here would block abort() for the
    // whole stall, and would deadlock with unplugged(), which takes the interface's lock and then
    // this one.
    const HidIoStatus stall = interface_->wait_while_stalled();
    if (stall != HidIoStatus::ok) return stall;
    interface_->handle_output(std::vector<uint8_t>(buffer, buffer + length));
    transferred = length;
    return HidIoStatus::ok;
  }

  // The same path as a write (hidraw's HIDIOCSOUTPUT), blocking the same way.
  bool set_output_report(const uint8_t* buffer, size_t length) override {
    if (!buffer || length == 0 || !write_access_) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (aborted_ || dead_) return false;
    }
    if (interface_->wait_while_stalled() != HidIoStatus::ok) return false;
    return interface_->handle_set_output(std::vector<uint8_t>(buffer, buffer + length));
  }

  void abort() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex so that a reader between testing its condition and going to sleep
      // cannot miss the wake-up. The flag is not cleared again: later reads and writes return
      // aborted.
      aborted_ = true;
    }
    changed_.notify_all();
  }

  // Called by the interface with its own lock held.
  void deliver(const std::vector<uint8_t>& report) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!read_access_ || aborted_ || dead_) return;
      // Each connection's queue fills on its own, so one slow reader loses reports without
      // affecting the others.
      if (queue_.size() >= kRingSize) return;
      queue_.push_back(report);
    }
    changed_.notify_all();
  }
  void kill() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dead_ = true;
    }
    changed_.notify_all();
  }
  bool has_write_access() const { return write_access_; }
  bool is_exclusive() const { return exclusive_; }

 private:
  std::shared_ptr<SimHidInterface> interface_;
  bool read_access_;
  bool write_access_;
  bool exclusive_;
  bool uses_report_ids_ = false;
  HidAttributes attributes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  bool aborted_ = false;
  bool dead_ = false;
};

// --- SimHidInterface ---

SimHidInterface::SimHidInterface(SimInterfaceLayout layout) : layout_(std::move(layout)) {
  hid::ReportDescriptor parsed;
  if (hid::parse_report_descriptor(layout_.report_descriptor, parsed)) {
    collection_count_ = parsed.collections.size();
  }
}

SimHidInterface::~SimHidInterface() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the mutex so the delay thread sees it before it sleeps. Replies still waiting
    // are discarded, and the join keeps the thread from outliving the members it uses.
    stopping_ = true;
  }
  delayed_changed_.notify_all();
  if (delayed_thread_.joinable()) delayed_thread_.join();
}

void SimHidInterface::send_input_report(std::vector<uint8_t> report) {
  if (report.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (unplugged_) return;
  // Only a report sent from this interface's own handler, on the same thread, is a reply. One sent
  // from another thread, or to a different interface from within the handler, is delivered
  // immediately.
  if (replying_interface == this && reply_latency_.count() > 0) {
    delayed_.emplace_back(Clock::now() + reply_latency_, std::move(report));
    // The thread starts with the first delayed reply. The mutex is held here, so two senders
    // cannot both start one.
    if (!delayed_thread_.joinable())
      delayed_thread_ = std::thread([this] { run_delayed_replies(); });
    lock.unlock();
    delayed_changed_.notify_all();
    return;
  }
  deliver(report);
}

void SimHidInterface::deliver(const std::vector<uint8_t>& report) {
  for (SimConnection* connection : connections_) connection->deliver(report);
}

void SimHidInterface::run_delayed_replies() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The state is tested afresh after every wait, so early wake-ups are harmless.
  while (!stopping_) {
    if (delayed_.empty()) {
      delayed_changed_.wait(lock);
      continue;
    }
    // Only the front is looked at, which keeps replies in sending order. If the latency drops from
    // 20 ms to 5 ms between two replies, the second still waits behind the first.
    const Clock::time_point due = delayed_.front().first;
    if (Clock::now() < due) {
      delayed_changed_.wait_until(lock, due);
      continue;
    }
    const std::vector<uint8_t> report = std::move(delayed_.front().second);
    delayed_.pop_front();
    if (!unplugged_) deliver(report);
  }
}

void SimHidInterface::set_reply_latency(std::chrono::milliseconds latency) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_latency_ = latency;
}

void SimHidInterface::handle_output(const std::vector<uint8_t>& report) {
  // The previous value is restored afterwards, so a handler that writes to another simulated
  // interface is again recognised as replying for its own when the inner call returns. No lock is
  // held around the handler, because send_input_report() locks mutex_ itself.
  const SimHidInterface* outer = replying_interface;
  replying_interface = this;
  on_output_report(report);
  replying_interface = outer;
}

bool SimHidInterface::handle_set_output(const std::vector<uint8_t>& report) {
  const SimHidInterface* outer = replying_interface;
  replying_interface = this;
  const bool taken = on_set_output_report(report);
  replying_interface = outer;
  return taken;
}

void SimHidInterface::set_stalled(bool stalled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = stalled;
  }
  stall_changed_.notify_all();
}

void SimHidInterface::on_output_report(const std::vector<uint8_t>&) {}

bool SimHidInterface::on_set_output_report(const std::vector<uint8_t>& report) {
  on_output_report(report);
  return true;
}

size_t SimHidInterface::open_connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

bool SimHidInterface::attach(SimConnection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (unplugged_) return false;
  // Exclusive access keeps other writers out, as a share mode without write sharing does.
  for (SimConnection* other : connections_) {
    // Both directions are checked, and only write access conflicts. An exclusive opener coexists
    // with read-only connections, but an exclusive read-only one still keeps writers out.
    if (other->is_exclusive() && connection->has_write_access()) return false;
    if (connection->is_exclusive() && other->has_write_access()) return false;
  }
  connections_.push_back(connection);
  return true;
}

void SimHidInterface::detach(SimConnection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

void SimHidInterface::unplugged() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugged_ = true;
    // Connections are only marked dead; each stays in the list until its owner destroys it.
    for (SimConnection* connection : connections_) connection->kill();
  }
  stall_changed_.notify_all();
}

HidIoStatus SimHidInterface::wait_while_stalled() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Unplugging releases blocked writers even while the stall is on, and they then fail.
  stall_changed_.wait(lock, [&] { return !stalled_ || unplugged_; });
  return unplugged_ ? HidIoStatus::failed : HidIoStatus::ok;
}

// --- SimBus ---

void SimBus::count_change() {
  ++changes_;
  change_fd_.raise();  // change_count() clears it
}

bool SimBus::plug(const std::string& name, std::shared_ptr<SimHidInterface> device_interface) {
  if (!device_interface || !valid_name(name)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // For a name already taken, emplace leaves the existing entry in place and the change count does
  // not move.
  if (!interfaces_.emplace(name, std::move(device_interface)).second) return false;
  count_change();
  return true;
}

void SimBus::unplug(const std::string& name) {
  std::shared_ptr<SimHidInterface> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = interfaces_.find(name);
    if (it == interfaces_.end()) return;
    // The reference is moved out so that the interface is told, and possibly destroyed, after the
    // bus lock is released. Its destructor may have to join the delay thread.
    gone = std::move(it->second);
    interfaces_.erase(it);
    count_change();
  }
  gone->unplugged();
}

bool SimBus::is_plugged(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interfaces_.count(name) != 0;
}

std::vector<std::string> SimBus::plugged_names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : interfaces_) names.push_back(entry.first);
  return names;
}

std::optional<uint64_t> SimBus::change_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Clearing and reading happen under the lock that count_change() runs with, so a plug cannot
  // slip in between and have its signal cleared uncounted.
  change_fd_.clear();
  return changes_;
}

bool SimBus::owns(std::string_view path) const {
  return path.substr(0, kPrefix.size()) == kPrefix;
}

std::string SimBus::path_of(const std::string& name, const SimInterfaceLayout& layout,
                            size_t collection) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "#vid_%04x&pid_%04x&mi_%02x", layout.vendor_id,
                layout.product_id, layout.interface_number);
  std::string path = std::string(kPrefix) + name + buffer;
  if (collection > 0) {
    // The collection number is hexadecimal: 4 becomes "&col04" and 10 becomes "&col0a".
    std::snprintf(buffer, sizeof buffer, "&col%02zx", collection);
    path += buffer;
  }
  return path;
}

bool SimBus::enumerate(std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, device_interface] : interfaces_) {
    const size_t collections = device_interface->collection_count();
    // An interface whose descriptor does not parse has a count of 0 and is still listed, with one
    // path that has no collection suffix.
    if (collections <= 1) {
      paths.push_back(path_of(name, device_interface->layout(), 0));
      continue;
    }
    for (size_t c = 1; c <= collections; ++c) {
      paths.push_back(path_of(name, device_interface->layout(), c));
    }
  }
  return true;
}

std::unique_ptr<HidConnection> SimBus::open(std::string_view path, bool read_access,
                                            bool write_access, bool exclusive,
                                            HidOpenError& error) {
  error = HidOpenError::none;
  std::shared_ptr<SimHidInterface> device_interface;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copied shared_ptr keeps the interface alive after the lock is released, even if it is
    // unplugged before attach().
    auto it = interfaces_.find(name_of(path));
    if (it != interfaces_.end()) device_interface = it->second;
  }
  if (!device_interface) {
    error = HidOpenError::not_found;
    return nullptr;
  }
  const SimInterfaceLayout& layout = device_interface->layout();
  // The ids in the path must match what is plugged in now, so a path remembered from a different
  // device under the same name is not found. The collection suffix is not compared: all
  // collections lead to the same interface.
  if (CHidDevice::path_vendor_id(path) != layout.vendor_id ||
      CHidDevice::path_product_id(path) != layout.product_id ||
      CHidDevice::path_interface(path) != layout.interface_number) {
    error = HidOpenError::not_found;
    return nullptr;
  }
  auto connection =
      std::make_unique<SimConnection>(device_interface, read_access, write_access, exclusive);
  if (!device_interface->attach(connection.get())) {
    // Either unplugged meanwhile or kept out by an exclusive opener.
    error = device_interface->is_unplugged() ? HidOpenError::not_found : HidOpenError::busy;
    connection->kill();
    // Destroying the refused connection calls detach(), which finds nothing to remove.
    return nullptr;
  }
  return connection;
}

}  // namespace zova::sim
