#pragma once
// The device classes per kind: the page layout of a kind names its device element
// ("VornixKeyboardDevice", ...), and the page asks here for the device object of that kind.

#include <memory>
#include <span>
#include <string_view>

#include "device/usb_device.h"

namespace zova::models {

using DeviceMaker = std::unique_ptr<CVornixUSBDevice> (*)();

struct DeviceClassRow {
  int kind;                       // kDeviceKeyboard, kDeviceMouse, kDeviceMousePad, kDeviceHeadset
  std::string_view element_name;  // the page layout's root element
  DeviceMaker make;
};

// Every kind's row, one per kind.
std::span<const DeviceClassRow> device_classes();
// The kind of a page element name (case ignored), 0 for other names.
int device_kind_of_element(std::string_view element_name);
// A new device object of `kind` with its kind set; nullptr for a kind without a row.
std::unique_ptr<CVornixUSBDevice> make_device(int kind);

}  // namespace zova::models
