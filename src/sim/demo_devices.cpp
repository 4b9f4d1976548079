/*
 * Builds a fixed set of simulated HID interfaces and plugs them into a bus, letting a factory
 * replace the plain ones. install_demo_bus fills a new bus first and then makes it the process's
 * backend, so the devices are there from the start.
 */
#include "sim/demo_devices.h"

#include <utility>
#include <vector>

#include "sim/sim_descriptors.h"

namespace zova::sim {

int plug_demo_devices(SimBus& bus, const DemoInterfaceFactory& factory) {
  std::vector<std::pair<std::string, SimInterfaceLayout>> interfaces = {
      {"keyboard-if0", keyboard_interface0_layout(0x5055)},
      {"keyboard-if1", control_interface_layout(0x5055)},
      {"mouse-receiver-if0", mouse_interface0_layout(0x221D)},
      {"mouse-receiver-if1", control_interface_layout(0x221D)},
      {"mousepad-if1", control_interface_layout(0x1004)},
      {"headset-if3", headset_interface_layout()},
  };
  int plugged = 0;
  for (auto& [name, layout] : interfaces) {
    // The factory receives a copy of the layout, so the original is still whole for the plain
    // interface used when the factory is empty or returns null.
    std::shared_ptr<SimHidInterface> device_interface = factory ? factory(name, layout) : nullptr;
    if (!device_interface) device_interface = std::make_shared<SimHidInterface>(std::move(layout));
    if (bus.plug(name, std::move(device_interface))) ++plugged;
  }
  return plugged;
}

std::shared_ptr<SimBus> install_demo_bus(const DemoInterfaceFactory& factory) {
  auto bus = std::make_shared<SimBus>();
  plug_demo_devices(*bus, factory);
  set_hid_backends({bus});
  return bus;
}

}  // namespace zova::sim
