// The command set as numbers and bytes on the line. The simulated firmware shares the client's
// code enum and checksum helper, so a wrong value there would pass every exchange test; these
// tables pin the codes, the result codes and the worked reports as literal numbers.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "device/command_channel.h"
#include "device/sim_device_fixture.h"

namespace zova::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A 64-byte report: `head` followed by zeros.
Bytes report_of(std::initializer_list<uint8_t> head) {
  // The parentheses matter: `r(64, 0)` makes 64 zero bytes, while braces would make a vector of
  // the two values 64 and 0. `std::copy` does not check the size, so `head` must hold at most 64
  // bytes.
  Bytes r(64, 0);
  std::copy(head.begin(), head.end(), r.begin());
  return r;
}

// One simulated keyboard, plugged in both by cable and through its receiver, so a test can open
// `channel_` on either path and read the reports back from the matching interface.
class CommandReportTest : public SimDevices {
 protected:
  // The base runs first because the plug calls below use `bus_`. A failed ASSERT here makes
  // GoogleTest skip the test body, but `TearDown` still runs.
  void SetUp() override {
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, keyboard_));
  }
  // Reverse order of `SetUp`: the channel lets go of its interfaces before the base takes down
  // what they belong to.
  void TearDown() override {
    channel_.close_all();
    SimDevices::TearDown();
  }
  // The reports the interface `via` received during `call`.
  std::vector<Bytes> sent_by(sim::SimCommandInterface& via, const std::function<void()>& call) {
    // The log keeps growing over a test, so its size before the call marks where the new reports
    // start. Earlier traffic, such as that of a previous case, is left out.
    const size_t before = via.line_log().size();
    call();
    // The log is fetched again after `call()`, because the entries wanted here do not exist before
    // it.
    const auto log = via.line_log();
    std::vector<Bytes> out;
    for (size_t i = before; i < log.size(); ++i) out.emplace_back(log[i].begin(), log[i].end());
    return out;
  }

  sim::SimDevice keyboard_;
  CCommandChannel channel_;
};

TEST_F(CommandReportTest, EveryOperationSendsItsCodeAsTheNumberOnTheLine) {
  ASSERT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
  // 512 bytes cover the longest transfer in the table, the two key colour calls. The fill value
  // plays no part in the result, since only bytes 0 and 3 of each report are compared.
  std::vector<uint8_t> buffer(512, 0x11);
  uint8_t* b = buffer.data();
  struct Case {
    const char* name;
    uint8_t code;
    std::function<void()> call;
  };
  // The lambdas capture by reference and run later, in the loop below, so `b` and the buffer
  // behind it must outlive the table. All cases share one open channel and one buffer.
  const std::vector<Case> cases = {
      {"BeginConfig", 0x01, [&] { channel_.BeginConfig(); }},
      {"EndConfig", 0x02, [&] { channel_.EndConfig(); }},
      {"ReadDeviceInfo", 0x03, [&] { channel_.ReadDeviceInfo(b); }},
      {"WriteDeviceInfo", 0x04, [&] { channel_.WriteDeviceInfo(b); }},
      {"ReadProfileData", 0x05, [&] { channel_.ReadProfileData(b, 10, 0); }},
      {"WriteProfileData", 0x06, [&] { channel_.WriteProfileData(b, 10, 0); }},
      {"ReadKeyMap", 0x07, [&] { channel_.ReadKeyMap(b); }},
      {"WriteKeyMap", 0x09, [&] { channel_.WriteKeyMap(b, 0); }},
      {"ReadKeyColors", 0x0A, [&] { channel_.ReadKeyColors(b, 10, 0, 512); }},
      {"WriteKeyColors", 0x0B, [&] { channel_.WriteKeyColors(b, 10, 0, 512); }},
      {"WriteLightFrame", 0x12, [&] { channel_.WriteLightFrame(b, 10); }},
      {"WriteMacroData", 0x15, [&] { channel_.WriteMacroData(b, 10); }},
      {"WriteShootData", 0x17, [&] { channel_.WriteShootData(b, 10); }},
      {"ReadStatus", 0x1A, [&] { channel_.ReadStatus(b, 6, 0); }},
      {"ReadKeyLedIndex", 0x1B, [&] { channel_.ReadKeyLedIndex(b); }},
      {"StartHostLighting", 0x1C, [&] { channel_.StartHostLighting(); }},
      {"WriteKeyMap2", 0x27, [&] { channel_.WriteKeyMap2(b, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sent = sent_by(*keyboard_.wired, c.call);
    // Without this check an operation that sent nothing would pass, as the loop over its reports
    // would have nothing to compare.
    ASSERT_FALSE(sent.empty());
    // A long transfer is split over several reports, and each of them has to repeat the command
    // code, not just the first.
    for (const Bytes& r : sent) {
      EXPECT_EQ(r[0], 0x04);
      EXPECT_EQ(r[3], c.code);
    }
  }
  // The link query goes out only through the receiver.
  channel_.close_all();
  // The same channel object is reopened on the receiver, so the reports now have to be read from
  // `keyboard_.receiver` instead of `keyboard_.wired`.
  ASSERT_TRUE(open_command(channel_, keyboard_.receiver_name(), true));
  const auto sent = sent_by(*keyboard_.receiver, [&] { channel_.QueryLink(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 0xAA);
}

// Layout seen in these bytes: 0 is always 0x04, 1 and 2 hold the checksum low byte first, 3 the
// code, 4 the data length, 5 and 6 the offset low byte first, and the data starts at 8. A command
// without data has only its code to sum, so BeginConfig has checksum 0x0001 and the link query
// 0x00AA.
TEST_F(CommandReportTest, WorkedReportsAreTheseBytes) {
  ASSERT_TRUE(open_command(channel_, keyboard_.receiver_name(), true));
  auto line = sent_by(*keyboard_.receiver, [&] { channel_.BeginConfig(); });
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], report_of({0x04, 0x01, 0x00, 0x01}));
  line = sent_by(*keyboard_.receiver, [&] { channel_.EndConfig(); });
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], report_of({0x04, 0x02, 0x00, 0x02}));
  line = sent_by(*keyboard_.receiver, [&] { EXPECT_TRUE(channel_.QueryLink()); });
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], report_of({0x04, 0xAA, 0x00, 0xAA}));

  // A data report: 56 bytes of 0xFF at offset 0x1234. Checksum 0x06 + 0x38 + 0x34 + 0x12 +
  // 56 * 0xFF = 0x384C, low byte first.
  const CommandReport profile =
      make_command_report(CommandCode::WriteProfileData, 56, 0x1234, Bytes(56, 0xFF).data());
  // Byte 4 is 0x38, the length 56, and bytes 5 and 6 are 0x34 0x12, the offset 0x1234. The sum
  // 0x384C stands in bytes 1 and 2 as 0x4C 0x38.
  Bytes expected = report_of({0x04, 0x4C, 0x38, 0x06, 0x38, 0x34, 0x12, 0x00});
  // The header takes 8 bytes and 8 + 56 = 64, so a 56-byte payload fills the report exactly and
  // leaves no zero tail.
  std::fill(expected.begin() + 8, expected.end(), 0xFF);
  EXPECT_EQ(Bytes(profile.begin(), profile.end()), expected);
  // The largest sum: 61 bytes of 0xFF give 0x3CC3.
  CommandReport big{};
  // This also puts 0xFF into the checksum bytes 1 and 2. The expected sum, 61 * 255 = 15555 =
  // 0x3CC3, covers bytes 3 to 63 only, so sealing must neither add the old checksum bytes nor the
  // leading 0x04.
  big.fill(0xFF);
  big[0] = 0x04;
  seal_command_report(big.data());
  EXPECT_EQ(big[1], 0xC3);
  EXPECT_EQ(big[2], 0x3C);
}

// 104 keys at 3 bytes each make 312 bytes. By cable that is five chunks of 56 (280 bytes) and a
// last one of 32; through the receiver it is 13 chunks of 24, with no short one.
TEST_F(CommandReportTest, KeyMapOf104KeysGoesOutInTheseChunks) {
  struct Case {
    const char* name;
    bool receiver;
    std::vector<std::pair<int, int>> offset_length;
  };
  std::vector<std::pair<int, int>> through_receiver;
  // Offsets run 0, 24, 48 up to 288, and 288 + 24 = 312 ends the map exactly.
  for (int offset = 0; offset < 312; offset += 24) through_receiver.emplace_back(offset, 24);
  const std::vector<Case> cases = {
      {"wired", false, {{0, 56}, {56, 56}, {112, 56}, {168, 56}, {224, 56}, {280, 32}}},
      {"receiver", true, through_receiver},
  };
  const std::vector<uint8_t> map(312, 0x21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.close_all();
    ASSERT_TRUE(open_command(
        channel_, c.receiver ? keyboard_.receiver_name() : keyboard_.wired_name(), c.receiver));
    // `WriteKeyMap` takes no length, so the total must be set on the channel before the call. It
    // is set again for each case, after the reopen.
    ASSERT_TRUE(channel_.set_key_map_length(312));
    auto& via = c.receiver ? *keyboard_.receiver : *keyboard_.wired;
    const auto sent = sent_by(via, [&] { EXPECT_EQ(channel_.WriteKeyMap(map.data(), 0), 1); });
    // Fatal on purpose: the loop below indexes `offset_length` by report number and would run past
    // its end if there were too many reports.
    ASSERT_EQ(sent.size(), c.offset_length.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i][3], 0x09);
      EXPECT_EQ(sent[i][4], c.offset_length[i].second);
      // The offset needs both bytes: the last wired chunk starts at 280 = 0x0118, sent as 0x18
      // 0x01.
      EXPECT_EQ(sent[i][5] | (sent[i][6] << 8), c.offset_length[i].first);
    }
  }
}

TEST_F(CommandReportTest, ResultCodesAreTheseNumbers) {
  std::array<uint8_t, 34> info{};
  std::vector<uint8_t> map(512);
  struct Case {
    const char* name;
    int expected;
    std::function<int()> run;
  };
  // Each `run` opens the path it needs and sets up a single fault just before the call it
  // measures. "channel not open" opens nothing and relies on the loop having closed the channel.
  const std::vector<Case> cases = {
      {"success", 1,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         return channel_.BeginConfig();
       }},
      {"channel not open", 0, [&] { return channel_.BeginConfig(); }},
      {"no reply", 0,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         keyboard_.wired->drop_replies(1);
         return channel_.BeginConfig();
       }},
      {"report not written", -1,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         channel_.wired_interface().close();  // open flag still set, interface gone
         return channel_.BeginConfig();
       }},
      {"receiver without a linked device", -101,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.receiver_name(), true));
         // The link is dropped only after the channel has opened, so -101 comes from the read
         // itself. It is restored before returning because the later cases use the same keyboard.
         keyboard_.link->set_linked(false);
         const int result = channel_.ReadDeviceInfo(info.data());
         keyboard_.link->set_linked(true);
         return result;
       }},
      {"status 0xFF", -102,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         keyboard_.firmware->fail_next(0xFF, 1);
         return channel_.BeginConfig();
       }},
      {"status 0xFE", -103,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         keyboard_.firmware->fail_next(0xFE, 1);
         return channel_.BeginConfig();
       }},
      {"key map page other than 0", -201,
       [&] {
         EXPECT_TRUE(open_command(channel_, keyboard_.wired_name(), false));
         return channel_.WriteKeyMap(map.data(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing before each case keeps the open state of one from deciding the result of the next.
    channel_.close_all();
    EXPECT_EQ(c.run(), c.expected);
  }
}

}  // namespace
}  // namespace zova::test
