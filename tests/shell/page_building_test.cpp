// When the device pages build their controls: the selected page before the window shows, any
// other when it is first selected. A connected device opens and runs without its page's
// controls: its profile and lighting are prepared when it first needs them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <memory>
#include <string>
#include <vector>

#include "lighting/light_control_ui.h"
#include "lighting/light_page.h"
#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "shell/pages/device_profile_ui.h"

namespace zova::shell {
namespace {

bool has_controls(const CDevicePageUI* page) {
  return !page->findChildren<QWidget*>().isEmpty();
}

// What the pages held when the window was first shown.
class FirstShowProbe : public QObject {
 public:
  explicit FirstShowProbe(CMainWnd* window) : window_(window) {}
  bool seen = false;
  std::vector<bool> built;  // per tab
  int selected = -1;
  // When set, a waiting page is selected at the first show; whether it then had its controls.
  bool select_waiting = false;
  int selected_waiting = -1;
  bool selected_built = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show && !seen) {
      seen = true;
      selected = window_->selected_tab();
      for (CDeviceOptionUI* tab : window_->tabs()) built.push_back(has_controls(tab->page()));
      if (select_waiting) select_a_waiting_page();
    }
    return false;
  }

 private:
  void select_a_waiting_page() {
    const auto& tabs = window_->tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
      if (!tabs[i]->page()->controls_waiting()) continue;
      selected_waiting = static_cast<int>(i);
      window_->show_tab(selected_waiting, true, true);
      selected_built = has_controls(tabs[i]->page());
      return;
    }
  }

  CMainWnd* window_;
};

class PageBuildingTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return nullptr; });
  }

  // Starts the window with the probe watching; returns once the window is shown.
  void StartProbed() {
    window_ = new CMainWnd;
    window_->set_quit_on_destroy(false);
    probe_ = std::make_unique<FirstShowProbe>(window_);
    window_->installEventFilter(probe_.get());
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("AT42 ZOVA")));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 30000));
  }

  QStackedWidget* DeviceSwitch() const {
    return window_->findChild<QStackedWidget*>(QStringLiteral("device_switch"));
  }

  std::unique_ptr<FirstShowProbe> probe_;
};

TEST_F(PageBuildingTest, NoPageButTheSelectedOneIsBuiltBeforeTheWindowShows) {
  demo_->apply("+keyboard");
  demo_->apply("+mousepad");
  StartProbed();
  ASSERT_TRUE(probe_->seen);
  ASSERT_EQ(probe_->built.size(), 3u);
  int built = 0;
  for (size_t i = 0; i < probe_->built.size(); ++i) {
    if (static_cast<int>(i) != probe_->selected) {
      EXPECT_FALSE(probe_->built[i]) << "tab " << i;
    }
    if (probe_->built[i]) ++built;
  }
  EXPECT_LE(built, 1);
  // Both connected devices open: each has its active profile and its lighting and streams its
  // lights, while the page nobody selected stays without controls.
  ASSERT_TRUE(wait_until(
      [&] {
        if (window_->count_visible().second != 2) return false;
        for (CDeviceOptionUI* tab : window_->tabs()) {
          const CDevicePageUI* page = tab->page();
          if (page->kind() == kDeviceMouse) continue;
          if (!page->device()->light_thread_running()) return false;
        }
        return true;
      },
      30000));
  pump(300);
  int unselected = -1;
  for (size_t i = 0; i < window_->tabs().size(); ++i) {
    CDevicePageUI* page = window_->tabs()[i]->page();
    if (page->kind() == kDeviceMouse) {
      EXPECT_FALSE(page->device()->light_thread_running());
      EXPECT_FALSE(has_controls(page));
      continue;
    }
    EXPECT_FALSE(page->device()->profile_id().empty()) << page->kind();
    EXPECT_NE(page->light_page(), nullptr) << page->kind();
    if (static_cast<int>(i) != window_->selected_tab()) {
      EXPECT_FALSE(has_controls(page)) << page->kind();
      unselected = static_cast<int>(i);
    }
  }
  ASSERT_GE(unselected, 0);
  CDevicePageUI* page = window_->tabs()[static_cast<size_t>(unselected)]->page();
  ASSERT_NE(page->light_page(), nullptr);
  // Its lighting changes while it has no editor (as synchronised lighting does it).
  LightEffectRecord record = page->light_page()->lighting().GetLightInfo();
  const int brightness = record[light_record::kBrightness] == 1 ? 2 : 1;
  record[light_record::kBrightness] = static_cast<std::uint8_t>(brightness);
  page->light_page()->JoinCommonEffect(record[light_record::kMode], record);
  // Selected, it builds its controls, which show the device's active profile and light record.
  window_->show_tab(unselected, true, true);
  ASSERT_TRUE(has_controls(page));
  auto* area = page->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  ASSERT_NE(area->Combo(), nullptr);
  EXPECT_EQ(area->Combo()->currentText(), QStringLiteral("profile1"));
  EXPECT_EQ(area->ActiveIdentifier(), page->device()->profile_id());
  ASSERT_NE(page->light_page()->editor(), nullptr);
  EXPECT_EQ(page->light_page()->editor()->GetBrightness(), brightness);
  // The mouse's page still waits; its device comes and opens without it.
  CDevicePageUI* mouse = nullptr;
  for (CDeviceOptionUI* tab : window_->tabs()) {
    if (tab->page()->kind() == kDeviceMouse) mouse = tab->page();
  }
  ASSERT_NE(mouse, nullptr);
  demo_->apply("+mouse");
  EXPECT_TRUE(wait_until([&] { return mouse->device()->light_thread_running(); }, 10000));
  EXPECT_FALSE(has_controls(mouse));
  EXPECT_FALSE(mouse->device()->profile_id().empty());
}

TEST_F(PageBuildingTest, SelectingAWaitingPageBuildsItAtOnce) {
  demo_->apply("+keyboard");
  window_ = new CMainWnd;
  window_->set_quit_on_destroy(false);
  probe_ = std::make_unique<FirstShowProbe>(window_);
  probe_->select_waiting = true;
  window_->installEventFilter(probe_.get());
  ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("AT42 ZOVA")));
  ASSERT_TRUE(wait_until([&] { return probe_->seen; }, 30000));
  ASSERT_GE(probe_->selected_waiting, 0);
  EXPECT_TRUE(probe_->selected_built);
  EXPECT_EQ(window_->selected_tab(), probe_->selected_waiting);
}

TEST_F(PageBuildingTest, EachTabShowsItsOwnPageBuiltAfterTheWindowShowed) {
  demo_->apply("all");
  Start();
  QStackedWidget* pages = DeviceSwitch();
  ASSERT_NE(pages, nullptr);
  const struct {
    int kind_row;
    int page_kind;
  } kKinds[] = {{0, kDeviceMouse}, {1, kDeviceKeyboard}, {2, kDeviceMousePad}, {3, kDeviceHeadset}};
  for (const auto& k : kKinds) {
    // The mouse's tab shows once its receiver found it linked.
    ASSERT_TRUE(wait_until([&] { return window_->select_kind(k.kind_row); }, 10000)) << k.kind_row;
    QCoreApplication::processEvents();
    auto* shown = qobject_cast<CDevicePageUI*>(pages->currentWidget());
    ASSERT_NE(shown, nullptr) << k.kind_row;
    EXPECT_EQ(shown->kind(), k.page_kind) << k.kind_row;
    QWidget* area = shown->findChild<QWidget*>(QStringLiteral("device_profile_area"));
    ASSERT_NE(area, nullptr) << k.kind_row;
    EXPECT_TRUE(area->isVisible()) << k.kind_row;
  }
}

TEST_F(PageBuildingTest, APageBuiltUnderTheOverlayShowsItsControlsWhenItsDeviceComes) {
  // With nothing plugged the first page (the mouse's) lies shown under the overlay while it is
  // built.
  Start();
  QStackedWidget* pages = DeviceSwitch();
  ASSERT_NE(pages, nullptr);
  auto* first = qobject_cast<CDevicePageUI*>(pages->currentWidget());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind(), kDeviceMouse);
  demo_->apply("+mouse");
  ASSERT_TRUE(wait_until([&] { return window_->select_kind(0); }, 10000));
  QCoreApplication::processEvents();
  ASSERT_EQ(pages->currentWidget(), first);
  QWidget* area = first->findChild<QWidget*>(QStringLiteral("device_profile_area"));
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->isVisible());
}

// Records, for each call the device gets, how many times its page was prepared and whether its
// controls were there.
class PageWatchingDevice : public CVornixUSBDevice {
 public:
  struct Call {
    int prepared;
    bool built;
    bool operator==(const Call&) const = default;
  };
  void resynchronise() override { calls.push_back({*prepares, page_built()}); }
  void apply_profile_to_page() override { shown.push_back({*prepares, page_built()}); }
  bool page_built() const { return watched != nullptr && !watched->controls_waiting(); }
  CDevicePageUI* watched = nullptr;
  const int* prepares = nullptr;
  std::vector<Call> calls;
  std::vector<Call> shown;
};

// A keyboard page shell around a watching device, with counting preparer and builder.
class PageShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetDeviceFactory([this](int) {
      auto made = std::make_unique<PageWatchingDevice>();
      device_ = made.get();
      return made;
    });
    page_ = std::make_unique<CDevicePageUI>(kDeviceKeyboard);
    ASSERT_NE(device_, nullptr);
    device_->watched = page_.get();
    device_->prepares = &prepares_;
    page_->set_device_preparer([this] { ++prepares_; });
    page_->set_controls_builder([this] {
      prepared_at_build_ = prepares_;
      ++builds_;
    });
  }
  void TearDown() override {
    page_.reset();
    SetDeviceFactory(previous_);
  }

  DeviceFactory previous_;
  PageWatchingDevice* device_ = nullptr;
  std::unique_ptr<CDevicePageUI> page_;
  int prepares_ = 0;
  int builds_ = 0;
  int prepared_at_build_ = -1;
};

TEST_F(PageShellTest, TimersAndDeviceTasksPrepareTheDeviceOnceAndBuildNothing) {
  CDeviceOptionUI tab;
  tab.bind(page_.get(), nullptr, 0, -1);
  // A task the device posts finds its page prepared, not built.
  std::vector<int> task_saw;
  page_->post_to_ui([&] { task_saw.push_back(prepares_); });
  EXPECT_EQ(prepares_, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(task_saw, std::vector<int>{1});

  // So does a timer, and a second one prepares nothing more.
  EXPECT_TRUE(tab.OnTimer(kResyncTimerId));
  EXPECT_TRUE(tab.OnTimer(kResyncTimerId));
  const std::vector<PageWatchingDevice::Call> unbuilt{{1, false}, {1, false}};
  EXPECT_EQ(device_->calls, unbuilt);
  EXPECT_EQ(builds_, 0);
  EXPECT_TRUE(device_->shown.empty());

  // Built after the device acted, the controls are shown the device's state, once.
  page_->build_controls();
  page_->build_controls();
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(prepares_, 1);
  EXPECT_EQ(device_->shown, (std::vector<PageWatchingDevice::Call>{{1, true}}));
  page_.reset();  // before the tab it is bound to
}

TEST_F(PageShellTest, APageBuiltBeforeItsDeviceActedIsPreparedFirstAndShowsNothingYet) {
  page_->build_controls();
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(prepared_at_build_, 1);
  // The device opens later and shows its state itself.
  EXPECT_TRUE(device_->shown.empty());
  page_->prepare_device();
  EXPECT_EQ(prepares_, 1);
}

}  // namespace
}  // namespace zova::shell
