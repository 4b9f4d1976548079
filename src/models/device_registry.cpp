/*
 * Ties each device kind to a page element name and a maker function through one constant table, so
 * callers get from a name to a kind, and from a kind to a fresh object, without naming the
 * concrete classes. Both lookups scan from the top and take the first match; a new kind needs a
 * maker and a row.
 */
#include "models/device_registry.h"

#include "models/headset/ri6533_device.h"
#include "models/keyboard/keyboard_device.h"
#include "models/mouse/mouse_device.h"
#include "models/pad/mouse_pad_device.h"
#include "platform/name_compare.h"

namespace zova::models {
namespace {

std::unique_ptr<CVornixUSBDevice> make_keyboard() {
  return std::make_unique<CVornixKeyboardDevice>();
}

std::unique_ptr<CVornixUSBDevice> make_mouse_pad() {
  return std::make_unique<CVornixMousePadDevice>();
}

std::unique_ptr<CVornixUSBDevice> make_headset() {
  return std::make_unique<CVornixRI6533Device>();
}

std::unique_ptr<CVornixUSBDevice> make_mouse() {
  return std::make_unique<CVornixMouseDevice>();
}

constexpr DeviceClassRow kDeviceClasses[] = {
    {kDeviceKeyboard, "VornixKeyboardDevice", &make_keyboard},
    {kDeviceMouse, "VornixMouseDevice", &make_mouse},
    {kDeviceMousePad, "VornixMousePadDevice", &make_mouse_pad},
    {kDeviceHeadset, "VornixRI6533Device", &make_headset},
};

}  // namespace

// The span views a static table, so it stays valid for the whole program.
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
    // The makers take no kind, so it is set here before the caller gets the object.
    device->set_kind(kind);
    return device;
  }
  return nullptr;
}

}  // namespace zova::models
