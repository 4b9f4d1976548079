#include "shell/discovery/device_discovery.h"

#include <algorithm>
#include <chrono>

#include "device/hid/hid_backend.h"
#include "device/interface_probe.h"
#include "platform/debug_sink.h"

namespace zova {

namespace {

// `call` wrapped so that it runs only while the gate is open (and the gate stays open meanwhile).
template <typename... Args>
std::function<void(Args...)> through_gate(const std::shared_ptr<ThreadGate>& gate,
                                          std::function<void(Args...)> call) {
  // An empty callback stays empty, so the test before each call still skips it; a wrapper around
  // it would pass that test and throw std::bad_function_call.
  if (!call) return {};
  return [gate, call = std::move(call)](Args... args) {
    if (const ThreadGate::Pass pass = gate->enter()) call(args...);
  };
}

}  // namespace

Worker::Body DiscoveryThreadBody(std::shared_ptr<DeviceTable> table,
                                 const std::shared_ptr<ThreadGate>& gate, DiscoveryEvents events) {
  events.arrived = through_gate(gate, std::move(events.arrived));
  events.lost = through_gate(gate, std::move(events.lost));
  events.first_pass_done = through_gate(gate, std::move(events.first_pass_done));
  events.open_failed = through_gate(gate, std::move(events.open_failed));
  return [table = std::move(table), events = std::move(events)](const ManualResetEvent& stop) {
    DeviceDiscovery discovery(*table, events);
    discovery.run(stop);
  };
}

DeviceDiscovery::DeviceDiscovery(DeviceTable& table, DiscoveryEvents events)
    : table_(table), events_(std::move(events)) {}

void DeviceDiscovery::run(const ManualResetEvent& stop) {
  Wake wake = Wake::change;
  while (!stop.is_set()) {
    pass(wake == Wake::look_due);
    wake = wait_for_next_pass(stop);
    if (wake == Wake::stop) break;
  }
  debug_line("抓取设备线程设定退出");
}

DeviceDiscovery::Wake DeviceDiscovery::wait_for_next_pass(const ManualResetEvent& stop) {
  // Only a thread the stop can wake may sleep past kPassInterval; the last pass tells whether
  // the backends count their changes at all.
  const int stop_fd = seen_changes_ ? stop.wait_fd() : -1;
  if (stop_fd >= 0) {
    const auto until_look = std::chrono::ceil<std::chrono::milliseconds>(
        last_look_ + kLookInterval - std::chrono::steady_clock::now());
    switch (wait_for_hid_change(stop_fd, std::max(until_look, std::chrono::milliseconds(0)))) {
      case HidChangeWait::woken:
        return Wake::stop;
      case HidChangeWait::may_have_changed:
        return Wake::change;
      case HidChangeWait::timed_out:
        return Wake::look_due;
      case HidChangeWait::cannot_wait:
        break;
    }
  }
  return stop.wait_for(kPassInterval) ? Wake::stop : Wake::interval;
}

void DeviceDiscovery::pass(bool look_due) {
  if (!anything_to_look_at(look_due)) return;
  if (first_pass_ || !table_.complete()) look_for_new_interfaces();
  check_present_rows();
}

bool DeviceDiscovery::anything_to_look_at(bool look_due) {
  const std::optional<uint64_t> changes = hid_change_count();
  const bool changed = !changes || changes != seen_changes_;
  seen_changes_ = changes;
  if (first_pass_ || changed || look_due || ++quiet_passes_ >= kQuietPasses) {
    quiet_passes_ = 0;
    last_look_ = std::chrono::steady_clock::now();
    return true;
  }
  return false;
}

void DeviceDiscovery::look_for_new_interfaces() {
  // A failed enumeration is tried again on the next pass; the first pass still counts as done,
  // so the window shows (with its "no device" overlay) instead of staying hidden.
  if (enumerator_.enumerate()) claim_listed_interfaces();
  if (first_pass_) {
    first_pass_ = false;
    if (events_.first_pass_done) events_.first_pass_done();
  }
}

void DeviceDiscovery::claim_listed_interfaces() {
  while (const std::string* found = enumerator_.next_path()) {
    const std::string path = *found;
    const InterfaceProbe probe = probe_interface(path);
    if (!probe.candidate) continue;
    if (!probe.opened) {
      // emplace() returns false for a pair already stored, so a path is reported again only with a
      // different error.
      if (events_.open_failed && reported_failures_.emplace(path, probe.error).second) {
        events_.open_failed(path, probe.error);
      }
      continue;
    }
    const int row = table_.claim(probe.identity, path);
    if (row >= 0 && events_.arrived) events_.arrived(row);
  }
  enumerator_.free_paths();
}

void DeviceDiscovery::check_present_rows() {
  // The list is a copy, so releasing a row does not disturb the loop, and no table lock is held
  // while probing.
  for (const auto& [index, path] : table_.present_rows()) {
    const HidCatalogueRecord row = table_.row(index);
    const InterfaceProbe probe = probe_interface(path, true);
    const HidInterfaceIdentity& identity = probe.identity;
    const bool same_interface = probe.opened && identity.vendor_id == row.vendor_id &&
                                identity.product_id == row.product_id &&
                                identity.usage_page == row.usage_page &&
                                identity.usage == row.usage;
    if (same_interface) continue;
    table_.release(index);
    if (events_.lost) events_.lost(index);
  }
}

}  // namespace zova
