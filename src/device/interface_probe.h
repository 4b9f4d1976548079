#pragma once
// One HID path as discovery, the device listing and the update check see it: the identity the
// path names, then, from a read-only shared open of the path, the attributes and the usage of its
// collection. The three then claim a row of their own copy of the catalogue with the identity.

#include <cstdint>
#include <string>

#include "device/catalogue.h"
#include "device/hid/hid_device.h"

namespace zova {

struct InterfaceProbe {
  // Vendor, product, interface and collection from the path; once opened vendor and product
  // from the attributes, usage page and usage from the collection.
  HidInterfaceIdentity identity;
  bool candidate = false;                   // some catalogue row has the path's four values
  bool opened = false;                      // the path could be opened and identity is complete
  HidOpenError error = HidOpenError::none;  // why it could not be opened
  uint16_t version = 0;                     // the attributes' version number
};

// Reads the path's fields and, for a catalogue candidate (or any path with `open_any`), opens it
// read-only and shared for the rest. The path is closed again before returning.
InterfaceProbe probe_interface(const std::string& path, bool open_any = false);

}  // namespace zova
