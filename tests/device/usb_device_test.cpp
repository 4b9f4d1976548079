// CVornixUSBDevice without a display: button binding, light frame publishing, host light control,
// switch view, the light thread and the notification readers against the simulated devices.

#include "device/usb_device.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include "device/sim_device_fixture.h"

namespace zova::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Stands in for the window: it records what the device asks of it and answers from fields the test
// fills in. Only the queue of posted tasks is locked, because reader threads post to it. The other
// fields have no lock, so they belong to the test's thread, where run_posted() runs the tasks that
// change them.
class FakePage : public IDevicePage {
 public:
  std::vector<Button> buttons;
  bool has_panel = true;
  std::map<int, std::array<uint8_t, 4>> colours;
  std::set<int> visible;
  // The numbers returned for the two layout names; the switch view test expects them as the first
  // half of its pairs.
  std::map<std::string, int> layouts = {{"device_function_switch", 1},
                                        {"device_key_function_switch", 2}};
  std::vector<std::pair<int, int>> tab_pages;
  // Counts the lookups, so a test can tell whether the device remembers a layout it has found.
  int lookups = 0;
  std::vector<std::pair<int, int>> timers;
  std::vector<bool> power_layout;

  bool select_panel_buttons(std::vector<Button>& out) override {
    // Replaces the caller's list and does not append, so building the page again sees just the
    // current buttons.
    out = buttons;
    return has_panel;
  }
  void set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) override {
    colours[id] = {r, g, b, level};
  }
  bool button_preview_visible(int id) const override { return visible.count(id) != 0; }
  int find_tab_layout(std::string_view name) override {
    ++lookups;
    auto it = layouts.find(std::string(name));
    return it == layouts.end() ? -1 : it->second;
  }
  void select_tab_page(int layout, int page) override { tab_pages.emplace_back(layout, page); }
  void start_tab_timer(int timer_id, int milliseconds) override {
    timers.emplace_back(timer_id, milliseconds);
  }
  void wake_light_publisher() override {}
  void show_power_layout(bool shown) override { power_layout.push_back(shown); }
  void post_window_message(uint32_t, uintptr_t, intptr_t) override {}
  void post_to_ui(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      posted_.push_back(std::move(task));
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    changed_.notify_all();
  }

  // Runs the posted tasks on this (the test's "user-interface") thread; waits up to `wait` for
  // at least `count` of them.
  size_t run_posted(size_t count = 1, std::chrono::milliseconds wait = 2000ms) {
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, wait, [&] { return posted_.size() >= count; });
      // The queue is emptied under the lock but the tasks run after it is released, so a task may
      // post another without a deadlock. Such a task waits for the next call. The result can be
      // more than `count`, or less when the wait ran out.
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
  }
  size_t pending() {
    std::lock_guard<std::mutex> guard(mutex_);
    return posted_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
};

// A device class stand-in: records what the base hands to the kind-specific hooks.
class ProbeDevice : public CVornixUSBDevice {
 public:
  // The threads call hooks overridden here, which use the members below. They must stop before
  // those members are destroyed, which would be too late in the base class's destructor.
  ~ProbeDevice() override { stop_threads(); }

  // Atomic because the light thread raises it while the test reads it.
  std::atomic<int> passes{0};
  std::atomic<int> pass_sleep_ms{0};

  using Event = std::tuple<std::string, int, int>;
  // Waits until `count` events were recorded; returns them.
  std::vector<Event> wait_events(size_t count, std::chrono::milliseconds wait = 2000ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Events are not taken out, so `count` is a total since the device was made, and the second
    // wait in a test asks for 2, not 1. When time runs out, whatever was recorded is returned.
    changed_.wait_for(lock, wait, [&] { return events_.size() >= count; });
    return events_;
  }

 protected:
  void light_thread_pass() override {
    // Counted before the sleep, so a test that sees the number rise knows that the pass is still
    // running.
    passes.fetch_add(1);
    if (pass_sleep_ms.load() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(pass_sleep_ms.load()));
  }
  void on_key_event(int position, int action) override { record("key", position, action); }
  void on_keyboard_notification(int code) override { record("keyboard", code, 0); }
  void on_mouse_notification(int code, bool wired_0x403) override {
    record("mouse", code, wired_0x403 ? 1 : 0);
  }

 private:
  void record(const char* what, int a, int b) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      events_.emplace_back(what, a, b);
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

int count_lines(const std::string& line) {
  const auto lines = debug_lines();
  // Compares whole lines, so a line that merely begins with the text is not counted. The sync
  // message with and without its "TEST" ending are thus separate counts.
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class DeviceTest : public SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    mouse_ = sim::make_sim_mouse();
    pad_ = sim::make_sim_mousepad();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_wired(*bus_, mouse_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, mouse_));
    ASSERT_TRUE(sim::plug_wired(*bus_, pad_));
    // The mouse pad is plugged by cable alone, the other two also through their receivers. The
    // page is set before any test body runs, so even tests without buttons have somewhere to
    // record timers and layouts.
    device_.set_page(&page_);
  }
  void TearDown() override {
    // Threads stop first, then the channels close, and the base class drops the bus last, so no
    // reader or light pass is still at work when its interface goes.
    device_.stop_threads();
    device_.command_channel().close_all();
    SimDevices::TearDown();
  }
  // A named device of `kind` with its command channel open on `sim`.
  void configure(int kind, const sim::SimDevice& sim, bool receiver, int keys, int leds) {
    // The name is needed although its text is not used here: build_page() on a device without one
    // sets both counts to 0 and binds nothing.
    device_.set_device_name("XML\\DeviceXml\\device.xml");
    device_.set_kind(kind);
    device_.set_key_count(keys);
    device_.set_led_count(leds);
    ASSERT_TRUE(open_command(device_.command_channel(),
                             receiver ? sim.receiver_name() : sim.wired_name(), receiver));
    // Forgets whatever opening the channel sent, so tests can compare the number of received
    // reports from zero.
    sim.firmware->clear_received();
  }

  sim::SimDevice keyboard_;
  sim::SimDevice mouse_;
  sim::SimDevice pad_;
  // Declared before the device, so it is destroyed after it: the device keeps a pointer to this
  // page.
  FakePage page_;
  ProbeDevice device_;
};

TEST_F(DeviceTest, ConstructionDefaults) {
  EXPECT_EQ(device_.kind(), kDeviceNone);
  EXPECT_EQ(device_.key_count(), 0);
  EXPECT_EQ(device_.led_count(), 0);
  EXPECT_TRUE(device_.host_light_control());
  EXPECT_TRUE(device_.window_active());
  EXPECT_EQ(device_.get_view(), 1);
  EXPECT_EQ(device_.selector_index(), -1);
  EXPECT_EQ(device_.selected_key(), -1);
  EXPECT_EQ(device_.link_check(), 1);
  EXPECT_FALSE(device_.command_channel().is_open());
  EXPECT_EQ(device_.command_channel().chunk_size(), 24);
}

TEST_F(DeviceTest, BuildPageBindsKeyAndLightButtonsByName) {
  device_.set_device_name("XML\\DeviceXml\\keyboarddevice.xml");
  device_.set_key_count(3);
  device_.set_led_count(4);
  // Names match whatever their case. Refused are an index at or past the count (key_3 of 3,
  // light_4 of 4), a missing or negative number, a non-number, and "keylight", which lacks the
  // prefix. "light_01" counts as LED 1.
  page_.buttons = {{"key_0", 10},   {"KEY_2", 12},    {"key_3", 13},   {"light_0", 20},
                   {"Light_3", 23}, {"light_4", 24},  {"light_x", 25}, {"key_", 26},
                   {"key_-1", 27},  {"keylight", 28}, {"light_01", 21}};
  device_.build_page();
  // The list has a place for each key, not for each button, so key 1, which has no button, shows
  // as -1 between the two found.
  EXPECT_EQ(device_.key_buttons(), (std::vector<int>{10, -1, 12}));
  EXPECT_EQ(device_.light_buttons(), (std::vector<int>{20, 21, -1, 23}));
  const std::array<uint8_t, 4> white = {255, 255, 255, 255};
  EXPECT_EQ(page_.colours[20], white);
  EXPECT_EQ(page_.colours[23], white);
  EXPECT_EQ(page_.colours.count(24), 0u);  // beyond the LED count: not bound
  EXPECT_EQ(page_.colours.count(10), 0u);  // key buttons keep their look
}

TEST_F(DeviceTest, PageWithoutDeviceNameBindsAndSendsNothing) {
  device_.set_kind(kDeviceKeyboard);
  device_.set_key_count(170);
  device_.set_led_count(170);
  ASSERT_TRUE(open_command(device_.command_channel(), keyboard_.wired_name(), false));
  keyboard_.firmware->clear_received();
  page_.buttons = {{"key_0", 1}, {"light_0", 2}};
  device_.build_page();
  // The counts set above are gone: without a name the page build resets them, and both button
  // lists stay empty.
  EXPECT_EQ(device_.key_count(), 0);
  EXPECT_EQ(device_.led_count(), 0);
  EXPECT_TRUE(device_.key_buttons().empty());
  EXPECT_TRUE(device_.light_buttons().empty());
  LightEffectRecord record{};
  record[light_record::kMode] = kHostLightMode;
  device_.SetLightInfo(record);
  device_.device_info()[5] = 122;
  device_.publish_light_frame();
  // On a named keyboard this call sends StartHostLighting, as the next test shows. Here it must
  // stay silent although the channel is open.
  device_.set_host_light_control(true);
  EXPECT_EQ(keyboard_.wired->reports_seen(), 0u);
  EXPECT_TRUE(page_.colours.empty());
}

TEST_F(DeviceTest, HostLightControlOnAKeyboardSendsStartHostLightingOnce) {
  configure(kDeviceKeyboard, keyboard_, false, 170, 170);
  // Host control is on by default, so it goes off first to make the next call a real change. Just
  // that change to on is sent; going off sends nothing before or after it.
  device_.set_host_light_control(false);
  EXPECT_TRUE(keyboard_.firmware->received().empty());
  device_.set_host_light_control(true);
  const auto sent = keyboard_.firmware->received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], static_cast<uint8_t>(CommandCode::StartHostLighting));
  EXPECT_TRUE(keyboard_.firmware->host_lighting());
  device_.set_host_light_control(false);
  EXPECT_EQ(keyboard_.firmware->received().size(), 1u);
}

TEST_F(DeviceTest, HostLightControlOnAMouseSendsNothing) {
  configure(kDeviceMouse, mouse_, false, 11, 15);
  // The same call that makes a keyboard send a report; for the mouse kind it changes state in the
  // host alone.
  device_.set_host_light_control(true);
  EXPECT_TRUE(mouse_.firmware->received().empty());
}

// Entry (R, G, B, level) packed as R | G<<8 | B<<16 | level<<24.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
  // The level is made unsigned before the shift: 128 << 24 is 2^31, which does not fit a signed
  // int. As an example, pack(1, 2, 3, 4) is 0x04030201.
  return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(level) << 24);
}

TEST_F(DeviceTest, PublishStreamsTheFrameInMode11Wired) {
  configure(kDeviceMouse, mouse_, false, 11, 15);
  device_.device_info()[5] = 16;  // key positions
  page_.buttons = {{"light_0", 100}, {"light_1", 101}};
  device_.build_page();
  // Button 101 is bound too but not visible, so its colour must not be set by the publish below.
  page_.visible = {100};
  for (int i = 0; i < 15; ++i) device_.set_frame_entry(i, pack(200, 100, 16 * i, 128));
  LightEffectRecord record{};
  record[light_record::kMode] = kHostLightMode;
  device_.SetLightInfo(record);
  // build_page() has painted the bound buttons white. Without this the preview check would count
  // those colours as well.
  page_.colours.clear();
  device_.publish_light_frame();
  // Preview: only the visible button, with the entry's colour and level.
  EXPECT_EQ(page_.colours.size(), 1u);
  EXPECT_EQ(page_.colours[100], (std::array<uint8_t, 4>{200, 100, 0, 128}));
  const auto sent = mouse_.firmware->received();
  // By cable too the stream is LED count × 3 = 45 bytes (not the 16 key positions × 3).
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], static_cast<uint8_t>(CommandCode::WriteLightFrame));
  EXPECT_EQ(sent[0][4], 45);
  const auto frame = mouse_.firmware->light_frame();
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(frame[3 * i], 100);  // 200 × 128 / 256
    EXPECT_EQ(frame[3 * i + 1], 50);
    // Blue differs per LED, which shows that the order is kept: LED 1 gives 16 × 128 >> 8 = 8, LED
    // 14 gives 224 × 128 >> 8 = 112.
    EXPECT_EQ(frame[3 * i + 2], (16 * i * 128) >> 8);
  }
  EXPECT_EQ(frame[45], 0);  // nothing beyond the LEDs
}

TEST_F(DeviceTest, PublishThroughTheReceiverSendsLedCountBytes) {
  configure(kDeviceMouse, mouse_, true, 11, 15);
  device_.device_info()[5] = 16;
  LightEffectRecord record{};
  record[light_record::kMode] = kHostLightMode;
  device_.SetLightInfo(record);
  device_.publish_light_frame();
  const auto sent = mouse_.firmware->received();
  ASSERT_EQ(sent.size(), 2u);  // 45 bytes: 24 + 21
  // Byte 4 is the length of the piece and byte 5 its offset, so the second report carries 21 bytes
  // from offset 24. By cable the same 45 bytes went out in one report.
  EXPECT_EQ(sent[0][4], 24);
  EXPECT_EQ(sent[1][4], 21);
  EXPECT_EQ(sent[1][5], 24);
}

TEST_F(DeviceTest, KeyboardStreamsOnlyInItsHostModesAtEachKeysLed) {
  configure(kDeviceKeyboard, keyboard_, false, 170, 170);
  device_.device_info()[5] = 200;  // the key positions do not size the stream
  // Key i lights LED 169 − i; key 5 has no LED.
  device_.led_map().assign(170, 0);
  // The order is reversed so that a stream which ignored the map would put key 0 at LED 0 and fail
  // the checks below.
  for (size_t i = 0; i < 170; ++i) device_.led_map()[i] = static_cast<uint8_t>(169 - i);
  // 255 stands for a key without an LED. Key 5 would have lit LED 169 − 5 = 164, so that LED must
  // stay dark although the key's entry is white.
  device_.led_map()[5] = 255;
  for (int i = 0; i < 170; ++i) device_.set_frame_entry(i, pack(255, 255, 255, 255));
  device_.set_frame_entry(0, pack(10, 20, 30, 255));
  LightEffectRecord record{};
  record[light_record::kMode] = kHostLightMode;  // the mouse's host mode: not the keyboard's
  device_.SetLightInfo(record);
  device_.publish_light_frame();
  EXPECT_TRUE(keyboard_.firmware->received().empty());
  // Mode 30 is one of the keyboard's host modes. The same frame that was held back a moment ago is
  // now sent.
  record[light_record::kMode] = 30;
  device_.SetLightInfo(record);
  device_.publish_light_frame();
  size_t total = 0;
  // The frame is split over several reports, so their payload lengths are added up: 170 × 3 = 510.
  for (const auto& r : keyboard_.firmware->received()) total += r[4];
  EXPECT_EQ(total, 510u);  // LED count × 3
  const auto frame = keyboard_.firmware->light_frame();
  // LED 169 starts at byte 169 × 3 = 507. Green follows as 20 × 255 >> 8 = 19.
  EXPECT_EQ(frame[507], 9);  // key 0 at LED 169: 10 × 255 >> 8
  EXPECT_EQ(frame[508], 19);
  // 255 × 255 >> 8 is 254: since the scaling divides by 256, even full level does not give 255.
  EXPECT_EQ(frame[0], 254);      // key 169 at LED 0
  EXPECT_EQ(frame[3 * 164], 0);  // LED 164 belongs to key 5, which has none
}

TEST_F(DeviceTest, LogoButtonPreviewsItsLedWhileItsPreviewIsVisible) {
  configure(kDeviceMouse, mouse_, false, 11, 15);
  // LED 9 is far from entry 0, so the colours expected below tell the logo's entry from that of
  // light_0.
  device_.set_logo_led(9);
  page_.buttons = {{"light_0", 100}, {"Logo", 150}};
  device_.build_page();
  EXPECT_EQ(device_.logo_button(), 150);
  EXPECT_EQ(device_.light_buttons()[0], 100);
  EXPECT_EQ(page_.colours[150], (std::array<uint8_t, 4>{255, 255, 255, 255}));
  device_.set_frame_entry(0, pack(1, 2, 3, 4));
  device_.set_frame_entry(9, pack(90, 80, 70, 60));

  page_.colours.clear();
  // `visible` is still empty, so this publish previews neither button.
  device_.publish_light_frame();  // the logo's preview is not visible
  EXPECT_EQ(page_.colours.count(150), 0u);

  page_.visible = {100, 150};
  device_.publish_light_frame();
  EXPECT_EQ(page_.colours[150], (std::array<uint8_t, 4>{90, 80, 70, 60}));
  EXPECT_EQ(page_.colours[100], (std::array<uint8_t, 4>{1, 2, 3, 4}));

  // Both buttons are still visible, so the empty result comes from host control alone.
  device_.set_host_light_control(false);  // host lighting off: no preview at all
  page_.colours.clear();
  device_.publish_light_frame();
  EXPECT_TRUE(page_.colours.empty());
}

TEST_F(DeviceTest, LogoButtonWithoutALogoLedKeepsItsLook) {
  // -1 is no logo LED; an index beyond the LEDs has no entry to show either.
  configure(kDeviceMouse, mouse_, false, 11, 15);
  // With 15 LEDs the valid entries are 0 to 14, so 15 is the first index past the end.
  for (int logo : {-1, 15}) {
    device_.set_logo_led(logo);
    page_.buttons = {{"logo", 150}};
    page_.colours.clear();
    device_.build_page();
    // Even the white that build_page() gives bound lights is left out here, so the button keeps
    // the look it had.
    EXPECT_EQ(page_.colours.count(150), 0u) << logo;
    page_.visible = {150};
    page_.colours.clear();
    // Every entry gets a colour, so a lookup that slipped to a neighbouring LED would have
    // something to show.
    for (int i = 0; i < 15; ++i) device_.set_frame_entry(i, pack(9, 9, 9, 9));
    device_.publish_light_frame();
    EXPECT_EQ(page_.colours.count(150), 0u) << logo;
  }
}

TEST_F(DeviceTest, PublishOutsideMode11OrWithoutHostControl) {
  configure(kDeviceMouse, mouse_, false, 11, 15);
  device_.device_info()[5] = 16;
  page_.buttons = {{"light_0", 100}};
  device_.build_page();
  page_.visible = {100};
  device_.set_frame_entry(0, pack(1, 2, 3, 4));
  LightEffectRecord record{};
  record[light_record::kMode] = 3;
  // Mode 3 is not a host mode. It holds back the stream but not the preview, which does not depend
  // on the mode.
  device_.SetLightInfo(record);
  page_.colours.clear();
  device_.publish_light_frame();
  EXPECT_EQ(page_.colours[100], (std::array<uint8_t, 4>{1, 2, 3, 4}));  // preview still
  EXPECT_TRUE(mouse_.firmware->received().empty());

  record[light_record::kMode] = kHostLightMode;
  device_.SetLightInfo(record);
  // The mode would now stream, but without host control neither the preview nor the stream runs.
  device_.set_host_light_control(false);
  page_.colours.clear();
  device_.publish_light_frame();
  EXPECT_TRUE(page_.colours.empty());
  EXPECT_TRUE(mouse_.firmware->received().empty());
}

TEST_F(DeviceTest, FrameEntriesOutsideTheFrame) {
  device_.set_led_count(15);
  device_.set_frame_entry(14, 0x11223344);
  // One past the end and -1 are ignored on writing and give 0 on reading; entry 14 must not be
  // disturbed by them.
  device_.set_frame_entry(15, 0x55667788);
  device_.set_frame_entry(-1, 0x55667788);
  EXPECT_EQ(device_.get_frame_entry(14), 0x11223344u);
  EXPECT_EQ(device_.get_frame_entry(15), 0u);
  EXPECT_EQ(device_.get_frame_entry(-1), 0u);
  // Setting the count clears the frame even when the number stays the same.
  device_.set_led_count(15);  // clears
  EXPECT_EQ(device_.get_frame_entry(14), 0u);
  device_.set_led_count(400);
  // A count above 170 is cut to 170, not refused.
  EXPECT_EQ(device_.led_count(), 170);
}

TEST_F(DeviceTest, SwitchViewSelectsTheTabPages) {
  struct Case {
    int kind;
    int view;
    std::vector<std::pair<int, int>> pages;  // (layout, page): 1 function, 2 key function
  };
  // The kind decides as well as the view: view 4 selects function page 3 for a keyboard or mouse,
  // but key page 2 and then function page 0 for a mouse pad. Where two pages are selected, the key
  // function layout comes first.
  const Case cases[] = {
      {kDeviceKeyboard, 1, {{2, 0}, {1, 0}}},
      {kDeviceKeyboard, 2, {{2, 1}, {1, 0}}},
      {kDeviceMouse, 6, {{2, 1}, {1, 0}}},
      {kDeviceKeyboard, 7, {{2, 2}, {1, 0}}},
      {kDeviceKeyboard, 3, {{1, 1}}},
      {kDeviceMouse, 8, {{1, 1}}},
      {kDeviceKeyboard, 5, {{1, 2}}},
      {kDeviceKeyboard, 4, {{1, 3}}},
      {kDeviceMouse, 4, {{1, 3}}},
      {kDeviceMousePad, 4, {{2, 2}, {1, 0}}},
      {kDeviceHeadset, 9, {{2, 0}, {1, 0}}},
  };
  // Each case gets a new page and device, because found layouts are remembered in the device and
  // would upset the lookup count.
  for (const Case& c : cases) {
    FakePage page;
    ProbeDevice device;
    device.set_page(&page);
    device.set_kind(c.kind);
    device.switch_view(c.view);
    // The second call with the same view must select the pages again, so the expected list is
    // doubled. It must not look the layouts up again: two lookups in all, even for a view that
    // uses one layout.
    device.switch_view(c.view);
    EXPECT_EQ(device.get_view(), c.view);
    std::vector<std::pair<int, int>> twice = c.pages;
    twice.insert(twice.end(), c.pages.begin(), c.pages.end());
    EXPECT_EQ(page.tab_pages, twice) << "kind " << c.kind << " view " << c.view;
    EXPECT_EQ(page.lookups, 2);  // each layout looked up once
  }
}

TEST_F(DeviceTest, WindowHiddenNeedsPowerStatus) {
  // Hiding is ignored while the power status is off, and it is not kept for later: after the
  // status comes on, the call has to be made again.
  device_.set_window_hidden(true);
  EXPECT_FALSE(device_.window_hidden());
  device_.set_power_status(true);
  EXPECT_EQ(page_.power_layout, (std::vector<bool>{true}));
  device_.set_window_hidden(true);
  EXPECT_TRUE(device_.window_hidden());
}

TEST_F(DeviceTest, CatalogueRecordGivesKindAndRole) {
  // Rows are taken by their position in the catalogue, so inserting a row before them changes what
  // this test checks.
  HidCatalogueRecord row = hid_catalogue()[2];  // keyboard receiver, type 9
  device_.set_catalogue_record(row);
  EXPECT_EQ(device_.kind(), kDeviceKeyboard);
  EXPECT_EQ(device_.role(), 0);
  device_.set_catalogue_record(hid_catalogue()[7]);  // mouse receiver notifications
  EXPECT_EQ(device_.kind(), kDeviceMouse);
  EXPECT_EQ(device_.role(), 0xFF);
  device_.set_catalogue_record(hid_catalogue()[10]);
  EXPECT_EQ(device_.kind(), kDeviceHeadset);
}

TEST_F(DeviceTest, UserFolderOfTheKind) {
  const auto root = std::filesystem::temp_directory_path() / "zova-usb-device-test";
  std::filesystem::remove_all(root);
  ::setenv("ZOVA_DATA_HOME", root.c_str(), 1);
  // The data folder variable has to be set before the first folder is asked for, so that the test
  // writes under the temporary folder and not in the user's own data.
  device_.set_kind_name("MousePad");
  const auto folder = device_.user_folder();
  EXPECT_EQ(folder, root / "AT42 ZOVA" / "MousePad");
  // The whole root was deleted above, so the folder can exist only because user_folder() created
  // it.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(device_.default_data_folder().filename(), "DefaultData");
  ::unsetenv("ZOVA_DATA_HOME");
  std::filesystem::remove_all(root);
}

// Calls the dispatch the readers use, on the test thread.
class DispatchProbe : public ProbeDevice {
 public:
  using CVornixUSBDevice::dispatch_notification;
};

// Calls the dispatch directly, with no reader thread or bus, and checks its three results for each
// row: the hook called, the timer armed and the code remembered. Boundary codes such as 0x3FF and
// 0x400 are included because the ranges are where a change would go wrong.
TEST(DispatchNotification, UsageTableByKindAndReader) {
  using Event = ProbeDevice::Event;
  const std::optional<Event> none;
  auto key = [](int position, int action) { return Event("key", position, action); };
  auto keyboard = [](int code) { return Event("keyboard", code, 0); };
  auto mouse = [](int code, bool wired_0x403) { return Event("mouse", code, wired_0x403); };
  constexpr bool kWired = false, kReceiver = true;
  // One call and its expected outcome. An empty hook together with a delay of 0 means that the
  // code is ignored.
  struct Row {
    int kind;
    bool receiver;
    int code;
    std::optional<Event> hook;
    int sync_delay_ms;  // 0: no re-synchronise timer
  };
  // In the 0x500 and 0x600 ranges the low byte is the key position and the range gives the action:
  // 0x5FF is position 0xFF with action 1, 0x600 is position 0 with action 2. The mouse has no such
  // split: the whole code goes to its hook.
  const Row rows[] = {
      // Keyboard, both readers alike.
      {kDeviceKeyboard, kWired, 0x000, none, 0},
      {kDeviceKeyboard, kWired, 0x3FF, none, 0},
      {kDeviceKeyboard, kWired, 0x400, none, 0},
      {kDeviceKeyboard, kWired, 0x401, none, 50},
      {kDeviceKeyboard, kReceiver, 0x401, none, 50},
      {kDeviceKeyboard, kWired, 0x402, none, 50},
      {kDeviceKeyboard, kWired, 0x403, keyboard(0x403), 0},
      {kDeviceKeyboard, kReceiver, 0x403, keyboard(0x403), 0},
      {kDeviceKeyboard, kWired, 0x4FF, keyboard(0x4FF), 0},
      {kDeviceKeyboard, kWired, 0x500, key(0, 1), 0},
      {kDeviceKeyboard, kReceiver, 0x5FF, key(0xFF, 1), 0},
      {kDeviceKeyboard, kWired, 0x600, key(0, 2), 0},
      {kDeviceKeyboard, kReceiver, 0x6FF, key(0xFF, 2), 0},
      {kDeviceKeyboard, kWired, 0x700, keyboard(0x700), 0},
      {kDeviceKeyboard, kWired, 0x7FF, keyboard(0x7FF), 0},
      {kDeviceKeyboard, kReceiver, 0x800, keyboard(0x800), 0},
      // Mouse: 0x403 means one thing on the wired reader, another on the receiver's.
      {kDeviceMouse, kWired, 0x3FF, none, 0},
      {kDeviceMouse, kReceiver, 0x400, none, 0},
      {kDeviceMouse, kWired, 0x401, none, 50},
      {kDeviceMouse, kReceiver, 0x402, none, 50},
      {kDeviceMouse, kWired, 0x403, mouse(0x403, true), 0},
      {kDeviceMouse, kReceiver, 0x403, mouse(0x403, false), 0},
      {kDeviceMouse, kWired, 0x404, mouse(0x404, false), 0},
      {kDeviceMouse, kWired, 0x500, mouse(0x500, false), 0},
      {kDeviceMouse, kReceiver, 0x6FF, mouse(0x6FF, false), 0},
      {kDeviceMouse, kWired, 0x7FF, mouse(0x7FF, false), 0},
      {kDeviceMouse, kReceiver, 0x800, mouse(0x800, false), 0},
      // Mouse pad and headset: only the sync request, with the longer delay.
      {kDeviceMousePad, kWired, 0x400, none, 0},
      {kDeviceMousePad, kWired, 0x401, none, 500},
      {kDeviceMousePad, kWired, 0x402, none, 0},
      {kDeviceMousePad, kWired, 0x403, none, 0},
      {kDeviceMousePad, kWired, 0x500, none, 0},
      {kDeviceMousePad, kWired, 0x7FF, none, 0},
      {kDeviceHeadset, kWired, 0x401, none, 500},
      {kDeviceHeadset, kWired, 0x402, none, 0},
      {kDeviceHeadset, kWired, 0x600, none, 0},
      {kDeviceHeadset, kWired, 0x800, none, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << row.kind << (row.receiver ? " receiver" : " wired") << " code 0x"
                 << std::hex << row.code);
    FakePage page;
    DispatchProbe device;
    device.set_page(&page);
    device.set_kind(row.kind);
    device.dispatch_notification(row.code, row.receiver);
    // The hook has already run inside the call above, so no waiting time is needed.
    const auto events = device.wait_events(1, 0ms);
    if (row.hook) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], *row.hook);
    } else {
      EXPECT_TRUE(events.empty());
    }
    // The timer is armed by a task posted to the user interface, not by the dispatch itself. A
    // count of 0 runs whatever is queued without waiting, which also suits rows that post nothing.
    page.run_posted(0, 0ms);
    if (row.sync_delay_ms != 0) {
      EXPECT_EQ(page.timers,
                (std::vector<std::pair<int, int>>{{kResyncTimerId, row.sync_delay_ms}}));
    } else {
      EXPECT_TRUE(page.timers.empty());
    }
    // The code is remembered even when it leads to nothing else, as for 0x3FF.
    EXPECT_EQ(device.last_notification(), row.code);
  }
}

// ---------------------------------------------------------------- threads

TEST_F(DeviceTest, LightThreadRunsOnlyWhileOpenAndNotSynchronised) {
  device_.set_kind(kDeviceKeyboard);
  device_.start_light_thread();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(device_.passes.load(), 0);  // channel closed: idle
  // The opening wakes the thread that rests while the channel is closed.
  device_.command_channel().set_open(true);
  // Called after the channel is marked open, so that the woken thread finds it open and does not
  // go back to rest.
  device_.device_opened();
  std::this_thread::sleep_for(150ms);
  EXPECT_GT(device_.passes.load(), 0);
  device_.command_channel().set_synchronised_lighting(true);
  // Gives a pass that had already begun time to finish and be counted before the number is taken.
  std::this_thread::sleep_for(10ms);
  const int frozen = device_.passes.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(device_.passes.load(), frozen);
  clear_debug_lines();
  const auto start = Clock::now();
  device_.stop_light_thread();
  EXPECT_LT(Clock::now() - start, 200ms);
  const auto lines = debug_lines();
  // Exactly two lines in this order: the thread's own farewell, then the stopping side's note that
  // the thread ended within the time-out.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "KB灯光线程设定退出");
  EXPECT_EQ(lines[1], "线程退出：：对象处于激发状态");
  EXPECT_FALSE(device_.light_thread_running());
}

// Nothing takes the frame of a device whose tab is not shown and which streams nothing: its light
// thread rests, wakes as soon as the tab is shown or a streaming mode starts, and still stops at
// once while resting.
TEST_F(DeviceTest, LightThreadRestsWhileNothingTakesItsFrame) {
  device_.set_device_name("XML\\DeviceXml\\device.xml");
  device_.set_kind(kDeviceMouse);
  device_.set_led_count(4);
  device_.command_channel().set_open(true);
  // The channel is open, so only the unselected tab and the lack of a streaming mode keep this
  // thread at rest.
  device_.set_tab_selected(false);
  device_.start_light_thread();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device_.passes.load(), 0) << "nobody sees or receives this frame";
  device_.set_tab_selected(true);
  const auto shown = Clock::now();
  while (device_.passes.load() == 0 && Clock::now() - shown < 2s) std::this_thread::sleep_for(1ms);
  // The loop gives up after 2 s so that a thread which does not wake fails the test without
  // hanging it; the real limit is 500 ms.
  EXPECT_LT(Clock::now() - shown, 500ms) << "the shown preview wakes the thread at once";
  // Behind another window the preview is not shown either; the streaming mode wakes it.
  device_.set_window_active(false);
  // Lets a pass in progress end before the count is taken as the resting value.
  std::this_thread::sleep_for(30ms);
  const int resting = device_.passes.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device_.passes.load(), resting);
  LightEffectRecord record = device_.light_record();
  record[light_record::kMode] = kHostLightMode;
  // The window is still inactive, so the new mode alone must wake the thread.
  device_.SetLightInfo(record);
  const auto streaming = Clock::now();
  while (device_.passes.load() == resting && Clock::now() - streaming < 2s) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_LT(Clock::now() - streaming, 500ms) << "the streamed mode wakes the thread at once";
  // Resting again, it stops without waiting for its next look.
  record[light_record::kMode] = 0;
  // With the mode back at 0 and the window inactive nothing takes the frame, so the stop below
  // meets a resting thread.
  device_.SetLightInfo(record);
  std::this_thread::sleep_for(30ms);
  const auto start = Clock::now();
  device_.stop_light_thread();
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_FALSE(device_.light_thread_running());
}

// The headset's lights are the host's frame: its light thread runs with its tab unseen.
TEST_F(DeviceTest, HeadsetLightThreadRunsWithItsTabUnseen) {
  device_.set_device_name("XML\\DeviceXml\\device.xml");
  // No light mode is set here, unlike in the mouse test before: for a headset an open channel and
  // host control are enough.
  device_.set_kind(kDeviceHeadset);
  device_.command_channel().set_open(true);
  device_.set_tab_selected(false);
  device_.set_window_active(false);
  device_.start_light_thread();
  const auto start = Clock::now();
  while (device_.passes.load() == 0 && Clock::now() - start < 2s) std::this_thread::sleep_for(1ms);
  EXPECT_GT(device_.passes.load(), 0);
  device_.set_host_light_control(false);  // the device's own lighting: nothing to compute
  std::this_thread::sleep_for(30ms);
  const int resting = device_.passes.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device_.passes.load(), resting);
  device_.stop_light_thread();
}

TEST_F(DeviceTest, LightThreadThatDoesNotEndInTimeIsLeftBehindSafely) {
  {
    ProbeDevice device;
    device.set_kind(kDeviceMouse);
    device.command_channel().set_open(true);
    // Longer than the 1000 ms the stop waits, so the stop must run out of time while this pass
    // sleeps.
    device.pass_sleep_ms = 1400;
    device.start_light_thread();
    while (device.passes.load() == 0) std::this_thread::sleep_for(1ms);
    clear_debug_lines();
    const auto start = Clock::now();
    device.stop_light_thread();
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 990ms);
    // The upper limit lies below the 1400 ms pass, so the stop returned because of its time-out
    // and not because the pass had ended.
    EXPECT_LT(waited, 1300ms);
    EXPECT_EQ(count_lines("线程退出：：对象处于非激发状态，超时"), 1);
    // Destroying the device waits for the running pass, then the thread ends on its own.
  }
  std::this_thread::sleep_for(50ms);
  // The thread still writes its farewell, once, although the stop gave up on it: it was left to
  // finish, not killed.
  EXPECT_EQ(count_lines("MS灯光线程设定退出"), 1);
}

// A device class whose light pass or notification handler outlives its stop time-out. What it
// sees of its own teardown goes to a record outside the object, so a pass that runs on after the
// device class's members are gone is counted even where the memory error itself is not caught.
class SlowDevice : public CVornixUSBDevice {
 public:
  struct Record {
    // Atomic like the other two, since the worker thread and the destroying thread both use them.
    std::atomic<int> started{0};
    std::atomic<bool> members_gone{false};
    std::atomic<int> ran_after_members_gone{0};
  };
  SlowDevice(Record& record, std::chrono::milliseconds work) : record_(record), work_(work) {}
  ~SlowDevice() override {
    // Has to be the first step: it may return only when no hook is running any more, and the flag
    // set next turns any later work into a counted failure.
    stop_threads();
    record_.members_gone = true;  // samples_ is freed right after this
  }

 protected:
  void light_thread_pass() override { slow_work(); }
  void on_keyboard_notification(int /*code*/) override { slow_work(); }

 private:
  void slow_work() {
    // Counted before the sleep, so that the test can destroy the device while the work is under
    // way.
    record_.started.fetch_add(1);
    std::this_thread::sleep_for(work_);
    // Checked after the sleep and before the vector is touched, so a late pass is counted first
    // even if the access below then crashes.
    if (record_.members_gone) record_.ran_after_members_gone.fetch_add(1);
    samples_.back() += 1;  // memory the device class owns
  }
  // A reference, so the record must outlive the device; the tests declare it before the device for
  // that reason.
  Record& record_;
  std::chrono::milliseconds work_;
  std::vector<int> samples_ = std::vector<int>(16);
};

void wait_started(const SlowDevice::Record& record) {
  // Waits for 2 s at most and does not report a failure itself, so callers check `started`
  // afterwards.
  const auto deadline = Clock::now() + 2s;
  while (record.started.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

TEST_F(DeviceTest, DestroyedWhileALightPassOverrunsItsStop) {
  SlowDevice::Record record;
  auto device = std::make_unique<SlowDevice>(record, 1300ms);  // the light stop waits 1000 ms
  device->set_kind(kDeviceMouse);
  device->command_channel().set_open(true);
  device->start_light_thread();
  wait_started(record);
  ASSERT_EQ(record.started.load(), 1);
  clear_debug_lines();
  // The destructor runs here in the middle of the 1300 ms pass: the stop times out after 1000 ms,
  // and the rest of the pass has to be waited for before the members go.
  device.reset();
  EXPECT_EQ(count_lines("线程退出：：对象处于非激发状态，超时"), 1);
  EXPECT_EQ(record.ran_after_members_gone.load(), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(record.started.load(), 1);  // the left-behind thread starts no further pass
  EXPECT_EQ(count_lines("MS灯光线程设定退出"), 1);
}

class ReaderTest : public DeviceTest {
 protected:
  // Opens the notification collection (3) of `sim`'s wired or receiver interface.
  bool open_reader(const sim::SimDevice& sim, bool receiver, int type) {
    // The path is empty when the interface is not on the bus; that counts as a failed open without
    // asking the device.
    const std::string p = path(receiver ? sim.receiver_name() : sim.wired_name(), 3);
    return !p.empty() && device_.open_notification_interface(type, p);
  }
  // Waits until the reader has read once (so it is blocked in its next read).
  static void settle() { std::this_thread::sleep_for(30ms); }
};

TEST_F(ReaderTest, KeyboardSyncRequestArmsTimer1002OnTheUiThread) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  EXPECT_TRUE(device_.notification_channel().is_open());
  settle();
  keyboard_.wired->send_notification(0x401);
  // The reader thread only posts the request. No timer exists until the task runs here, on the
  // test's thread.
  ASSERT_EQ(page_.run_posted(1), 1u);
  EXPECT_EQ(page_.timers, (std::vector<std::pair<int, int>>{{kResyncTimerId, 50}}));
  EXPECT_EQ(device_.last_notification(), 0x401);
  EXPECT_EQ(count_lines("接收到自动添加设备的同步信息要求  TEST"), 1);
  EXPECT_EQ(count_lines("接收到自动添加设备的同步信息要求"), 1);
}

TEST_F(ReaderTest, KeyboardKeyEventsAndOtherCodes) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, true, 9));  // through the receiver
  EXPECT_TRUE(device_.notification_channel().is_24g_mode());
  settle();
  // Four of the five codes reach a hook: 0x505 is key 5 with action 1, 0x60A is key 10 with action
  // 2, and the next two go to the keyboard hook whole. 0x402 comes last and leads to a timer.
  for (uint16_t code : {0x505, 0x60A, 0x1125, 0x403, 0x402}) {
    keyboard_.receiver->send_notification(code);
  }
  const auto events = device_.wait_events(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], ProbeDevice::Event("key", 5, 1));
  EXPECT_EQ(events[1], ProbeDevice::Event("key", 10, 2));
  EXPECT_EQ(events[2], ProbeDevice::Event("keyboard", 0x1125, 0));
  EXPECT_EQ(events[3], ProbeDevice::Event("keyboard", 0x403, 0));
  ASSERT_EQ(page_.run_posted(1), 1u);  // 0x402 is a sync request too
  EXPECT_EQ(page_.timers, (std::vector<std::pair<int, int>>{{kResyncTimerId, 50}}));
}

TEST_F(ReaderTest, Mouse0x403IsWiredSpecific) {
  device_.set_kind(kDeviceMouse);
  ASSERT_TRUE(open_reader(mouse_, false, 2));
  ASSERT_TRUE(open_reader(mouse_, true, 6));
  settle();
  mouse_.wired->send_notification(0x403);
  // The two interfaces have separate reader threads, so each event is awaited before the next is
  // sent; otherwise their order in the list would be left to chance.
  device_.wait_events(1);
  mouse_.receiver->send_notification(0x403);
  device_.wait_events(2);
  mouse_.wired->send_notification(0x1132);
  const auto events = device_.wait_events(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], ProbeDevice::Event("mouse", 0x403, 1));
  EXPECT_EQ(events[1], ProbeDevice::Event("mouse", 0x403, 0));
  // The wired flag goes with the code 0x403 alone: another code from the same cable arrives with
  // 0.
  EXPECT_EQ(events[2], ProbeDevice::Event("mouse", 0x1132, 0));
}

TEST_F(ReaderTest, DeviceSideActionsReachTheHooks) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  settle();
  ASSERT_TRUE(keyboard_.press_key(*keyboard_.wired, 64));
  ASSERT_TRUE(keyboard_.release_key(*keyboard_.wired, 64));
  // Slot 5 and value 2 both show up in the code expected below, 0x1125, and in the simulated
  // memory.
  ASSERT_TRUE(keyboard_.change_slot(*keyboard_.wired, 5, 2));
  const auto events = device_.wait_events(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], ProbeDevice::Event("key", 64, 1));
  EXPECT_EQ(events[1], ProbeDevice::Event("key", 64, 2));
  EXPECT_EQ(events[2], ProbeDevice::Event("keyboard", 0x1125, 0));
  EXPECT_EQ(keyboard_.firmware->active_slot(), 5);
  // The slots lie 33 bytes apart, so the byte checked for slot 5 is 5 × 33 + 17 = 182.
  EXPECT_EQ(keyboard_.firmware->parameter_memory()[5 * 33 + 17], 2);
  ASSERT_TRUE(keyboard_.request_sync(*keyboard_.wired, true));
  ASSERT_EQ(page_.run_posted(1), 1u);
  EXPECT_EQ(device_.last_notification(), 0x402);
}

TEST_F(ReaderTest, MousePadOnlyKnowsTheSyncRequest) {
  device_.set_kind(kDeviceMousePad);
  ASSERT_TRUE(open_reader(pad_, false, 3));
  settle();
  // The two ignored codes go first. One reader handles them in order, so when the task for 0x401
  // arrives the others have already been dealt with and can have added nothing.
  pad_.wired->send_notification(0x402);
  pad_.wired->send_notification(0x505);
  pad_.wired->send_notification(0x401);
  ASSERT_EQ(page_.run_posted(1), 1u);
  EXPECT_EQ(page_.timers, (std::vector<std::pair<int, int>>{{kResyncTimerId, 500}}));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(page_.pending(), 0u);
  EXPECT_TRUE(device_.wait_events(1, 50ms).empty());
  // This line is written for all three notifications, including the two that the mouse pad
  // ignores.
  EXPECT_EQ(count_lines("接收到自动添加设备的同步信息要求  TEST"), 3);
}

TEST_F(ReaderTest, MousePadLeavesAnOpenInterfaceUntouched) {
  device_.set_kind(kDeviceMousePad);
  ASSERT_TRUE(open_reader(pad_, false, 3));
  settle();
  clear_debug_lines();
  // For a mouse pad a second open of the same interface succeeds without doing anything; the
  // keyboard in the next test replaces its reader instead.
  ASSERT_TRUE(open_reader(pad_, false, 3));
  EXPECT_TRUE(debug_lines().empty());  // no reader was stopped
  EXPECT_TRUE(device_.reader_running(false));
}

TEST_F(ReaderTest, KeyboardReopenRestartsTheReader) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  settle();
  clear_debug_lines();
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  // The old reader's farewell shows that it ended before the call returned, so two readers do not
  // share the interface.
  EXPECT_EQ(count_lines("MS 设备同步线程设定退出"), 1);
  settle();
  // Shows that the new reader really reads, not just that a thread exists.
  keyboard_.wired->send_notification(0x1001);
  EXPECT_EQ(device_.wait_events(1).size(), 1u);
}

TEST_F(ReaderTest, ReadersStopPromptlyWhenTheirInterfaceCloses) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  ASSERT_TRUE(open_reader(keyboard_, true, 9));
  settle();
  clear_debug_lines();
  const auto start = Clock::now();
  device_.close_notification_interface(1);
  device_.close_notification_interface(9);
  EXPECT_LT(Clock::now() - start, 200ms);  // well inside the 500 ms stop time-out
  EXPECT_FALSE(device_.reader_running(false));
  EXPECT_FALSE(device_.reader_running(true));
  EXPECT_FALSE(device_.notification_channel().is_open());
  // Closing the receiver's interface also takes back the receiver mode that opening it had set.
  EXPECT_FALSE(device_.notification_channel().is_24g_mode());
  EXPECT_EQ(count_lines("MS 设备同步线程设定退出"), 2);
  EXPECT_EQ(count_lines("线程退出：：对象处于激发状态"), 2);
}

TEST_F(ReaderTest, HeadsetReaderExitLineAndStop) {
  device_.set_kind(kDeviceMousePad);
  ASSERT_TRUE(open_reader(pad_, false, 3));
  settle();
  clear_debug_lines();
  device_.close_notification_interface(3);
  // The mouse pad's reader writes this line without the space that the keyboard's has after "MS".
  // Lines are compared whole, so the two are not mixed up.
  EXPECT_EQ(count_lines("MS设备同步线程设定退出"), 1);
}

TEST_F(ReaderTest, DeviceLostWhileTheReaderWaitsLeavesItIdle) {
  device_.set_kind(kDeviceKeyboard);
  ASSERT_TRUE(open_reader(keyboard_, false, 1));
  settle();
  // The interface disappears under a read without a time limit. The reader has to survive the
  // failed read and wait to be stopped.
  bus_->unplug(keyboard_.wired_name());
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(device_.reader_running(false));  // never ends on its own
  clear_debug_lines();
  const auto start = Clock::now();
  device_.close_notification_interface(1);
  // The idle reader must notice the stop at once, although no read is left for the close to abort.
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_EQ(count_lines("线程退出：：对象处于激发状态"), 1);
}

TEST_F(ReaderTest, DestroyedWhileANotificationHandlerOverrunsItsStop) {
  SlowDevice::Record record;
  auto device = std::make_unique<SlowDevice>(record, 700ms);  // the reader stop waits 500 ms
  device->set_kind(kDeviceKeyboard);
  ASSERT_TRUE(device->open_notification_interface(1, path(keyboard_.wired_name(), 3)));
  settle();
  // 0x1001 goes to the keyboard hook, which here sleeps for 700 ms, longer than the reader's stop
  // waits.
  keyboard_.wired->send_notification(0x1001);
  wait_started(record);
  ASSERT_EQ(record.started.load(), 1);
  clear_debug_lines();
  device.reset();
  EXPECT_EQ(count_lines("线程退出：：对象处于非激发状态，超时"), 1);
  EXPECT_EQ(record.ran_after_members_gone.load(), 0);
  // The simulated keyboard is still plugged in, so this would start the handler again if a reader
  // had outlived its device.
  keyboard_.wired->send_notification(0x1002);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(record.started.load(), 1);
  EXPECT_EQ(count_lines("MS 设备同步线程设定退出"), 1);
}

TEST_F(ReaderTest, OpeningAMissingPathFails) {
  device_.set_kind(kDeviceKeyboard);
  EXPECT_FALSE(device_.open_notification_interface(1, "sim:nothing#vid_320f&pid_5055&mi_01&col03"));
  // A failed open leaves the channel closed, so callers need no clean-up after it.
  EXPECT_FALSE(device_.notification_channel().is_open());
}

}  // namespace
}  // namespace zova::test
