#pragma once
// The present devices' versions for the update check: the command interface of every keyboard,
// mouse and mouse pad, wired or through its 2.4G receiver. The settings window takes them from
// the main window's device pages; the command line, which has none, reads the machine's HID
// interfaces (or the simulated bus) itself.

#include <vector>

#include "update/update_targets.h"

namespace zova {

class CCommandChannel;

// The command-line check (no main window): enumerates and opens the interfaces itself.
std::vector<PresentDevice> present_devices_from_hid();

// One device page of the main window as its update row sees it: `device_type` is the page's
// catalogue type, `channel` its open command channel, `tab_shown` whether its selector tab is
// shown (a device behind a receiver counts only while linked, which the tab shows). Reads the
// versions the channel's interfaces already hold; nothing is sent or opened.
PresentDevice present_device_of_page(int device_type, CCommandChannel& channel, bool tab_shown);

}  // namespace zova
