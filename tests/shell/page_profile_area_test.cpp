// The profile area of a device page inside the real main window: the page loads the kind's
// profile list, and the area's buttons reach it through the main window's routing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/gui_main.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "store/ui/device_profile_ui.h"
#include "store/ui/profile_seams.h"
#include "ui/resources.h"

namespace zova::shell {
namespace {

class ReloadCountingDevice : public CVornixUSBDevice {
 public:
  int load_current_profile() override {
    ++loads;
    return 1;
  }
  std::atomic<int> loads{0};
};

class AlwaysConfirm : public IProfileMessageBox {
 public:
  int Show(QWidget*, const QString& key, int) override {
    keys.push_back(key);
    return 1;
  }
  std::vector<QString> keys;
};

class PageProfileAreaTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<ReloadCountingDevice>(); });
    Start();
  }

  CDevicePageUI* KeyboardPage() const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      CDevicePageUI* page = tab->page();
      if (page && page->kind() == kDeviceKeyboard) return page;
    }
    return nullptr;
  }
};

TEST_F(PageProfileAreaTest, EveryPageLoadsItsKindsProfileList) {
  for (const char* kind : {"keyboard", "mouse", "MousePad"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(runtime_.path().toStdString()) /
                                        "AT42 ZOVA" / kind / "ProfileList.ini"))
        << kind;
  }
  CDevicePageUI* page = KeyboardPage();
  ASSERT_NE(page, nullptr);
  auto* area = page->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Combo()->count(), 1);
}

TEST_F(PageProfileAreaTest, AddButtonReachesThePageThroughTheRoutingAndTheDeviceReloads) {
  CDevicePageUI* page = KeyboardPage();
  ASSERT_NE(page, nullptr);
  auto* area = page->findChild<CDeviceProfileUI*>();
  ASSERT_NE(area, nullptr);
  auto confirm = std::make_shared<AlwaysConfirm>();
  area->SetMessageBox(confirm);
  auto* device = dynamic_cast<ReloadCountingDevice*>(page->device());
  ASSERT_NE(device, nullptr);
  const int loads_before = device->loads;

  auto* add = page->findChild<QAbstractButton*>(QStringLiteral("device_add_btn"));
  ASSERT_NE(add, nullptr);
  add->click();

  EXPECT_TRUE(wait_until([&] { return area->Combo()->count() == 2; }, 2000));
  EXPECT_EQ(area->Combo()->currentIndex(), 1);
  EXPECT_FALSE(confirm->keys.empty());  // asked before adding
  EXPECT_GT(device->loads, loads_before);
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  zova::shell::PrepareResources();
  return RUN_ALL_TESTS();
}
