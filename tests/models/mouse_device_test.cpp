// The mouse device class against the simulated mouse, by cable and through its receiver.

#include "models/mouse/mouse_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/sim_device_fixture.h"
#include "lighting/device_lighting.h"
#include "models/mouse_test_page.h"
#include "store/macro_store.h"
#include "store/shoot_store.h"
#include "store/store_test_util.h"

namespace zova::test {
namespace {

using models::CVornixMouseDevice;

constexpr uint8_t code_of(CommandCode c) {
  return static_cast<uint8_t>(c);
}

// Writes gun files whose "Events" arrays hold `count` events each: event e of gun g is a
// press (down) of button g + 1 with delay e.
void write_guns(const std::filesystem::path& folder, const std::vector<int>& counts) {
  // The folder has to exist before the files are written. A count of 0 still writes a file, with
  // an empty "Events" array.
  std::filesystem::create_directories(folder);
  for (size_t g = 0; g < counts.size(); ++g) {
    std::string text = "{\"Events\":[";
    for (int e = 0; e < counts[g]; ++e) {
      if (e) text += ",";
      text += "{\"Action\":\"down\",\"Button\":" + std::to_string(g + 1) +
              ",\"Delay\":" + std::to_string(e) + ",\"Type\":1}";
    }
    text += "]}";
    testing::write_json(folder / CShootStore::FileName(static_cast<int>(g)), text);
  }
}

// Each test gets a fresh simulated mouse, plugged in both by cable and through its receiver, a
// page that records what it is shown, and a temporary data folder. open() picks the connection,
// and the tests then compare the device object, the page and the mouse's own memory.
class MouseDeviceTest : public SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    // Both folders are set in the environment before the device object exists, so that the paths
    // it gives out lead to the temporary folder and the source tree.
    setenv("ZOVA_DATA_HOME", data_.path().c_str(), 1);
    const char* source = std::getenv("ZOVA_SOURCE_DIR");
    // Passing a null value to setenv is undefined, so a missing variable has to stop the setup
    // here.
    ASSERT_NE(source, nullptr);
    setenv("ZOVA_PROGRAM_DIR", source, 1);
    mouse_ = sim::make_sim_mouse();
    ASSERT_TRUE(sim::plug_wired(*bus_, mouse_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, mouse_));
    device_ = std::make_unique<CVornixMouseDevice>();
    device_->set_kind(kDeviceMouse);
    device_->set_kind_name("mouse");
    device_->set_profile_id("profile1");
    // The device gets a plain pointer to a member of the fixture. page_ is declared before device_
    // and so outlives it.
    device_->set_page(&page_);
    // This size turns up in bytes 60 to 63 of the settings block when a test names no other.
    device_->set_screen_size(1920, 1080);
  }
  void TearDown() override {
    // The device object goes first, while the simulated devices that the base class takes down are
    // still there.
    device_.reset();
    SimDevices::TearDown();
  }

  void open(bool receiver) {
    // A failed assertion here leaves only open(), not the calling test.
    ASSERT_TRUE(open_command(device_->command_channel(),
                             receiver ? mouse_.receiver_name() : mouse_.wired_name(), receiver));
    device_->device_opened();
    // Opening sends commands of its own. Dropping them from the mouse's log and moving the
    // receiver's mark lets the tests see just the traffic they cause.
    mouse_.firmware->clear_received();
    receiver_mark_ = mouse_.receiver->reports_seen();
  }

  // Command codes that reached the receiver's interface since open() (or the last call).
  std::vector<uint8_t> receiver_codes() {
    const auto log = mouse_.receiver->line_log();
    const uint32_t seen = mouse_.receiver->reports_seen();
    // The log may hold fewer lines than the reports counted, so the count is capped at its size.
    // With a mark of 10, 18 reports seen and 12 lines kept, the last 8 lines are taken, from index
    // 4.
    const size_t count = std::min<size_t>(seen - receiver_mark_, log.size());
    receiver_mark_ = seen;
    std::vector<uint8_t> codes;
    // Byte 3 of a report is the command code.
    for (size_t i = log.size() - count; i < log.size(); ++i) codes.push_back(log[i][3]);
    return codes;
  }

  // The settings block is 71 bytes long and slot 0 lies at the start of the parameter memory.
  std::vector<uint8_t> slot0_block() const {
    const auto memory = mouse_.firmware->parameter_memory();
    return {memory.begin(), memory.begin() + 71};
  }

  // Number of receiver reports already accounted for; receiver_codes() returns what came after it
  // and moves it on.
  uint32_t receiver_mark_ = 0;
  testing::TempDir data_;
  sim::SimDevice mouse_;
  MouseTestPage page_;
  std::unique_ptr<CVornixMouseDevice> device_;
};

TEST_F(MouseDeviceTest, OpeningReadsTheDpiParametersAndSetsTheRanges) {
  open(false);
  EXPECT_EQ(device_->dpi().step, 50);
  EXPECT_EQ(device_->dpi().steps, 199);
  EXPECT_EQ(device_->dpi().base, 100);
  EXPECT_EQ(device_->dpi().sensor, 0x3389);
  EXPECT_EQ(page_.ranges["DPI_slider_4"], std::make_pair(0, 199));
  // The edit field's upper limit is steps times step size, 199 × 50 = 9950, without the base of
  // 100.
  EXPECT_EQ(page_.ranges["DPI_edit_0"], std::make_pair(0, 199 * 50));
  // Sixteen positions of three bytes each.
  EXPECT_EQ(device_->command_channel().key_map_length(), 3 * 16);
}

TEST_F(MouseDeviceTest, PositionMapFollowsTheFactoryKeyMap) {
  open(false);
  // The simulated mouse has back and forward swapped and the DPI keys in cycle, up, down order;
  // positions 11 to 15 carry no key.
  const std::vector<uint8_t> expected = {0, 1, 2, 4, 3, 6, 7, 5, 10, 8, 9, 170, 170, 170, 170, 170};
  // The index is the key index and the value is the key's position on the mouse, with 170 for
  // none. Entry 3 holds 4 and entry 4 holds 3, which is the swapped back and forward pair.
  EXPECT_EQ(device_->position_map(), expected);
}

TEST_F(MouseDeviceTest, AKeyMissingFromTheMouseGetsNoPosition) {
  // The fire key (14/78/02 at position 9) is remapped on the mouse: key index 10 matches nothing.
  CCommandChannel channel;
  ASSERT_TRUE(open_command(channel, mouse_.wired_name(), false));
  std::vector<uint8_t> map = mouse_.firmware->key_map();
  // Position 9 starts at byte 9 × 3 = 27 of the key map.
  map[27] = 0x20;
  map[28] = 0x00;
  map[29] = 0x04;
  // This channel is opened by hand and never goes through device_opened(), so the test gives it
  // the key map length itself: 16 × 3 bytes.
  channel.set_key_map_length(48);
  channel.BeginConfig();
  ASSERT_EQ(channel.WriteKeyMap(map.data(), 0), kResultOk);
  channel.EndConfig();
  // The borrowed channel lets go of the mouse before open() connects the device's own channel to
  // it.
  channel.detach();
  open(false);
  EXPECT_EQ(device_->position_map()[10], 170);
  EXPECT_EQ(device_->position_map()[0], 0);
}

TEST_F(MouseDeviceTest, AFailedReadWhileOpeningStillEndsTheSequence) {
  // The failure has to be armed before device_opened(), because that call reads the key map. It
  // hits a single command.
  mouse_.firmware->fail_next(0xFF, 1, CommandCode::ReadKeyMap);
  const int ends = mouse_.firmware->end_count();
  ASSERT_TRUE(open_command(device_->command_channel(), mouse_.wired_name(), false));
  device_->device_opened();
  // The check asks for at least one more end, as the opening may run more than one sequence. What
  // matters is that the mouse is not left in configuration mode.
  EXPECT_GE(mouse_.firmware->end_count(), ends + 1);
  EXPECT_FALSE(mouse_.firmware->in_config());
  // The maps stay as they were: nothing was built from a half-read layout.
  EXPECT_TRUE(device_->position_map().empty());
}

TEST_F(MouseDeviceTest, AdoptsTheActiveSlotAndWritesSlotZeroAfterwards) {
  // The slot is changed before opening, since the device learns the active slot while it opens.
  mouse_.firmware->set_active_slot(2);
  open(false);
  const models::MouseBlock& stored = device_->stored_block();
  EXPECT_EQ(stored[0], 2);
  // The simulated mouse colours each slot apart: slot 2 has red 0xFF - 0x40.
  EXPECT_EQ(device_->light_record()[light_record::kRed], 0xBF);
  EXPECT_EQ(device_->active_stage(), 1);
  ASSERT_EQ(device_->send_page_settings(), kResultOk);
  const auto writes = of_code(mouse_.firmware->received(), CommandCode::WriteProfileData);
  ASSERT_FALSE(writes.empty());
  // Bytes 5 and 6 of a write are the offset, low byte first. Offset 0 is slot 0, although the
  // block was read from slot 2; byte 0 of the block changes to 0 along with it.
  EXPECT_EQ(writes[0][5] | writes[0][6] << 8, 0);
  EXPECT_EQ(slot0_block()[0], 0);
}

TEST_F(MouseDeviceTest, SettingsBlockCarriesStagesScreenAndThirdArgument) {
  open(false);
  std::vector<DpiStage> stages(5);
  for (int i = 0; i < 5; ++i) {
    // The x steps run from 300 to 340, above 255, so both of their bytes are put to the test. The
    // colours and flags differ between stages, which exposes a block that mixes them up.
    stages[i] = {1,
                 static_cast<uint8_t>(i & 1),
                 static_cast<uint16_t>(10 * i + 300),
                 static_cast<uint16_t>(7 * i),
                 static_cast<uint8_t>(i),
                 0x80,
                 static_cast<uint8_t>(0xF0 + i)};
  }
  device_->set_dpi_stages(stages);
  // The third argument lands in byte 59, right behind stage 4, which ends at 14 + 9 × 5 - 1 = 58.
  // Width and height follow as two-byte values, 2560 being sent as 0x00, 0x0A.
  ASSERT_EQ(device_->SendSettings(0, 0, 1, 2560, 1440), kResultOk);
  const auto block = slot0_block();
  for (size_t i = 0; i < 5; ++i) {
    const size_t at = 14 + 9 * i;
    const uint16_t x = static_cast<uint16_t>(10 * i + 300);
    const std::vector<uint8_t> expected = {1,
                                           static_cast<uint8_t>(i & 1),
                                           static_cast<uint8_t>(x & 0xFF),
                                           static_cast<uint8_t>(x >> 8),
                                           static_cast<uint8_t>(7 * i),
                                           0,
                                           static_cast<uint8_t>(i),
                                           0x80,
                                           static_cast<uint8_t>(0xF0 + i)};
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + at, block.begin() + at + 9), expected)
        << "stage " << i;
  }
  EXPECT_EQ(block[59], 1);
  EXPECT_EQ(block[60] | block[61] << 8, 2560);
  EXPECT_EQ(block[62] | block[63] << 8, 1440);
}

TEST_F(MouseDeviceTest, WiredSettingsGoInChunksOf56And15) {
  open(false);
  ASSERT_EQ(device_->send_page_settings(), kResultOk);
  const auto received = mouse_.firmware->received();
  std::vector<int> lengths;
  std::vector<int> offsets;
  for (const auto& r : of_code(received, CommandCode::WriteProfileData)) {
    // Byte 4 of the report is the number of data bytes. By cable 56 + 15 make up the 71 bytes, and
    // the second chunk starts where the first ended.
    lengths.push_back(r[4]);
    offsets.push_back(r[5] | r[6] << 8);
  }
  EXPECT_EQ(lengths, (std::vector<int>{56, 15}));
  EXPECT_EQ(offsets, (std::vector<int>{0, 56}));
  ASSERT_FALSE(received.empty());
  // The writes must sit between BeginConfig and EndConfig, with nothing outside the pair.
  EXPECT_EQ(received.front()[3], code_of(CommandCode::BeginConfig));
  EXPECT_EQ(received.back()[3], code_of(CommandCode::EndConfig));
}

TEST_F(MouseDeviceTest, ReceiverSettingsAskForTheLinkBeforeEachCommand) {
  open(true);
  ASSERT_EQ(device_->send_page_settings(), kResultOk);
  const uint8_t q = code_of(CommandCode::QueryLink);
  const uint8_t w = code_of(CommandCode::WriteProfileData);
  // The link is asked for once per command, not once per report: the three chunks of the settings
  // write share a single question.
  const std::vector<uint8_t> expected = {q, code_of(CommandCode::BeginConfig), q, w, w, w,
                                         q, code_of(CommandCode::EndConfig)};
  EXPECT_EQ(receiver_codes(), expected);
  std::vector<int> lengths;
  for (const auto& r : of_code(mouse_.firmware->received(), CommandCode::WriteProfileData))
    lengths.push_back(r[4]);
  // The receiver takes smaller chunks than the cable: 24 + 24 + 23 = 71 bytes.
  EXPECT_EQ(lengths, (std::vector<int>{24, 24, 23}));
}

TEST_F(MouseDeviceTest, UnlinkedMouseSendsNothingAndFailsTheLinkCheck) {
  open(true);
  EXPECT_EQ(device_->link_check(), 1);
  // The receiver itself stays open and only its link to the mouse drops. Both downloads then have
  // to give up with kResultNoReply before anything reaches the mouse.
  mouse_.link->set_linked(false);
  EXPECT_EQ(device_->link_check(), 0);
  EXPECT_EQ(device_->send_page_settings(), kResultNoReply);
  EXPECT_EQ(device_->download_shoot_patterns(), kResultNoReply);
  EXPECT_TRUE(mouse_.firmware->received().empty());
}

TEST_F(MouseDeviceTest, DpiEntryAndDisplayWithStep50Base100) {
  open(false);
  ASSERT_TRUE(device_->route_setting("DPI_slider_1", 31, ""));
  EXPECT_EQ(page_.edits["DPI_edit_1"], "1650");
  struct Case {
    const char* text;
    int step;
  };
  // An edit routes its text, and the number beside it is 0. "9999" gives (9999 - 100) / 50 =
  // 197.98, rounded down to step 197, just under the last step of 199.
  for (const Case& c : {Case{"1675", 31}, Case{"50", 0}, Case{"", 0}, Case{"9999", 197}}) {
    ASSERT_TRUE(device_->route_setting("DPI_edit_1", 0, c.text));
    EXPECT_EQ(device_->dpi_stages()[1].dpi_x, c.step) << c.text;
    const auto block = slot0_block();
    // Stage 1 starts at 14 + 9 = 23, and its x step sits two bytes in, at 25 and 26. Each entry is
    // written to the mouse at once.
    EXPECT_EQ(block[14 + 9 + 2] | block[14 + 9 + 3] << 8, c.step) << c.text;
  }
}

TEST_F(MouseDeviceTest, SelectCheckTakesEverySliderAndMakesTheStageActive) {
  open(false);
  const int values[5] = {3, 14, 15, 92, 65};
  // The sliders are set on the page without being routed, so the device can only learn the values
  // by reading all five when the stage is selected.
  for (int i = 0; i < 5; ++i) page_.sliders["DPI_slider_" + std::to_string(i)] = values[i];
  ASSERT_TRUE(device_->route_setting("DPI_select_check_2", 1, ""));
  const auto block = slot0_block();
  EXPECT_EQ(block[12], 2);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(device_->dpi_stages()[static_cast<size_t>(i)].dpi_x, values[i]);
    EXPECT_EQ(block[14 + 9 * i + 2], values[i]);
  }
  EXPECT_EQ(device_->active_stage(), 2);
  EXPECT_TRUE(page_.options["DPI_select_check_2"]);
  EXPECT_FALSE(page_.options["DPI_select_check_1"]);
  // The active stage cannot be switched off, so its enable check is locked while those of other
  // stages stay usable.
  EXPECT_FALSE(page_.enabled("DPI_enable_check_2"));
  EXPECT_TRUE(page_.enabled("DPI_enable_check_1"));
  EXPECT_EQ(page_.thumbs["DPI_slider_2"], "Control/SliderBar1_Thumb.png");
  EXPECT_EQ(page_.thumbs["DPI_slider_0"], "Control/SliderBar2_Thumb.png");
}

TEST_F(MouseDeviceTest, TheLastEnabledStageCannotBeSwitchedOff) {
  open(false);
  // Stage 1 is active (profile); switch off 0, 2, 3: stage 4 and 1 remain; then 4.
  for (int n : {0, 2, 3, 4})
    ASSERT_TRUE(device_->route_setting("DPI_enable_check_" + std::to_string(n), 0, ""));
  // Stage 4 could still go because stage 1 was left. Now stage 1 is the last one, and its check is
  // locked.
  EXPECT_FALSE(page_.enabled("DPI_enable_check_1"));
  EXPECT_FALSE(page_.enabled("DPI_layout_4"));
  EXPECT_EQ(device_->dpi_stages()[4].active, 0);
  // The first byte of a stage is its enabled flag: byte 50 for stage 4 and byte 23 for stage 1.
  EXPECT_EQ(slot0_block()[14 + 9 * 4], 0);
  EXPECT_EQ(slot0_block()[14 + 9 * 1], 1);
}

TEST_F(MouseDeviceTest, SlidersBeyondTheStagesAndUnknownNamesDoNothing) {
  open(false);
  const auto before = device_->dpi_stages();
  // A well-formed name with a stage number that is too high counts as handled and is dropped,
  // whereas a name without a number is refused with false. In neither case do the stages change or
  // a command go out.
  EXPECT_TRUE(device_->route_setting("DPI_slider_5", 40, ""));
  EXPECT_TRUE(device_->route_setting("DPI_edit_7", 0, "800"));
  EXPECT_FALSE(device_->route_setting("DPI_slider_x", 40, ""));
  EXPECT_EQ(device_->dpi_stages(), before);
  EXPECT_TRUE(mouse_.firmware->received().empty());
}

TEST_F(MouseDeviceTest, ScrollAndPointerSettingsStayInTheProfile) {
  open(false);
  // The page option is set first so that the test can see it cleared: choosing a number of lines
  // ends scrolling by whole pages.
  page_.options["scrolls_page_check"] = true;
  ASSERT_TRUE(device_->route_setting("scroll_speed_slider", 7, ""));
  EXPECT_FALSE(page_.options["scrolls_page_check"]);
  EXPECT_EQ(device_->mouse_settings().scroll_page, 0);
  EXPECT_EQ(device_->mouse_settings().wheel_scroll_lines, 7);
  ASSERT_TRUE(device_->route_setting("pointer_speed_slider", 12, ""));
  ASSERT_TRUE(device_->route_setting("double_click_slider", 4, ""));
  // These settings are not part of what the mouse is sent. They only have to be saved.
  EXPECT_TRUE(mouse_.firmware->received().empty());
  // The document on disk has them.
  CMouseProfiledata reread;
  // A second profile object reads the file, so the values cannot come from the device's own copy
  // in memory.
  reread.LoadProfile(device_->get_profile_path());
  const MouseSettings s = reread.GetMouseSettings();
  EXPECT_EQ(s.mouse_speed, 12);
  EXPECT_EQ(s.double_click_time, 4);
  EXPECT_EQ(s.wheel_scroll_lines, 7);
}

TEST_F(MouseDeviceTest, PollingChoiceGoesToByte11AndAboveFourShowsOptionZero) {
  open(false);
  ASSERT_TRUE(device_->route_setting("polling_rate_option_3", 1, ""));
  EXPECT_EQ(slot0_block()[11], 3);
  EXPECT_TRUE(page_.options["polling_rate_option_3"]);
  MouseSettings s = device_->mouse_settings();
  // An index of 7 is put straight into the settings, because the polling options on the page are
  // not the only source of the value. The page then has to fall back to option 0 and clear option
  // 3.
  s.polling_index = 7;
  device_->set_mouse_settings(s);
  device_->apply_profile_to_page();
  EXPECT_TRUE(page_.options["polling_rate_option_0"]);
  EXPECT_FALSE(page_.options["polling_rate_option_3"]);
}

TEST_F(MouseDeviceTest, SettingsPageOptionBeyondThePagesShowsPageZero) {
  open(false);
  ASSERT_TRUE(device_->route_setting("mouse_device_seting_option_2", 1, ""));
  EXPECT_EQ(page_.tab_pages["mouse_device_seting_layout"], 2);
  // The name is still accepted as handled, but page 9 does not exist, so page 0 is shown and its
  // option is marked.
  ASSERT_TRUE(device_->route_setting("mouse_device_seting_option_9", 1, ""));
  EXPECT_EQ(page_.tab_pages["mouse_device_seting_layout"], 0);
  EXPECT_TRUE(page_.options["mouse_device_seting_option_0"]);
}

TEST_F(MouseDeviceTest, SettingsAreaOptionFollowsTheShownPage) {
  // Option n of the settings area is selected alone whenever page n shows: from the opening,
  // after a click, and after a profile switch shows the profile again.
  auto selected_options = [&] {
    std::string marks;
    // Builds one mark per option, so that "010" proves both that option 1 is selected and that the
    // other two are not.
    for (int n = 0; n < 3; ++n)
      marks += page_.options["mouse_device_seting_option_" + std::to_string(n)] ? '1' : '0';
    return marks;
  };
  open(false);
  EXPECT_EQ(page_.named_tab_page("mouse_device_seting_layout"), 0);
  EXPECT_EQ(selected_options(), "100");
  ASSERT_TRUE(device_->route_setting("mouse_device_seting_option_1", 1, ""));
  EXPECT_EQ(page_.tab_pages["mouse_device_seting_layout"], 1);
  EXPECT_EQ(selected_options(), "010");
  // Showing the profile again must keep the page the user was on and not jump back to page 0.
  device_->apply_profile_to_page();
  EXPECT_EQ(page_.tab_pages["mouse_device_seting_layout"], 1);
  EXPECT_EQ(selected_options(), "010");
  ASSERT_TRUE(device_->route_setting("mouse_device_seting_option_7", 1, ""));
  EXPECT_EQ(selected_options(), "100");
}

TEST_F(MouseDeviceTest, StageNotifiedByTheMouseIsKeptForTheNextWrite) {
  open(false);
  ASSERT_TRUE(device_->open_notification_interface(kDeviceMouse, path(mouse_.wired_name(), 3)));
  // In 0x1132 the lowest four bits are the slot, 2, and the next four are the stage, 3.
  ASSERT_TRUE(mouse_.change_slot(*mouse_.wired, 2, 3));  // 0x1132
  // The notification is handled as work posted to the page, so the posted work has to run before
  // the device's state is checked.
  ASSERT_TRUE(page_.run_posted());
  EXPECT_EQ(device_->last_notification(), 0x1132);
  EXPECT_EQ(device_->active_slot(), 2);
  EXPECT_EQ(device_->stored_block()[12], 3);
  EXPECT_EQ(device_->active_stage(), 3);
  // Any setting that writes the block will do here. The block must carry stage 3 from the mouse;
  // going back to the profile's stage 1 would undo the change made on the mouse.
  ASSERT_TRUE(device_->route_setting("polling_rate_option_1", 1, ""));
  EXPECT_EQ(slot0_block()[12], 3);
}

TEST_F(MouseDeviceTest, StatusPollThroughTheReceiverShowsBatteryAndLink) {
  open(true);
  mouse_.firmware->set_status({57, 1, 0, 0, 9, 0});
  device_->status_poll();
  // The fourth byte arrives as 1 although the mouse reported 0, since it shows the link through
  // the receiver. The other five bytes pass unchanged, and the fifth, 9, also goes out with the
  // message checked below.
  EXPECT_EQ(page_.power, (std::vector<uint8_t>{57, 1, 0, 1, 9, 0}));
  ASSERT_FALSE(page_.messages.empty());
  EXPECT_EQ(page_.messages.back(), std::make_pair(uint32_t{0xD01}, uintptr_t{9}));
}

TEST_F(MouseDeviceTest, ShootingBlockLayoutAndChunks) {
  // The guns are written before the download, which reads them from the user folder.
  write_guns(device_->user_folder(), {10, 0, 5, 20});
  open(false);
  ASSERT_EQ(device_->download_shoot_patterns(), kResultOk);
  const auto block = device_->shoot_block();
  ASSERT_EQ(block.size(), 180u);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
            (std::vector<uint8_t>{0xAA, 0x55, 0xB4, 0x00, 0x04, 0x00}));
  // Header and offsets take 16 + 4 × 2 = 24 bytes. Each gun then needs 4 bytes plus 4 per event:
  // 24 + 44 = 68, 68 + 4 = 72, 72 + 24 = 96, and 96 + 84 = 180 is the total, 0xB4. The gun without
  // events still has its 4-byte head.
  const int offsets[4] = {24, 68, 72, 96};
  const int counts[4] = {10, 0, 5, 20};
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(block[16 + 2 * g] | block[17 + 2 * g] << 8, offsets[g]);
    EXPECT_EQ(block[offsets[g]] | block[offsets[g] + 1] << 8, counts[g]);
  }
  // Gun 3's event 2: delay 2, type 1 with the press bit, button 4.
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 96 + 4 + 8, block.begin() + 96 + 4 + 12),
            (std::vector<uint8_t>{2, 0, 0x81, 4}));
  std::vector<int> lengths;
  for (const auto& r : of_code(mouse_.firmware->received(), CommandCode::WriteShootData))
    lengths.push_back(r[4]);
  // Three full chunks of 56 bytes and a rest of 12 make 180.
  EXPECT_EQ(lengths, (std::vector<int>{56, 56, 56, 12}));
  const auto area = mouse_.firmware->shoot_area();
  EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 180), block);
}

TEST_F(MouseDeviceTest, ShootingThroughTheReceiverAsksForTheLinkBeforeEachCommand) {
  write_guns(device_->user_folder(), {1, 1, 1, 1});
  open(true);
  ASSERT_EQ(device_->download_shoot_patterns(), kResultOk);
  const uint8_t q = code_of(CommandCode::QueryLink);
  // The 34-byte information block comes in two reads of the receiver's 24-byte chunks; the
  // 56-byte shooting block (16 + 8 + 4 × (4 + 4)) goes in one report.
  const uint8_t info = code_of(CommandCode::ReadDeviceInfo);
  // The information block is read again for the download, before BeginConfig. One link question
  // covers both of its reads.
  const std::vector<uint8_t> expected = {q,
                                         info,
                                         info,
                                         q,
                                         code_of(CommandCode::BeginConfig),
                                         q,
                                         code_of(CommandCode::WriteShootData),
                                         q,
                                         code_of(CommandCode::EndConfig)};
  EXPECT_EQ(receiver_codes(), expected);
}

TEST_F(MouseDeviceTest, TheLightEditorKeepsTheStagesInTheBlockAndTheDocument) {
  open(false);
  ASSERT_TRUE(device_->route_setting("DPI_slider_3", 57, ""));
  // The light editor works on the same device and profile object, so it has to send and save the
  // whole block without losing the stages it does not edit.
  lighting::CDeviceLighting lighting(*device_, device_->profile_object());
  LightEffectRecord record = device_->light_record();
  record[light_record::kMode] = 11;
  lighting.SetLightInfo(record);
  ASSERT_EQ(lighting.SendSettings(0, 0), kResultOk);
  ASSERT_TRUE(lighting.SaveProfile());
  const auto block = slot0_block();
  // Mode 11 is driven by the host and goes out as 0xFE.
  EXPECT_EQ(block[1], 0xFE);
  // Stage 3 starts at 14 + 27 = 41, and its x step is at 43.
  EXPECT_EQ(block[14 + 9 * 3 + 2], 57);
  // The editor's call names neither the value for byte 59 nor a screen size. The device fills in 1
  // and the size set by the fixture.
  EXPECT_EQ(block[59], 1);
  EXPECT_EQ(block[60] | block[61] << 8, 1920);
  CMouseProfiledata reread;
  reread.LoadProfile(device_->get_profile_path());
  EXPECT_EQ(reread.GetDpiStages()[3].dpi_x, 57);
  EXPECT_EQ(reread.GetLightInfo()[light_record::kMode], 11);
}

TEST_F(MouseDeviceTest, ALightEditReachesTheProfileWithTheNextSave) {
  open(false);
  LightEffectRecord record = device_->light_record();
  record[light_record::kMode] = 3;
  record[light_record::kGreen] = 0x42;
  device_->SetLightInfo(record);
  // SetLightInfo() is not followed by a save of its own here. The pointer setting saves the
  // profile, and the light record must go with it.
  ASSERT_TRUE(device_->route_setting("pointer_speed_slider", 5, ""));
  // Loading again replaces the record in memory, so the values below have to come from the saved
  // profile.
  device_->load_current_profile();
  EXPECT_EQ(device_->light_record()[light_record::kMode], 3);
  EXPECT_EQ(device_->light_record()[light_record::kGreen], 0x42);
}

// Macros 0..n-1 with the given event counts (presses of key 4 + i, delay i).
void add_macros(const std::filesystem::path& folder, const std::vector<int>& counts) {
  CMacroStore macros(folder);
  macros.Load();
  for (size_t m = 0; m < counts.size(); ++m) {
    ASSERT_TRUE(macros.Add().ok());
    std::vector<MacroEvent> events;
    // The key differs per macro, 4 + m, so an event found in the mouse's memory tells which macro
    // it came from.
    for (int e = 0; e < counts[m]; ++e) events.push_back({1, static_cast<int>(4 + m), true, e});
    // The index m matches the macro just added only while the folder holds no earlier macros.
    ASSERT_TRUE(macros.SaveEvents(static_cast<int>(m), events).ok());
  }
}

KeySlot macro_slot(const KeySlot& base, int macro) {
  // Only the current action of the copy is changed. The rest of the slot stays as it was.
  KeySlot slot = base;
  slot.current.category = kCategoryMacro;
  slot.current.param1 = static_cast<uint8_t>(macro);
  slot.current.param2 = 1;
  return slot;
}

TEST_F(MouseDeviceTest, KeyMapAndMacrosUseDeviceSlotsInFirstUseOrder) {
  add_macros(device_->user_folder(), {3, 1, 2});
  open(false);
  // Key 1 (right, position 1) and key 2 (middle, position 2) use macro 2, key 4 (back, position
  // 3) macro 0: macro 2 goes to device slot 0, macro 0 to slot 1.
  device_->assign_key(1, macro_slot(device_->key_slot(1), 2));
  device_->assign_key(4, macro_slot(device_->key_slot(4), 0));
  device_->assign_key(2, macro_slot(device_->key_slot(2), 2));
  EXPECT_EQ(page_.labelled_slots[4].current.category, kCategoryMacro);
  const std::vector<int> used = device_->list_used_macros();
  EXPECT_EQ(used, (std::vector<int>{2, 0}));
  ASSERT_EQ(device_->write_current_key_map(0), kResultOk);
  const auto map = mouse_.firmware->key_map();
  // The bytes of a macro key are 0x70, the device slot and 1. Positions 1 and 2 both point to slot
  // 0, and position 3 to slot 1.
  EXPECT_EQ(std::vector<uint8_t>(map.begin() + 3, map.begin() + 12),
            (std::vector<uint8_t>{0x70, 0, 1, 0x70, 0, 1, 0x70, 1, 1}));
  // The left button keeps its factory action.
  EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 3),
            (std::vector<uint8_t>{0x10, 0x01, 0x00}));
  // The download gets the same list that gave the slot numbers. In another order, keys would play
  // the wrong macro.
  ASSERT_EQ(device_->download_macros(used), 0);
  const auto area = mouse_.firmware->macro_area();
  // 16 + 2 × 2 offsets, then macro 2 (2 events) at 20 and macro 0 (3 events) at 32: 48 bytes.
  EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 6),
            (std::vector<uint8_t>{0xAA, 0x55, 48, 0, 2, 0}));
  EXPECT_EQ(area[16] | area[17] << 8, 20);
  EXPECT_EQ(area[18] | area[19] << 8, 32);
  EXPECT_EQ(area[20], 2);
  // Second event of macro 2, at 20 + 4 + 4 = 28: delay 1, type 1 with the press bit, key 4 + 2 =
  // 6.
  EXPECT_EQ(std::vector<uint8_t>(area.begin() + 28, area.begin() + 32),
            (std::vector<uint8_t>{1, 0, 0x81, 6}));
}

TEST_F(MouseDeviceTest, MacrosBeyondTheMouseMemoryAreNotSent) {
  // 16 + 18 + 4 × 750 = 3034 bytes against 16 × 128 = 2048: 247 events too many.
  add_macros(device_->user_folder(), {250, 250, 250});
  open(false);
  // The excess is 3034 - 2048 = 986 bytes. At 4 bytes per event that is 246.5, rounded up to 247,
  // and no part of the block is sent.
  EXPECT_EQ(device_->download_macros({0, 1, 2}), 247);
  EXPECT_TRUE(of_code(mouse_.firmware->received(), CommandCode::WriteMacroData).empty());
  // An empty list is a success, with nothing too many.
  EXPECT_EQ(device_->download_macros({}), 0);
}

TEST_F(MouseDeviceTest, AMacroReferenceBeyondTheListFallsBackToTheDefault) {
  add_macros(device_->user_folder(), {1});
  open(false);
  const KeySlot original = device_->key_slot(1);
  // The store holds a single macro, number 0, so a reference to number 3 has no target.
  device_->assign_key(1, macro_slot(original, 3));
  ASSERT_EQ(device_->write_current_key_map(0), kResultOk);
  const auto map = mouse_.firmware->key_map();
  // The mouse gets the key's default action in place of the macro, even before the references are
  // checked.
  EXPECT_EQ(std::vector<uint8_t>(map.begin() + 3, map.begin() + 6),
            (std::vector<uint8_t>{0x10, 0x02, 0x00}));
  // This step repairs the slot itself, putting its current action back to what it was before the
  // assignment.
  device_->check_macro_references();
  EXPECT_EQ(device_->key_slot(1).current, original.current);
}

TEST_F(MouseDeviceTest, KeyMapThroughAnUnlinkedReceiverSendsNothing) {
  open(true);
  // The link drops only after opening, because opening has to read from the mouse.
  mouse_.link->set_linked(false);
  EXPECT_EQ(device_->write_current_key_map(0), kResultNoReply);
  EXPECT_TRUE(mouse_.firmware->received().empty());
}

}  // namespace
}  // namespace zova::test
