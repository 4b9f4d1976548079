#pragma once
// A simulated bus with the firmware devices plugged in, registered as the HID backend, and the
// paths of their command and notification collections.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/command_channel.h"
#include "device/hid/hid_backend.h"
#include "platform/debug_sink.h"
#include "sim/firmware_interface.h"

namespace zova::test {

class SimDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = std::make_shared<sim::SimBus>();
    set_hid_backends({bus_});
    clear_debug_lines();
  }
  void TearDown() override { set_hid_backends({}); }

  // Path of collection `collection` (0: the interface has one) of the interface plugged as
  // `name`; empty when it is not on the bus.
  std::string path(const std::string& name, int collection) const {
    std::vector<std::string> paths;
    bus_->enumerate(paths);
    const std::string head = "sim:" + name + "#";
    for (const std::string& p : paths) {
      if (p.rfind(head, 0) != 0) continue;
      if (collection == 0 || CHidDevice::path_collection(p) == collection) return p;
    }
    return {};
  }

  // Opens the command collection of the interface `name` into `channel`, as discovery does.
  bool open_command(CCommandChannel& channel, const std::string& name, bool receiver,
                    int collection = 4) {
    const std::string p = path(name, collection);
    if (p.empty()) return false;
    return channel.attach(
        p, receiver ? CCommandChannel::Role::kReceiver : CCommandChannel::Role::kWired);
  }

  static std::vector<CommandReport> of_code(const std::vector<CommandReport>& reports,
                                            CommandCode code) {
    std::vector<CommandReport> out;
    for (const auto& r : reports) {
      if (r[3] == static_cast<uint8_t>(code)) out.push_back(r);
    }
    return out;
  }

  std::shared_ptr<sim::SimBus> bus_;
};

}  // namespace zova::test
