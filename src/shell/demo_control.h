#pragma once
// The demo devices of `zova --demo` and the commands that plug, unplug and switch them while the
// program runs. `zova --demo-plug COMMAND` registers as the peer "zova --demo-plug <pid>" and
// sends the local message "ZOVA_DEMO_PLUG" (wParam its pid, the command text as data). The
// running instance answers that peer with the same message name: wParam 1 and what it did as
// data, 0 when it is not a demo, 2 for a command it does not know.
//
// Commands (NAME toggles; "+NAME" plugs or links, "-NAME" unplugs or unlinks):
//   keyboard          the keyboard's cable            keyboard-receiver   its 2.4G receiver
//   keyboard-link     the keyboard's radio link        mouse / mouse-receiver / mouse-link
//   mousepad          the mouse pad                    headset             the headset
//   none              everything out                   all                 the demo set again
//   show-keyboard, show-mouse, show-mousepad, show-headset: select that device's tab

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_message.h"
#include "shell/cli.h"
#include "sim/firmware_interface.h"
#include "sim/sim_bus.h"

namespace zova::shell {

inline constexpr const char* kDemoPlugMessage = "ZOVA_DEMO_PLUG";
inline constexpr int64_t kDemoPlugNotDemo = 0;
inline constexpr int64_t kDemoPlugDone = 1;
inline constexpr int64_t kDemoPlugUnknown = 2;

// The peer title the command of process `pid` registers under.
std::string demo_plug_peer_title(int64_t pid);

class DemoControl {
 public:
  // Makes the demo set (wired keyboard, mouse through its receiver, mouse pad, headset) on a new
  // simulated bus. install() makes that bus the only HID backend of the process.
  DemoControl();
  void install();
  // Applies one command; returns what it did, or an empty text for an unknown command.
  std::string apply(const std::string& command);
  static std::vector<std::string> command_names();
  // The device-kind row a "show-NAME" command selects, or -1 for any other command.
  static int shown_kind_row(const std::string& command);

  sim::SimBus& bus() { return *bus_; }
  sim::SimDevice& keyboard() { return keyboard_; }
  sim::SimDevice& mouse() { return mouse_; }
  sim::SimDevice& mousepad() { return mousepad_; }
  sim::SimDevice& headset() { return headset_; }

 private:
  // Plugs (1), unplugs (0) or toggles (-1) the cable or receiver interface of a device; returns
  // the new state. An interface that was pulled out is replaced by a fresh one on the same
  // firmware (a pulled-out interface stays dead, as a real one does).
  bool set_plugged(sim::SimDevice& device, bool receiver, int want);

  std::shared_ptr<sim::SimBus> bus_;
  sim::SimDevice keyboard_;
  sim::SimDevice mouse_;
  sim::SimDevice mousepad_;
  sim::SimDevice headset_;
};

// The answer to a demo command for the running instance; `demo` is null when it is not a demo.
// A "show-NAME" command is handed to `show_kind` with the device-kind row.
LocalMessage answer_demo_plug(DemoControl* demo, const LocalMessage& request,
                              const std::function<void(int)>& show_kind);

// zova --demo-plug COMMAND: sends the command to the running demo and prints what it did. Exit 0
// when done, 1 when no instance runs or none answers, 2 for an unknown command or an instance
// that is not a demo.
int run_demo_plug(const CliArgs& args);

}  // namespace zova::shell
