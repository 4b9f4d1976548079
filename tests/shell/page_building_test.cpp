// When the device pages build their controls: the selected page before the window shows, the
// others after its first frame, and any page at once when its device needs it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <memory>
#include <string>
#include <vector>

#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"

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
  // The pages of the connected devices follow once the window has shown its first frame; the
  // mouse's waits for its device.
  ASSERT_TRUE(wait_until(
      [&] { return window_->count_visible().second == 2 && window_->pages_waiting() == 0; },
      30000));
  CDevicePageUI* mouse = nullptr;
  for (CDeviceOptionUI* tab : window_->tabs()) {
    const bool absent = tab->page()->kind() == kDeviceMouse;
    EXPECT_EQ(has_controls(tab->page()), !absent) << tab->page()->kind();
    if (absent) mouse = tab->page();
  }
  ASSERT_NE(mouse, nullptr);
  pump(300);
  EXPECT_FALSE(has_controls(mouse));
  demo_->apply("+mouse");
  EXPECT_TRUE(wait_until([&] { return has_controls(mouse); }, 10000));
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

// Records, for each call the device gets, whether its page's controls were there.
class PageWatchingDevice : public CVornixUSBDevice {
 public:
  void resynchronise() override { calls.push_back(page_built()); }
  bool page_built() const { return watched != nullptr && !watched->controls_waiting(); }
  CDevicePageUI* watched = nullptr;
  std::vector<bool> calls;
};

TEST(PageShellTest, TimersAndDeviceTasksBuildThePageFirstAndOnlyOnce) {
  PageWatchingDevice* device = nullptr;
  const DeviceFactory previous = SetDeviceFactory([&device](int) {
    auto made = std::make_unique<PageWatchingDevice>();
    device = made.get();
    return made;
  });
  {
    CDevicePageUI page(kDeviceKeyboard);
    ASSERT_NE(device, nullptr);
    device->watched = &page;
    int builds = 0;
    page.set_controls_builder([&builds] { ++builds; });
    CDeviceOptionUI tab;
    tab.bind(&page, nullptr, 0, -1);

    // A task the device posts finds the controls built.
    std::vector<bool> task_saw;
    page.post_to_ui([&] { task_saw.push_back(device->page_built()); });
    EXPECT_EQ(builds, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(task_saw, std::vector<bool>{true});
    EXPECT_EQ(builds, 1);

    // So does a timer, and a second look builds nothing more.
    page.set_controls_builder([&builds] { ++builds; });
    EXPECT_TRUE(tab.OnTimer(kResyncTimerId));
    EXPECT_TRUE(tab.OnTimer(kResyncTimerId));
    EXPECT_EQ(device->calls, (std::vector<bool>{true, true}));
    EXPECT_EQ(builds, 2);
    page.build_controls();
    EXPECT_EQ(builds, 2);
  }
  SetDeviceFactory(previous);
}

}  // namespace
}  // namespace zova::shell
