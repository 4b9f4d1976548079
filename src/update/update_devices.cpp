/*
 * Gathers the devices whose versions go into an update check, in one of two ways. One reads a
 * single device page's channel under its I/O lock. The other walks the HID paths, keeps primary
 * interfaces that match the catalogue and asks each receiver for its link. Both map the catalogue
 * type to an update row through the same function.
 */
#include "update/update_devices.h"

#include <mutex>
#include <string>

#include "device/catalogue.h"
#include "device/command_channel.h"
#include "device/hid/hid_device.h"
#include "device/interface_probe.h"

namespace zova {
namespace {

// The update row of a device type, -1 for the headset and unknown types.
int update_row_of_type(uint16_t type) {
  switch (type) {
    case kDeviceKeyboard:
    case kDeviceKeyboardReceiver:
      return kUpdateRowKeyboard;
    case kDeviceMouse:
    case kDeviceMouseReceiver:
      return kUpdateRowMouse;
    case kDeviceMousePad:
      return kUpdateRowMousePad;
    default:
      return -1;
  }
}

// Asks the receiver behind `path` whether a device is linked to it.
bool receiver_linked(const std::string& path) {
  CCommandChannel channel;
  // A receiver that cannot be attached counts as having nothing linked, so fill_update_targets
  // passes over it.
  if (!channel.attach(path, CCommandChannel::Role::kReceiver)) return false;
  const bool linked = channel.QueryLink();
  channel.detach();
  return linked;
}

}  // namespace

PresentDevice present_device_of_page(int device_type, CCommandChannel& channel, bool tab_shown) {
  PresentDevice device;
  device.kind_row = update_row_of_type(static_cast<uint16_t>(device_type));
  std::lock_guard<std::mutex> lock(channel.io_lock());
  device.channel_open = channel.is_open();
  // The mode read here also picks the interface below, so that a 2.4G channel reports the
  // receiver's version and not that of the wired interface.
  device.via_receiver = channel.is_24g_mode();
  device.linked = device.via_receiver && tab_shown;
  const CHidDevice& command =
      device.via_receiver ? channel.receiver_interface() : channel.wired_interface();
  device.version = command.attributes().version;
  return device;
}

std::vector<PresentDevice> present_devices_from_hid() {
  std::vector<PresentDevice> devices;
  CHidDevice list;
  if (!list.enumerate()) return devices;
  std::vector<HidCatalogueRecord> table = hid_catalogue();
  while (const std::string* path = list.next_path()) {
    const InterfaceProbe probe = probe_interface(*path);
    // Skipped before claim_row, so an interface that did not open takes no part in the matching.
    if (!probe.opened) continue;
    const uint16_t version = probe.version;
    const int row = claim_row(table, probe.identity, *path);
    if (row < 0) continue;
    const HidCatalogueRecord& record = table[static_cast<size_t>(row)];
    if (record.role != kRolePrimary) continue;
    const int update_row = update_row_of_type(record.type);
    if (update_row < 0) continue;
    PresentDevice device;
    device.kind_row = update_row;
    device.version = version;
    device.channel_open = true;
    device.via_receiver =
        record.type == kDeviceKeyboardReceiver || record.type == kDeviceMouseReceiver;
    // Only receivers are asked: for a wired device the && stops first and linked stays false,
    // which fill_update_targets ignores for wired devices.
    device.linked = device.via_receiver && receiver_linked(*path);
    devices.push_back(device);
  }
  return devices;
}

}  // namespace zova
