// The keyboard device object end to end against the simulated keyboard, by cable and through the
// receiver: what it reads when it opens, the settings block, the key map and macro block in the
// keyboard's memory, notifications, and the page controls it sets.

#include "models/keyboard/keyboard_device.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "device/sim_device_fixture.h"
#include "models/device_registry.h"
#include "sim/firmware.h"
#include "store/macro_store.h"

namespace zova::test {
namespace {

using namespace std::chrono_literals;
using models::CVornixKeyboardDevice;
namespace lr = light_record;

// Records what the device pushes to its page in plain public members that the tests read directly.
// Queries get fixed answers, so no real window is needed. Only the queue of posted tasks is
// guarded by a mutex; the recorded values are not.
class FakePage : public IDevicePage {
 public:
  bool select_panel_buttons(std::vector<Button>&) override { return false; }
  void set_button_colour(int, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  bool button_preview_visible(int) const override { return false; }
  int find_tab_layout(std::string_view) override { return -1; }
  void select_tab_page(int, int) override {}
  void start_tab_timer(int id, int ms) override { timers.emplace_back(id, ms); }
  void wake_light_publisher() override {}
  void show_power_layout(bool) override {}
  void show_power_status(const std::vector<uint8_t>& block) override { power = block; }
  void post_window_message(uint32_t message, uintptr_t wparam, intptr_t) override {
    messages.emplace_back(message, wparam);
  }
  // Stores the task instead of running it, so a test can check the state before and after the UI
  // thread would have applied it.
  void post_to_ui(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(task));
    changed_.notify_all();
  }
  // Runs the tasks posted so far, after waiting up to a second for at least `count`.
  size_t run_posted(size_t count) {
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate covers tasks posted before the wait began as well as early wake-ups. After a
      // timeout the run goes on with whatever is queued, so callers check the returned number.
      changed_.wait_for(lock, 1s, [&] { return posted_.size() >= count; });
      // Swapping empties the queue under the lock and lets the tasks run after it is released. A
      // task that posts another one would otherwise lock the same non-recursive mutex twice; its
      // new task waits for the next call.
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
  }
  void show_key_labels(const std::vector<KeySlot>& slots,
                       const std::vector<std::string>& names) override {
    labelled.push_back(slots);
    macro_names = names;
  }
  void set_option(std::string_view name, bool selected) override {
    options[std::string(name)] = selected;
  }
  void set_slider(std::string_view name, int value) override { sliders[std::string(name)] = value; }
  // A language lookup that answers with the key itself.
  void set_edit_text(std::string_view name, std::string_view text) override {
    edits[std::string(name)] = std::string(text);
  }
  std::string edit_text(std::string_view name) const override {
    // Uses find because the method is const and a lookup must not create an entry. A name that was
    // not set gives an empty string.
    auto it = edits.find(std::string(name));
    return it == edits.end() ? std::string() : it->second;
  }
  void set_edit_tip(std::string_view name, std::string_view text) override {
    tips[std::string(name)] = std::string(text);
  }
  void show_light_records() override { ++light_shows; }
  // Returns at once with a fixed answer of 1, so an error path does not block the test; the text
  // is kept for checking.
  int message_box(std::string_view text, MessageButtons) override {
    boxes.emplace_back(text);
    return 1;
  }

  std::vector<std::pair<int, int>> timers;
  std::vector<std::pair<uint32_t, uintptr_t>> messages;
  std::vector<std::vector<KeySlot>> labelled;
  std::vector<std::string> macro_names;
  std::map<std::string, bool> options;
  std::map<std::string, int> sliders;
  std::map<std::string, std::string> edits;
  std::map<std::string, std::string> tips;
  int light_shows = 0;
  std::vector<std::string> boxes;
  std::vector<uint8_t> power;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
};

// The keyboard with its notification entry open for the tests.
class TestKeyboard : public CVornixKeyboardDevice {
 public:
  using CVornixUSBDevice::dispatch_notification;
};

// Position of a key index on the simulated keyboard (as its factory key map lays them out).
size_t position_of(int key) {
  // A key missing from the layout gives the number of positions, one past the last valid one, so
  // callers that index with the result must pass a key the keyboard has.
  const auto& keys = sim::keyboard_position_keys();
  return static_cast<size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

// Joins the offset from byte 5 (low) and byte 6 (high): 0x42 and 0x00 give 66, the start of slot
// 2.
uint16_t offset_of(const CommandReport& report) {
  return static_cast<uint16_t>(report[5] | report[6] << 8);
}

// Runs each test against a fresh simulated keyboard and a private data folder. The parameter is
// false for the cable and true for the receiver. Both connections are plugged in each time, and
// the parameter picks the one that open_channel opens.
class KeyboardTest : public SimDevices, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    // The source folder doubles as the program folder, where the factory profile is found. If the
    // variable is missing, the fatal failure in SetUp keeps the test body from running.
    const char* source = std::getenv("ZOVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    home_ = std::filesystem::temp_directory_path() /
            ("zova-kb-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    // The name of a parameterised test contains a slash, so this path has more than one new level
    // and needs create_directories rather than create_directory.
    std::filesystem::create_directories(home_);
    setenv("ZOVA_DATA_HOME", home_.c_str(), 1);
    // Both variables are overwritten for each test before the device is created, which also undoes
    // the change made by the test that points the program folder at a missing path.
    setenv("ZOVA_PROGRAM_DIR", source, 1);
    sim_ = sim::make_sim_keyboard();
    ASSERT_TRUE(sim::plug_wired(*bus_, sim_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, sim_));
    device_ = std::make_unique<TestKeyboard>();
    device_->set_kind(kDeviceKeyboard);
    device_->set_device_name("XML\\DeviceXml\\keyboarddevice.xml");
    device_->set_kind_name("keyboard");
    device_->set_light_list_name("kavor_light");
    device_->set_profile_id("{profile-1}");
    device_->set_key_count(170);
    device_->set_led_count(170);
    device_->set_page(&page_);
  }
  void TearDown() override {
    // The order matters: threads stop before the channels they may use are closed, the device goes
    // before the simulated bus is torn down, and the data folder is removed last.
    device_->stop_threads();
    device_->command_channel().close_all();
    device_.reset();
    SimDevices::TearDown();
    std::filesystem::remove_all(home_);
  }
  bool receiver() const { return GetParam(); }
  // Opens the command channel without telling the device. Tests that examine the opening traffic
  // call this, clear the log and then call device_opened themselves.
  void open_channel() {
    ASSERT_TRUE(open_command(device_->command_channel(),
                             receiver() ? sim_.receiver_name() : sim_.wired_name(), receiver()));
  }
  // Clears the log after opening, so that sent() later returns just the reports caused by the
  // test's own steps.
  void open() {
    open_channel();
    device_->device_opened();
    sim_.firmware->clear_received();
  }
  std::vector<CommandReport> sent(CommandCode code) const {
    return of_code(sim_.firmware->received(), code);
  }
  // The settings block in slot `slot` of the keyboard's parameter memory.
  std::vector<uint8_t> block(int slot) const {
    const auto memory = sim_.firmware->parameter_memory();
    // Slots start 33 bytes apart but 34 bytes are copied, so the last byte returned is also the
    // first byte of the next slot: slot 2 covers bytes 66 to 99. Both iterators must come from the
    // same local object.
    return {memory.begin() + slot * 33, memory.begin() + slot * 33 + 34};
  }
  CKeyboardProfiledata& profile() const {
    // An unchecked downcast that relies on the device holding a keyboard profile. The result is a
    // reference, so changes made through it reach the device's own profile object.
    return static_cast<CKeyboardProfiledata&>(*device_->profile_object());
  }
  // `count` macros in the user's library; macro i has i + 1 events on key 4 + i.
  void make_macros(int count) {
    CMacroStore store(device_->user_folder());
    store.Load();
    for (int i = 0; i < count; ++i) {
      const MacroOpResult added = store.Add();
      ASSERT_TRUE(added.ok());
      std::vector<MacroEvent> events;
      // The third field alternates true and false and the last one grows by 10. Macro 1 gets {10,
      // 5, true, 10} and {10, 5, false, 20}. The differing lengths and keys let the download test
      // tell the macros apart.
      for (int e = 0; e <= i; ++e) events.push_back({10, 4 + i, e % 2 == 0, 10 * (e + 1)});
      ASSERT_TRUE(store.SaveEvents(added.index, events).ok());
    }
  }
  void assign(int key, uint32_t assignment) {
    // Starts from the existing slot and replaces just the current action, so the factory default
    // survives for the cases that fall back to it.
    KeySlot slot = device_->key_slot(key);
    slot.current = KeyActionRecord::from_assignment(static_cast<uint16_t>(key), assignment);
    device_->assign_key(key, slot);
  }
  std::vector<uint8_t> key_map_at(int key) const {
    const auto map = sim_.firmware->key_map();
    const size_t p = position_of(key);
    // The key map holds three bytes per position, not per key index, so the key is translated to
    // its position first.
    return {map[3 * p], map[3 * p + 1], map[3 * p + 2]};
  }

  std::filesystem::path home_;
  sim::SimDevice sim_;
  FakePage page_;
  // Declared after page_ and so destroyed before it, because the device holds a pointer to the
  // page.
  std::unique_ptr<TestKeyboard> device_;
};

// Runs the whole suite twice. The suffix becomes part of the test name and therefore of the data
// folder, which keeps the two runs apart.
INSTANTIATE_TEST_SUITE_P(CableAndReceiver, KeyboardTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Receiver" : "Cable"; });

TEST(KeyboardRegistry, KeyboardRowMakesTheKeyboardClass) {
  auto device = models::make_device(kDeviceKeyboard);
  EXPECT_NE(dynamic_cast<CVornixKeyboardDevice*>(device.get()), nullptr);
}

TEST_P(KeyboardTest, OpeningReadsTheLayoutAndMarksFirstUse) {
  open_channel();
  sim_.firmware->clear_received();
  device_->device_opened();
  const auto reports = sim_.firmware->received();
  // Must be a fatal check, since the lines below index the first two reports and take the last
  // one.
  ASSERT_GE(reports.size(), 5u);
  EXPECT_EQ(reports[0][3], static_cast<uint8_t>(CommandCode::BeginConfig));
  EXPECT_EQ(reports[1][3], static_cast<uint8_t>(CommandCode::ReadDeviceInfo));
  EXPECT_FALSE(sim_.firmware->in_config());
  EXPECT_EQ(device_->command_channel().key_map_length(), 3 * sim::keyboard_position_keys().size());
  // The first-use mark comes last, after the configuration ended, and the keyboard keeps it.
  const auto marks = sent(CommandCode::WriteDeviceInfo);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(reports.back()[3], static_cast<uint8_t>(CommandCode::WriteDeviceInfo));
  EXPECT_EQ(sim_.firmware->device_info()[7], 1);
  EXPECT_EQ(sim_.firmware->writes_outside_config(), 0);
  ASSERT_FALSE(page_.messages.empty());
  EXPECT_EQ(page_.messages.back(), (std::pair<uint32_t, uintptr_t>{0xD02, 1}));
  // Every key index of the keyboard is found at its position; LEDs follow the positions.
  const auto leds = sim_.firmware->led_index();
  // Keys from several parts of the layout are checked. The LED is looked up by position, not by
  // key index, so the two maps have to agree with each other.
  for (int key : {0, 1, 16, 17, 84, 110, 120, 125}) {
    EXPECT_EQ(device_->position_map()[static_cast<size_t>(key)], position_of(key)) << key;
    EXPECT_EQ(device_->led_map()[static_cast<size_t>(key)], leds[position_of(key)]) << key;
  }
  // The simulated keyboard has no blank position: the blank keys have none.
  EXPECT_EQ(device_->position_map()[18], 255);
  EXPECT_EQ(device_->position_map()[169], 255);

  // Opened again: already marked, nothing written.
  sim_.firmware->clear_received();
  device_->device_opened();
  EXPECT_TRUE(sent(CommandCode::WriteDeviceInfo).empty());
}

TEST_P(KeyboardTest, BlankKeysShareTheFirstBlankPosition) {
  // Positions 3 and 7 read 20/00/00: keys 18, 19, 20, 104 and 126-169 all take position 3.
  sim_.firmware->write_key_map(9, {0x20, 0x00, 0x00});
  // Offsets count bytes at three per position, so 9 is position 3 and 21 is position 7. Both
  // writes come before open(), because the position map is built from what is read while opening.
  sim_.firmware->write_key_map(21, {0x20, 0x00, 0x00});
  open();
  for (int key : {18, 19, 20, 104, 126, 169}) {
    EXPECT_EQ(device_->position_map()[static_cast<size_t>(key)], 3) << key;
  }
}

// With 171 positions the map needs 513 bytes, and the device does not request it at all. The
// configuration has already begun by then, so it still has to be ended, and each key is left
// without a position.
TEST_P(KeyboardTest, KeyMapLongerThan512StillEndsTheConfiguration) {
  auto info = sim_.firmware->device_info();
  info[5] = 171;  // 513 bytes
  sim_.firmware->set_device_info(info);
  open_channel();
  sim_.firmware->clear_received();
  device_->device_opened();
  EXPECT_FALSE(sim_.firmware->in_config());
  EXPECT_EQ(sim_.firmware->begin_count(), sim_.firmware->end_count());
  EXPECT_TRUE(sent(CommandCode::ReadKeyMap).empty());
  for (uint8_t p : device_->position_map()) ASSERT_EQ(p, 255);
}

TEST_P(KeyboardTest, ActiveSlotIsReadButSettingsGoToSlotZero) {
  std::vector<uint8_t> slot2 = block(2);
  slot2[20] = 1;  // 6-key mode on in the active block
  slot2[21] = 1;  // Windows key locked
  // Slot 2 starts at 2 × 33 = 66. The block and the active slot are set before the device opens,
  // since it reads them at that moment.
  sim_.firmware->write_parameter_memory(66, slot2);
  sim_.firmware->set_active_slot(2);
  open_channel();
  sim_.firmware->clear_received();
  device_->device_opened();
  const auto reads = sent(CommandCode::ReadProfileData);
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(offset_of(reads[0]), 0);
  EXPECT_EQ(offset_of(reads[1]), 66);
  EXPECT_EQ(device_->active_slot(), 2);
  EXPECT_EQ(device_->get_keyboard_settings().key6_flag, 1);
  EXPECT_EQ(device_->get_keyboard_settings().win_flag, 1);
  EXPECT_TRUE(page_.options["6flag_option"]);

  // Kept to prove at the end that changing a setting leaves the active slot's block untouched.
  const std::vector<uint8_t> before2 = block(2);
  sim_.firmware->clear_received();
  EXPECT_EQ(device_->settings_control_changed("wflag_option", 1), 1);
  for (const auto& w : sent(CommandCode::WriteProfileData)) EXPECT_LT(offset_of(w), 34);
  const auto slot0 = block(0);
  EXPECT_EQ(slot0[0], 0);
  EXPECT_EQ(slot0[19], 1);  // WFlag
  EXPECT_EQ(slot0[20], 1);  // the adopted 6-key flag
  EXPECT_EQ(slot0[21], 1);
  EXPECT_EQ(slot0[9], before2[9]);  // passed through from the stored block
  EXPECT_EQ(block(2), before2);
}

TEST_P(KeyboardTest, HostModeMarkerAndSpeedBothWays) {
  open();
  LightEffectRecord record = profile().GetLightInfo();
  record[lr::kMode] = 29;
  record[lr::kSpeed] = 1;
  device_->SetLightInfo(record);
  // The device and the profile each hold a light record. Both are set, because reading back the
  // marker takes the mode from the profile.
  profile().SetLightInfo(record);
  ASSERT_EQ(device_->SendSettings(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(block(0)[1], 0xFE);
  // Speed is stored reversed, as 4 minus the value: speed 1 is written as 3, and the byte 0
  // written below reads back as speed 4.
  EXPECT_EQ(block(0)[3], 3);

  // Read back: 0xFE keeps the profile's mode, byte 3 = 3 is speed 1; a plain mode code is taken.
  device_->resynchronise();
  EXPECT_EQ(device_->light_record()[lr::kMode], 29);
  EXPECT_EQ(device_->light_record()[lr::kSpeed], 1);
  EXPECT_EQ(profile().GetLightInfo()[lr::kMode], 29);
  std::vector<uint8_t> b = block(0);
  b[1] = 7;
  b[3] = 0;
  sim_.firmware->write_parameter_memory(0, b);
  device_->resynchronise();
  EXPECT_EQ(device_->light_record()[lr::kMode], 7);
  EXPECT_EQ(device_->light_record()[lr::kSpeed], 4);
}

TEST_P(KeyboardTest, MacrosGoToDeviceSlotsInFirstUseOrder) {
  make_macros(8);
  open();
  // The middle byte is the macro number in the library, so 0x700500 is macro 5. In the map sent to
  // the keyboard that byte becomes the macro's slot in the download, while the outer bytes stay.
  assign(1, 0x700500);
  assign(2, 0x700200);
  assign(3, 0x710500);
  // Key 1 puts macro 5 first and key 2 adds macro 2. Key 3 uses macro 5 again, which adds no
  // entry.
  EXPECT_EQ(device_->list_used_macros(), (std::vector<int>{5, 2}));
  // Success is 0 here, whereas write_current_key_map below reports success as 1.
  EXPECT_EQ(device_->download_macros(device_->list_used_macros()), 0);
  ASSERT_EQ(device_->write_current_key_map(0), 1);
  const auto area = sim_.firmware->macro_area();
  // 16 + 2 × 6 + 4 × (6 + 3) = 64 bytes; macro 5 (6 events) first, macro 2 (3 events) second.
  const std::vector<uint8_t> header = {0xAA, 0x55, 64, 0, 2, 0, 0,  0, 0,  0,
                                       0,    0,    0,  0, 0, 0, 20, 0, 48, 0};
  // Byte 2 holds the total size 64, byte 4 the macro count, and bytes 16 and 18 the start of each
  // macro. Macro 5 starts at 20 and takes 4 + 6 × 4 = 28 bytes, so macro 2 starts at 48 and ends
  // at 48 + 4 + 3 × 4 = 64.
  EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 20), header);
  // The event count comes first, then four bytes per event. The first event carries its time 10
  // and key 4 + 5 = 9.
  EXPECT_EQ(std::vector<uint8_t>(area.begin() + 20, area.begin() + 28),
            (std::vector<uint8_t>{6, 0, 0, 0, 10, 0, 0x8A, 9}));
  EXPECT_EQ(std::vector<uint8_t>(area.begin() + 48, area.begin() + 56),
            (std::vector<uint8_t>{3, 0, 0, 0, 10, 0, 0x8A, 6}));
  EXPECT_EQ(key_map_at(1), (std::vector<uint8_t>{0x70, 0, 0}));
  EXPECT_EQ(key_map_at(2), (std::vector<uint8_t>{0x70, 1, 0}));
  EXPECT_EQ(key_map_at(3), (std::vector<uint8_t>{0x71, 0, 0}));
  EXPECT_EQ(key_map_at(4), (std::vector<uint8_t>{0x20, 0x00, 0x3D}));  // untouched F4
  EXPECT_EQ(sim_.firmware->writes_outside_config(), 0);
}

TEST_P(KeyboardTest, MacroBeyondTheListIsSentAsTheDefaultAndCheckedOut) {
  make_macros(7);
  open();
  // Seven macros are numbered 0 to 6, so number 7 is the first one past the end of the list.
  assign(5, 0x700700);
  EXPECT_TRUE(device_->list_used_macros().empty());
  ASSERT_EQ(device_->write_current_key_map(0), 1);
  EXPECT_EQ(key_map_at(5), (std::vector<uint8_t>{0x20, 0x00, 0x3E}));  // F5, its default
  // After this call the default replaces the missing macro in the device's key slot and in the
  // profile's key list alike, not just in the bytes sent.
  device_->check_macro_references();
  EXPECT_EQ(device_->key_slot(5).current.assignment(), 0x20003E);
  EXPECT_EQ(profile().GetKeyList()[5].current.assignment(), 0x20003E);
}

TEST_P(KeyboardTest, MacrosLargerThanTheMemoryAreNotSent) {
  auto info = sim_.firmware->device_info();
  // The capacity counts units of 128 bytes: 6 × 128 = 768. It is set before open() because the
  // device learns it while opening.
  info[6] = 6;  // 768 bytes
  sim_.firmware->set_device_info(info);
  open();
  {
    CMacroStore store(device_->user_folder());
    store.Load();
    const MacroOpResult added = store.Add();
    ASSERT_TRUE(store.SaveEvents(added.index, std::vector<MacroEvent>(200, {10, 4, true, 5})).ok());
  }
  sim_.firmware->clear_received();
  // One macro with 200 events needs 16 + 6 + 4 × 200 = 822 bytes, more than 768. The size is
  // checked before the first write, so the keyboard's macro memory is not left half written.
  EXPECT_EQ(device_->download_macros({0}), 14);  // 822 bytes
  EXPECT_TRUE(sent(CommandCode::WriteMacroData).empty());
  EXPECT_EQ(device_->download_macros({}), 0);
  EXPECT_TRUE(sent(CommandCode::WriteMacroData).empty());
}

TEST_P(KeyboardTest, NothingIsDownloadedWhileClosed) {
  make_macros(1);
  device_->device_opened();  // never opened: no layout, no capacity
  // With no channel open the download returns 0, the same as success, and the key map write
  // returns 0, which is not its success value. Neither shows a message box.
  EXPECT_EQ(device_->download_macros({0}), 0);
  EXPECT_EQ(device_->write_current_key_map(0), 0);
  EXPECT_TRUE(sim_.firmware->received().empty());
  EXPECT_TRUE(page_.boxes.empty());
}

TEST_P(KeyboardTest, SlotNotificationIsAppliedOnTheUiThread) {
  open();
  page_.labelled.clear();
  // The last hex digit matches the slot: 0x1125 selects slot 5 and 0x1003 slot 3. The second
  // notification leaves byte 17 of the stored block as the first one set it.
  device_->dispatch_notification(0x1125, receiver());
  EXPECT_EQ(device_->active_slot(), 0);  // not yet: the page's thread applies it
  ASSERT_EQ(page_.run_posted(1), 1u);
  EXPECT_EQ(device_->active_slot(), 5);
  EXPECT_EQ(device_->stored_block()[17], 2);
  EXPECT_FALSE(page_.labelled.empty());  // the profile went to the page again
  device_->dispatch_notification(0x1003, receiver());
  ASSERT_EQ(page_.run_posted(1), 1u);
  EXPECT_EQ(device_->active_slot(), 3);
  EXPECT_EQ(device_->stored_block()[17], 2);
}

TEST_P(KeyboardTest, SettingsControlsFromTheProfile) {
  open();
  KeyboardSettings s = device_->get_keyboard_settings();
  s.repeat_delay = 3;
  // Outside the four options 0 to 3; the page is expected to select option 0 instead.
  s.polling_rate = 7;
  s.repeat = 20;
  profile().SetKeyboardSettings(s);
  // Saved first, so that the profile loaded on the next line holds these values.
  ASSERT_TRUE(profile().SaveProfile());
  device_->load_current_profile();
  page_.edits["repeat_input_richedit"] = "typed";
  // Opening may already have shown the light records, so the test compares against this count
  // rather than a fixed number.
  const int shows = page_.light_shows;
  device_->apply_profile_to_page();
  // The label joins the language key and the delay. Delay 3 gives 1000 ms and delay 1 gives 500
  // ms, which fits 250 × (delay + 1).
  EXPECT_EQ(page_.edits["repeat_delay_time_label1"], "Repeat_Delay_Time1000ms");
  EXPECT_EQ(page_.edits["repeat_input_richedit"], "");
  EXPECT_EQ(page_.tips["repeat_input_richedit"], "Repeat_input_text");
  EXPECT_EQ(page_.light_shows, shows + 1);
  EXPECT_EQ(page_.sliders["repeat_rate_slider"], 20);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(page_.options["repeat_delay_check_" + std::to_string(n)], n == 3) << n;
    EXPECT_EQ(page_.options["polling_rate_option_" + std::to_string(n)], n == 0) << n;
  }
}

TEST_P(KeyboardTest, SettingsHandlers) {
  open();
  struct Case {
    const char* control;
    int value;
    // Whether the change writes the settings block to the keyboard at once. The repeat delay and
    // rate are just stored in the profile.
    bool sent;
  };
  // For the numbered options the new setting is the digit in the control's name and the value says
  // whether it is selected. For the slider and the flags the value itself is the setting, so 0 is
  // a real change for a flag.
  const Case cases[] = {
      {"polling_rate_option_2", 1, true}, {"repeat_delay_check_1", 1, false},
      {"repeat_rate_slider", 12, false},  {"6flag_option", 1, true},
      {"winlockflag_option", 1, true},    {"wflag_option", 0, true},
  };
  for (const Case& c : cases) {
    sim_.firmware->clear_received();
    EXPECT_EQ(device_->settings_control_changed(c.control, c.value), 1) << c.control;
    EXPECT_EQ(sent(CommandCode::WriteProfileData).empty(), !c.sent) << c.control;
  }
  const KeyboardSettings s = profile().GetKeyboardSettings();
  EXPECT_EQ(s.polling_rate, 2);
  EXPECT_EQ(s.repeat_delay, 1);
  EXPECT_EQ(s.repeat, 12);
  EXPECT_EQ(s.key6_flag, 1);
  EXPECT_EQ(s.win_flag, 1);
  EXPECT_EQ(s.w_flag, 0);
  EXPECT_EQ(block(0)[22], 2);
  EXPECT_EQ(page_.edits["repeat_delay_time_label1"], "Repeat_Delay_Time500ms");
  // The option that lost its selection changes nothing.
  EXPECT_EQ(device_->settings_control_changed("polling_rate_option_1", 0), 0);
  EXPECT_EQ(device_->settings_control_changed("repeat_delay_check_3", 0), 0);
  EXPECT_EQ(profile().GetKeyboardSettings().polling_rate, 2);
  EXPECT_EQ(profile().GetKeyboardSettings().repeat_delay, 1);
  // The numbered options end at 3, so 4 is rejected like an unknown control name.
  EXPECT_EQ(device_->settings_control_changed("polling_rate_option_4", 1), 0);
  EXPECT_EQ(device_->settings_control_changed("other", 1), 0);
}

TEST_P(KeyboardTest, FailedSettingsWriteIsShownAndTheProfileKeepsTheValue) {
  open();
  sim_.firmware->fail_next(0xFF, 10, CommandCode::WriteProfileData);
  EXPECT_NE(device_->settings_control_changed("6flag_option", 1), 1);
  EXPECT_EQ(page_.boxes, (std::vector<std::string>{"message_text_device_write_failed"}));
  // A failed write does not roll the profile back: the user's choice is kept, and exactly one
  // message box reports the failure.
  EXPECT_EQ(profile().GetKeyboardSettings().key6_flag, 1);
}

TEST_P(KeyboardTest, ResetTakesTheFactoryProfile) {
  open();
  assign(1, 0x200004);
  device_->settings_control_changed("6flag_option", 1);
  device_->reset_to_factory_profile();
  EXPECT_EQ(device_->key_slot(1).current.assignment(), 0x20003A);
  EXPECT_EQ(device_->get_keyboard_settings().key6_flag, 0);
  // A second profile object loaded from disk shows that the reset was saved, not just applied in
  // memory.
  CKeyboardProfiledata reread;
  reread.LoadProfile(device_->get_profile_path());
  EXPECT_EQ(reread.GetKeyList()[1].current.assignment(), 0x20003A);
}

// Without a readable factory profile the default buttons change nothing and send nothing.
TEST_P(KeyboardTest, DefaultsWithoutTheFactoryProfileKeepTheProfile) {
  open();
  assign(1, 0x200004);
  device_->settings_control_changed("repeat_rate_slider", 5);
  sim_.firmware->clear_received();
  // Switched only after open(), so the device starts with a normal profile and the factory profile
  // goes missing just for the two calls below.
  setenv("ZOVA_PROGRAM_DIR", (home_ / "no-program").c_str(), 1);
  EXPECT_EQ(device_->restore_factory_profile(), -1);
  EXPECT_FALSE(device_->reset_repeat_settings());
  EXPECT_EQ(device_->key_slot(1).current.assignment(), 0x200004);
  EXPECT_EQ(device_->get_keyboard_settings().repeat, 5);
  CKeyboardProfiledata reread;
  reread.LoadProfile(device_->get_profile_path());
  EXPECT_EQ(reread.GetKeyList()[1].current.assignment(), 0x200004);
  EXPECT_EQ(reread.GetKeyboardSettings().repeat, 5);
  EXPECT_TRUE(sent(CommandCode::WriteKeyMap).empty());
  EXPECT_TRUE(sent(CommandCode::WriteProfileData).empty());
}

TEST_P(KeyboardTest, FailedKeyMapWriteIsShown) {
  open();
  assign(1, 0x200004);
  sim_.firmware->fail_next(0xFF, 20, CommandCode::WriteKeyMap);
  EXPECT_NE(device_->write_current_key_map(0), 1);
  // One box is expected for the whole operation, and the profile still holds the new assignment
  // afterwards.
  EXPECT_EQ(page_.boxes, (std::vector<std::string>{"message_text_device_write_failed"}));
  EXPECT_EQ(profile().GetKeyList()[1].current.assignment(), 0x200004);
}

TEST_P(KeyboardTest, HostLightFrameGoesToEachKeysLed) {
  open();
  LightEffectRecord record = device_->light_record();
  // The mode that the settings block marks as 0xFE; here the colours come from the host's frame
  // entries.
  record[lr::kMode] = 29;
  device_->stop_light_thread();  // the frame is the test's alone
  device_->SetLightInfo(record);
  device_->set_frame_entry(1, pack_frame_entry({0x80, 0x40, 0x20, 0xFF}));
  device_->publish_light_frame();
  const auto frame = sim_.firmware->light_frame();
  // The frame is ordered by LED with three bytes each, so the key goes through its position to its
  // LED.
  const size_t led = sim_.firmware->led_index()[position_of(1)];
  // R × level >> 8 with level 255.
  EXPECT_EQ(frame[3 * led], 0x7F);
  // 0x40 is 64, and 64 × 255 = 16320, which shifted right by 8 gives 63 or 0x3F. Full level
  // therefore still lowers each of these colours by one.
  EXPECT_EQ(frame[3 * led + 1], 0x3F);
  EXPECT_EQ(frame[3 * led + 2], 0x1F);
}

TEST_P(KeyboardTest, StatusPollMarksTheConnection) {
  open();
  sim_.firmware->set_status({90, 1, 0, 0, 7, 0});
  device_->status_poll();
  ASSERT_EQ(page_.power.size(), 6u);
  EXPECT_EQ(page_.power[0], 90);
  // The keyboard reports 0 in this byte in both runs. The device fills in the connection itself: 1
  // through the receiver, 0 by cable.
  EXPECT_EQ(page_.power[3], receiver() ? 1 : 0);
  ASSERT_FALSE(page_.messages.empty());
  // The message carries the 7 from byte 4 of the status.
  EXPECT_EQ(page_.messages.back(), (std::pair<uint32_t, uintptr_t>{0xD01, 7}));
}

}  // namespace
}  // namespace zova::test
