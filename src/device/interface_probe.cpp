#include "device/interface_probe.h"

namespace zova {

InterfaceProbe probe_interface(const std::string& path, bool open_any) {
  InterfaceProbe probe;
  HidInterfaceIdentity& id = probe.identity;
  id.vendor_id = CHidDevice::path_vendor_id(path);
  id.product_id = CHidDevice::path_product_id(path);
  id.interface_number = CHidDevice::path_interface(path);
  id.collection = CHidDevice::path_collection(path);
  probe.candidate = find_candidate(id.vendor_id, id.product_id, id.collection, id.interface_number);
  if (!probe.candidate && !open_any) return probe;
  // Only the attributes and the capabilities are read, so no read access is asked for: that open
  // starts no reader thread (discovery probes every present path ten times a second), and the
  // node is still opened read-only, so the open proves the same permission.
  CHidDevice device;
  if (!device.open(path, /*read_access=*/false, /*write_access=*/false, /*overlapped=*/true,
                   /*exclusive=*/false)) {
    probe.error = device.last_open_error();
    return probe;
  }
  probe.opened = true;
  id.vendor_id = device.attributes().vendor_id;
  id.product_id = device.attributes().product_id;
  id.usage_page = device.caps().usage_page;
  id.usage = device.caps().usage;
  probe.version = device.attributes().version;
  device.close();
  return probe;
}

}  // namespace zova
