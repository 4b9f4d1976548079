/*
 * Holds four simulated devices on one simulated bus and changes their connections by text command.
 * It also carries such a command between processes: run_demo_plug() sends it from a second
 * process, answer_demo_plug() has it carried out in the running one and packs the outcome into the
 * reply that the sender prints. The bus takes effect for the program only once install() has made
 * it the HID backend.
 */
#include "shell/demo_control.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "device/hid/hid_backend.h"
#include "platform/local_message.h"
#include "platform/message_endpoint.h"
#include "shell/instance.h"

namespace zova::shell {

DemoControl::DemoControl()
    : bus_(std::make_shared<sim::SimBus>()),
      keyboard_(sim::make_sim_keyboard()),
      mouse_(sim::make_sim_mouse()),
      mousepad_(sim::make_sim_mousepad()),
      headset_(sim::make_sim_headset()) {
  // Starts with the keyboard, mouse pad and headset on their cables and the mouse on its receiver.
  apply("all");
}

void DemoControl::install() {
  set_hid_backends({bus_});
}

std::vector<std::string> DemoControl::command_names() {
  // run_demo_plug() refuses names missing from this list, so a new command must be added here as
  // well as where it is handled.
  return {"keyboard",   "keyboard-receiver", "keyboard-link", "mouse",       "mouse-receiver",
          "mouse-link", "mousepad",          "headset",       "none",        "all",
          "show-mouse", "show-keyboard",     "show-mousepad", "show-headset"};
}

int DemoControl::shown_kind_row(const std::string& command) {
  // Rows of the device-kind table: mouse, keyboard, mouse pad, headset.
  const char* names[] = {"show-mouse", "show-keyboard", "show-mousepad", "show-headset"};
  for (int row = 0; row < 4; ++row) {
    if (command == names[row]) return row;
  }
  return -1;
}

// `want` is 1 for in, 0 for out and negative for toggle: an unplugged cable with -1 gets the
// target true and is plugged. Returns the state aimed for, or false when the device has no such
// interface.
bool DemoControl::set_plugged(sim::SimDevice& device, bool receiver, int want) {
  const std::string name = receiver ? device.receiver_name() : device.wired_name();
  // A reference, so that a replacement made below is stored in the device itself.
  std::shared_ptr<sim::SimCommandInterface>& iface = receiver ? device.receiver : device.wired;
  if (!iface) return false;
  const bool plugged = bus_->is_plugged(name);
  const bool target = want < 0 ? !plugged : want == 1;
  if (target && !plugged) {
    // An interface that was unplugged is not used again. A new one with the same layout takes its
    // place, built on the device's existing link or firmware.
    if (iface->is_unplugged()) {
      if (receiver) {
        iface = std::make_shared<sim::SimCommandInterface>(iface->layout(), device.link);
      } else {
        const uint8_t id = device.name == "headset" ? sim::kHeadsetNotificationReportId
                                                    : sim::kNotificationReportId;
        iface = std::make_shared<sim::SimCommandInterface>(iface->layout(), device.firmware, id);
      }
    }
    bus_->plug(name, iface);
  }
  if (!target && plugged) bus_->unplug(name);
  return target;
}

// Returns a short text on the new state, or an empty one for an unknown command. For example
// "-mouse-receiver" gives want 0 and the name "mouse-receiver", and answers "mouse receiver out".
std::string DemoControl::apply(const std::string& command) {
  if (command.empty()) return {};
  int want = -1;
  std::string name = command;
  if (name[0] == '+' || name[0] == '-') {
    want = name[0] == '+' ? 1 : 0;
    name.erase(0, 1);
  }
  auto state = [](bool on) { return std::string(on ? " in" : " out"); };
  // These two set a fixed state, so a sign before them changes nothing.
  if (name == "none" || name == "all") {
    const bool in = name == "all";
    set_plugged(keyboard_, false, in ? 1 : 0);
    set_plugged(keyboard_, true, 0);
    set_plugged(mouse_, false, 0);
    set_plugged(mouse_, true, in ? 1 : 0);
    // Both links are restored even for "none", so a receiver plugged in later finds its device
    // linked.
    mouse_.link->set_linked(true);
    keyboard_.link->set_linked(true);
    set_plugged(mousepad_, false, in ? 1 : 0);
    set_plugged(headset_, false, in ? 1 : 0);
    return in ? "demo devices in" : "every demo device out";
  }
  // Only the keyboard and the mouse have receiver and link commands; the other two devices follow
  // below with a cable alone.
  for (sim::SimDevice* device : {&keyboard_, &mouse_}) {
    if (name == device->name) {
      return device->name + " cable" + state(set_plugged(*device, false, want));
    }
    if (name == device->name + "-receiver") {
      return device->name + " receiver" + state(set_plugged(*device, true, want));
    }
    if (name == device->name + "-link") {
      const bool linked = want < 0 ? !device->link->linked() : want == 1;
      device->link->set_linked(linked);
      return device->name + (linked ? " linked" : " not linked");
    }
  }
  if (name == "mousepad") {
    return "mousepad" + state(set_plugged(mousepad_, false, want));
  }
  if (name == "headset") {
    return "headset" + state(set_plugged(headset_, false, want));
  }
  return {};
}

// The process id keeps the titles of senders running at the same time apart.
std::string demo_plug_peer_title(int64_t pid) {
  return "zova --demo-plug " + std::to_string(pid);
}

// `demo` is null when the running instance is not a demo, and the reply is prepared with that
// answer. Show commands go to the callback and the rest to apply(), whose empty text becomes the
// unknown code.
LocalMessage answer_demo_plug(DemoControl* demo, const LocalMessage& request,
                              const std::function<void(int)>& show_kind) {
  LocalMessage reply{kDemoPlugMessage, kDemoPlugNotDemo, 0, {}};
  if (!demo) return reply;
  const std::string command(request.data.begin(), request.data.end());
  std::string done;
  if (const int row = DemoControl::shown_kind_row(command); row >= 0) {
    show_kind(row);
    done = command;
  } else {
    done = demo->apply(command);
  }
  reply.wparam = done.empty() ? kDemoPlugUnknown : kDemoPlugDone;
  reply.data.assign(done.begin(), done.end());
  return reply;
}

int run_demo_plug(const CliArgs& args) {
  // The sign is removed only for the check against the known names; the command is sent as typed.
  // A wrong number of arguments leaves this empty, which matches no name and so ends in the usage
  // text as well.
  std::string bare = args.rest.size() == 1 ? args.rest[0] : std::string();
  if (!bare.empty() && (bare[0] == '+' || bare[0] == '-')) bare.erase(0, 1);
  bool known = false;
  for (const std::string& name : DemoControl::command_names()) known = known || name == bare;
  if (!known) {
    if (args.rest.size() == 1) {
      std::fprintf(stderr, "zova: unknown demo command %s\n", args.rest[0].c_str());
    }
    std::fprintf(stderr, "usage: zova --demo-plug [+|-]NAME   (NAME:");
    for (const std::string& name : DemoControl::command_names()) {
      std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, ")\n");
    return kExitUsage;
  }
  const std::string& command = args.rest[0];
  const int64_t pid = ::getpid();
  const LocalMessage request{kDemoPlugMessage, pid, 0,
                             std::vector<uint8_t>(command.begin(), command.end())};
  std::optional<LocalMessage> answer;
  const Exchange sent =
      exchange_with_instance(demo_plug_peer_title(pid), request, 5000, [&](const LocalMessage& m) {
        // Messages of another name are passed over, and the callback reports true once the reply
        // is there.
        if (m.name == kDemoPlugMessage) answer = m;
        return answer.has_value();
      });
  if (sent == Exchange::no_instance) {
    std::fprintf(stderr, "zova: no running instance (start one with zova --demo)\n");
    return kExitFailed;
  }
  if (!answer) {
    std::fprintf(stderr, "zova: the running instance did not answer\n");
    return kExitFailed;
  }
  if (answer->wparam == kDemoPlugNotDemo) {
    std::fprintf(stderr,
                 "zova: the running instance is not a demo; quit it and start zova --demo\n");
    return kExitUsage;
  }
  const std::string text(answer->data.begin(), answer->data.end());
  // The instance can still refuse a name that passed the check above: "+show-mouse" is known
  // without its sign, but on the other side the signed form is no show command and apply() does
  // not know it either.
  if (answer->wparam != kDemoPlugDone) {
    std::fprintf(stderr, "zova: the demo does not know the command %s\n", command.c_str());
    return kExitUsage;
  }
  std::printf("%s\n", text.c_str());
  return kExitOk;
}

}  // namespace zova::shell
