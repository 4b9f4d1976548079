/*
 * Runs DeviceDiscovery against a simulated HID bus and checks which DeviceTable rows a pass claims
 * or releases and which events it fires. The fixture installs the bus as the global backend; a
 * test plugs interfaces, calls pass() itself and reads the row numbers that the events pushed into
 * the fixture. Two wrapper backends sit between discovery and the bus: one can block the
 * enumeration to catch a thread in the middle of a pass, the other counts opens to show when a
 * pass did no work. Tests with a real thread recognise its end by the debug line it writes on
 * exit.
 */
#include "shell/discovery/device_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/hid/hid_backend.h"
#include "platform/debug_sink.h"
#include "platform/thread_gate.h"
#include "platform/worker.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

using namespace std::chrono_literals;

// Adds nothing to the simulated interface beyond its inherited constructors, so a test device is
// described by its layout alone.
class PlainInterface : public sim::SimHidInterface {
 public:
  using SimHidInterface::SimHidInterface;
};

// Owns the bus, the table and the recorded events. Tests create their DeviceDiscovery as a local,
// so it is gone before the table and the vectors it refers to.
class DeviceDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = std::make_shared<sim::SimBus>();
    set_hid_backends({bus});
  }
  // The backend list is global and outlives the fixture; without this, later code in the process
  // would go on seeing this test's bus.
  void TearDown() override { set_hid_backends({hidraw_backend()}); }

  // A failed ASSERT in here leaves this helper but not the calling test, which then runs on with
  // the device missing.
  void plug(const std::string& name, sim::SimInterfaceLayout layout) {
    ASSERT_TRUE(bus->plug(name, std::make_shared<PlainInterface>(std::move(layout))));
  }

  // The callbacks capture the fixture and take no lock. Tests that look at the records therefore
  // call pass() on their own thread rather than through a Worker. The last callback stays empty.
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

// An empty bus still completes a first pass, so the event must come without any device, and the
// second pass must not repeat it.
TEST_F(DeviceDiscoveryTest, FirstPassWithNothingConnectedStillReportsTheFirstPassOnce) {
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  discovery.pass();
  EXPECT_EQ(first_passes, 1);
  EXPECT_TRUE(arrived.empty());
}

// Two interfaces of one keyboard are plugged, yet just rows 0 and 1 arrive. The paths show which
// collection went where: col04 to row 0, col03 to row 1.
TEST_F(DeviceDiscoveryTest, WiredKeyboardClaimsItsCommandAndNotificationRows) {
  plug("kb0", sim::keyboard_interface0_layout(0x5055));
  plug("kb1", sim::control_interface_layout(0x5055));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  // The order in which one pass reports its rows is not part of the check, hence the sort before
  // comparing.
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<int>{0, 1}));
  EXPECT_TRUE(table.row(0).present);
  EXPECT_NE(table.row(0).device_path.find("&col04"), std::string::npos);
  EXPECT_NE(table.row(1).device_path.find("&col03"), std::string::npos);
}

// One such interface fills two rows, so two keyboards would give four arrivals if both were taken.
// The second pass shows that the spare one is not picked up later either.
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
  // A released row must also forget its path, or it would still name a node that is gone.
  EXPECT_TRUE(table.row(8).device_path.empty());
  plug("pad", sim::control_interface_layout(0x1004));
  discovery.pass();
  // The count is cumulative: two arrivals from the first plug and two from the replug.
  EXPECT_EQ(arrived.size(), 4u);
}

// There is no pass between the unplug and the new plug, so discovery never sees the name absent.
// It has to notice that a different device answers under a known path.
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

// A headset path has no collection part to match on, and its row 10 must be claimed all the same.
TEST_F(DeviceDiscoveryTest, HeadsetWithoutCollectionMarkerMatchesItsRow) {
  plug("hs", sim::headset_interface_layout());
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  EXPECT_EQ(arrived, (std::vector<int>{10}));
}

TEST_F(DeviceDiscoveryTest, ThreadEndsPromptlyWithItsExitLine) {
  DeviceDiscovery discovery(table, recording_events());
  Worker worker;
  // Lines are kept across tests, so an exit line from an earlier thread could otherwise satisfy
  // the search below.
  clear_debug_lines();
  worker.start([&discovery](const ManualResetEvent& stop) { discovery.run(stop); });
  // Gives the thread time to get into its loop, so that the stop interrupts a running discovery
  // and not one about to start.
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(worker.stop(1000ms));
  auto lines = debug_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "抓取设备线程设定退出"), lines.end());
}

// The simulated bus behind an enumeration that can be held, as a slow or hung node holds it.
class HeldBackend : public HidBackend {
 public:
  explicit HeldBackend(std::shared_ptr<sim::SimBus> bus) : bus_(std::move(bus)) {}
  bool owns(std::string_view path) const override { return bus_->owns(path); }
  // Blocks while hold_ is set, after announcing through held_ that a caller is inside. The lock is
  // dropped before the bus is asked, so hold() and release() do not wait for a bus call.
  bool enumerate(std::vector<std::string>& paths) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (hold_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !hold_; });
      }
    }
    return bus_->enumerate(paths);
  }
  std::unique_ptr<HidConnection> open(std::string_view path, bool read_access, bool write_access,
                                      bool exclusive, HidOpenError& error) override {
    return bus_->open(path, read_access, write_access, exclusive, error);
  }
  // Affects the next enumeration; one that is already past the check runs to its end.
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  // Returns false on timeout. held_ is never cleared, so the answer is meaningful for the first
  // hold of an object.
  bool wait_held(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return held_; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }

 private:
  std::shared_ptr<sim::SimBus> bus_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  bool held_ = false;
};

// Polls, because a thread that the Worker has given up on can no longer be joined; its exit line
// is what remains to wait for.
bool wait_for_line(const std::string& line, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto lines = debug_lines();
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(DeviceDiscoveryTest, AThreadLeftBehindNeverCallsItsWindowAgain) {
  auto held = std::make_shared<HeldBackend>(bus);
  set_hid_backends({held});
  // Table and gate are shared with the thread body, since the thread goes on using them after the
  // owner has let go.
  auto shared_table = std::make_shared<DeviceTable>();
  auto gate = std::make_shared<ThreadGate>();
  // Stands for the window: what the events reach goes away with it.
  struct Window {
    std::atomic<int> arrivals{0};
    std::atomic<bool> first_pass{false};
  };
  auto* window = new Window;
  std::atomic<bool> window_gone{false};
  std::atomic<int> calls_after_gone{0};
  DiscoveryEvents events;
  events.arrived = [window, &window_gone, &calls_after_gone](int) {
    // A late call is counted before the window is touched.
    if (window_gone) ++calls_after_gone;
    ++window->arrivals;
  };
  events.first_pass_done = [window] { window->first_pass = true; };

  Worker worker;
  clear_debug_lines();
  ASSERT_TRUE(worker.start(DiscoveryThreadBody(shared_table, gate, std::move(events))));
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // Waits for a complete first pass, so the hold below catches a later one.
  while (!window->first_pass && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(window->first_pass);
  // The next pass hangs in the enumeration while a mouse pad arrives; the stop gives up on it.
  held->hold();
  ASSERT_TRUE(held->wait_held(2s));
  plug("pad", sim::control_interface_layout(0x1004));
  // False means the thread did not end within 50 ms: it is stuck in the held enumeration and
  // cannot see the stop request.
  EXPECT_FALSE(worker.stop(50ms));
  // The window closes the gate and goes; then the enumeration comes back.
  gate->close();
  window_gone = true;
  delete window;
  held->release();
  // Without this wait the counter could be read before the released pass had a chance to make a
  // late call.
  ASSERT_TRUE(wait_for_line("抓取设备线程设定退出", 2s));
  EXPECT_EQ(calls_after_gone.load(), 0);
  EXPECT_TRUE(shared_table->row(8).present);  // the pass finished on the shared table
}

// The simulated bus, counting the opens discovery makes; it tells its changes or, when `blind`,
// says it cannot watch.
class CountingBackend : public HidBackend {
 public:
  CountingBackend(std::shared_ptr<sim::SimBus> bus, bool blind)
      : bus_(std::move(bus)), blind_(blind) {}
  bool owns(std::string_view path) const override { return bus_->owns(path); }
  bool enumerate(std::vector<std::string>& paths) override { return bus_->enumerate(paths); }
  std::unique_ptr<HidConnection> open(std::string_view path, bool read_access, bool write_access,
                                      bool exclusive, HidOpenError& error) override {
    // Counts attempts, so an open that the bus refuses is included.
    ++opens;
    return bus_->open(path, read_access, write_access, exclusive, error);
  }
  // An empty optional tells discovery that this backend cannot report changes, which rules out
  // skipping passes.
  std::optional<uint64_t> change_count() override {
    return blind_ ? std::nullopt : bus_->change_count();
  }
  int opens = 0;

 private:
  std::shared_ptr<sim::SimBus> bus_;
  bool blind_;
};

TEST_F(DeviceDiscoveryTest, PassesWithoutChangesOpenNothingUntilTheQuietPassesAreOver) {
  auto counting = std::make_shared<CountingBackend>(bus, false);
  set_hid_backends({counting});
  plug("pad", sim::control_interface_layout(0x1004));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  ASSERT_EQ(arrived.size(), 2u);
  counting->opens = 0;
  // Runs kQuietPasses - 1 passes; with a value of 4 that would be three passes that open nothing,
  // and the fourth, below, looks again.
  for (int i = 1; i < DeviceDiscovery::kQuietPasses; ++i) discovery.pass();
  EXPECT_EQ(counting->opens, 0);
  // The last quiet pass looks anyway: each of the pad's two paths is opened as a candidate of
  // the enumeration (some rows are still missing) and as a present row.
  discovery.pass();
  EXPECT_EQ(counting->opens, 4);
  // A change is looked at on the very next pass.
  counting->opens = 0;
  bus->unplug("pad");
  discovery.pass();
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<int>{8, 9}));
  // The enumeration no longer lists the pad, so the two opens left are the checks of its two
  // present rows.
  EXPECT_EQ(counting->opens, 2);
  plug("pad", sim::control_interface_layout(0x1004));
  discovery.pass();
  EXPECT_EQ(arrived.size(), 4u);
}

// With no change count to rely on, each of the three passes does the full four opens that a
// watching backend causes only after a change or at the end of the quiet passes.
TEST_F(DeviceDiscoveryTest, ABackendThatCannotWatchIsLookedAtEveryPass) {
  auto counting = std::make_shared<CountingBackend>(bus, true);
  set_hid_backends({counting});
  plug("pad", sim::control_interface_layout(0x1004));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  ASSERT_EQ(arrived.size(), 2u);
  counting->opens = 0;
  for (int i = 0; i < 3; ++i) discovery.pass();
  EXPECT_EQ(counting->opens, 3 * 4);  // two paths, each as a candidate and as a present row
}

// Both buses have seen one plug, so comparing change counts alone would take the new bus for the
// old one and leave the pad's rows present.
TEST_F(DeviceDiscoveryTest, ReplacingTheBackendsCountsAsAChange) {
  plug("pad", sim::control_interface_layout(0x1004));
  DeviceDiscovery discovery(table, recording_events());
  discovery.pass();
  ASSERT_EQ(arrived.size(), 2u);
  // A bus of the same count, without the pad: the next pass must notice the pad is gone.
  auto other = std::make_shared<sim::SimBus>();
  ASSERT_TRUE(
      other->plug("x", std::make_shared<PlainInterface>(sim::control_interface_layout(0x50EF))));
  set_hid_backends({other});
  discovery.pass();
  EXPECT_EQ(lost.size(), 2u);
}

}  // namespace
}  // namespace zova
