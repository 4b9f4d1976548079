// The light-frame timer of a device's tab inside the real main window: it keeps its period while
// the frame changes, rests while it does not, wakes on the next change, and repaints only the
// key buttons whose preview colour or level changed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QScreen>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "main_wnd_fixture.h"
#include "records/device_records.h"
#include "widgets/key_button.h"
#include "widgets/select_panel.h"

namespace zova::shell {
namespace {

// The mouse pad: a lit device by cable whose page has "light_" + n buttons.
constexpr int kPadRow = 2;

// The base device, counting its publications; no effect runs, so only the test writes frames.
class CountingDevice : public CVornixUSBDevice {
 public:
  void light_thread_pass() override {}
  void publish_light_frame() override {
    ++published;
    CVornixUSBDevice::publish_light_frame();
  }
  std::atomic<int> published{0};
};

// Counts the paint events of every key button of a page, by name.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* page) {
    for (auto* key : page->findChildren<widgets::CDeviceKeyButtonUI*>()) {
      key->installEventFilter(this);
    }
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched->objectName()];
    return false;
  }
  int total() const {
    int sum = 0;
    for (const auto& entry : paints) sum += entry.second;
    return sum;
  }
  std::map<QString, int> paints;
};

// Keeps the regions of the paint events a widget receives.
class PaintRegionsOf : public QObject {
 public:
  PaintRegionsOf(QWidget* watched, std::vector<QRegion>& regions) : regions_(regions) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions_.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }

 private:
  std::vector<QRegion>& regions_;
};

class LightPublishTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<CountingDevice>(); });
    demo_->apply("+mousepad");
    Start();
    ASSERT_FALSE(window_->devices(kPadRow).empty());
    pad_ = dynamic_cast<CountingDevice*>(window_->devices(kPadRow)[0]);
    ASSERT_NE(pad_, nullptr);
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->device() == pad_) tab_ = tab;
    }
    ASSERT_NE(tab_, nullptr);
    ASSERT_GT(pad_->led_count(), 2);
    // Opened and published once, then at rest: nothing changes on an idle device.
    ASSERT_TRUE(wait_until([&] { return pad_->published.load() > 0; }, 3000));
    ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 3000));
  }

  // A frame entry written by another thread, as the light thread writes them.
  void write_entry_from_thread(int index, uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
    std::thread([&] { pad_->set_frame_entry(index, pack_frame_entry({r, g, b, level})); }).join();
  }

  CountingDevice* pad_ = nullptr;
  CDeviceOptionUI* tab_ = nullptr;
};

TEST_F(LightPublishTest, AnUnchangedFrameIsNotPublishedAgain) {
  const int at_rest = pad_->published.load();
  pump(300);  // thirty periods by cable
  EXPECT_EQ(pad_->published.load(), at_rest);
  EXPECT_FALSE(tab_->timer_running(kTimerLightFrame));
}

TEST_F(LightPublishTest, AChangedEntryWakesThePublisherWhichRestsAgain) {
  pump(100);  // well over a screen frame since the last repaint: a change is painted at once
  const int at_rest = pad_->published.load();
  write_entry_from_thread(1, 0x10, 0x20, 0x30, 0xFF);
  ASSERT_TRUE(wait_until([&] { return pad_->published.load() > at_rest; }, 2000));
  // Nothing changed while the change was published: the timer rests at once, without another
  // tick to find that out.
  EXPECT_FALSE(tab_->timer_running(kTimerLightFrame));
  pump(100);
  EXPECT_EQ(pad_->published.load(), at_rest + 1);
  // Writing the same value again is no change.
  const int after = pad_->published.load();
  write_entry_from_thread(1, 0x10, 0x20, 0x30, 0xFF);
  pump(200);
  EXPECT_EQ(pad_->published.load(), after);
}

// The wake-up that a change sends to the resting publisher publishes it itself: no timer is
// started for a change that comes a period or more after the last publication.
TEST_F(LightPublishTest, AChangeAfterAQuietPeriodIsPublishedByItsWakeUp) {
  pump(100);
  const int at_rest = pad_->published.load();
  write_entry_from_thread(1, 0x10, 0x20, 0x30, 0xFF);
  // Only the device's posted wake-up runs here; no timer gets a turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(pad_->published.load(), at_rest + 1);
  EXPECT_FALSE(tab_->timer_running(kTimerLightFrame));
}

TEST(LightWakeDelay, PublishesAtOnceOnlyAPeriodAfterTheLastAndNeverSpinsWhileSuspended) {
  struct Case {
    std::optional<int64_t> since;
    int period;
    bool suspended;
    int delay;
  };
  const Case cases[] = {
      {std::nullopt, 10, false, 0},  // nothing published yet
      {10, 10, false, 0},
      {250, 10, false, 0},
      {3, 10, false, 7},
      {0, 10, false, 10},
      {20, 50, false, 30},
      {-5, 10, false, 10},
      // Suspended: the timer ticks each period without publishing, never at 0 ms.
      {3, 10, true, 10},
      {250, 10, true, 10},
      {std::nullopt, 50, true, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LightWakeDelayMs(c.since, c.period, c.suspended), c.delay)
        << (c.since ? *c.since : -1) << " ms since, period " << c.period << ", suspended "
        << c.suspended;
  }
}

// Frames stay a period apart: a change right after a publication waits for the timer.
TEST_F(LightPublishTest, AChangeWithinAPeriodOfTheLastPublicationWaitsForThePeriod) {
  pump(100);
  const int at_rest = pad_->published.load();
  // Started before the first publication, so it covers all the time since that one began.
  QElapsedTimer clock;
  clock.start();
  pad_->set_frame_entry(1, pack_frame_entry({0x10, 0x20, 0x30, 0xFF}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  ASSERT_EQ(pad_->published.load(), at_rest + 1);
  pad_->set_frame_entry(1, pack_frame_entry({0x10, 0x20, 0x30, 0x80}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  if (clock.elapsed() >= kLightFramePeriodWiredMs) GTEST_SKIP() << "the test thread was paused";
  EXPECT_EQ(pad_->published.load(), at_rest + 1) << "two publications within a period";
  EXPECT_TRUE(tab_->timer_running(kTimerLightFrame));
  ASSERT_TRUE(wait_until([&] { return pad_->published.load() >= at_rest + 2; }, 2000));
  // The key's repaint waits for the next screen frame; then the timer rests.
  EXPECT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
}

TEST_F(LightPublishTest, TheHostLightModeStreamsEveryPeriodEvenUnchanged) {
  LightEffectRecord record = pad_->light_record();
  record[light_record::kMode] = kHostLightMode;
  pad_->SetLightInfo(record);
  ASSERT_TRUE(wait_until([&] { return tab_->timer_running(kTimerLightFrame); }, 2000));
  const int start = pad_->published.load();
  pump(500);  // fifty periods by cable; a loaded machine still gets well over ten
  EXPECT_GT(pad_->published.load(), start + 10);
  EXPECT_TRUE(tab_->timer_running(kTimerLightFrame));
}

TEST_F(LightPublishTest, OnlyTheKeyWhoseColourChangedIsRepainted) {
  window_->select_kind(kPadRow);
  ASSERT_TRUE(tab_->is_selected());
  CDevicePageUI* page = tab_->page();
  ASSERT_TRUE(wait_until([&] { return page->isVisible(); }, 2000));
  pad_->set_window_active(true);
  pump(200);  // the repaints of showing the page are done
  PaintCounter counter(page);
  auto* light_2 = ui::WindowImplBase::FindSubControlByName<widgets::CDeviceKeyButtonUI>(
      page, QStringLiteral("light_2"));
  ASSERT_NE(light_2, nullptr);

  write_entry_from_thread(2, 0xFF, 0x00, 0x00, 0x80);
  ASSERT_TRUE(wait_until([&] { return counter.total() > 0; }, 2000));
  pump(100);
  EXPECT_EQ(counter.paints[QStringLiteral("light_2")], 1);
  EXPECT_EQ(counter.total(), 1) << "other keys were repainted";
  EXPECT_EQ(light_2->GetLightLevel(), 0x80);

  // The level alone changes: that key again, nothing else.
  write_entry_from_thread(2, 0xFF, 0x00, 0x00, 0x40);
  ASSERT_TRUE(wait_until([&] { return counter.total() > 1; }, 2000));
  pump(100);
  EXPECT_EQ(counter.paints[QStringLiteral("light_2")], 2);
  EXPECT_EQ(counter.total(), 2);
}

// A frame that changes faster than the screen shows it: the key is repainted at most once per
// screen frame, and the last change is painted before the timer rests.
TEST_F(LightPublishTest, AChangingPreviewRepaintsAtMostOncePerScreenFrame) {
  window_->select_kind(kPadRow);
  CDevicePageUI* page = tab_->page();
  ASSERT_TRUE(wait_until([&] { return page->isVisible(); }, 2000));
  pad_->set_window_active(true);
  pump(200);
  ASSERT_NE(page->screen(), nullptr);
  const qreal rate = page->screen()->refreshRate() >= 1 ? page->screen()->refreshRate() : 60;
  PaintCounter counter(page);
  auto* light_2 = ui::WindowImplBase::FindSubControlByName<widgets::CDeviceKeyButtonUI>(
      page, QStringLiteral("light_2"));
  ASSERT_NE(light_2, nullptr);

  // A new level every 2 ms for a second: every 10 ms tick by cable finds a change.
  std::atomic<bool> done{false};
  std::atomic<int> last_level{0};
  QElapsedTimer clock;
  clock.start();
  std::thread writer([&] {
    for (int i = 1; clock.elapsed() < 1000; ++i) {
      const int level = 1 + i % 250;
      pad_->set_frame_entry(2, pack_frame_entry({0xFF, 0x00, 0x00, static_cast<uint8_t>(level)}));
      last_level = level;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
  });
  while (!done) pump(20);
  writer.join();
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  const int paints = counter.paints[QStringLiteral("light_2")];
  EXPECT_GT(paints, 0);
  EXPECT_LE(paints, static_cast<int>(seconds * rate) + 2) << "over " << seconds << " s";
  // Once the frame stops changing, the last level is shown and nothing is left to paint.
  ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
  EXPECT_EQ(light_2->GetLightLevel(), last_level.load());
  EXPECT_FALSE(page->repaint_pending());
}

TEST_F(LightPublishTest, AHiddenWindowRepaintsNothing) {
  window_->select_kind(kPadRow);
  pad_->set_window_active(true);
  CDevicePageUI* page = tab_->page();
  ASSERT_TRUE(wait_until([&] { return page->isVisible(); }, 2000));
  pump(200);
  PaintCounter counter(page);
  window_->hide();
  const int at_rest = pad_->published.load();
  write_entry_from_thread(2, 0x00, 0xFF, 0x00, 0xFF);
  // The frame is still published (the device may stream it) but no key is painted.
  ASSERT_TRUE(wait_until([&] { return pad_->published.load() > at_rest; }, 2000));
  pump(100);
  EXPECT_EQ(counter.total(), 0);
}

TEST_F(LightPublishTest, AnUnselectedTabRestsWhileFramesChangeAndShowsTheLastOnceSelected) {
  window_->select_kind(kPadRow);
  pad_->set_window_active(true);
  CDevicePageUI* page = tab_->page();
  ASSERT_TRUE(wait_until([&] { return page->isVisible(); }, 2000));
  ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
  tab_->set_selected(false);
  pump(100);
  ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
  const int at_rest = pad_->published.load();
  // Nothing shows these: the timer stays at rest.
  write_entry_from_thread(2, 0x00, 0x00, 0xFF, 0x10);
  write_entry_from_thread(2, 0x00, 0x00, 0xFF, 0x20);
  pump(200);
  EXPECT_EQ(pad_->published.load(), at_rest);
  EXPECT_FALSE(tab_->timer_running(kTimerLightFrame));
  // Selected again: the last frame is published at once.
  tab_->set_selected(true);
  ASSERT_TRUE(wait_until([&] { return pad_->published.load() > at_rest; }, 2000));
  auto* light_2 = ui::WindowImplBase::FindSubControlByName<widgets::CDeviceKeyButtonUI>(
      page, QStringLiteral("light_2"));
  ASSERT_NE(light_2, nullptr);
  EXPECT_EQ(light_2->GetLightLevel(), 0x20);
}

TEST_F(LightPublishTest, AnInactiveWindowStillStreamsTheHostLightMode) {
  pad_->set_window_active(false);  // a change: published once more, then at rest
  pump(100);
  ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
  const int at_rest = pad_->published.load();
  write_entry_from_thread(3, 0x01, 0x02, 0x03, 0xFF);
  pump(200);
  EXPECT_EQ(pad_->published.load(), at_rest) << "nothing shows or streams this frame";
  LightEffectRecord record = pad_->light_record();
  record[light_record::kMode] = kHostLightMode;
  pad_->SetLightInfo(record);
  ASSERT_TRUE(wait_until([&] { return tab_->timer_running(kTimerLightFrame); }, 2000));
  const int start = pad_->published.load();
  pump(500);
  EXPECT_GT(pad_->published.load(), start + 10);
}

// The headset's lights show the host's frame: a change reaches its light registers with its tab
// unselected and the window behind another, and an unchanged frame lets the timer rest.
class HeadsetStreamTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<CountingDevice>(); });
    Start();
    demo_->apply("+headset");
    ASSERT_TRUE(wait_until([&] { return (tab_ = HeadsetTab()) && tab_->shown(); }, 5000));
    headset_ = tab_->device();
    ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 3000));
  }
  CDeviceOptionUI* HeadsetTab() const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kDeviceHeadset) return tab;
    }
    return nullptr;
  }
  CDeviceOptionUI* tab_ = nullptr;
  CVornixUSBDevice* headset_ = nullptr;
};

TEST_F(HeadsetStreamTest, AChangeReachesTheHeadsetWithItsTabUnseen) {
  tab_->set_selected(false);
  headset_->set_window_active(false);
  pump(100);
  ASSERT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
  // Each component scaled by the level: 200, 100, 50 at level 128 are 100, 50, 25; then
  // 40, 80, 120 at level 64 are 10, 20, 30.
  auto& sim = *demo_->headset().wired;
  const auto reaches = [&](uint32_t entry, std::array<uint8_t, 3> expected) {
    std::thread([&] { headset_->set_frame_entry(4, entry); }).join();
    return wait_until(
        [&] { return sim.headset_led(0, 4) == expected && sim.headset_led(1, 4) == expected; },
        2000);
  };
  EXPECT_TRUE(reaches(pack_frame_entry({200, 100, 50, 128}), {100, 50, 25}));
  pump(300);
  EXPECT_TRUE(reaches(pack_frame_entry({40, 80, 120, 64}), {10, 20, 30}));
  // Sent once: the timer rests again until the next change.
  EXPECT_TRUE(wait_until([&] { return !tab_->timer_running(kTimerLightFrame); }, 2000));
}

// The keyboard previews its frame on the key buttons of its light view; in its other views the
// keys show no light.
class KeyboardPreviewTest : public MainWndFixture {
 protected:
  static constexpr int kKeyboardRow = 1;
  void SetUp() override {
    Prepare([](int) { return std::make_unique<CountingDevice>(); });
    demo_->apply("+keyboard");
    Start();
    ASSERT_FALSE(window_->devices(kKeyboardRow).empty());
    keyboard_ = window_->devices(kKeyboardRow)[0];
  }
  void write_entry_from_thread(int index, uint8_t r, uint8_t g, uint8_t b) {
    std::thread([&] {
      keyboard_->set_frame_entry(index, pack_frame_entry({r, g, b, 0xFF}));
    }).join();
  }
  CVornixUSBDevice* keyboard_ = nullptr;
};

TEST_F(KeyboardPreviewTest, KeysShowTheFrameInTheLightViewOnly) {
  ASSERT_TRUE(window_->select_kind(kKeyboardRow));
  keyboard_->set_window_active(true);
  keyboard_->switch_view(0);  // the light view
  auto* page = dynamic_cast<CDevicePageUI*>(keyboard_->page());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(wait_until([&] { return page->light_view_shown(); }, 3000));
  auto* key = ui::WindowImplBase::FindSubControlByName<widgets::CDeviceKeyButtonUI>(
      page, QStringLiteral("key_1"));
  ASSERT_NE(key, nullptr);

  write_entry_from_thread(1, 0xFF, 0x00, 0x00);
  EXPECT_TRUE(wait_until(
      [&] { return key->IsLightShown() && key->GetPreviewColor() == QColor(0xFE, 0, 0); }, 3000))
      << key->GetPreviewColor().name().toStdString();

  keyboard_->switch_view(2);  // the key view
  write_entry_from_thread(1, 0x00, 0xFF, 0x00);
  EXPECT_TRUE(wait_until([&] { return !key->IsLightShown(); }, 3000));
}

// A frame that changes every key of the light view repaints the keys' panel as one area: the
// panel's opaque backdrop (its background below the keys) is repainted as one rectangle around
// the keys, not as a rectangle per key, and every key once.
TEST_F(KeyboardPreviewTest, AFrameThatChangesEveryKeyRepaintsThePanelAsOneArea) {
  ASSERT_TRUE(window_->select_kind(kKeyboardRow));
  keyboard_->set_window_active(true);
  keyboard_->switch_view(0);
  auto* page = dynamic_cast<CDevicePageUI*>(keyboard_->page());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(wait_until([&] { return page->light_view_shown(); }, 3000));
  pump(300);  // the repaints of showing the page are done
  auto* panel = page->findChild<widgets::CSelectPanelUI*>();
  ASSERT_NE(panel, nullptr);
  QWidget* backdrop = nullptr;
  QRect keys_area;
  for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<widgets::CDeviceKeyButtonUI*>(child)) {
      if (child->isVisible()) keys_area |= child->geometry();
    } else if (child->testAttribute(Qt::WA_OpaquePaintEvent)) {
      backdrop = child;
    }
  }
  ASSERT_NE(backdrop, nullptr);
  std::vector<QRegion> backdrop_paints;
  PaintRegionsOf watch(backdrop, backdrop_paints);
  PaintCounter counter(page);

  std::thread([&] {
    for (int i = 0; i < keyboard_->key_count(); ++i) {
      keyboard_->set_frame_entry(i, pack_frame_entry({0x20, 0x90, 0xE0, 0xC0}));
    }
  }).join();
  ASSERT_TRUE(wait_until([&] { return !backdrop_paints.empty(); }, 3000));
  pump(100);
  ASSERT_EQ(backdrop_paints.size(), 1u);
  const QRect under(backdrop->mapTo(panel, QPoint(0, 0)), backdrop->size());
  EXPECT_EQ(backdrop_paints[0], QRegion(keys_area.intersected(under).translated(-under.topLeft())));
  for (auto* key : panel->findChildren<widgets::CDeviceKeyButtonUI*>(Qt::FindDirectChildrenOnly)) {
    if (!key->isVisible()) continue;
    EXPECT_EQ(counter.paints[key->objectName()], 1) << key->objectName().toStdString();
  }
}

}  // namespace
}  // namespace zova::shell
