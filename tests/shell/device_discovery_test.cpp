#include "shell/discovery/device_discovery.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/debug_sink.h"
#include "platform/worker.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

using namespace std::chrono_literals;

class PlainInterface : public sim::SimHidInterface {
 public:
  using SimHidInterface::SimHidInterface;
};

class DeviceDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = std::make_shared<sim::SimBus>();
    set_hid_backends({bus});
  }
  void TearDown() override { set_hid_backends({hidraw_backend()}); }

  void plug(const std::string& name, sim::SimInterfaceLayout layout) {
    ASSERT_TRUE(bus->plug(name, std::make_shared<PlainInterface>(std::move(layout))));
  }

  DiscoveryEvents recording_events() {
    return {[this](int row) { arrived.push_back(row); },
            [this](int row) { lost.push_back(row); },
            [this] { ++first_passes; },
            {}};
  }

  std::shared_ptr<sim::SimBus> bus;
  DeviceTable table;
  std::vector<int> arrived, lost;
  int first_passes = 0;
};

TEST_F(DeviceDiscoveryTest, FirstPassWithNothingConnectedStillReportsTheFirstPassOnce) {
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  discovery.pass();
  EXPECT_EQ(first_passes, 1);
  EXPECT_TRUE(arrived.empty());
}

TEST_F(DeviceDiscoveryTest, WiredKeyboardClaimsItsCommandAndNotificationRows) {
  plug("kb0", sim::keyboard_interface0_layout(0x5055));
  plug("kb1", sim::control_interface_layout(0x5055));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<int>{0, 1}));
  EXPECT_TRUE(table.row(0).present);
  EXPECT_NE(table.row(0).device_path.find("&col04"), std::string::npos);
  EXPECT_NE(table.row(1).device_path.find("&col03"), std::string::npos);
}

TEST_F(DeviceDiscoveryTest, SecondIdenticalKeyboardIsIgnored) {
  plug("kbA", sim::control_interface_layout(0x5055));
  plug("kbB", sim::control_interface_layout(0x5055));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  discovery.pass();
  EXPECT_EQ(arrived.size(), 2u);
}

TEST_F(DeviceDiscoveryTest, UnplugReleasesTheRowsAndAReplugClaimsThemAgain) {
  plug("pad", sim::control_interface_layout(0x1004));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  ASSERT_EQ(arrived.size(), 2u);
  bus->unplug("pad");
  discovery.pass();
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<int>{8, 9}));
  EXPECT_FALSE(table.row(8).present);
  EXPECT_TRUE(table.row(8).device_path.empty());
  plug("pad", sim::control_interface_layout(0x1004));
  discovery.pass();
  EXPECT_EQ(arrived.size(), 4u);
}

TEST_F(DeviceDiscoveryTest, APathReusedByAnotherDeviceCountsAsLost) {
  plug("node", sim::control_interface_layout(0x1004));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  ASSERT_EQ(arrived.size(), 2u);
  // The same node name now belongs to a mouse: the pad's rows must not stay present.
  bus->unplug("node");
  plug("node", sim::control_interface_layout(0x50EF));
  discovery.pass();
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<int>{8, 9}));
}

TEST_F(DeviceDiscoveryTest, HeadsetWithoutCollectionMarkerMatchesItsRow) {
  plug("hs", sim::headset_interface_layout());
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  EXPECT_EQ(arrived, (std::vector<int>{10}));
}

TEST_F(DeviceDiscoveryTest, ThreadEndsPromptlyWithItsExitLine) {
  DeviceDiscovery discovery(table, recording_events());
  Worker worker;
  clear_debug_lines();
  worker.start([&discovery](const ManualResetEvent& stop) { discovery.run(stop); });
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(worker.stop(1000ms));
  auto lines = debug_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "抓取设备线程设定退出"), lines.end());
}

}  // namespace
}  // namespace zova
