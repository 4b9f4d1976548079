#pragma once
// The hidraw backend: one path per top-level collection of every hidraw node, shaped like
// "/dev/hidraw3#vid_320f&pid_5055&mi_01&col04" ("&colNN" only when the interface has several
// collections, "&mi_NN" only for USB interfaces). Enumeration reads sysfs only, so it works
// without access to the nodes; opening needs read/write access to /dev/hidrawN (udev rules).

#include <memory>
#include <string>

#include "device/hid/hid_backend.h"

namespace zova {

// A backend over another sysfs class folder and device folder (tests use a fake tree, whose
// "nodes" are FIFOs; the descriptor and ids then come from the fake sysfs).
std::shared_ptr<HidBackend> make_hidraw_backend(std::string sysfs_class_dir, std::string dev_dir);

}  // namespace zova
