// CCommandChannel against the simulated firmware: the bytes on the line, the chunking rules, every
// result code, the two-read rule, and traffic from two threads.

#include "device/command_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/sim_device_fixture.h"

namespace zova::test {
namespace {

using sim::SimDevice;
using Clock = std::chrono::steady_clock;

// Neighbouring bytes differ by 7, which is odd, so a value returns only after 256 bytes. Data
// stored one chunk too early or late (24 or 56 bytes) therefore never compares equal.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + 7 * i);
  return v;
}

// Plugs a keyboard and a mouse in both by cable and by receiver but leaves the channel closed, so
// each test picks its connection. gtest builds the fixture anew for each test; a mode or key map
// length set in one does not reach the next.
class ChannelTest : public SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    mouse_ = sim::make_sim_mouse();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_wired(*bus_, mouse_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, mouse_));
  }
  void TearDown() override {
    // The channel lets go of its interfaces before the base class takes its part down.
    channel_.close_all();
    SimDevices::TearDown();
  }
  void open_keyboard(bool receiver) {
    ASSERT_TRUE(open_command(
        channel_, receiver ? keyboard_.receiver_name() : keyboard_.wired_name(), receiver));
    // Empties the firmware's record, so received() holds just what the test itself sends.
    keyboard_.firmware->clear_received();
  }

  SimDevice keyboard_;
  SimDevice mouse_;
  CCommandChannel channel_;
};

// A report without length, offset or data. Byte 0 is 0x04, bytes 1 and 2 are the checksum with the
// low byte first, byte 3 is the command code; with nothing else to add up the checksum equals the
// code.
CommandReport bare(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  CommandReport r{};
  r[0] = b0;
  r[1] = b1;
  r[2] = b2;
  r[3] = b3;
  return r;
}

// Compares two records of the same traffic: what reached the firmware and what went over the
// receiver's line. A link query is on the line but never gets to the device.
TEST_F(ChannelTest, WorkedReportsOfBeginEndAndQueryLink) {
  open_keyboard(true);
  EXPECT_EQ(channel_.BeginConfig(), kResultOk);
  EXPECT_EQ(channel_.EndConfig(), kResultOk);
  EXPECT_TRUE(channel_.QueryLink());
  const auto sent = keyboard_.firmware->received();
  // The receiver answers the link query itself; the device sees Begin and End.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], bare(0x04, 0x01, 0x00, 0x01));
  EXPECT_EQ(sent[1], bare(0x04, 0x02, 0x00, 0x02));
  const auto line = keyboard_.receiver->line_log();
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[2], bare(0x04, 0xAA, 0x00, 0xAA));
}

TEST_F(ChannelTest, ChecksumIsTheSumOfBytes3To63StoredLast) {
  // Data of 0xFF drives the sum past one byte, so the high half is tested too: 6 + 56 + 52 + 18 +
  // 56 * 255 = 14412 = 0x384C, stored as 4C 38.
  std::vector<uint8_t> data(56, 0xFF);
  const CommandReport r =
      make_command_report(CommandCode::WriteProfileData, 56, 0x1234, data.data());
  const uint32_t sum = 0x06 + 56 + 0x34 + 0x12 + 56 * 0xFF;
  EXPECT_EQ(r[1], sum & 0xFF);
  EXPECT_EQ(r[2], (sum >> 8) & 0xFF);
  EXPECT_EQ(r[5], 0x34);
  EXPECT_EQ(r[6], 0x12);
  EXPECT_EQ(r[7], 0);
}

// The chunk is 56 bytes wired and 24 through the receiver. Wired, 312 bytes make five full reports
// and one of 32; through the receiver they make exactly 13 full ones, so no empty report may
// follow.
TEST_F(ChannelTest, KeyMapOf312BytesInSixWiredAndThirteenReceiverReports) {
  ASSERT_TRUE(channel_.set_key_map_length(312));
  const auto map = pattern(312, 3);
  for (bool receiver : {false, true}) {
    SCOPED_TRACE(receiver ? "receiver" : "wired");
    channel_.close_all();
    open_keyboard(receiver);
    ASSERT_EQ(channel_.WriteKeyMap(map.data(), 0), kResultOk);
    const auto reports = of_code(keyboard_.firmware->received(), CommandCode::WriteKeyMap);
    const size_t chunk = receiver ? 24 : 56;
    ASSERT_EQ(reports.size(), receiver ? 13u : 6u);
    for (size_t i = 0; i < reports.size(); ++i) {
      const size_t offset = i * chunk;
      // The offset is stored low byte first and counts bytes from the start of the map. It passes
      // 255 here, so both of its bytes are in use.
      EXPECT_EQ(reports[i][5] | (reports[i][6] << 8), offset);
      EXPECT_EQ(reports[i][4], std::min(chunk, 312 - offset));
    }
    const auto stored = keyboard_.firmware->key_map();
    EXPECT_TRUE(std::equal(map.begin(), map.end(), stored.begin()));
  }
}

// The 34 byte block fits one wired report but is read as 24 + 10 bytes through the receiver, the
// second part at offset 24. The caller gets the same block either way.
TEST_F(ChannelTest, ReadDeviceInfoWiredOneReportReceiverTwo) {
  const auto expected = keyboard_.firmware->device_info();
  for (bool receiver : {false, true}) {
    SCOPED_TRACE(receiver ? "receiver" : "wired");
    channel_.close_all();
    open_keyboard(receiver);
    std::array<uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
    EXPECT_EQ(info, expected);
    const auto reports = keyboard_.firmware->received();
    if (receiver) {
      ASSERT_EQ(reports.size(), 2u);
      EXPECT_EQ(reports[0][4], 24);
      EXPECT_EQ(reports[0][5], 0);
      EXPECT_EQ(reports[1][4], 10);
      EXPECT_EQ(reports[1][5], 24);
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0][4], 34);
    }
  }
}

// The write does not follow the read's chunking: all 34 bytes go out in one report at offset 0,
// although the receiver's chunk size is 24.
TEST_F(ChannelTest, WriteDeviceInfoIsOneReportEvenThroughTheReceiver) {
  open_keyboard(true);
  auto block = keyboard_.firmware->device_info();
  block[7] = 1;
  ASSERT_EQ(channel_.WriteDeviceInfo(block.data()), kResultOk);
  const auto reports = keyboard_.firmware->received();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0][4], 34);
  EXPECT_EQ(reports[0][5], 0);
  EXPECT_EQ(keyboard_.firmware->device_info(), block);
}

// Another exception to the receiver's 24 byte chunks: 100 bytes go out as 56 + 44 in both modes.
TEST_F(ChannelTest, WriteShootDataUses56ByteChunksInBothModes) {
  const auto data = pattern(100, 9);
  for (bool receiver : {false, true}) {
    SCOPED_TRACE(receiver ? "receiver" : "wired");
    channel_.close_all();
    ASSERT_TRUE(
        open_command(channel_, receiver ? mouse_.receiver_name() : mouse_.wired_name(), receiver));
    mouse_.firmware->clear_received();
    ASSERT_EQ(channel_.WriteShootData(data.data(), data.size()), kResultOk);
    const auto reports = mouse_.firmware->received();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][4], 56);
    EXPECT_EQ(reports[0][5], 0);
    EXPECT_EQ(reports[1][4], 44);
    EXPECT_EQ(reports[1][5], 56);
    const auto area = mouse_.firmware->shoot_area();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), area.begin()));
  }
}

// 512 is both the starting value and the maximum. A refused length leaves the previous one in
// force, so a caller that ignores the result goes on with the old size.
TEST_F(ChannelTest, KeyMapLengthLimit) {
  EXPECT_EQ(channel_.key_map_length(), 512);
  EXPECT_FALSE(channel_.set_key_map_length(513));
  EXPECT_EQ(channel_.key_map_length(), 512);
  EXPECT_FALSE(channel_.set_key_map_length(65536 + 100));  // not truncated to 100
  EXPECT_EQ(channel_.key_map_length(), 512);
  EXPECT_TRUE(channel_.set_key_map_length(366));
  EXPECT_EQ(channel_.key_map_length(), 366);
  EXPECT_TRUE(channel_.set_key_map_length(512));
}

// A new channel has 24 byte chunks although it is not in 2.4G mode; the two fit together only
// after set_mode has run. An unknown mode after mode 1 leaves the 56 byte chunks.
TEST_F(ChannelTest, ModeSetsChunkSize) {
  EXPECT_EQ(channel_.chunk_size(), 24);  // at construction
  EXPECT_FALSE(channel_.is_24g_mode());
  channel_.set_mode(2);
  EXPECT_EQ(channel_.chunk_size(), 24);
  EXPECT_TRUE(channel_.is_24g_mode());
  channel_.set_mode(1);
  EXPECT_EQ(channel_.chunk_size(), 56);
  EXPECT_FALSE(channel_.is_24g_mode());
  channel_.set_mode(7);
  EXPECT_EQ(channel_.chunk_size(), 56);
}

// One length rules both reads: the key map takes three bytes for each position, the LED index one,
// so the index read covers a third of the length set here.
TEST_F(ChannelTest, KeyMapAndLedIndexFollowTheKeyMapLength) {
  open_keyboard(false);
  const size_t positions = keyboard_.firmware->positions();
  ASSERT_TRUE(channel_.set_key_map_length(static_cast<uint32_t>(3 * positions)));
  std::array<uint8_t, 512> map{};
  std::array<uint8_t, 512> leds{};
  // 0xEE marks bytes nobody wrote. The first byte behind each result must still hold it
  // afterwards.
  map.fill(0xEE);
  leds.fill(0xEE);
  ASSERT_EQ(channel_.ReadKeyMap(map.data()), kResultOk);
  ASSERT_EQ(channel_.ReadKeyLedIndex(leds.data()), kResultOk);
  const auto fw_map = keyboard_.firmware->key_map();
  const auto fw_leds = keyboard_.firmware->led_index();
  EXPECT_TRUE(std::equal(map.begin(), map.begin() + 3 * positions, fw_map.begin()));
  EXPECT_EQ(map[3 * positions], 0xEE);  // nothing read past the length
  EXPECT_TRUE(std::equal(leds.begin(), leds.begin() + positions, fw_leds.begin()));
  EXPECT_EQ(leds[positions], 0xEE);
}

TEST_F(ChannelTest, ProfileDataAndKeyColoursAddressTheirOffsets) {
  open_keyboard(true);
  const auto block = pattern(34, 1);
  // The last argument is a byte offset, here 66. Through the receiver the 34 bytes split into 24 +
  // 10, which puts the second report at 66 + 24 = 90.
  ASSERT_EQ(channel_.WriteProfileData(block.data(), block.size(), 2 * 33), kResultOk);
  std::vector<uint8_t> back(34);
  ASSERT_EQ(channel_.ReadProfileData(back.data(), back.size(), 2 * 33), kResultOk);
  EXPECT_EQ(back, block);
  const auto reports = of_code(keyboard_.firmware->received(), CommandCode::WriteProfileData);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1][5], 66 + 24);

  const auto colours = pattern(366, 5);
  // The last two arguments multiply to the address: 3 * 512 = 1536.
  ASSERT_EQ(channel_.WriteKeyColors(colours.data(), colours.size(), 3, 512), kResultOk);
  std::vector<uint8_t> read(366);
  ASSERT_EQ(channel_.ReadKeyColors(read.data(), read.size(), 3, 512), kResultOk);
  EXPECT_EQ(read, colours);
  // Looks into the firmware directly, because a write and a read that shared the same wrong offset
  // would still agree with each other.
  const auto stored = keyboard_.firmware->key_colours();
  EXPECT_TRUE(std::equal(colours.begin(), colours.end(), stored.begin() + 3 * 512));
}

TEST_F(ChannelTest, ClosedChannelReturnsZeroAndSendsNothing) {
  std::array<uint8_t, 34> info{};
  EXPECT_EQ(channel_.BeginConfig(), kResultNoReply);
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultNoReply);
  // Wired, QueryLink sends nothing in any case. In receiver mode it would have to send, so this is
  // where the closed channel can show.
  channel_.set_mode(2);
  EXPECT_FALSE(channel_.QueryLink());
  EXPECT_TRUE(keyboard_.firmware->received().empty());
  EXPECT_EQ(keyboard_.wired->reports_seen() + keyboard_.receiver->reports_seen(), 0u);
}

// A device that is gone fails the write itself and gives -1, as distinct from the 0 of a report
// that was sent but not answered.
TEST_F(ChannelTest, WriteFailureIsMinusOne) {
  open_keyboard(false);
  bus_->unplug(keyboard_.wired_name());
  const auto start = Clock::now();
  EXPECT_EQ(channel_.BeginConfig(), kResultWriteFailed);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));  // no time-out waited out
}

TEST_F(ChannelTest, AStalledWriteFailsWithinItsTimeOutAndFreesTheIoLock) {
  open_keyboard(false);
  // The simulated write blocks like one stuck in the kernel, whatever its time-out.
  keyboard_.wired->set_stalled(true);
  const auto start = Clock::now();
  EXPECT_EQ(channel_.BeginConfig(), kResultWriteFailed);
  const auto elapsed = Clock::now() - start;
  // The lower bound proves that the write was waited for and not given up at once; the 10 ms allow
  // for timer rounding. The upper bound leaves room for a busy machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(CCommandChannel::kWiredTimeoutMs - 10));
  EXPECT_LT(elapsed, std::chrono::milliseconds(CCommandChannel::kWiredTimeoutMs + 500));
  // Exchanges take turns through this lock, so a failed write must have given it up by the time it
  // returns.
  ASSERT_TRUE(channel_.io_lock().try_lock());
  channel_.io_lock().unlock();
  keyboard_.wired->set_stalled(false);
  // The same open channel works again; a timed out write does not call for a reopen.
  EXPECT_EQ(channel_.BeginConfig(), kResultOk);
}

TEST_F(ChannelTest, ClosingWakesAnExchangeStuckInAStalledWrite) {
  open_keyboard(true);  // through the receiver the write waits up to 5 s
  keyboard_.receiver->set_stalled(true);
  // Starts at a value that is none of the expected results, so an exchange that never stored its
  // own would be noticed.
  std::atomic<int> result{99};
  std::thread config([&] { result = channel_.BeginConfig(); });
  while (!channel_.exchange_in_progress()) std::this_thread::yield();
  // An exchange counts as in progress before its write blocks. The pause gives the thread time to
  // get stuck, so that the close has something to wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  channel_.close_all();
  // Both limits lie far below the 5 s the write could wait: closing must not wait for it, and the
  // stuck exchange must end soon after.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  config.join();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(result.load(), kResultWriteFailed);
  keyboard_.receiver->set_stalled(false);
}

TEST_F(ChannelTest, NotificationFloodsBetweenExchangesLoseNoReply) {
  // The firmware answers at once, while the host is still writing: a reply that finds the ring of
  // the command file full is gone.
  open_keyboard(false);
  // The device object's notification reader, on the same interface as the commands.
  CHidDevice notifications;
  // A second open file on collection 3 of the interface whose collection 4 carries the commands.
  ASSERT_TRUE(notifications.open(path(keyboard_.wired_name(), 3), true, true, true, false));
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::thread reader([&] {
    uint8_t report[64];
    uint32_t count = 0;
    while (notifications.read_report(report, sizeof report, &count, kHidInfinite) == 1) ++seen;
  });
  // Key notifications keep coming while commands are exchanged...
  std::thread keys([&] {
    while (!stop.load()) {
      keyboard_.wired->send_notification(0x0501);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // ...and between two exchanges more arrive than one open file's ring of the node holds.
    for (int i = 0; i < 80; ++i) keyboard_.wired->send_notification(0x0500 + i);
    // Lets the burst arrive before the next command, so the command starts with its ring already
    // under pressure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::array<uint8_t, 34> info{};
    ASSERT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
    // Byte 5 of the info block is the number of key positions, a quick sign that the reply is the
    // real one and no notification.
    EXPECT_EQ(info[5], keyboard_.firmware->positions());
    std::vector<uint8_t> map(512);
    ASSERT_EQ(channel_.ReadKeyMap(map.data()), kResultOk);  // several reports in a row
  }
  // The order matters: first the sender ends, then closing the file ends the reader's endless
  // read, and only then can the reader be joined.
  stop = true;
  keys.join();
  notifications.close();
  reader.join();
  EXPECT_GT(seen.load(), 0);
}

// One lost reply costs one exchange. The channel stays open and the next command gets its own
// answer.
TEST_F(ChannelTest, NoReplyIsZero) {
  open_keyboard(false);
  keyboard_.wired->drop_replies(1);
  std::array<uint8_t, 34> info{};
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultNoReply);
  // The device answers again afterwards.
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
  EXPECT_EQ(info[5], keyboard_.firmware->positions());
}

TEST_F(ChannelTest, StatusBytesStopAChunkedTransferAtThatChunk) {
  struct Case {
    uint8_t status;
    int result;
  };
  // The two status bytes have separate results, so a caller can tell which one ended the transfer.
  for (const Case c : {Case{0xFF, kResultStatusFF}, Case{0xFE, kResultStatusFE}}) {
    channel_.close_all();
    open_keyboard(true);
    // Through the receiver 100 bytes are four chunks of 24 and one of 4.
    const auto data = pattern(100, 1);
    // The second of five chunks fails.
    keyboard_.firmware->fail_next(c.status, 1, CommandCode::WriteMacroData, 1);
    EXPECT_EQ(channel_.WriteMacroData(data.data(), data.size()), c.result);
    // The chunk that went through and the one that failed; the other three are never sent.
    EXPECT_EQ(of_code(keyboard_.firmware->received(), CommandCode::WriteMacroData).size(), 2u);
  }
}

// The receiver answers for the absent device, so the result is -101 and not the 0 of a silent
// line. Nothing reaches the firmware, and once the link is back the same channel works without
// being reopened.
TEST_F(ChannelTest, UnlinkedReceiverGivesMinus101) {
  open_keyboard(true);
  keyboard_.link->set_linked(false);
  std::array<uint8_t, 34> info{};
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultNoLink);
  EXPECT_EQ(channel_.BeginConfig(), kResultNoLink);
  EXPECT_FALSE(channel_.QueryLink());
  EXPECT_TRUE(keyboard_.firmware->received().empty());
  keyboard_.link->set_linked(true);
  EXPECT_TRUE(channel_.QueryLink());
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
}

TEST_F(ChannelTest, AAFromAWiredDeviceIsNotANoLink) {
  // Only through the receiver does 0xAA mean "no device"; wired it is just another code.
  open_keyboard(false);
  keyboard_.wired->wrong_echo_twice(1, kNoLinkReplyCode);
  CommandReport reply{};
  // Calls exchange directly, since the check below needs the raw reply and its code in byte 3.
  const CommandReport report = make_command_report(CommandCode::ReadStatus, 6, 0);
  EXPECT_EQ(channel_.exchange(report.data(), report.size(), reply.data(), reply.size(), nullptr),
            kResultOk);
  EXPECT_EQ(reply[3], kNoLinkReplyCode);
  // Through the receiver the same reply ends the exchange at the first read.
  channel_.close_all();
  open_keyboard(true);
  keyboard_.receiver->wrong_echo_twice(1, kNoLinkReplyCode);
  EXPECT_EQ(channel_.exchange(report.data(), report.size(), reply.data(), reply.size(), nullptr),
            kResultNoLink);
  // Its second 0xAA reply is still queued: a stale 0xAA ends the next exchange the same way.
  EXPECT_EQ(channel_.BeginConfig(), kResultNoLink);
}

// A cable counts as linked by being open, so there is nothing to ask. Only the receiver has to be
// queried.
TEST_F(ChannelTest, QueryLinkWiredSendsNothing) {
  open_keyboard(false);
  EXPECT_TRUE(channel_.QueryLink());
  EXPECT_EQ(keyboard_.wired->reports_seen(), 0u);
}

// The page is checked before anything is sent, so a bad one leaves the device's map as it was, and
// negative values are refused as well.
TEST_F(ChannelTest, KeyMapPageOtherThanZeroSendsNothing) {
  open_keyboard(false);
  const auto map = pattern(512, 0);
  EXPECT_EQ(channel_.WriteKeyMap(map.data(), 1), kResultBadKeyMapPage);
  EXPECT_EQ(channel_.WriteKeyMap2(map.data(), -1), kResultBadKeyMapPage);
  EXPECT_EQ(keyboard_.wired->reports_seen(), 0u);
  // Six bytes fit one report and are enough to reach index 5, where the pattern holds 5 * 7 = 35.
  ASSERT_TRUE(channel_.set_key_map_length(6));
  EXPECT_EQ(channel_.WriteKeyMap2(map.data(), 0), kResultOk);
  EXPECT_EQ(keyboard_.firmware->key_map2()[5], map[5]);
}

// A reply whose code is not the command's is dropped once and a second read follows. Here that one
// brings the real reply, so the caller sees no difference.
TEST_F(ChannelTest, TwoReadRuleDiscardsOneForeignReply) {
  open_keyboard(false);
  keyboard_.wired->foreign_reply_first(1);
  std::array<uint8_t, 34> info{};
  EXPECT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
  EXPECT_EQ(info, keyboard_.firmware->device_info());
  // Nothing is left over for the next exchange.
  uint8_t status[6] = {};
  EXPECT_EQ(channel_.ReadStatus(status, 6, 0), kResultOk);
  EXPECT_EQ(status[0], 100);
}

// The number of reads is bounded at two, so a stream of foreign replies cannot hold an exchange
// forever. The price is that kResultOk does not vouch for the code: whoever calls exchange
// directly has to look at byte 3.
TEST_F(ChannelTest, TwoReadRuleEndsWithTheSecondReplyWhateverItsCode) {
  open_keyboard(false);
  keyboard_.wired->wrong_echo_twice(1);
  const CommandReport report = make_command_report(CommandCode::ReadDeviceInfo, 34, 0);
  CommandReport reply{};
  uint32_t count = 0;
  EXPECT_EQ(channel_.exchange(report.data(), report.size(), reply.data(), reply.size(), &count),
            kResultOk);
  EXPECT_NE(reply[3], 0x03);  // the second read's reply, not a third one
  EXPECT_EQ(count, 64u);
  // The real reply never came: the next exchange gets its own.
  uint8_t status[6] = {};
  EXPECT_EQ(channel_.ReadStatus(status, 6, 0), kResultOk);
  EXPECT_EQ(status[0], 100);
}

// A reply has 64 bytes, 8 of them header, which leaves 56 for data. A request for 100 is cut to 56
// in the report sent and in the copy made.
TEST_F(ChannelTest, ReadStatusCopiesAtMostWhatTheReplyHolds) {
  open_keyboard(false);
  std::array<uint8_t, 100> status{};
  status.fill(0xEE);
  keyboard_.firmware->set_status({55, 1, 0, 0, 9, 0});
  EXPECT_EQ(channel_.ReadStatus(status.data(), status.size(), 0), kResultOk);
  EXPECT_EQ(status[0], 55);
  EXPECT_EQ(status[4], 9);
  EXPECT_EQ(status[55], 0);     // last data byte of the reply
  EXPECT_EQ(status[56], 0xEE);  // beyond the reply: untouched
  const auto sent = keyboard_.firmware->received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][4], 56);
}

// Only the lower bound is tested, since the pause may take longer on a busy machine.
TEST_F(ChannelTest, EndConfigPausesFirst) {
  open_keyboard(false);
  const auto start = Clock::now();
  EXPECT_EQ(channel_.EndConfig(), kResultOk);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(10));
}

// One exchange logs six lines: a heading and two halves of 32 bytes for the command, then the same
// for the reply.
TEST_F(ChannelTest, LoggedExchangeWritesTheHexLines) {
  open_keyboard(false);
  clear_debug_lines();
  ASSERT_EQ(channel_.BeginConfig(), kResultOk);
  const auto lines = debug_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "命令");
  EXPECT_EQ(lines[1],
            "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
            "00 00 00 00  00 00 00 00");
  EXPECT_EQ(lines[2],
            "00 00 00 00   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
            "00 00 00 00  00 00 00 00");
  EXPECT_EQ(lines[3], "返回");
  // Only the echoed head of the reply is compared; the line's length shows that all 32 bytes were
  // printed.
  EXPECT_EQ(lines[4].substr(0, 12), "04 01 00 01 ");
  EXPECT_EQ(lines[4].size(), lines[1].size());
  // Bytes 32..63 on the second line: an info read shows data there.
  clear_debug_lines();
  std::array<uint8_t, 34> info{};
  ASSERT_EQ(channel_.ReadDeviceInfo(info.data()), kResultOk);
  const auto read_lines = debug_lines();
  ASSERT_EQ(read_lines.size(), 6u);
  char expected[8];
  // Data starts at byte 8 of a report, so the second half, from byte 32 on, opens with data byte
  // 32 - 8 = 24.
  std::snprintf(expected, sizeof expected, "%02x %02x", info[24], info[25]);
  EXPECT_EQ(read_lines[5].substr(0, 5), expected);
}

// Compares the formatter with the same layout written out for snprintf: three spaces between the
// first four groups of four, two spaces between the later ones.
TEST(CommandReportFormat, MatchesTheDebugFormat) {
  std::array<uint8_t, 32> bytes{};
  // Starts at 0f, so a lost leading zero would show, and later values such as b9 show the case of
  // the letters.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x0F + 17 * i);
  char expected[160];
  const uint8_t* b = bytes.data();
  std::snprintf(expected, sizeof expected,
                "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x "
                "%02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  "
                "%02x %02x %02x %02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24],
                b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
  EXPECT_EQ(format_report_half(b), expected);
}

// An ordinary command logs six lines, but light frames come all the time and would bury them, so a
// frame that goes through logs nothing.
TEST_F(ChannelTest, LightFramesAreQuiet) {
  open_keyboard(true);
  clear_debug_lines();
  const auto frame = pattern(366, 2);
  ASSERT_EQ(channel_.WriteLightFrame(frame.data(), frame.size()), kResultOk);
  EXPECT_TRUE(debug_lines().empty());
  EXPECT_EQ(keyboard_.firmware->light_frame_reports(), 16u);  // 366 / 24, rounded up
  const auto stored = keyboard_.firmware->light_frame();
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), stored.begin()));
}

// Light data gives way to commands: a chunk that finds the line busy is dropped and not queued.
TEST_F(ChannelTest, LightChunksAreDroppedWhileAnExchangeIsOnTheLine) {
  open_keyboard(false);
  keyboard_.wired->set_stalled(true);
  std::atomic<int> begin_result{99};
  std::thread config([&] { begin_result = channel_.BeginConfig(); });
  while (!channel_.exchange_in_progress()) std::this_thread::yield();
  clear_debug_lines();
  const auto frame = pattern(112, 4);
  // Dropping is no error. The frame reports success although none of it was sent, so the log lines
  // are the trace it leaves.
  EXPECT_EQ(channel_.WriteLightFrame(frame.data(), frame.size()), kResultOk);
  const auto lines = debug_lines();
  // 112 bytes are two wired chunks of 56, and each is dropped with a line of its own.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "放弃灯光数据"), 2);
  // The stall has to end before the join, and soon enough that the waiting command still succeeds.
  keyboard_.wired->set_stalled(false);
  config.join();
  EXPECT_EQ(keyboard_.firmware->light_frame_reports(), 0u);
  EXPECT_EQ(begin_result.load(), kResultOk);
}

// 366 bytes would take seven wired reports; the cable goes after the second, and the transfer must
// stop there.
TEST_F(ChannelTest, UnplugInTheMiddleOfAChunkedTransferStopsIt) {
  open_keyboard(false);
  const std::string name = keyboard_.wired_name();
  keyboard_.wired->unplug_after(2, [this, name] { bus_->unplug(name); });
  ASSERT_TRUE(channel_.set_key_map_length(366));
  const auto map = pattern(366, 1);
  const auto start = Clock::now();
  const int result = channel_.WriteKeyMap(map.data(), 0);
  // Either result is right: it depends on whether the unplug catches the wait for a reply or the
  // next write.
  EXPECT_TRUE(result == kResultNoReply || result == kResultWriteFailed) << result;
  EXPECT_EQ(of_code(keyboard_.firmware->received(), CommandCode::WriteKeyMap).size(), 2u);
  EXPECT_EQ(channel_.BeginConfig(), kResultWriteFailed);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

// A command thread and a light thread share the channel: every reply a command accepts is its
// own (the data tells), and light chunks never land in configuration memory.
TEST_F(ChannelTest, CommandAndLightTrafficFromTwoThreads) {
  open_keyboard(false);
  // This test checks memory and counters instead of recorded reports, which the light thread would
  // pile up.
  keyboard_.firmware->set_recording(false);
  // Each slot block reads back different bytes, so a reply of another read would show.
  std::vector<std::vector<uint8_t>> blocks;
  for (int slot = 0; slot < 6; ++slot) {
    blocks.push_back(pattern(34, static_cast<uint8_t>(slot * 40)));
    // Blocks of 34 bytes every 40 bytes from 100 on do not overlap, and their first bytes are 40
    // apart, so no two read alike.
    keyboard_.firmware->write_parameter_memory(100 + 40 * slot, blocks.back());
  }
  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
  std::thread light([&] {
    const auto frame = pattern(366, 0x55);
    while (!done.load()) {
      channel_.WriteLightFrame(frame.data(), frame.size());
      frames.fetch_add(1);
    }
  });
  int ok = 0;
  int mixed = 0;
  int reads = 0;
  // Both sides on the line for a while. A reply taken by the other thread's read is lost (its
  // exchange times out), so the count of successes is not fixed; a wrong reply never counts.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) {
    const int slot = reads++ % 6;
    std::vector<uint8_t> back(34, 0);
    const int result =
        channel_.ReadProfileData(back.data(), back.size(), static_cast<uint16_t>(100 + 40 * slot));
    if (result == kResultOk) {
      // Failures are left uncounted on purpose; what matters is that each success carries the
      // right slot's data.
      ++ok;
      if (back != blocks[static_cast<size_t>(slot)]) ++mixed;
    }
    // Leave gaps so light chunks get onto the line between the reads too.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  done = true;
  light.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(ok, 0);
  // Without light reports on the line the check for mixed replies would prove nothing.
  EXPECT_GT(keyboard_.firmware->light_frame_reports(), 0u);
  // The light frames carry other data than the blocks, so a chunk that landed here would have
  // changed them.
  const auto memory = keyboard_.firmware->parameter_memory();
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_TRUE(
        std::equal(blocks[slot].begin(), blocks[slot].end(), memory.begin() + 100 + 40 * slot));
  }
}

}  // namespace
}  // namespace zova::test

namespace zova::test {
namespace {

// Opens one command interface of each demo device and compares the info block with that device's
// own firmware, so crossed wiring between devices would show. The headset's interface has no
// numbered collection, hence 0 where the others have 4.
TEST_F(SimDevices, DemoFirmwareAnswersOnEveryCommandInterface) {
  const sim::DemoFirmware demo = sim::plug_demo_firmware(*bus_);
  EXPECT_EQ(bus_->plugged_names().size(), 6u);
  struct Case {
    const char* name;
    bool receiver;
    int collection;
    const sim::SimDevice* device;
  };
  const Case cases[] = {{"keyboard-if1", false, 4, &demo.keyboard},
                        {"mouse-receiver-if1", true, 4, &demo.mouse},
                        {"mousepad-if1", false, 4, &demo.mousepad},
                        {"headset-if3", false, 0, &demo.headset}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandChannel channel;
    ASSERT_TRUE(open_command(channel, c.name, c.receiver, c.collection));
    std::array<uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(channel.ReadDeviceInfo(info.data()), kResultOk);
    EXPECT_EQ(info, c.device->firmware->device_info());
    EXPECT_TRUE(channel.QueryLink());
  }
}

TEST_F(SimDevices, HeadsetLightsAndNotifications) {
  const sim::SimDevice headset = sim::make_sim_headset();
  ASSERT_TRUE(sim::plug_wired(*bus_, headset));
  CHidDevice device;
  ASSERT_TRUE(device.open(path(headset.wired_name(), 0), true, true, true, false));
  // Ten bytes are given; the other seven of the 17 are zero.
  std::array<uint8_t, 17> report{0xFF, 0x44, 0xAD, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(device.set_output_report(report.data(), report.size()));
  EXPECT_EQ(headset.wired->headset_led(1, 9)[0], 3);  // red of LED 9 in bank 0x44
  // The same LED in the other bank must stay dark, so the bank byte is really looked at.
  EXPECT_EQ(headset.wired->headset_led(0, 9)[0], 0);
  EXPECT_EQ(headset.wired->light_output_reports(), 1u);

  ASSERT_TRUE(headset.wired->send_notification(0x401));
  std::array<uint8_t, 64> in{};
  uint32_t count = 0;
  ASSERT_EQ(device.read_report(in.data(), in.size(), &count, 1000), 1);
  // The raw report has to be unpacked first; input_items then holds its decoded entries.
  ASSERT_TRUE(device.unpack_input(in.data(), count));
  bool found = false;
  for (const HidDataItem& item : device.input_items()) {
    // A report may unpack into several items, so the button is searched for. The test for empty
    // usages comes first because front() needs an element.
    if (item.report_id == 0x01 && item.is_button && !item.usages.empty()) {
      EXPECT_EQ(item.usages.front(), 0x401);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

// The link decides, not the bus: the mouse is not plugged in anywhere here, and its receiver
// refuses or takes a notification by the link state alone.
TEST_F(SimDevices, UnlinkedReceiverSendsNoNotifications) {
  const sim::SimDevice mouse = sim::make_sim_mouse();
  mouse.link->set_linked(false);
  EXPECT_FALSE(mouse.receiver->send_notification(0x401));
  mouse.link->set_linked(true);
  EXPECT_TRUE(mouse.receiver->send_notification(0x401));
}

}  // namespace
}  // namespace zova::test

namespace zova::test {
namespace {

TEST(DemoFirmwareBus, InstallsItselfAsTheBackend) {
  auto bus = sim::install_demo_firmware_bus();
  CHidDevice list;
  ASSERT_TRUE(list.enumerate());
  size_t sim_paths = 0;
  while (const std::string* p = list.next_path()) {
    // True only for paths that begin with the prefix, so other paths in the list would not disturb
    // the count.
    if (p->rfind("sim:", 0) == 0) ++sim_paths;
  }
  // keyboard if0 (1) and if1 (4), mouse receiver if0 (1) and if1 (4), pad if1 (4), headset (1)
  EXPECT_EQ(sim_paths, 15u);
  CCommandChannel channel;
  // Opens the interface itself instead of using the fixture's helper, so the open flag and the
  // wired mode have to be set by hand. Without the flag BeginConfig would send nothing and return
  // 0.
  ASSERT_TRUE(channel.wired_interface().open("sim:keyboard-if1#vid_320f&pid_5055&mi_01&col04", true,
                                             true, true, false));
  channel.set_open(true);
  channel.set_mode(1);
  EXPECT_EQ(channel.BeginConfig(), kResultOk);
  channel.close_all();
  // The backends outlive this test, so the demo bus is taken out again.
  set_hid_backends({});
}

}  // namespace
}  // namespace zova::test
