#pragma once
// The present devices' versions for the update check, read from the machine's HID interfaces
// (or the simulated bus): the command interface of every keyboard, mouse and mouse pad, wired or
// through its 2.4G receiver. A receiver counts only while a device answers behind it.

#include <vector>

#include "update/update_targets.h"

namespace zova {

std::vector<PresentDevice> present_devices_from_hid();

}  // namespace zova
