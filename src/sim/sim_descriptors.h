#pragma once
// Report descriptors of the simulated devices, shaped like the real ones: interface 0 is the
// plain keyboard or mouse, interface 1 carries four top-level collections (keyboard keys,
// system control, Consumer Control for notifications with report id 0x03, and the vendor
// collection 0xFF1C/0x92 whose 64-byte reports with id 0x04 carry the commands), and the
// headset's interface 3 is a single Consumer Control collection.

#include <cstdint>
#include <vector>

#include "sim/sim_bus.h"

namespace zova::sim {

inline constexpr uint8_t kNotificationReportId = 0x03;  // interface 1, collection 3
inline constexpr uint8_t kCommandReportId = 0x04;       // vendor collection, 64 bytes with id
inline constexpr uint8_t kHeadsetNotificationReportId = 0x01;
inline constexpr uint8_t kHeadsetLightReportId = 0xFF;  // 17 bytes with id

std::vector<uint8_t> boot_keyboard_descriptor();      // interface 0 of the keyboard
std::vector<uint8_t> mouse_descriptor();              // interface 0 of the mouse
std::vector<uint8_t> control_interface_descriptor();  // interface 1: four collections
std::vector<uint8_t> headset_descriptor();            // interface 3 of the headset

// Specs for the interfaces above.
SimInterfaceLayout control_interface_layout(uint16_t product_id, uint16_t version = 0x0100);
SimInterfaceLayout keyboard_interface0_layout(uint16_t product_id, uint16_t version = 0x0100);
SimInterfaceLayout mouse_interface0_layout(uint16_t product_id, uint16_t version = 0x0100);
SimInterfaceLayout headset_interface_layout(uint16_t version = 0x0100);

}  // namespace zova::sim
