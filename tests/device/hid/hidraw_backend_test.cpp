// The hidraw backend over a fake sysfs tree whose device nodes are FIFOs: enumeration from sysfs,
// one path per collection, open checks, reads and writes with poll, time-out and abort.

#include "device/hid/hidraw_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "device/hid/hid_device.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Parent folders are made on the way, so a caller can name a file deep in a tree that does not
// exist yet. The stream is a temporary that closes at the end of its statement, so the text is in
// the file when this returns. Binary mode keeps descriptor bytes unchanged.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class HidrawBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name make the folder unique, so tests running in parallel processes do
    // not share a tree. What an earlier run left under the same name is removed first.
    root_ = fs::temp_directory_path() /
            ("zova-hidraw-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    const fs::path usb = root_ / "sys/devices/usb1/1-1";
    write_file(usb / "bcdDevice", "0107\n");
    write_file(usb / "1-1:1.1/bInterfaceNumber", "01\n");
    // The place in the tree matters: the interface number lies in the parent folder and bcdDevice
    // one level higher. The open test expects both, "0107" as version 0x0107 and "01" as interface
    // 1.
    const fs::path hid = usb / "1-1:1.1/0003:320F:5055.0001";
    write_file(hid / "uevent", "DRIVER=hid-generic\nHID_ID=0003:0000320F:00005055\nHID_NAME=kb\n");
    const auto descriptor = sim::control_interface_descriptor();
    write_file(hid / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    // A Bluetooth device: no USB interface above it.
    const fs::path bt = root_ / "sys/devices/virtual/bt/0005:046D:B010.0002";
    write_file(bt / "uevent", "HID_ID=0005:0000046D:0000B010\n");
    const auto mouse = sim::mouse_descriptor();
    write_file(bt / "report_descriptor", std::string(mouse.begin(), mouse.end()));

    const fs::path cls = root_ / "sys/class/hidraw";
    fs::create_directories(cls / "hidraw3");
    // Numbers 3 and 10 tell numeric from textual order: sorted as text, hidraw10 would come before
    // hidraw3, while the enumeration test expects 3 first.
    fs::create_directories(cls / "hidraw10");
    fs::create_directories(cls / "hidraw4");  // broken: no device link
    fs::create_directories(cls / "power");    // not a node
    fs::create_directory_symlink(hid, cls / "hidraw3/device");
    fs::create_directory_symlink(bt, cls / "hidraw10/device");
    fs::create_directories(root_ / "dev");
    // A FIFO can be polled, read and written like a device node but needs no driver and no
    // privileges. The test holds the other end and plays the device.
    ASSERT_EQ(::mkfifo((root_ / "dev/hidraw3").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root_ / "dev/hidraw10").c_str(), 0600), 0);
    dev_ = (root_ / "dev").string();
    set_hid_backends({make_hidraw_backend((root_ / "sys/class/hidraw").string(), dev_)});
  }
  void TearDown() override {
    // The default backend is put back before the tree goes, so a later test in this process does
    // not meet a backend that points at deleted folders.
    set_hid_backends({hidraw_backend()});
    fs::remove_all(root_);
  }
  std::string kb(int collection) const {
    // The digit is appended to "col0", so this fits collections 1 to 9.
    return dev_ + "/hidraw3#vid_320f&pid_5055&mi_01&col0" + std::to_string(collection);
  }

  fs::path root_;
  std::string dev_;
};

TEST_F(HidrawBackendTest, EnumeratesOnePathPerCollectionInNodeOrder) {
  CHidDevice list;
  ASSERT_TRUE(list.enumerate());
  std::vector<std::string> paths;
  while (const std::string* p = list.next_path()) paths.push_back(*p);
  // One keyboard node gives four paths, one per collection. The mouse path has neither an
  // interface nor a collection part. hidraw4, which has no device link, and "power" add nothing.
  EXPECT_EQ(paths, (std::vector<std::string>{kb(1), kb(2), kb(3), kb(4),
                                             dev_ + "/hidraw10#vid_046d&pid_b010"}));
}

TEST_F(HidrawBackendTest, MissingClassFolderMeansNoInterfaces) {
  set_hid_backends({make_hidraw_backend((root_ / "nothing").string(), dev_)});
  CHidDevice list;
  EXPECT_TRUE(list.enumerate());
  EXPECT_EQ(list.path_count(), 0u);
}

TEST_F(HidrawBackendTest, OpensACollectionAndFiltersItsReports) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb(3), true, false, true, false));
  EXPECT_EQ(dev.attributes().vendor_id, 0x320F);
  EXPECT_EQ(dev.attributes().product_id, 0x5055);
  EXPECT_EQ(dev.attributes().version, 0x0107);
  EXPECT_EQ(dev.caps().usage_page, 0x0C);
  EXPECT_EQ(dev.interface_number(), 1u);
  // The device must be opened first: a non-blocking write-only open of a FIFO fails while nobody
  // has it open for reading.
  const int feed = ::open((root_ / "dev/hidraw3").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(feed, 0);
  std::vector<uint8_t> other(64, 0);
  other[0] = 0x04;
  ASSERT_EQ(::write(feed, other.data(), other.size()), 64);
  uint8_t buffer[8];
  // Starts at a value no read here would give, so the zero checked below must have been written by
  // the timed-out read.
  uint32_t count = 9;
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 200), 0);  // not this collection's
  EXPECT_EQ(count, 0u);
  // Id 3, then the usage with its low byte first: 01 04 is 0x0401, the value expected from
  // unpack_input.
  const uint8_t note[3] = {0x03, 0x01, 0x04};
  ASSERT_EQ(::write(feed, note, sizeof note), 3);
  ASSERT_EQ(dev.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[2], 0x04);
  ASSERT_TRUE(dev.unpack_input(buffer, count));
  EXPECT_EQ(dev.input_items()[0].usages[0], 0x401);
  ::close(feed);
}

TEST_F(HidrawBackendTest, ReportsWithoutIdsGetAZeroIdByte) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(dev_ + "/hidraw10#vid_046d&pid_b010", true, false, true, false));
  const int feed = ::open((root_ / "dev/hidraw10").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(feed, 0);
  // Six bytes without an id come back as seven: a zero in front, then the report moved up by one,
  // so its last byte is at index 6.
  const uint8_t report[6] = {0x01, 0x05, 0x00, 0xFB, 0xFF, 0x00};
  ASSERT_EQ(::write(feed, report, sizeof report), 6);
  uint8_t buffer[7];
  uint32_t count = 0;
  ASSERT_EQ(dev.read_report(buffer, sizeof buffer, &count, 1000), 1);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(buffer[0], 0x00);
  EXPECT_EQ(buffer[1], 0x01);
  EXPECT_EQ(buffer[6], 0x00);
  ::close(feed);
}

TEST_F(HidrawBackendTest, ReadTimesOutAndCloseWakesAnEndlessRead) {
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb(4), true, false, true, false));
  const int feed = ::open((root_ / "dev/hidraw3").c_str(), O_WRONLY | O_NONBLOCK);  // keeps it open
  ASSERT_GE(feed, 0);
  uint8_t buffer[64];
  uint32_t count = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dev.read_report(buffer, sizeof buffer, &count, 300), 0);
  // The limit is 10 ms under the requested 300 ms to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
  auto reader = std::async(std::launch::async, [&] {
    uint32_t n = 0;
    return dev.read_report(buffer, sizeof buffer, &n, kHidInfinite);
  });
  std::this_thread::sleep_for(50ms);
  // The read must still be waiting here; otherwise its return after close() would not show that
  // close() woke it.
  ASSERT_EQ(reader.wait_for(0ms), std::future_status::timeout);
  dev.close();
  ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
  // An aborted read gives 0, the same result as a time-out.
  EXPECT_EQ(reader.get(), 0);
  ::close(feed);
}

TEST_F(HidrawBackendTest, WritesTheReportAtItsLength) {
  // The reading end comes first here, because a non-blocking open for reading succeeds without a
  // writer, while a write-only open needs a reader.
  const int sink = ::open((root_ / "dev/hidraw3").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(sink, 0);
  CHidDevice dev;
  ASSERT_TRUE(dev.open(kb(4), false, true, true, false));
  uint8_t report[64] = {0x04, 0x12, 0x00, 0x81};
  uint32_t count = 0;
  ASSERT_EQ(dev.write_report(report, sizeof report, &count, 1000), 1);
  EXPECT_EQ(count, 64u);
  // Larger than the report, so a result of 64 also shows that no extra bytes were written.
  uint8_t got[128];
  EXPECT_EQ(::read(sink, got, sizeof got), 64);
  EXPECT_EQ(got[3], 0x81);
  ::close(sink);
}

TEST_F(HidrawBackendTest, OpenRefusesForeignPathsAndStaleNodes) {
  CHidDevice dev;
  const std::string bad[] = {
      dev_ + "/hidraw3#vid_320f&pid_50ec&mi_01&col04",  // the node now belongs to another device
      dev_ + "/hidraw3#vid_320f&pid_5055&mi_02&col04",  // another interface
      dev_ + "/hidraw4#vid_320f&pid_5055&mi_01",        // no sysfs entry
      dev_ + "/hidraw3x#vid_320f",                      // not a node name
      dev_ + "/../dev/hidraw3#vid_320f&pid_5055&mi_01&col04",
      "/etc/passwd#vid_320f",
  };
  // The hidraw3 node exists and opens under its right path, so those refusals come from comparing
  // the path with sysfs. One object is used throughout: a refused open leaves it ready for the
  // next try.
  for (const std::string& path : bad) {
    EXPECT_FALSE(dev.open(path, true, false, true, false)) << path;
    EXPECT_EQ(dev.last_open_error(), HidOpenError::not_found) << path;
  }
}

TEST_F(HidrawBackendTest, PermissionDeniedIsReported) {
  // Root passes permission checks, so mode 0 would not stop the open.
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every node";
  ASSERT_EQ(::chmod((root_ / "dev/hidraw3").c_str(), 0), 0);
  CHidDevice dev;
  EXPECT_FALSE(dev.open(kb(4), true, true, true, false));
  EXPECT_EQ(dev.last_open_error(), HidOpenError::permission_denied);
}

bool readable(int fd) {
  // A zero time-out makes this a mere look. It reads nothing from the descriptor, so asking does
  // not clear a pending change.
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

// Each step is done to the device folder; then whether the change descriptor wakes a waiter
// (any entry of the folder does: the count tells which were nodes), and whether the backend's
// count grew; the count clears the descriptor.
TEST_F(HidrawBackendTest, ChangeCountGrowsForNodesOnlyAndStopsWithTheFolder) {
  auto backend = make_hidraw_backend((root_ / "sys/class/hidraw").string(), dev_);
  const fs::path dev = root_ / "dev";
  const std::optional<uint64_t> start = backend->change_count();
  ASSERT_TRUE(start.has_value());
  const int fd = backend->change_fd();
  ASSERT_GE(fd, 0);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool wakes;
    bool grows;
  };
  // The rows build on each other and must keep their order: hidraw7 is made, changed and removed,
  // then hidraw3 from SetUp is renamed.
  const Step steps[] = {
      {"nothing done", [] {}, false, false},
      {"a node appears", [&] { ASSERT_EQ(::mkfifo((dev / "hidraw7").c_str(), 0600), 0); }, true,
       true},
      {"another file appears", [&] { write_file(dev / "ttyS0", ""); }, true, false},
      {"access to a node changes", [&] { ASSERT_EQ(::chmod((dev / "hidraw7").c_str(), 0660), 0); },
       true, true},
      {"a node goes", [&] { fs::remove(dev / "hidraw7"); }, true, true},
      {"a node is renamed", [&] { fs::rename(dev / "hidraw3", dev / "hidraw9"); }, true, true},
  };
  std::optional<uint64_t> before = start;
  for (const Step& step : steps) {
    step.act();
    // Looked at before change_count(), which would clear the descriptor and hide the wake-up.
    EXPECT_EQ(readable(fd), step.wakes) << step.what;
    const std::optional<uint64_t> after = backend->change_count();
    ASSERT_TRUE(after.has_value()) << step.what;
    EXPECT_EQ(*after > *before, step.grows) << step.what;
    EXPECT_FALSE(readable(fd)) << step.what << ", counted";
    EXPECT_EQ(backend->change_fd(), fd) << step.what;
    before = after;
  }
  // Without its folder the backend can no longer tell: callers must look every time, and
  // nothing can wake them.
  fs::remove_all(dev);
  EXPECT_FALSE(backend->change_count().has_value());
  EXPECT_FALSE(backend->change_count().has_value());
  EXPECT_EQ(backend->change_fd(), -1);
}

TEST_F(HidrawBackendTest, ANodeThatAppearsEndsTheSleepOfAWaiter) {
  hid_change_count();  // nothing pending
  std::thread udev([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::mkfifo((root_ / "dev/hidraw8").c_str(), 0600), 0);
  });
  const auto begin = std::chrono::steady_clock::now();
  // The node appears after about 50 ms and the wait could last 10 s. Returning within 5 s
  // therefore shows that the node ended it and not the time-out.
  EXPECT_EQ(wait_for_hid_change(-1, 10000ms), HidChangeWait::may_have_changed);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5000ms);
  udev.join();
}

TEST_F(HidrawBackendTest, NoChangeCountWithoutADeviceFolder) {
  // Creating the backend works without the folder; the lack shows only as descriptor -1 and an
  // empty count.
  auto backend =
      make_hidraw_backend((root_ / "sys/class/hidraw").string(), (root_ / "missing").string());
  EXPECT_EQ(backend->change_fd(), -1);
  EXPECT_FALSE(backend->change_count().has_value());
}

}  // namespace
}  // namespace zova
