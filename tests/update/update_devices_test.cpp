// The present devices' versions read through the HID layer from simulated devices.

#include "update/update_devices.h"

#include <gtest/gtest.h>

#include "device/catalogue.h"
#include "device/command_channel.h"
#include "device/hid/hid_backend.h"
#include "device/hid/hid_device.h"
#include "sim/firmware_interface.h"
#include "sim/sim_bus.h"

namespace zova {
namespace {

// Checks that firmware versions reported by simulated HID devices end up in the right update rows.
// Each test plugs interfaces into the fixture's bus, obtains PresentDevice records either by
// scanning the HID layer or from an open command channel, and passes them to fill_update_targets.
// The HID backends are global state, so SetUp installs this bus and TearDown clears the list to
// keep it from reaching the next test. GoogleTest builds a new fixture for each test, so every
// test starts with its own bus.
class UpdateDevices : public ::testing::Test {
 protected:
  void SetUp() override { set_hid_backends({bus_}); }
  void TearDown() override { set_hid_backends({}); }
  std::shared_ptr<sim::SimBus> bus_ = std::make_shared<sim::SimBus>();
};

TEST_F(UpdateDevices, WiredAndReceiverDevicesFillTheirRows) {
  sim::SimDevice keyboard = sim::make_sim_keyboard();
  sim::SimDevice mouse = sim::make_sim_mouse();
  sim::SimDevice pad = sim::make_sim_mousepad();
  // Our own interfaces with chosen versions, answered by the devices' firmware.
  ASSERT_TRUE(bus_->plug("keyboard-if1",
                         std::make_shared<sim::SimCommandInterface>(
                             sim::control_interface_layout(0x5055, 0x0102), keyboard.firmware)));
  // The mouse answers through its link object instead of its firmware, which makes it a receiver
  // device; its row therefore expects flag -1, where the wired keyboard's row expects 1.
  ASSERT_TRUE(bus_->plug("mouse-receiver-if1",
                         std::make_shared<sim::SimCommandInterface>(
                             sim::control_interface_layout(0x221D, 0x0201), mouse.link)));
  ASSERT_TRUE(
      bus_->plug("mousepad-if1", std::make_shared<sim::SimCommandInterface>(
                                     sim::control_interface_layout(0x1004, 0x0007), pad.firmware)));
  ASSERT_TRUE(sim::plug_wired(*bus_, sim::make_sim_headset()));

  // The 102 is decimal and comes back unchanged as the application row's version, while the device
  // versions are hexadecimal words.
  const std::vector<UpdateTarget> rows = fill_update_targets(present_devices_from_hid(), 102);
  EXPECT_EQ(rows[kUpdateRowKeyboard].present, 0x0102u);
  EXPECT_EQ(rows[kUpdateRowKeyboard].flag, 1);
  EXPECT_EQ(rows[kUpdateRowMouse].present, 0x0201u);
  EXPECT_EQ(rows[kUpdateRowMouse].flag, -1);
  EXPECT_EQ(rows[kUpdateRowMousePad].present, 0x0007u);
  EXPECT_EQ(rows[kUpdateRowApplication].present, 102u);
  // Version 0x0201 is written as hex digits without the leading zero, giving 201, and the flag -1
  // ends the key. The explicit length 43 is 42 visible characters plus the terminating NUL, which
  // a plain literal conversion would drop.
  EXPECT_EQ(update_request_body(rows[kUpdateRowMouse]),
            std::string("app_key=KAVOR_1_RB40T01C_MS_-1&version=201\0", 43));
}

TEST_F(UpdateDevices, ReceiverWithoutLinkedDeviceGivesNoRow) {
  sim::SimDevice mouse = sim::make_sim_mouse();
  mouse.link->set_linked(false);
  ASSERT_TRUE(sim::plug_receiver(*bus_, mouse));
  const std::vector<PresentDevice> devices = present_devices_from_hid();
  // This must be an ASSERT, because the lines below index devices[0].
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(devices[0].via_receiver);
  EXPECT_FALSE(devices[0].linked);
  // The unlinked receiver is still listed as a device, but its row stays at 0, the value for
  // nothing present.
  EXPECT_EQ(fill_update_targets(devices, 102)[kUpdateRowMouse].present, 0u);

  // The earlier vector is a snapshot, so the devices are read again after the link changes.
  mouse.link->set_linked(true);
  EXPECT_EQ(fill_update_targets(present_devices_from_hid(), 102)[kUpdateRowMouse].present, 0x0100u);
}

// The path of the only interface on the bus.
std::string only_path() {
  // The path is returned by value, so it outlives this local list; a failed or empty enumeration
  // gives an empty string.
  CHidDevice list;
  if (!list.enumerate()) return {};
  const std::string* path = list.next_path();
  return path ? *path : std::string();
}

TEST_F(UpdateDevices, DevicePagesGiveTheirRowsFromTheirOwnChannels) {
  sim::SimDevice keyboard = sim::make_sim_keyboard();
  ASSERT_TRUE(bus_->plug("keyboard-if1",
                         std::make_shared<sim::SimCommandInterface>(
                             sim::control_interface_layout(0x5055, 0x0102), keyboard.firmware)));
  CCommandChannel wired;
  ASSERT_TRUE(wired.wired_interface().open(only_path(), true, true, true, false));
  wired.set_open(true);
  PresentDevice page = present_device_of_page(kDeviceKeyboard, wired, true);
  EXPECT_EQ(page.kind_row, kUpdateRowKeyboard);
  EXPECT_EQ(page.version, 0x0102u);
  EXPECT_TRUE(page.channel_open);
  EXPECT_FALSE(page.via_receiver);
  EXPECT_EQ(fill_update_targets({page}, 102)[kUpdateRowKeyboard].present, 0x0102u);
  // A closed channel gives no row.
  wired.set_open(false);
  EXPECT_EQ(fill_update_targets({present_device_of_page(kDeviceKeyboard, wired, true)},
                                102)[kUpdateRowKeyboard]
                .present,
            0u);
  // The keyboard has to leave the bus before the mouse is plugged, since only_path takes the first
  // path it finds.
  wired.close_all();
  bus_->unplug("keyboard-if1");

  // Through the receiver: linked exactly while the page's tab is shown; nothing is asked.
  sim::SimDevice mouse = sim::make_sim_mouse();
  ASSERT_TRUE(bus_->plug("mouse-receiver-if1",
                         std::make_shared<sim::SimCommandInterface>(
                             sim::control_interface_layout(0x221D, 0x0201), mouse.link)));
  CCommandChannel receiver;
  ASSERT_TRUE(receiver.receiver_interface().open(only_path(), true, true, true, false));
  receiver.set_mode(2);
  receiver.set_24g_mode(true);
  receiver.set_open(true);
  // With shown true the row gets 0x0201 and flag -1; with false the same open channel leaves it at
  // 0 and flag 1.
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    const PresentDevice device = present_device_of_page(kDeviceMouseReceiver, receiver, shown);
    const std::vector<UpdateTarget> rows = fill_update_targets({device}, 102);
    EXPECT_EQ(rows[kUpdateRowMouse].present, shown ? 0x0201u : 0u);
    EXPECT_EQ(rows[kUpdateRowMouse].flag, shown ? -1 : 1);
  }
  receiver.close_all();
}

TEST_F(UpdateDevices, NothingPluggedGivesOnlyTheApplication) {
  EXPECT_TRUE(present_devices_from_hid().empty());
  // The application's row counts as present even with no devices, hence one target and not zero.
  EXPECT_EQ(present_targets(fill_update_targets({}, 102)).size(), 1u);
}

}  // namespace
}  // namespace zova
