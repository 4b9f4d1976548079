// Starting and ending the main window with devices attached, many times over: the device pages,
// their tab timers, notification readers and the discovery worker must all go cleanly at every
// exit (this is the test the address sanitizer build is there for).

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <string>

#include "device/usb_device.h"
#include "platform/debug_sink.h"
#include "shell/device_option.h"
#include "shell/gui_main.h"
#include "shell/main_wnd_fixture.h"
#include "ui/resources.h"

namespace zova::shell {
namespace {

constexpr int kCycles = 100;

bool has_line(const std::string& text) {
  const auto lines = debug_lines();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class MainWndCycleTest : public MainWndFixture {
 protected:
  // Two wired devices keep a cycle short (no receiver link to poll) and still give the window
  // device pages with open interfaces, running readers and tab timers.
  void SetUp() override {
    Prepare({});
    demo_->apply("+keyboard");
    demo_->apply("+mousepad");
  }

  bool BothAttached() const {
    return std::count_if(window_->tabs().begin(), window_->tabs().end(), [](CDeviceOptionUI* tab) {
             return tab->device() != nullptr && tab->device()->command_channel().is_open();
           }) == 2;
  }
};

TEST_F(MainWndCycleTest, StartAndEndWithDevicesManyTimes) {
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    clear_debug_lines();
    Start();
    ASSERT_TRUE(wait_until([&] { return BothAttached(); }, 3000));
    if (cycle % 2 == 0) {
      // The tray's exit: closed first, the event loop runs on until it ends, then deleted.
      window_->exit_program();
      pump(5);
    }
    // Every other cycle the window is deleted while it runs: its controls still have timers.
    delete window_;
    window_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(has_line("抓取设备线程设定退出"));
    EXPECT_FALSE(has_line("所有对象处于非激发状态，超时"));
    EXPECT_FALSE(has_line("线程退出：：对象处于非激发状态，超时"));
  }
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  zova::shell::PrepareResources();
  zova::ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_cn.xml"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
