// CHidDevice over the simulated bus: path helpers, enumeration, open, report I/O with time-out and
// abort, report filtering per collection, and input decoding.

#include "device/hid/hid_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <set>
#include <span>
#include <thread>

#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An interface that records what the host sends.
class RecordingInterface : public sim::SimHidInterface {
 public:
  using SimHidInterface::SimHidInterface;
  // Hands out a copy made under the lock, so a test can look at the list while a report is still
  // arriving on another thread. Tests that poll in a loop take a fresh copy on each turn.
  std::vector<std::vector<uint8_t>> outputs() {
    std::lock_guard<std::mutex> lock(m_);
    return outputs_;
  }
  std::vector<std::vector<uint8_t>> set_outputs() {
    std::lock_guard<std::mutex> lock(m_);
    return set_outputs_;
  }

 protected:
  // Reports sent with write_report() arrive here, while those of set_output_report() and the
  // batches arrive in on_set_output_report(). The two lists stay apart, so a test can tell which
  // way a report went out.
  void on_output_report(const std::vector<uint8_t>& report) override {
    std::lock_guard<std::mutex> lock(m_);
    outputs_.push_back(report);
  }
  // Counts the attempt before deciding, so a refused report raises set_output_attempts() but
  // leaves set_outputs() as it was. Comparing the two numbers shows whether a report was refused
  // or not tried at all.
  bool on_set_output_report(const std::vector<uint8_t>& report) override {
    std::lock_guard<std::mutex> lock(m_);
    // The device refuses the output report numbered `refused_` (counted from 0) and keeps no copy.
    if (set_output_attempts_++ == refused_) return false;
    set_outputs_.push_back(report);
    return true;
  }

 public:
  // The number runs over the whole life of the interface, not over one batch. After a batch of
  // four (0 to 3), number 5 is the second report of the next batch. One report is refused per
  // call, since later attempts no longer match.
  void refuse_output_report(size_t number) {
    std::lock_guard<std::mutex> lock(m_);
    refused_ = number;
  }
  size_t set_output_attempts() {
    std::lock_guard<std::mutex> lock(m_);
    return set_output_attempts_;
  }

 private:
  size_t set_output_attempts_ = 0;
  // The largest size_t stands for "refuse none", as the attempt counter does not get that far.
  size_t refused_ = SIZE_MAX;
  // Guards the two lists, the attempt counter and the refused number, which the test thread and
  // the thread delivering reports both use.
  std::mutex m_;
  std::vector<std::vector<uint8_t>> outputs_;
  std::vector<std::vector<uint8_t>> set_outputs_;
};

// Puts three recording interfaces on a simulated bus: a keyboard with four collections, and a
// headset and a mouse whose paths carry no collection number. The tests drive the device side
// through these pointers and the host side through CHidDevice, then compare what arrived.
class HidDeviceTest : public ::testing::Test {
 protected:
  // The backend list is global to the process, so the new bus replaces whatever was set before.
  // The bus starts empty for each test, which keeps plugs, queues and counters from leaking
  // between tests.
  void SetUp() override {
    bus_ = std::make_shared<sim::SimBus>();
    set_hid_backends({bus_});
    keyboard_ = std::make_shared<RecordingInterface>(sim::control_interface_layout(0x5055, 0x0107));
    ASSERT_TRUE(bus_->plug("kb", keyboard_));
    headset_ = std::make_shared<RecordingInterface>(sim::headset_interface_layout());
    ASSERT_TRUE(bus_->plug("hs", headset_));
    mouse_ = std::make_shared<RecordingInterface>(sim::mouse_interface0_layout(0x50EF));
    ASSERT_TRUE(bus_->plug("ms", mouse_));
  }
  // Puts the hidraw backend back, so that code running later in the same process does not find the
  // simulated bus.
  void TearDown() override { set_hid_backends({hidraw_backend()}); }

  // The layout here leaves out the version that SetUp() gives the keyboard. That does no harm,
  // because the path is made of the name, the vendor, product and interface numbers and the
  // collection, such as "sim:kb#vid_320f&pid_5055&mi_01&col04".
  static std::string kb_path(int collection) {
    return sim::SimBus::path_of("kb", sim::control_interface_layout(0x5055), collection);
  }
  // Collection 0 gives a path without a "&col" part, the form used for an interface that is not
  // split into several paths.
  static std::string hs_path() {
    return sim::SimBus::path_of("hs", sim::headset_interface_layout(), 0);
  }
  static std::string ms_path() {
    return sim::SimBus::path_of("ms", sim::mouse_interface0_layout(0x50EF), 0);
  }

  std::shared_ptr<sim::SimBus> bus_;
  std::shared_ptr<RecordingInterface> keyboard_;
  std::shared_ptr<RecordingInterface> headset_;
  std::shared_ptr<RecordingInterface> mouse_;
};

// A path and the four numbers expected from it. Zero also stands for a marker that is missing or
// has no digits, so the helpers cannot tell "mi_00" from no interface marker.
struct PathCase {
  const char* path;
  uint16_t vid, pid, mi, col;
};

// Digits are read as hexadecimal up to the first character that is not one, and the result is cut
// to 16 bits: "vid_12345678" gives 0x5678 and "mi_0a" gives 10. A marker counts with its leading
// "&" where it has one, so "#mi_01" is not found.
TEST(HidPathHelpers, ReadHexAfterMarkersCaseInsensitively) {
  const PathCase cases[] = {
      {"\\\\?\\hid#vid_320f&pid_5055&mi_01&col04#8&2a&0&0003#{4d1e55b2-f16f-11cf-88cb-"
       "001111000030}",
       0x320F, 0x5055, 1, 4},
      {"\\\\?\\HID#VID_320F&PID_50EC&MI_01&COL03#8&2a", 0x320F, 0x50EC, 1, 3},
      {"/dev/hidraw7#vid_0c76&pid_1630&mi_03", 0x0C76, 0x1630, 3, 0},
      {"sim:hs#vid_0c76&pid_1630&mi_03", 0x0C76, 0x1630, 3, 0},
      {"no markers at all", 0, 0, 0, 0},
      {"#vid_&pid_zz&mi_&col", 0, 0, 0, 0},                               // markers without digits
      {"#vid_12345678&pid_1ffff&mi_0a&col1A", 0x5678, 0xFFFF, 10, 0x1A},  // low 16 bits
      {"#vid_fffffffffff&pid_0", 0xFFFF, 0, 0, 0},                        // saturates like strtoul
      {"#Vid_abCD&Pid_Ef01&Mi_00&CoL02", 0xABCD, 0xEF01, 0, 2},
      {"#mi_01&col04", 0, 0, 0, 4},  // "&" is part of "&mi_"
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    // The four helpers search the path independently. A missing marker therefore gives zero for
    // its own number and leaves the others intact, as in "#mi_01&col04", where the interface is 0
    // and the collection still 4.
    EXPECT_EQ(CHidDevice::path_vendor_id(c.path), c.vid);
    EXPECT_EQ(CHidDevice::path_product_id(c.path), c.pid);
    EXPECT_EQ(CHidDevice::path_interface(c.path), c.mi);
    EXPECT_EQ(CHidDevice::path_collection(c.path), c.col);
  }
}

// Six paths are expected: one for the headset, four for the keyboard and one for the mouse. They
// come out as hs, kb, ms although SetUp() plugs kb, hs, ms, so the order of plugging does not show
// in the list.
TEST_F(HidDeviceTest, EnumerationListsOnePathPerCollection) {
  CHidDevice list;
  ASSERT_TRUE(list.enumerate());
  std::vector<std::string> paths;
  while (const std::string* p = list.next_path()) paths.push_back(*p);
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "sim:hs#vid_0c76&pid_1630&mi_03",
                       "sim:kb#vid_320f&pid_5055&mi_01&col01",
                       "sim:kb#vid_320f&pid_5055&mi_01&col02",
                       "sim:kb#vid_320f&pid_5055&mi_01&col03",
                       "sim:kb#vid_320f&pid_5055&mi_01&col04",
                       "sim:ms#vid_320f&pid_50ef&mi_00",
                   }));
  // The cursor stays at the end once it has run out. It does not start over with the first path.
  EXPECT_EQ(list.next_path(), nullptr);
  list.free_paths();
  EXPECT_EQ(list.path_count(), 0u);
  EXPECT_EQ(list.next_path(), nullptr);
}

// With the keyboard's four paths added, the extras give totals of 9, 10, 17, 18, 33, 34 and 64.
// The first six lie one and two past 8, 16 and 32, where a list that grows by doubling would have
// to move its entries.
TEST_F(HidDeviceTest, EnumerationKeepsEveryPathPastEightSixteenAndThirtyTwo) {
  for (int extra : {5, 6, 13, 14, 29, 30, 60}) {
    SCOPED_TRACE(extra);
    auto bus = std::make_shared<sim::SimBus>();
    for (int i = 0; i < extra; ++i) {
      ASSERT_TRUE(bus->plug("h" + std::to_string(i), std::make_shared<sim::SimHidInterface>(
                                                         sim::headset_interface_layout())));
    }
    ASSERT_TRUE(bus->plug(
        "kb", std::make_shared<sim::SimHidInterface>(sim::control_interface_layout(0x5055))));
    // The local bus takes the place of the fixture's bus, so the three interfaces from SetUp() do
    // not add to the count.
    set_hid_backends({bus});
    CHidDevice list;
    ASSERT_TRUE(list.enumerate());
    EXPECT_EQ(list.path_count(), static_cast<size_t>(extra + 4));
    std::set<std::string> unique;
    while (const std::string* p = list.next_path()) unique.insert(*p);
    // A set drops duplicates, so an equal size proves that no path was listed twice and none was
    // replaced by another.
    EXPECT_EQ(unique.size(), static_cast<size_t>(extra + 4));
    EXPECT_EQ(unique.count("sim:kb#vid_320f&pid_5055&mi_01&col04"), 1u);
  }
}

// Checks what open() fills in from the descriptor, the device attributes and the path. It then
// opens the same object on other paths, to show that the values of the earlier open do not linger.
TEST_F(HidDeviceTest, OpenReadsCapsAttributesAndPathNumbers) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(4), true, true, true, false));
  EXPECT_TRUE(dev.is_open());
  EXPECT_EQ(dev.caps().usage_page, 0xFF1C);
  EXPECT_EQ(dev.caps().usage, 0x92);
  // The length includes the report id byte: id 0x04 and 63 bytes of data make 64.
  EXPECT_EQ(dev.caps().input_report_byte_length, 64);
  EXPECT_EQ(dev.caps().output_report_byte_length, 64);
  EXPECT_EQ(dev.caps().number_input_value_caps, 1);
  EXPECT_EQ(dev.attributes().vendor_id, 0x320F);
  EXPECT_EQ(dev.attributes().product_id, 0x5055);
  // The version comes from the layout given to the keyboard in SetUp(), as the path has no room
  // for it.
  EXPECT_EQ(dev.attributes().version, 0x0107);
  EXPECT_EQ(dev.interface_number(), 1u);
  EXPECT_EQ(dev.collection_number(), 4u);

  ASSERT_TRUE(dev.open(kb_path(3), true, false, true, false));  // re-open closes first
  EXPECT_EQ(dev.caps().usage_page, 0x0C);
  EXPECT_EQ(dev.caps().usage, 0x01);
  EXPECT_EQ(dev.collection_number(), 3u);
  // The first open was read-write and this one is read-only, and those do not share a file. A
  // count of 1 therefore proves that the first file was closed; had it stayed open, there would be
  // 2.
  EXPECT_EQ(keyboard_->open_connections(), 1u);

  ASSERT_TRUE(dev.open(hs_path(), true, true, true, false));
  EXPECT_EQ(dev.collection_number(), 0u);
  EXPECT_EQ(dev.interface_number(), 3u);
  EXPECT_EQ(dev.caps().usage_page, 0x0C);
  dev.close();
  EXPECT_FALSE(dev.is_open());
  dev.close();  // safe twice
}

// The first three paths fail in different places but give the same error: no backend has the node,
// the product number does not match the plugged interface, and the keyboard has no fifth
// collection.
TEST_F(HidDeviceTest, OpenFailuresSayWhy) {
  CHidDevice dev;
  EXPECT_FALSE(dev.open("/nowhere/hidraw0", true, false, true, false));
  EXPECT_EQ(dev.last_open_error(), HidOpenError::not_found);
  EXPECT_FALSE(dev.open("sim:kb#vid_320f&pid_5056&mi_01&col04", true, false, true, false));
  EXPECT_EQ(dev.last_open_error(), HidOpenError::not_found);
  EXPECT_FALSE(dev.open("sim:kb#vid_320f&pid_5055&mi_01&col05", true, false, true, false));
  EXPECT_EQ(dev.last_open_error(), HidOpenError::not_found);
  // This descriptor breaks off in the middle. 0xA1 0x01 begins a collection, and 0x81 announces an
  // input item with one data byte that is not there.
  ASSERT_TRUE(bus_->plug("bad", std::make_shared<sim::SimHidInterface>(sim::SimInterfaceLayout{
                                    0x320F, 0x5055, 0, 1, {0xA1, 0x01, 0x81}})));
  EXPECT_FALSE(dev.open("sim:bad#vid_320f&pid_5055&mi_01", true, false, true, false));
  EXPECT_EQ(dev.last_open_error(), HidOpenError::bad_descriptor);
  EXPECT_FALSE(dev.is_open());
  // Reading from a device that is not open returns 0 even with null pointers, so a caller need not
  // check is_open() first.
  EXPECT_EQ(dev.read_report(nullptr, 0, nullptr, 0), 0);
}

// The last argument of open() asks for exclusive use, the third for write access. Exclusive use
// shuts out a second writer but still admits a reader, and it ends when the owner closes.
TEST_F(HidDeviceTest, ExclusiveOpenKeepsOtherWritersOut) {
  CHidDevice owner, writer, reader;
  ASSERT_TRUE(owner.open(kb_path(4), true, true, true, true));
  EXPECT_FALSE(writer.open(kb_path(4), true, true, true, false));
  EXPECT_EQ(writer.last_open_error(), HidOpenError::busy);
  EXPECT_TRUE(reader.open(kb_path(4), true, false, true, false));
  owner.close();
  EXPECT_TRUE(writer.open(kb_path(4), true, true, true, false));
}

TEST_F(HidDeviceTest, ReadTimesOutAfterAboutASecondAndLosesNothing) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(4), true, true, true, false));
  uint8_t buffer[64] = {};
  // Starts at a value no read would give here, so the 0 checked below shows that a timed-out read
  // sets the count itself.
  uint32_t count = 99;
  const auto start = Clock::now();
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 1000), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(count, 0u);
  // The lower bound leaves 10 ms for clock rounding, the upper one leaves room for a busy machine.
  EXPECT_GE(elapsed, 990ms);
  EXPECT_LT(elapsed, 1500ms);
  // Nothing stays pending: the next report is read at once.
  std::vector<uint8_t> reply(64, 0);
  reply[0] = 0x04;
  reply[3] = 0x81;
  keyboard_->send_input_report(reply);
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(count, 64u);
  EXPECT_EQ(buffer[3], 0x81);
}

TEST_F(HidDeviceTest, CloseFromAnotherThreadWakesAPendingReadAndWrite) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(4), true, true, true, false));
  // Stalling the device makes the write block. Without it the write would finish at once and there
  // would be nothing for close() to wake.
  keyboard_->set_stalled(true);
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[64];
    uint32_t count = 7;
    const int result = dev.read_report(buffer, sizeof buffer, &count, kHidInfinite);
    return std::make_pair(result, count);
  });
  auto writer = std::async(std::launch::async, [&] {
    uint8_t report[64] = {0x04};
    uint32_t count = 7;
    const int result = dev.write_report(report, sizeof report, &count, kHidInfinite);
    return std::make_pair(result, count);
  });
  // Gives both threads time to get into their calls. The two checks that follow confirm that
  // neither has returned, so it is close() that ends them.
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(reader.wait_for(0ms), std::future_status::timeout);
  ASSERT_EQ(writer.wait_for(0ms), std::future_status::timeout);
  const auto start = Clock::now();
  dev.close();
  ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
  ASSERT_EQ(writer.wait_for(2s), std::future_status::ready);
  EXPECT_LT(Clock::now() - start, 500ms);
  // A call ended by close() looks to its caller like a time-out: result 0, with the count changed
  // from 7 to 0.
  EXPECT_EQ(reader.get(), std::make_pair(0, 0u));
  EXPECT_EQ(writer.get(), std::make_pair(0, 0u));
  EXPECT_TRUE(keyboard_->outputs().empty());

  // The abort stays in force until the next open.
  uint8_t buffer[64];
  uint32_t count = 0;
  // The device is closed when this report arrives, so the read below has to return 0 although a
  // report with a matching id was just sent.
  keyboard_->send_input_report(std::vector<uint8_t>(64, 0x04));
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 0), 0);
  keyboard_->set_stalled(false);
  ASSERT_TRUE(dev.open(kb_path(4), true, true, true, false));
  std::vector<uint8_t> report(64, 0);
  report[0] = 0x04;
  keyboard_->send_input_report(report);
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 1000), 1);
}

TEST_F(HidDeviceTest, AStalledWriteReturnsWithinItsTimeOutAndTheNextOpenStartsClean) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(4), true, true, true, false));
  EXPECT_EQ(keyboard_->open_connections(), 1u);
  // The simulated write blocks like one stuck in the kernel: only our own wait can bound it.
  keyboard_->set_stalled(true);
  uint8_t report[64] = {0x04};
  uint32_t count = 5;
  const auto start = Clock::now();
  // The time-out bounds how long the caller waits, not how long the report stays on its way. The
  // report can still reach the device after this returns 0.
  EXPECT_EQ(dev.write_report(report, sizeof report, &count, 200), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 190ms);
  EXPECT_LT(elapsed, 600ms);
  EXPECT_EQ(count, 0u);
  // A second open of the node does not queue behind the stuck write: it gets its own file.
  CHidDevice fresh;
  ASSERT_TRUE(fresh.open(kb_path(4), true, true, true, false));
  // Two read-write opens of one node would normally share a file and count as 1. Here the file
  // with the stuck write is passed over, so the node has 2 until that one is gone.
  EXPECT_EQ(keyboard_->open_connections(), 2u);
  keyboard_->set_stalled(false);
  ASSERT_EQ(fresh.write_report(report, sizeof report, &count, 1000), 1);
  EXPECT_EQ(count, 64u);
  // The timed-out report was in the kernel already, so it still goes out, as on hidraw.
  const auto deadline = Clock::now() + 2s;
  while (keyboard_->outputs().size() < 2 && Clock::now() < deadline) std::this_thread::yield();
  // One report is from the timed-out write and one from the second device. Both have the same
  // bytes, so just their number is checked, not their order.
  EXPECT_EQ(keyboard_->outputs().size(), 2u);
}

TEST_F(HidDeviceTest, AStalledOutputReportReturnsWithinItsTimeOut) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  headset_->set_stalled(true);
  std::vector<uint8_t> light(17, 0);
  light[0] = 0xFF;
  const auto start = Clock::now();
  // Bounded in the same way as write_report(): the call gives up after its 150 ms while the
  // simulated device still holds the report.
  EXPECT_FALSE(headset.set_output_report(light.data(), 17, 150));
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 140ms);
  EXPECT_LT(elapsed, 600ms);
  // Close wakes one that waits without a time-out.
  auto pending = std::async(std::launch::async, [&] {
    return headset.set_output_report(light.data(), 17, kHidInfinite);
  });
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(pending.wait_for(0ms), std::future_status::timeout);
  headset.close();
  ASSERT_EQ(pending.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(pending.get());
  headset_->set_stalled(false);
}

// Four light reports, each telling its place in byte 2.
std::vector<std::vector<uint8_t>> NumberedLightReports() {
  // Builds 17-byte reports with id 0xFF whose byte 2 runs from 0 to 3. The tests read that byte
  // back to see which reports arrived and in what order.
  std::vector<std::vector<uint8_t>> reports(4, std::vector<uint8_t>(17, 0));
  for (size_t i = 0; i < reports.size(); ++i) {
    reports[i][0] = 0xFF;
    reports[i][2] = static_cast<uint8_t>(i);
  }
  return reports;
}

TEST_F(HidDeviceTest, ABatchOfOutputReportsGoesOutInOrderUntilOneIsRefused) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  const auto reports = NumberedLightReports();
  // The spans point into `reports` and own nothing, so `reports` has to outlive the batch.
  const std::vector<std::span<const uint8_t>> batch(reports.begin(), reports.end());
  EXPECT_EQ(headset.set_output_reports(batch, 1000), 4u);
  auto sent = headset_->set_outputs();
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i][2], i);
  // The second of the next batch is refused: the first went out, the two after it are not tried.
  headset_->refuse_output_report(5);
  // The return value is the number of reports that went out before the batch ended. The first
  // batch used attempts 0 to 3, so here attempt 4 succeeds and attempt 5 is refused, which gives
  // 1.
  EXPECT_EQ(headset.set_output_reports(batch, 1000), 1u);
  // Four attempts from the first batch and two from this one. A count of 8 would mean that the
  // batch went on after the refusal.
  EXPECT_EQ(headset_->set_output_attempts(), 6u);
  sent = headset_->set_outputs();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[4][2], 0);
  // A report of an id the collection does not have ends the batch before it.
  std::vector<uint8_t> foreign = reports[2];
  foreign[0] = 0x7E;
  const std::vector<std::span<const uint8_t>> mixed{reports[0], foreign, reports[1]};
  EXPECT_EQ(headset.set_output_reports(mixed, 1000), 1u);
  // 4 + 1 + 1 reports arrived over the three batches. reports[1] is valid but stands behind the
  // foreign one, so it is not sent.
  EXPECT_EQ(headset_->set_outputs().size(), 6u);
}

TEST_F(HidDeviceTest, AStalledBatchReturnsInTimeAndTakesBackWhatNeverLeft) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  headset_->set_stalled(true);
  const auto reports = NumberedLightReports();
  const std::vector<std::span<const uint8_t>> batch(reports.begin(), reports.end());
  const auto start = Clock::now();
  // The result is 0 although one report is already on its way: it had not been completed when the
  // time ran out.
  EXPECT_EQ(headset.set_output_reports(batch, 150), 0u);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 140ms);
  EXPECT_LT(elapsed, 600ms);
  headset_->set_stalled(false);
  // Only the report already inside the kernel goes out once the stall ends.
  const auto deadline = Clock::now() + 2s;
  while (headset_->set_outputs().empty() && Clock::now() < deadline) std::this_thread::yield();
  // Leaves time for a second report to arrive, so that the count of one below proves the other
  // three were taken back and not merely late.
  std::this_thread::sleep_for(100ms);
  const auto sent = headset_->set_outputs();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][2], 0);
}

TEST_F(HidDeviceTest, APostedBatchLeavesItsSenderFreeAndIsCollectedLater) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  const auto reports = NumberedLightReports();
  const std::vector<std::span<const uint8_t>> batch(reports.begin(), reports.end());
  // Posted while the device takes nothing: the sender has it back at once, unfinished.
  headset_->set_stalled(true);
  const auto start = Clock::now();
  // Returns an object that stands for the batch in flight. finished() asks about it without
  // waiting, and end() collects the result, waiting up to the given time.
  const std::unique_ptr<HidWriteBatch> posted = headset.post_output_reports(batch);
  ASSERT_NE(posted, nullptr);
  EXPECT_LT(Clock::now() - start, 100ms);
  std::this_thread::sleep_for(50ms);
  // After 50 ms with the device stalled, the batch must still be open. This also shows that the
  // quick return above did not come from a batch that had already failed.
  EXPECT_FALSE(posted->finished());
  // Once the device takes them, the batch finishes by itself and tells that all four went out.
  headset_->set_stalled(false);
  const auto deadline = Clock::now() + 2s;
  while (!posted->finished() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(posted->finished());
  size_t sent = 0;
  // No waiting is needed, as finished() has already returned true, so a time-out of 0 is enough to
  // get the full result.
  EXPECT_EQ(posted->end(0, sent), HidIoStatus::ok);
  EXPECT_EQ(sent, 4u);
  ASSERT_EQ(headset_->set_outputs().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(headset_->set_outputs()[i][2], i);
  // Ended again, it tells the same.
  sent = 0;
  EXPECT_EQ(posted->end(1000, sent), HidIoStatus::ok);
  EXPECT_EQ(sent, 4u);
}

TEST_F(HidDeviceTest, APostedBatchEndedWhileStalledTakesBackWhatNeverLeft) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  const auto reports = NumberedLightReports();
  const std::vector<std::span<const uint8_t>> batch(reports.begin(), reports.end());
  headset_->set_stalled(true);
  const std::unique_ptr<HidWriteBatch> posted = headset.post_output_reports(batch);
  ASSERT_NE(posted, nullptr);
  std::this_thread::sleep_for(50ms);  // the writer took the first into the kernel
  // Starts at 9, more than the batch holds, so the 0 below shows that end() sets the number on a
  // time-out too.
  size_t sent = 9;
  // Ending a batch that is not finished cancels what has not been handed over. The first report
  // cannot be taken back, so it arrives later even though `sent` is 0.
  EXPECT_EQ(posted->end(0, sent), HidIoStatus::timeout);
  EXPECT_EQ(sent, 0u);
  headset_->set_stalled(false);
  const auto deadline = Clock::now() + 2s;
  while (headset_->set_outputs().empty() && Clock::now() < deadline) std::this_thread::yield();
  std::this_thread::sleep_for(100ms);
  const auto out = headset_->set_outputs();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][2], 0);
  // A closed interface takes no batch.
  headset.close();
  // No batch object exists in this case, so callers have to check for null before they use the
  // result.
  EXPECT_EQ(headset.post_output_reports(batch), nullptr);
}

// A listener may sit in an endless read while another thread sends lights through the same device.
// If both calls shared one lock for their whole duration, the output report would wait until some
// input arrived.
TEST_F(HidDeviceTest, OutputReportDoesNotWaitForAPendingRead) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[64];
    uint32_t count = 0;
    return headset.read_report(buffer, sizeof buffer, &count, kHidInfinite);
  });
  std::this_thread::sleep_for(50ms);
  std::vector<uint8_t> light(5, 0);  // short: padded to the report's 17 bytes
  light[0] = 0xFF;
  const auto start = Clock::now();
  EXPECT_TRUE(headset.set_output_report(light.data(), 5, 1000));
  EXPECT_LT(Clock::now() - start, 500ms);
  // The read is still pending after the output report went out, so the two really overlapped.
  ASSERT_EQ(reader.wait_for(0ms), std::future_status::timeout);
  headset.close();
  ASSERT_EQ(reader.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);
  ASSERT_EQ(headset_->set_outputs().size(), 1u);
  EXPECT_EQ(headset_->set_outputs()[0].size(), 17u);
}

TEST_F(HidDeviceTest, CollectionsOfOneInterfaceShareOneOpenFile) {
  CHidDevice keys, consumer, commands;
  ASSERT_TRUE(keys.open(kb_path(1), true, true, true, false));
  ASSERT_TRUE(consumer.open(kb_path(3), true, true, true, false));
  ASSERT_TRUE(commands.open(kb_path(4), true, true, true, false));
  EXPECT_EQ(keyboard_->open_connections(), 1u);
  // A read-only open is a file of its own (its access differs), and so is an exclusive one.
  CHidDevice watcher;
  ASSERT_TRUE(watcher.open(kb_path(3), true, false, true, false));
  EXPECT_EQ(keyboard_->open_connections(), 2u);
  keys.close();
  consumer.close();
  // The commands device still holds the shared file and the watcher has its own, so closing two of
  // the three sharers changes nothing. The shared file goes with its last user.
  EXPECT_EQ(keyboard_->open_connections(), 2u);
  commands.close();
  EXPECT_EQ(keyboard_->open_connections(), 1u);
}

// Reports are sorted in the order they arrive. Once the report with id 3 has been read, the one
// with id 9 before it has already been counted, so the counters can be checked without waiting.
TEST_F(HidDeviceTest, AReportOfNoCollectionIsCountedAndDropped) {
  CHidDevice consumer, commands;
  ASSERT_TRUE(consumer.open(kb_path(3), true, true, true, false));
  ASSERT_TRUE(commands.open(kb_path(4), true, true, true, false));
  keyboard_->send_input_report({0x09, 0x01, 0x02});  // no collection of the interface has id 9
  keyboard_->send_input_report({0x03, 0x01, 0x04});
  uint8_t buffer[64];
  uint32_t count = 0;
  ASSERT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(buffer[0], 0x03);
  EXPECT_EQ(consumer.unrouted_reports(), 1u);
  EXPECT_EQ(commands.unrouted_reports(), 1u);  // one count for the node
  // Both queues must now be empty: the unknown report was dropped, not handed to whichever
  // collection happened to be open.
  EXPECT_EQ(commands.read_report(buffer, sizeof buffer, &count, 50), 0);
  EXPECT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 50), 0);
}

TEST_F(HidDeviceTest, AFullCollectionQueueDropsItsOldestReport) {
  CHidDevice consumer, commands;
  ASSERT_TRUE(consumer.open(kb_path(3), true, true, true, false));
  ASSERT_TRUE(commands.open(kb_path(4), true, true, true, false));
  // Eight more than a queue holds, so exactly the reports numbered 0 to 7 have to give way.
  const size_t sent = kHidQueueCapacity + 8;
  for (size_t i = 0; i < sent; ++i) {
    // Byte 1 carries the running number and is compared with the full index further down, so the
    // total has to stay within 256.
    keyboard_->send_input_report({0x03, static_cast<uint8_t>(i), 0x04});
  }
  // The reader sorts them in the background; wait until it has seen the last one.
  const auto deadline = Clock::now() + 2s;
  while (consumer.overflowed_reports() < 8 && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(consumer.overflowed_reports(), 8u);
  // The command queue still has room for its reply.
  std::vector<uint8_t> reply(64, 0);
  reply[0] = 0x04;
  reply[3] = 0x05;
  keyboard_->send_input_report(reply);
  uint8_t buffer[64];
  uint32_t count = 0;
  // Each collection has its own queue, so a flood of consumer reports nobody reads does not push
  // out the reply to a command.
  ASSERT_EQ(commands.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(buffer[3], 0x05);
  // Begins at 8 because the eight oldest were dropped. The rest must come out in the order they
  // were sent, with no gap.
  for (size_t i = 8; i < sent; ++i) {
    ASSERT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 1000), 1);
    EXPECT_EQ(buffer[1], i);
  }
  EXPECT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 50), 0);
}

// Both devices share one file, so the three reports arrive in one stream and are split by id. The
// key report belongs to collection 1, which nobody has open here, and must turn up in neither
// queue.
TEST_F(HidDeviceTest, ReadsKeepOnlyTheCollectionsReportIds) {
  CHidDevice commands, notifications;
  ASSERT_TRUE(commands.open(kb_path(4), true, true, true, false));
  ASSERT_TRUE(notifications.open(kb_path(3), true, true, true, false));
  std::vector<uint8_t> reply(64, 0xAB);
  reply[0] = 0x04;
  keyboard_->send_input_report({0x03, 0x01, 0x04});  // notification 0x401
  keyboard_->send_input_report({0x01, 0x00, 0x00});  // a key report of collection 1
  keyboard_->send_input_report(reply);

  uint8_t buffer[64];
  uint32_t count = 0;
  ASSERT_EQ(commands.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(buffer[0], 0x04);
  EXPECT_EQ(buffer[63], 0xAB);
  EXPECT_EQ(commands.read_report(buffer, sizeof buffer, &count, 50), 0);

  ASSERT_EQ(notifications.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[0], 0x03);
  EXPECT_EQ(buffer[1], 0x01);
  EXPECT_EQ(buffer[2], 0x04);
  EXPECT_EQ(notifications.read_report(buffer, sizeof buffer, &count, 50), 0);
}

// Two devices open on the same collection do not compete for reports: reading one through the
// first leaves it in place for the second.
TEST_F(HidDeviceTest, EveryOpenConnectionGetsItsOwnCopy) {
  CHidDevice a, b;
  ASSERT_TRUE(a.open(kb_path(3), true, false, true, false));
  ASSERT_TRUE(b.open(kb_path(3), true, false, true, false));
  keyboard_->send_input_report({0x03, 0x02, 0x04});
  uint8_t buffer[8];
  uint32_t count = 0;
  EXPECT_EQ(a.read_report(buffer, sizeof buffer, &count, 500), 1);
  EXPECT_EQ(b.read_report(buffer, sizeof buffer, &count, 500), 1);
  EXPECT_EQ(buffer[1], 0x02);
}

TEST_F(HidDeviceTest, ReportsWithoutIdsGetAZeroIdByteAndShortReportsArePadded) {
  CHidDevice mouse;
  ASSERT_TRUE(mouse.open(ms_path(), true, false, true, false));
  // One id byte and six bytes of data. The id byte is present even though the mouse's reports have
  // no ids, and it is then 0.
  ASSERT_EQ(mouse.caps().input_report_byte_length, 7);
  mouse_->send_input_report({0x00, 0x01, 0x02, 0x00, 0x03, 0x00, 0x01});
  uint8_t buffer[16];
  // Fills the buffer with a value the report does not contain, so that a byte written past the
  // report's end would show. Byte 7 must still be 0xEE after the read.
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  uint32_t count = 0;
  ASSERT_EQ(mouse.read_report(buffer, sizeof buffer, &count, 500), 1);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
            (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x00, 0x03, 0x00, 0x01, 0xEE}));

  CHidDevice consumer;
  ASSERT_TRUE(consumer.open(kb_path(3), true, false, true, false));
  keyboard_->send_input_report({0x03, 0x05});  // one byte short
  ASSERT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 500), 1);
  // The count is the report's full length, not the two bytes that arrived. The missing last byte
  // reads as 0.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[2], 0x00);
  // A device that sends more than the report holds is cut at the report's length.
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  keyboard_->send_input_report(std::vector<uint8_t>(200, 0x03));
  ASSERT_EQ(consumer.read_report(buffer, sizeof buffer, &count, 500), 1);
  // Of the 200 bytes sent, three are delivered. The check on buffer[3] shows that the rest was not
  // written to the buffer, though it had room for more.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[3], 0xEE);
  // A buffer shorter than the collection's input report is refused.
  keyboard_->send_input_report({0x03, 0x05, 0x00});
  // The collection's input reports take 3 bytes, so a buffer of 2 gives 0 even though a report is
  // waiting.
  EXPECT_EQ(consumer.read_report(buffer, 2, &count, 100), 0);
}

TEST_F(HidDeviceTest, WritesGoOutAtTheReportsOwnLength) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  std::vector<uint8_t> command(64, 0);
  command[0] = 0x04;
  command[3] = 0x02;
  uint32_t count = 0;
  // The buffer length and the length on the wire are separate matters: the buffer must hold the
  // longest output report, while the id in byte 0 decides how many bytes go out.
  ASSERT_EQ(headset.write_report(command.data(), 64, &count, 1000), 1);
  EXPECT_EQ(count, 64u);
  // The light report is 17 bytes long even in a 64-byte buffer.
  std::vector<uint8_t> light(64, 0);
  light[0] = 0xFF;
  light[1] = 0x22;
  ASSERT_EQ(headset.write_report(light.data(), 64, &count, 1000), 1);
  const auto outputs = headset_->outputs();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0], command);
  EXPECT_EQ(outputs[1].size(), 17u);
  EXPECT_EQ(outputs[1][1], 0x22);

  // Unknown id, a buffer shorter than the output report, and a read-only open are refused.
  std::vector<uint8_t> unknown(64, 0);
  unknown[0] = 0x09;
  EXPECT_EQ(headset.write_report(unknown.data(), 64, &count, 100), 0);
  EXPECT_EQ(headset.write_report(command.data(), 63, &count, 100), 0);
  CHidDevice read_only;
  ASSERT_TRUE(read_only.open(hs_path(), true, false, true, false));
  EXPECT_EQ(read_only.write_report(command.data(), 64, &count, 100), 0);
  // Still the two from before, so the three refused writes failed before anything reached the
  // device.
  EXPECT_EQ(headset_->outputs().size(), 2u);
}

TEST_F(HidDeviceTest, SetOutputReportSendsTheWholeReport) {
  CHidDevice headset;
  ASSERT_TRUE(headset.open(hs_path(), true, true, true, false));
  std::vector<uint8_t> light(17, 0);
  light[0] = 0xFF;
  light[2] = 0xAA;
  EXPECT_TRUE(headset.set_output_report(light.data(), 17));
  // A shorter buffer is completed with zeros.
  EXPECT_TRUE(headset.set_output_report(light.data(), 5));
  const uint8_t wrong[17] = {0x07};
  // The headset has no output report with id 7. The call fails on the host side, and the list
  // checked below holds just the two good reports.
  EXPECT_FALSE(headset.set_output_report(wrong, 17));
  const auto sent = headset_->set_outputs();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], light);
  EXPECT_EQ(sent[1].size(), 17u);
  // Byte 2 lies within the five bytes given, so it keeps its value. Bytes 5 to 16 are the ones
  // filled in.
  EXPECT_EQ(sent[1][2], 0xAA);
  headset.close();
  EXPECT_FALSE(headset.set_output_report(light.data(), 17));
}

// An endless read has no time-out to save it, so pulling the device has to end it. The result is
// the same 0 that a time-out or a close gives.
TEST_F(HidDeviceTest, UnplugFailsPendingReadsAndLaterOpens) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(3), true, true, true, false));
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[8];
    uint32_t count = 0;
    return dev.read_report(buffer, sizeof buffer, &count, kHidInfinite);
  });
  std::this_thread::sleep_for(50ms);
  bus_->unplug("kb");
  ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);
  CHidDevice again;
  EXPECT_FALSE(again.open(kb_path(3), true, true, true, false));
  EXPECT_EQ(again.last_open_error(), HidOpenError::not_found);
}

// Decoding writes into the items that open() prepared, so the caller reads the result from
// input_items() after each call. A report with another id still returns true, but leaves the item
// unset and its usages at zero.
TEST_F(HidDeviceTest, UnpackInputDecodesMatchingReportsOnly) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb_path(3), true, false, true, false));
  ASSERT_EQ(dev.input_items().size(), 1u);
  const HidDataItem& item = dev.input_items()[0];
  EXPECT_TRUE(item.is_button);
  EXPECT_EQ(item.usage_page, 0x0C);
  EXPECT_EQ(item.report_id, 0x03);
  EXPECT_EQ(item.max_usage_count, 1u);

  const uint8_t other[3] = {0x07, 0x01, 0x04};
  EXPECT_TRUE(dev.unpack_input(other, sizeof other));
  EXPECT_FALSE(dev.input_items()[0].is_set);
  EXPECT_EQ(dev.input_items()[0].usages, std::vector<uint16_t>{0});

  // After the id, the two bytes form one little-endian number: 0x01 and 0x04 give 0x0401, the
  // usage expected below.
  const uint8_t sync[3] = {0x03, 0x01, 0x04};
  EXPECT_TRUE(dev.unpack_input(sync, sizeof sync));
  EXPECT_TRUE(dev.input_items()[0].is_set);
  EXPECT_EQ(dev.input_items()[0].status, 0);
  EXPECT_EQ(dev.input_items()[0].usages, std::vector<uint16_t>{0x401});
}

TEST_F(HidDeviceTest, ButtonItemKeepsOnlyUsagesOfItsRangeFollowedByZero) {
  // Buttons 1..3 as bits and a two-slot button array 1..32, both on the button page.
  const std::vector<uint8_t> descriptor = {
      0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15,
      0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x01,
      0x19, 0x01, 0x29, 0x20, 0x15, 0x01, 0x25, 0x20, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0};
  ASSERT_TRUE(bus_->plug("btn", std::make_shared<sim::SimHidInterface>(
                                    sim::SimInterfaceLayout{0x1234, 0x0001, 0, 0, descriptor})));
  CHidDevice dev;
  ASSERT_TRUE(dev.open("sim:btn#vid_1234&pid_0001&mi_00", true, false, true, false));
  // The three button bits give one item and the two-slot array the other. The five padding bits
  // between them are declared constant and give none.
  ASSERT_EQ(dev.input_items().size(), 2u);
  // The room for usages counts what the page can report at once, not what this item can: three
  // bits and two array slots make 5.
  EXPECT_EQ(dev.input_items()[0].max_usage_count, 5u);
  const uint8_t report[4] = {0x01, 0x03, 0x10, 0x1F};  // buttons 1, 2 and slots 16, 31
  ASSERT_TRUE(dev.unpack_input(report, sizeof report));
  EXPECT_EQ(dev.input_items()[0].usage_max, 3);
  // The report has usages 1, 2, 16 and 31 set on the button page. This item covers 1 to 3, so it
  // keeps 1 and 2, and zeros fill the other three places.
  EXPECT_EQ(dev.input_items()[0].usages, (std::vector<uint16_t>{1, 2, 0, 0, 0}));
  // The range 1 to 32 takes in all four usages, also the two that came from the bits, because both
  // items are on the same page. One zero is left to mark the end.
  EXPECT_EQ(dev.input_items()[1].usages, (std::vector<uint16_t>{1, 2, 0x10, 0x1F, 0}));
}

TEST_F(HidDeviceTest, UnpackInputFailsOnAValueItReportCannotHold) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(ms_path(), true, false, true, false));
  ASSERT_EQ(dev.input_items().size(), 4u);  // buttons, then X, Y, wheel
  EXPECT_FALSE(dev.input_items()[1].is_button);
  // Byte 0 is the zero id and byte 1 the buttons. Then come X as 0x0005, Y as 0xFFFB and the wheel
  // as 0, the two-byte values with their low byte first.
  const uint8_t report[7] = {0x00, 0x01, 0x05, 0x00, 0xFB, 0xFF, 0x00};
  ASSERT_TRUE(dev.unpack_input(report, sizeof report));
  EXPECT_EQ(dev.input_items()[0].usages[0], 1);
  // Value items follow the order of the value caps: the last usage of a main item first.
  EXPECT_EQ(dev.input_items()[1].usage, 0x31);
  // Read as a signed 16-bit number, 0xFFFB is -5. The raw value checked for X needs no sign, since
  // 5 is the same either way.
  EXPECT_EQ(dev.input_items()[1].scaled_value, -5);
  EXPECT_EQ(dev.input_items()[2].usage, 0x30);
  EXPECT_EQ(dev.input_items()[2].raw_value, 5u);
  // Three bytes end after the low byte of X, while Y takes bytes 4 and 5. A short report fails the
  // whole call here, unlike one with another id, which is passed over with true.
  EXPECT_FALSE(dev.unpack_input(report, 3));  // too short for Y
  EXPECT_FALSE(dev.unpack_input(nullptr, 7));
}

}  // namespace
}  // namespace zova
