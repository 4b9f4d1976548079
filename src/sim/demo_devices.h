#pragma once
// The devices `--demo` shows: a wired keyboard, a mouse receiver, a mouse pad and a headset,
// each with its real interfaces and descriptors.

#include <functional>
#include <memory>
#include <string>

#include "sim/sim_bus.h"

namespace zova::sim {

// Makes the interface that answers on a plugged interface's behalf. The default makes plain
// interfaces that answer nothing; firmware models can be put in here.
using DemoInterfaceFactory = std::function<std::shared_ptr<SimHidInterface>(
    const std::string& name, SimInterfaceLayout layout)>;

// Plugs the demo devices; returns how many interfaces were plugged.
int plug_demo_devices(SimBus& bus, const DemoInterfaceFactory& factory = {});

// A new bus with the demo devices, installed as the only HID backend of the process (--demo).
std::shared_ptr<SimBus> install_demo_bus(const DemoInterfaceFactory& factory = {});

}  // namespace zova::sim
