#include "models/device_registry.h"

#include "models/mouse/mouse_device.h"
#include "platform/name_compare.h"

namespace zova::models {
namespace {

std::unique_ptr<CVornixUSBDevice> make_base() {
  return std::make_unique<CVornixUSBDevice>();
}

std::unique_ptr<CVornixUSBDevice> make_mouse() {
  return std::make_unique<CVornixMouseDevice>();
}

// The device class issues replace make_base by their own class's maker.
constexpr DeviceClassRow kDeviceClasses[] = {
    {kDeviceKeyboard, "VornixKeyboardDevice", &make_base},
    {kDeviceMouse, "VornixMouseDevice", &make_mouse},
    {kDeviceMousePad, "VornixMousePadDevice", &make_base},
    {kDeviceHeadset, "VornixRI6533Device", &make_base},
};

}  // namespace

std::span<const DeviceClassRow> device_classes() {
  return kDeviceClasses;
}

int device_kind_of_element(std::string_view element_name) {
  for (const DeviceClassRow& row : kDeviceClasses) {
    if (EqualsNoCase(element_name, row.element_name)) return row.kind;
  }
  return 0;
}

std::unique_ptr<CVornixUSBDevice> make_device(int kind) {
  for (const DeviceClassRow& row : kDeviceClasses) {
    if (row.kind != kind) continue;
    std::unique_ptr<CVornixUSBDevice> device = row.make();
    device->set_kind(kind);
    return device;
  }
  return nullptr;
}

}  // namespace zova::models
