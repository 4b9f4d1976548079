// The mouse pad class against the simulated pad: the bytes of its settings write, the block it
// reads back on a sync request, and the status poll that feeds the power display.

#include "models/pad/mouse_pad_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>

#include "device/command_report.h"
#include "device/sim_device_fixture.h"
#include "models/device_registry.h"
#include "models/pad/status_poll.h"
#include "store/json_file.h"

namespace zova::test {
namespace {

using namespace std::chrono_literals;
using models::CVornixMousePadDevice;
using models::PadSettingsBlock;

// Codes that differ from the mode indices, so a missing translation shows.
const std::vector<int> kCodes = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29};

class PadPage : public IDevicePage {
 public:
  std::vector<std::pair<int, int>> timers;
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> messages;
  std::vector<std::vector<uint8_t>> status_blocks;

  bool select_panel_buttons(std::vector<Button>&) override { return false; }
  void set_button_colour(int, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  bool button_preview_visible(int) const override { return false; }
  int find_tab_layout(std::string_view) override { return -1; }
  void select_tab_page(int, int) override {}
  void start_tab_timer(int id, int ms) override { timers.emplace_back(id, ms); }
  void wake_light_publisher() override {}
  void show_power_layout(bool) override {}
  void post_window_message(uint32_t m, uintptr_t w, intptr_t l) override {
    messages.emplace_back(m, w, l);
  }
  void show_power_status(const std::vector<uint8_t>& block) override {
    status_blocks.push_back(block);
  }
  void post_to_ui(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      posted_.push_back(std::move(task));
    }
    changed_.notify_all();
  }
  // Runs the tasks posted so far on the test's thread, waiting up to 2 s for the first.
  size_t run_posted() {
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, 2000ms, [&] { return !posted_.empty(); });
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
};

class PadTest : public SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    sim_ = sim::make_sim_mousepad();
    ASSERT_TRUE(sim::plug_wired(*bus_, sim_));
    pad_.set_kind(kDeviceMousePad);
    pad_.set_device_name("XML\\DeviceXml\\mousepaddevice.xml");
    pad_.set_page(&page_);
    pad_.set_mode_codes(kCodes);
  }
  void TearDown() override {
    pad_.stop_threads();
    pad_.command_channel().close_all();
    SimDevices::TearDown();
  }
  // Opens the pad's command collection as discovery does (the chunk size stays 24).
  void open() {
    ASSERT_TRUE(pad_.command_channel().attach(path(sim_.wired_name(), 4),
                                              CCommandChannel::Role::kWired, {.set_mode = false}));
    sim_.firmware->clear_received();
  }
  // The light record the editor would hand over, then its reload into the stored block.
  void set_light(uint8_t mode, uint8_t brightness, uint8_t speed, uint8_t multi, uint8_t r,
                 uint8_t g, uint8_t b) {
    LightEffectRecord record;
    record[light_record::kMode] = mode;
    record[light_record::kBrightness] = brightness;
    record[light_record::kSpeed] = speed;
    record[light_record::kDirection] = 1;
    record[light_record::kMultiColour] = multi;
    record[light_record::kRed] = r;
    record[light_record::kGreen] = g;
    record[light_record::kBlue] = b;
    pad_.SetLightInfo(record);
    pad_.ReloadLighting();
  }
  std::vector<uint8_t> memory(size_t offset, size_t length) const {
    const std::vector<uint8_t> all = sim_.firmware->parameter_memory();
    return {all.begin() + static_cast<long>(offset),
            all.begin() + static_cast<long>(offset + length)};
  }
  // (length, offset) of every ReadProfileData the pad received.
  std::vector<std::pair<int, int>> profile_reads() const {
    std::vector<std::pair<int, int>> out;
    for (const CommandReport& r : of_code(sim_.firmware->received(), CommandCode::ReadProfileData))
      out.emplace_back(r[4], r[5] | (r[6] << 8));
    return out;
  }

  sim::SimDevice sim_;
  PadPage page_;
  CVornixMousePadDevice pad_;
};

TEST(PadRegistry, TheMousePadRowMakesThePadClass) {
  std::unique_ptr<CVornixUSBDevice> device = models::make_device(kDeviceMousePad);
  ASSERT_NE(dynamic_cast<CVornixMousePadDevice*>(device.get()), nullptr);
  EXPECT_TRUE(device->owns_settings_block());
  EXPECT_TRUE(device->status_polled());  // although the pad reports no power
  EXPECT_FALSE(device->power_status());
}

TEST(PadBytes, ModeAndSpeedAsThePadTakesThem) {
  struct Case {
    uint8_t mode, speed;
    uint8_t sent_mode, sent_speed;
  };
  const Case cases[] = {
      {0, 0, 0x20, 4},   {3, 3, 0x23, 1},
      {8, 4, 0x28, 0},   {9, 2, 0x20, 2},  // beyond the pad's last mode: the code of mode 0
      {200, 1, 0x20, 3},
  };
  for (const Case& c : cases) {
    PadSettingsBlock stored{};
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(0x80 + i);
    stored[1] = c.mode;
    stored[3] = c.speed;
    const PadSettingsBlock sent = models::pad_bytes_from_stored(stored, kCodes);
    EXPECT_EQ(sent[1], c.sent_mode) << int(c.mode);
    EXPECT_EQ(sent[3], c.sent_speed) << int(c.speed);
    for (size_t i : {0, 2, 4, 5, 6, 7, 8, 9, 15, 20}) EXPECT_EQ(sent[i], stored[i]) << i;
  }
}

TEST(PadBytes, ReadBackTranslatesKnownCodesOnly) {
  PadSettingsBlock read{};
  read[1] = 0x24;
  read[3] = 1;
  read[4] = 7;
  read[12] = 0x5A;
  PadSettingsBlock stored = models::pad_stored_from_bytes(read, kCodes);
  EXPECT_EQ(stored[1], 4);
  EXPECT_EQ(stored[3], 3);
  EXPECT_EQ(stored[4], 7);
  EXPECT_EQ(stored[12], 0x5A);
  read[1] = 0x77;  // no mode has this code: kept as read
  stored = models::pad_stored_from_bytes(read, kCodes);
  EXPECT_EQ(stored[1], 0x77);
}

TEST_F(PadTest, SendSettingsHeaderAndBytes) {
  open();
  set_light(3, 2, 3, 1, 0x11, 0x22, 0x33);
  const PadSettingsBlock before = [&] {
    PadSettingsBlock b{};
    const auto m = memory(0, 21);
    std::copy(m.begin(), m.end(), b.begin());
    return b;
  }();
  EXPECT_EQ(pad_.SendSettings(0, 0, 0, 0, 0), kResultOk);
  const auto writes = of_code(sim_.firmware->received(), CommandCode::WriteProfileData);
  ASSERT_EQ(writes.size(), 1u);
  const CommandReport& w = writes[0];
  // 04 sum sum 06 15 00 00 00, then the 21 bytes.
  EXPECT_EQ(w[0], 0x04);
  EXPECT_EQ(w[3], 0x06);
  EXPECT_EQ(w[4], 0x15);
  EXPECT_EQ(w[5], 0x00);
  EXPECT_EQ(w[6], 0x00);
  EXPECT_EQ(w[7], 0x00);
  int sum = 0;
  for (size_t i = 3; i < kCommandReportSize; ++i) sum += w[i];
  EXPECT_EQ(w[1] | (w[2] << 8), sum & 0xFFFF);
  const std::vector<uint8_t> expected = {
      before[0],  0x23,       2,          1 /* 4 - 3 */, before[4],  1,          0x11,
      0x22,       0x33,       before[9],  before[10],    before[11], before[12], before[13],
      before[14], before[15], before[16], before[17],    before[18], before[19], before[20]};
  EXPECT_EQ(std::vector<uint8_t>(w.begin() + 8, w.begin() + 29), expected);
  EXPECT_EQ(memory(0, 21), expected);
  EXPECT_EQ(pad_.stored_block()[3], 3);  // the stored speed stays the record's
  EXPECT_EQ(sim_.firmware->writes_outside_config(), 0);
  EXPECT_FALSE(sim_.firmware->in_config());
}

TEST_F(PadTest, MendFirstWriteKeepsThePadsOwnBytes) {
  // Before any sync request the stored block holds no bytes of the pad: the write reads the
  // slot first, so bytes 0, 4 and 9-20 go back as the pad held them, not as zeros.
  sim_.firmware->set_active_slot(2);
  open();
  const std::vector<uint8_t> own = memory(0, 21);
  set_light(9, 4, 0, 0, 1, 2, 3);
  EXPECT_EQ(pad_.SendSettings(0, 0, 0, 0, 0), kResultOk);
  const std::vector<uint8_t> after = memory(0, 21);
  EXPECT_EQ(after[0], 2);
  EXPECT_EQ(after[1], 0x20);  // mode 9 → code of mode 0
  EXPECT_EQ(after[4], own[4]);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 9, after.end()),
            std::vector<uint8_t>(own.begin() + 9, own.end()));
  EXPECT_EQ(profile_reads(), (std::vector<std::pair<int, int>>{{24, 0}, {10, 24}}));
  // The block now holds slot 0's bytes: the next write reads nothing.
  sim_.firmware->clear_received();
  EXPECT_EQ(pad_.SendSettings(0, 0, 0, 0, 0), kResultOk);
  EXPECT_TRUE(profile_reads().empty());
}

TEST_F(PadTest, FailedFirstReadWritesNothing) {
  open();
  set_light(1, 1, 1, 0, 9, 9, 9);
  const std::vector<uint8_t> own = memory(0, 21);
  sim_.firmware->fail_next(kStatusFailureFE, 1, CommandCode::ReadProfileData);
  EXPECT_NE(pad_.SendSettings(0, 0, 0, 0, 0), kResultOk);
  EXPECT_TRUE(of_code(sim_.firmware->received(), CommandCode::WriteProfileData).empty());
  EXPECT_EQ(memory(0, 21), own);
  EXPECT_FALSE(sim_.firmware->in_config());  // the sequence was closed
}

TEST_F(PadTest, SyncRequestReadsTheActiveSlotsBlockAfter500Ms) {
  sim_.firmware->set_active_slot(1);
  sim_.firmware->write_parameter_memory(64 + 1, {0x25, 4, 1 /* speed byte */, 6});
  open();
  const std::string notify_path = path(sim_.wired_name(), 3);
  ASSERT_TRUE(pad_.open_notification_interface(kDeviceMousePad, notify_path));
  std::this_thread::sleep_for(30ms);
  ASSERT_TRUE(sim_.request_sync(*sim_.wired));
  ASSERT_EQ(page_.run_posted(), 1u);
  ASSERT_EQ(page_.timers, (std::vector<std::pair<int, int>>{{kResyncTimerId, 500}}));

  pad_.resynchronise();  // what the tab's timer 1002 runs
  // 1 byte (the active slot), then the slot's block at its own offset in chunks of 24 and 10.
  EXPECT_EQ(profile_reads(), (std::vector<std::pair<int, int>>{{1, 0}, {24, 64}, {10, 64 + 24}}));
  EXPECT_EQ(pad_.active_slot(), 1);
  EXPECT_EQ(pad_.block_slot(), 1);
  const PadSettingsBlock& stored = pad_.stored_block();
  EXPECT_EQ(stored[1], 5);  // code 0x25 → mode 5
  EXPECT_EQ(stored[2], 4);
  EXPECT_EQ(stored[3], 3);  // 4 − 1
  EXPECT_EQ(stored[4], 6);
  const std::vector<uint8_t> slot1 = memory(64, 21);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 9, stored.end()),
            std::vector<uint8_t>(slot1.begin() + 9, slot1.end()));
  ASSERT_EQ(page_.messages.size(), 1u);
  EXPECT_EQ(page_.messages[0], std::make_tuple(kMsgDeviceSlot, uintptr_t{1}, intptr_t{0}));
  // The light record is not changed by what the pad held.
  EXPECT_EQ(pad_.light_record()[light_record::kMode], 0);
}

TEST_F(PadTest, Notification0x404IsCountedZeroToThreeAndNothingElse) {
  open();
  ASSERT_TRUE(pad_.open_notification_interface(kDeviceMousePad, path(sim_.wired_name(), 3)));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(pad_.count_0x404(), 0);
  // Each report moves the count one step; the fourth wraps it to 0.
  for (int expected : {1, 2, 3, 0, 1}) {
    ASSERT_TRUE(sim_.wired->send_notification(0x404));
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (pad_.count_0x404() != expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(pad_.count_0x404(), expected);
  }
  // No sync timer, no message and no command follow.
  EXPECT_TRUE(page_.timers.empty());
  EXPECT_TRUE(page_.messages.empty());
  EXPECT_TRUE(sim_.firmware->received().empty());
  // A sync request is not counted.
  ASSERT_TRUE(sim_.request_sync(*sim_.wired));
  ASSERT_EQ(page_.run_posted(), 1u);
  EXPECT_EQ(pad_.count_0x404(), 1);
}

TEST_F(PadTest, MendSlotChangeOnThePadNeverMovesBytesBetweenSlots) {
  open();
  ASSERT_TRUE(pad_.open_notification_interface(kDeviceMousePad, path(sim_.wired_name(), 3)));
  std::this_thread::sleep_for(30ms);
  const std::vector<uint8_t> slot0 = memory(0, 21);
  const std::vector<uint8_t> slot2 = memory(128, 21);
  ASSERT_NE(std::vector<uint8_t>(slot0.begin() + 9, slot0.end()),
            std::vector<uint8_t>(slot2.begin() + 9, slot2.end()));
  ASSERT_TRUE(sim_.pad_select_slot(2));
  ASSERT_EQ(page_.run_posted(), 1u);
  pad_.resynchronise();
  EXPECT_EQ(pad_.block_slot(), 2);
  ASSERT_EQ(page_.messages.size(), 1u);
  EXPECT_EQ(std::get<1>(page_.messages[0]), 2u);

  // The page writes slot 0: its own bytes go back to slot 0, slot 2's stay where they are.
  set_light(2, 1, 1, 0, 4, 5, 6);
  sim_.firmware->clear_received();
  EXPECT_EQ(pad_.SendSettings(0, 0, 0, 0, 0), kResultOk);
  EXPECT_EQ(profile_reads(), (std::vector<std::pair<int, int>>{{24, 0}, {10, 24}}));
  const std::vector<uint8_t> after = memory(0, 21);
  EXPECT_EQ(after[0], 2);  // the active slot
  EXPECT_EQ(after[4], slot0[4]);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 9, after.end()),
            std::vector<uint8_t>(slot0.begin() + 9, slot0.end()));
  EXPECT_EQ(memory(128, 21), slot2);
}

TEST_F(PadTest, ResyncOfAClosedPadKeepsTheBlock) {
  set_light(4, 3, 2, 1, 7, 8, 9);
  const PadSettingsBlock before = pad_.stored_block();
  pad_.resynchronise();
  EXPECT_EQ(pad_.stored_block(), before);
  EXPECT_TRUE(page_.messages.empty());
  EXPECT_EQ(pad_.SendSettings(0, 0, 0, 0, 0), kResultNoReply);
  EXPECT_TRUE(sim_.firmware->received().empty());
}

TEST_F(PadTest, StatusPollHandsThePhoneAndClampsTheBattery) {
  open();
  sim_.firmware->set_status({130, 1, 0, 9, 0x42, 2});
  pad_.status_poll();
  ASSERT_EQ(page_.status_blocks.size(), 1u);
  // Battery clamped to 100, the receiver byte replaced (the pad is on its cable), phone kept.
  EXPECT_EQ(page_.status_blocks[0], (std::vector<uint8_t>{100, 1, 0, 0, 0x42, 2}));
  ASSERT_EQ(page_.messages.size(), 1u);
  EXPECT_EQ(page_.messages[0], std::make_tuple(kMsgDeviceEvent, uintptr_t{0x42}, intptr_t{0}));
  const auto reads = of_code(sim_.firmware->received(), CommandCode::ReadStatus);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0][4], 6);
  EXPECT_TRUE(of_code(sim_.firmware->received(), CommandCode::QueryLink).empty());
}

TEST_F(PadTest, FailedStatusReadShowsNothing) {
  open();
  sim_.firmware->fail_next(kStatusFailureFF, 1, CommandCode::ReadStatus);
  pad_.status_poll();
  EXPECT_TRUE(page_.status_blocks.empty());
  EXPECT_TRUE(page_.messages.empty());
  pad_.command_channel().close_all();
  pad_.status_poll();
  EXPECT_TRUE(page_.status_blocks.empty());
}

TEST(PadStatus, ReceiverByteFollowsTheConnection) {
  const models::StatusBlock raw = {85, 1, 0, 0, 0, 0};
  EXPECT_EQ(models::prepare_status_block(raw, true)[3], 1);
  EXPECT_EQ(models::prepare_status_block({85, 1, 0, 7, 0, 0}, false)[3], 0);
  EXPECT_EQ(models::prepare_status_block({100, 0, 0, 0, 0, 0}, false)[0], 100);
  EXPECT_EQ(models::prepare_status_block({255, 0, 0, 0, 0, 0}, false)[0], 100);
}

TEST_F(PadTest, DeviceOpenedReadsTheDeviceInfoOnly) {
  open();
  pad_.device_opened();
  const auto received = sim_.firmware->received();
  std::vector<uint8_t> codes;
  for (const CommandReport& r : received) codes.push_back(r[3]);
  EXPECT_EQ(codes, (std::vector<uint8_t>{static_cast<uint8_t>(CommandCode::BeginConfig),
                                         static_cast<uint8_t>(CommandCode::ReadDeviceInfo),
                                         static_cast<uint8_t>(CommandCode::ReadDeviceInfo),
                                         static_cast<uint8_t>(CommandCode::EndConfig)}));
  EXPECT_EQ(pad_.device_info()[5], 15);
  EXPECT_TRUE(pad_.light_thread_running());
}

// The pad's macro name list comes from "kavor_macro.config" in its folder, which nothing writes.
TEST(PadNameLists, MacroNamesFromTheKavorIndexOnly) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("pad_names_" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  ::setenv("ZOVA_DATA_HOME", home.c_str(), 1);
  CVornixMousePadDevice pad;
  pad.set_kind(kDeviceMousePad);
  pad.set_kind_name("MousePad");
  const std::filesystem::path folder = pad.user_folder();
  // A keyboard-style index is not the pad's.
  ASSERT_TRUE(store::write_json_file(folder / "macro.config",
                                     store::parse_json(R"({"MacroInfo":[{"MacroName":"a"}]})")));
  pad.load_name_lists();
  EXPECT_TRUE(pad.macro_names().empty());
  ASSERT_TRUE(store::write_json_file(
      folder / models::kPadMacroIndexFile,
      store::parse_json(R"({"MacroInfo":[{"MacroName":"one"},{"Guid":"x"},7]})")));
  pad.load_name_lists();
  EXPECT_EQ(pad.macro_names(), (std::vector<std::string>{"one", "", ""}));
  // Not an object: no names, and nothing thrown.
  ASSERT_TRUE(
      store::write_json_file(folder / models::kPadMacroIndexFile, store::parse_json(R"([1, 2])")));
  pad.load_name_lists();
  EXPECT_TRUE(pad.macro_names().empty());
  ::unsetenv("ZOVA_DATA_HOME");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace zova::test
