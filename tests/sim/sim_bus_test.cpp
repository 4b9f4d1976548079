// The simulated bus: names and paths, a ring per open file, reply latency, stall, abort, unplug.

#include "sim/sim_bus.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "device/hid/hid_device.h"
#include "sim/demo_devices.h"
#include "sim/sim_descriptors.h"

namespace zova::sim {
namespace {

using namespace std::chrono_literals;

// The interface is held by shared pointer so that a test can keep one copy to play the device side
// (send reports, stall, set latency) while the bus holds the other. The default product number
// must stay 0x5055, because the "sim:kb#...&pid_5055" paths written out below depend on it.
std::shared_ptr<SimHidInterface> control(uint16_t pid = 0x5055) {
  return std::make_shared<SimHidInterface>(control_interface_layout(pid));
}

// Opens a path that is expected to exist. The error starts as io_error so that the check for none
// proves that open() wrote it and did not merely leave it alone.
std::unique_ptr<HidConnection> open_ok(SimBus& bus, const std::string& path, bool read = true,
                                       bool write = true) {
  HidOpenError error = HidOpenError::io_error;
  auto connection = bus.open(path, read, write, false, error);
  EXPECT_TRUE(connection) << path;
  EXPECT_EQ(error, HidOpenError::none);
  return connection;
}

TEST(SimBus, NamesArePlainAndUnique) {
  SimBus bus;
  EXPECT_TRUE(bus.plug("kb-1.a", control()));
  EXPECT_FALSE(bus.plug("kb-1.a", control()));  // taken
  // Apart from the empty name, these hold "#", "_", "&" or a space; the first three also separate
  // the parts of a path such as "sim:kb#vid_320f&pid_5055".
  for (const char* bad : {"", "a#b", "a_b", "a&b", "vid_320f", "sp ace"}) {
    EXPECT_FALSE(bus.plug(bad, control())) << bad;
  }
  // 65 characters is too long, and an interface must be given. The list of names further down
  // shows that no refused plug left anything behind.
  EXPECT_FALSE(bus.plug(std::string(65, 'a'), control()));
  EXPECT_FALSE(bus.plug("null", nullptr));
  EXPECT_TRUE(bus.is_plugged("kb-1.a"));
  EXPECT_EQ(bus.plugged_names(), std::vector<std::string>{"kb-1.a"});
  bus.unplug("nothing");  // no-op
  bus.unplug("kb-1.a");
  EXPECT_FALSE(bus.is_plugged("kb-1.a"));
  EXPECT_TRUE(bus.plugged_names().empty());
}

// A path is "sim:", the plugged name, "#", then the vendor, product and interface numbers in
// lower-case hex. An interface with several top-level collections gives one path per collection,
// numbered from col01. The expected list is in order of name, not in the order of the plugs:
// "junk" is plugged last and comes second.
TEST(SimBus, PathsFollowTheHidrawShape) {
  SimBus bus;
  ASSERT_TRUE(bus.plug("hs", std::make_shared<SimHidInterface>(headset_interface_layout())));
  ASSERT_TRUE(bus.plug("kb", control()));
  ASSERT_TRUE(bus.plug(
      "junk", std::make_shared<SimHidInterface>(SimInterfaceLayout{0x1234, 0x5678, 0, 2, {0xFF}})));
  std::vector<std::string> paths;
  ASSERT_TRUE(bus.enumerate(paths));
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "sim:hs#vid_0c76&pid_1630&mi_03",
                       "sim:junk#vid_1234&pid_5678&mi_02",  // unparsable: one path, open fails
                       "sim:kb#vid_320f&pid_5055&mi_01&col01",
                       "sim:kb#vid_320f&pid_5055&mi_01&col02",
                       "sim:kb#vid_320f&pid_5055&mi_01&col03",
                       "sim:kb#vid_320f&pid_5055&mi_01&col04",
                   }));
  // Ownership goes by the prefix alone: the name need not be plugged, and a "#vid" part does not
  // make a path ours.
  EXPECT_TRUE(bus.owns("sim:anything"));
  EXPECT_FALSE(bus.owns("/dev/hidraw0#vid_320f"));
  // Starts as none, the opposite of the expected result, so open() has to set it.
  HidOpenError error = HidOpenError::none;
  EXPECT_EQ(bus.open("sim:kb", true, true, false, error), nullptr);  // no "#"
  EXPECT_EQ(error, HidOpenError::not_found);
  // The name and the ids are right, but "kb" is interface 1, not 2: every part of the path has to
  // match, not just the name.
  EXPECT_EQ(bus.open("sim:kb#vid_320f&pid_5055&mi_02&col04", true, true, false, error), nullptr);
  EXPECT_EQ(error, HidOpenError::not_found);
  EXPECT_EQ(bus.open("sim:xx#vid_320f&pid_5055&mi_01", true, true, false, error), nullptr);
  EXPECT_EQ(error, HidOpenError::not_found);
}

TEST(SimBus, ConnectionsPresentReportsLikeHidraw) {
  SimBus bus;
  ASSERT_TRUE(bus.plug("kb", control()));
  auto mouse = std::make_shared<SimHidInterface>(mouse_interface0_layout(0x50EF));
  ASSERT_TRUE(bus.plug("ms", mouse));
  auto with_ids = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col03");
  auto without_ids = open_ok(bus, "sim:ms#vid_320f&pid_50ef&mi_00");
  EXPECT_EQ(with_ids->attributes().product_id, 0x5055);
  EXPECT_EQ(with_ids->report_descriptor(), control_interface_descriptor());

  // The mouse layout has no report IDs, so its reports start with a zero byte in place of one. The
  // reader does not get that byte: four bytes are sent and three arrive, as from a hidraw node.
  mouse->send_input_report({0x00, 0x01, 0x02, 0x03});
  uint8_t buffer[8] = {};
  size_t got = 0;
  ASSERT_EQ(without_ids->read(buffer, sizeof buffer, got, 100), HidIoStatus::ok);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got), (std::vector<uint8_t>{1, 2, 3}));
  // The mouse's report did not leak to the keyboard's connection. The time-out also has to set the
  // size back, since it still holds 3 from the read before.
  EXPECT_EQ(with_ids->read(buffer, sizeof buffer, got, 10), HidIoStatus::timeout);
  EXPECT_EQ(got, 0u);
}

TEST(SimBus, EachConnectionHasARingOf63ThatDropsTheNewest) {
  SimBus bus;
  auto kb = control();
  ASSERT_TRUE(bus.plug("kb", kb));
  kb->send_input_report({0x03, 0xEE, 0x00});  // before anyone listens: lost
  auto a = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col03");
  auto b = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col04");
  auto write_only = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col04", false, true);
  // The write-only connection counts as open too.
  EXPECT_EQ(kb->open_connections(), 3u);
  // Every open file of the node sees every collection's reports, whichever path it was opened by.
  for (int i = 0; i < 70; ++i) kb->send_input_report({0x03, static_cast<uint8_t>(i), 0x00});
  uint8_t buffer[4];
  size_t got = 0;
  // A wait of zero takes what is queued and never blocks, so the rings can be drained without a
  // second thread.
  ASSERT_EQ(a->read(buffer, sizeof buffer, got, 0), HidIoStatus::ok);
  EXPECT_EQ(buffer[1], 0);  // 63 kept: 0..62; 63..69 found the ring full
  // Starts at 1 for the report read above. The loop adds 62 and ends on a time-out, which leaves
  // the buffer alone, so afterwards it still holds the last report kept, number 62.
  int count = 1;
  while (a->read(buffer, sizeof buffer, got, 0) == HidIoStatus::ok) ++count;
  EXPECT_EQ(count, 63);
  EXPECT_EQ(buffer[1], 62);
  ASSERT_EQ(b->read(buffer, sizeof buffer, got, 0), HidIoStatus::ok);  // b has its own copy
  EXPECT_EQ(buffer[1], 0);
  // A connection opened without read access gets none of the 70 reports; reading it just times
  // out.
  EXPECT_EQ(write_only->read(buffer, sizeof buffer, got, 0), HidIoStatus::timeout);
  // Room again: the next report is kept.
  kb->send_input_report({0x03, 0x99, 0x00});
  ASSERT_EQ(a->read(buffer, sizeof buffer, got, 0), HidIoStatus::ok);
  EXPECT_EQ(buffer[1], 0x99);
  a.reset();
  EXPECT_EQ(kb->open_connections(), 2u);
}

// A stall stands for a device that does not take its output. Both kinds of write run on threads of
// their own because they block until the stall is lifted, and the futures let the test look at
// them without blocking itself.
TEST(SimBus, StalledWritesBlockWhateverTheirTimeOutOrAbort) {
  SimBus bus;
  auto kb = control();
  ASSERT_TRUE(bus.plug("kb", kb));
  auto c = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col04");
  const std::vector<uint8_t> report(64, 0x04);
  kb->set_stalled(true);
  auto timed = std::async(std::launch::async, [&] {
    size_t n = 0;
    return c->write(report.data(), report.size(), n, 50);
  });
  auto control_pipe = std::async(
      std::launch::async, [&] { return c->set_output_report(report.data(), report.size()); });
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(timed.wait_for(0ms), std::future_status::timeout);  // its 50 ms are long gone
  c->abort();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(timed.wait_for(0ms), std::future_status::timeout);  // the abort does not reach it
  EXPECT_EQ(control_pipe.wait_for(0ms), std::future_status::timeout);
  // Lifting the stall lets both writes finish as successes, although the connection was aborted in
  // the meantime: an abort does not turn a write that is already under way into a failure.
  kb->set_stalled(false);
  ASSERT_EQ(timed.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(timed.get(), HidIoStatus::ok);
  ASSERT_EQ(control_pipe.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(control_pipe.get());

  // After the abort nothing new starts.
  uint8_t buffer[64];
  size_t got = 0;
  size_t sent = 0;
  // The wait is infinite, so this returns only because the abort is remembered by the connection;
  // an abort that woke just the current waiters would leave the test hanging here.
  EXPECT_EQ(c->read(buffer, sizeof buffer, got, kHidInfinite), HidIoStatus::aborted);
  EXPECT_EQ(c->write(report.data(), report.size(), sent, 0), HidIoStatus::aborted);
  EXPECT_FALSE(c->set_output_report(report.data(), report.size()));
  c->abort();  // again: harmless
}

// Firmware that answers every command, from the writing thread.
class EchoInterface : public SimHidInterface {
 public:
  using SimHidInterface::SimHidInterface;

 protected:
  // The reply is a copy of the command with byte 7 set to 1, so a command needs at least 8 bytes;
  // the tests send 64. Keeping byte 3 lets a test match a reply to its command.
  void on_output_report(const std::vector<uint8_t>& report) override {
    std::vector<uint8_t> reply = report;
    reply[7] = 0x01;
    send_input_report(reply);
  }
};

// The bounds are chosen around the latency of 150 ms: writes and the notification must be through
// before 100 ms, and the last reply must not be there before 150 ms.
TEST(SimBus, RepliesComeAfterTheLatencyInOrderAndOtherReportsAtOnce) {
  SimBus bus;
  auto kb = std::make_shared<EchoInterface>(control_interface_layout(0x5055));
  ASSERT_TRUE(bus.plug("kb", kb));
  kb->set_reply_latency(150ms);
  auto c = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col04");
  const auto start = std::chrono::steady_clock::now();
  for (uint8_t code = 1; code <= 3; ++code) {
    const uint8_t report[64] = {0x04, 0, 0, code};
    size_t sent = 0;
    ASSERT_EQ(c->write(report, sizeof report, sent, 1000), HidIoStatus::ok);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);  // the writes do not wait for it
  // Sent after the three commands but read first, so it overtakes the replies that are still
  // waiting for their latency.
  kb->send_input_report({0x03, 0x01, 0x04});                   // a notification: at once
  uint8_t buffer[64];
  size_t got = 0;
  ASSERT_EQ(c->read(buffer, sizeof buffer, got, 1000), HidIoStatus::ok);
  EXPECT_EQ(buffer[0], 0x03);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  for (uint8_t code = 1; code <= 3; ++code) {
    ASSERT_EQ(c->read(buffer, sizeof buffer, got, 1000), HidIoStatus::ok);
    EXPECT_EQ(buffer[0], 0x04);
    // Codes 1, 2, 3 come back in the order written; the delay must not reorder them.
    EXPECT_EQ(buffer[3], code);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

// Neither call could end by itself: the reader gets no report and the writer is stalled, both with
// an infinite wait. Only the unplug can release them.
TEST(SimBus, UnplugFailsPendingReadsAndStalledWrites) {
  SimBus bus;
  auto kb = control();
  ASSERT_TRUE(bus.plug("kb", kb));
  auto reader = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col03");
  auto writer = open_ok(bus, "sim:kb#vid_320f&pid_5055&mi_01&col04");
  kb->set_stalled(true);
  auto read = std::async(std::launch::async, [&] {
    uint8_t buffer[8];
    size_t got = 0;
    return reader->read(buffer, sizeof buffer, got, kHidInfinite);
  });
  auto write = std::async(std::launch::async, [&] {
    const uint8_t report[64] = {0x04};
    size_t n = 0;
    return writer->write(report, sizeof report, n, kHidInfinite);
  });
  // Gives both threads time to be inside their calls, so that the unplug meets pending ones.
  std::this_thread::sleep_for(50ms);
  bus.unplug("kb");
  ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
  ASSERT_EQ(write.wait_for(2s), std::future_status::ready);
  // The status is failed, not aborted, so a caller can tell a device that went away from its own
  // abort.
  EXPECT_EQ(read.get(), HidIoStatus::failed);
  EXPECT_EQ(write.get(), HidIoStatus::failed);
  EXPECT_TRUE(kb->is_unplugged());
  std::vector<std::string> paths;
  ASSERT_TRUE(bus.enumerate(paths));
  EXPECT_TRUE(paths.empty());
}

// Asks with a zero wait and reads nothing, so looking does not clear the descriptor.
bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

// Each step is done to the bus; then whether its change descriptor wakes a waiter, and whether
// the count grew: both exactly when an interface came or went. The count clears the descriptor.
TEST(SimBus, PlugsAndUnplugsGrowTheCountAndWakeAWaiterUntilCounted) {
  SimBus bus;
  const int fd = bus.change_fd();
  ASSERT_GE(fd, 0);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  const Step steps[] = {
      {"nothing done", [] {}, false},
      {"a plug", [&] { ASSERT_TRUE(bus.plug("kb", control())); }, true},
      {"a plug under a taken name", [&] { EXPECT_FALSE(bus.plug("kb", control())); }, false},
      {"an unplug of an unknown name", [&] { bus.unplug("mouse"); }, false},
      {"two plugs",
       [&] {
         // Two changes before one count: a single wake and a single count must cover both, which
         // is why the count is compared with "greater" and not with "plus one".
         ASSERT_TRUE(bus.plug("a", control()));
         ASSERT_TRUE(bus.plug("b", control()));
       },
       true},
      {"an unplug", [&] { bus.unplug("kb"); }, true},
  };
  // The first count is only the starting point for the comparisons.
  uint64_t before = bus.change_count().value_or(0);
  for (const Step& step : steps) {
    step.act();
    // Has to come before change_count(), which clears the descriptor.
    EXPECT_EQ(readable(fd), step.changes) << step.what;
    const std::optional<uint64_t> after = bus.change_count();
    ASSERT_TRUE(after.has_value()) << step.what;
    EXPECT_EQ(*after > before, step.changes) << step.what;
    EXPECT_FALSE(readable(fd)) << step.what << ", counted";
    before = *after;
  }
}

TEST(SimBus, FirmwareAnswersThroughCHidDevice) {
  auto bus = std::make_shared<SimBus>();
  // The list of backends belongs to the whole process; with the simulated bus as its one entry,
  // CHidDevice opens the path on it.
  set_hid_backends({bus});
  ASSERT_TRUE(bus->plug("kb", std::make_shared<EchoInterface>(control_interface_layout(0x5055))));
  CHidDevice dev;
  ASSERT_TRUE(dev.open("sim:kb#vid_320f&pid_5055&mi_01&col04", true, true, true, false));
  // Twenty round trips on one open device. A reply left over from an earlier command would show up
  // as a wrong byte 3.
  for (uint8_t command = 1; command <= 20; ++command) {
    uint8_t report[64] = {0x04, 0, 0, command};
    uint32_t count = 0;
    ASSERT_EQ(dev.write_report(report, 64, &count, 1000), 1);
    uint8_t reply[64] = {};
    ASSERT_EQ(dev.read_report(reply, 64, &count, 1000), 1);
    EXPECT_EQ(reply[3], command);
    EXPECT_EQ(reply[7], 0x01);
  }
  // Puts the hidraw backend back for whatever runs later in this process.
  set_hid_backends({hidraw_backend()});
}

TEST(DemoDevices, PlugsTheFourDevicesWithTheirInterfaces) {
  SimBus bus;
  // The number returned is that of interfaces plugged, six for the four devices. They make 15
  // paths below, because an interface with several collections is listed once per collection.
  EXPECT_EQ(plug_demo_devices(bus), 6);
  EXPECT_EQ(plug_demo_devices(bus), 0);  // names taken: nothing replaced
  std::vector<std::string> paths;
  ASSERT_TRUE(bus.enumerate(paths));
  EXPECT_EQ(paths.size(), 15u);
  int made = 0;
  SimBus custom;
  // The maker is called once per interface and may return a subclass, which is how firmware
  // behaviour is put behind the demo layouts.
  plug_demo_devices(custom, [&](const std::string&, SimInterfaceLayout layout) {
    ++made;
    return std::make_shared<EchoInterface>(std::move(layout));
  });
  EXPECT_EQ(made, 6);
}

}  // namespace
}  // namespace zova::sim
