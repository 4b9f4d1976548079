#pragma once
// The real main window on the offscreen platform against the simulated bus, for the tests of the
// window, its routing and its pages: folders in a temporary directory, the demo bus with nothing
// plugged, a device factory of the test's choice.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/message_endpoint.h"
#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd.h"

namespace zova::shell {

// Runs the event loop until `done` holds; false when `ms` passed first.
inline bool wait_until(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

inline void pump(int ms) {
  wait_until([] { return false; }, ms);
}

class MainWndFixture : public ::testing::Test {
 protected:
  // Folders, device factory and an empty demo bus; call from SetUp.
  void Prepare(DeviceFactory factory) {
    ASSERT_TRUE(runtime_.isValid());
    qputenv("ZOVA_RUNTIME_DIR", runtime_.path().toUtf8());
    qputenv("ZOVA_DATA_HOME", runtime_.path().toUtf8());
    qputenv("ZOVA_CONFIG_HOME", runtime_.path().toUtf8());
    // Whatever the machine's locale, the first start picks the table's first language.
    QLocale::setDefault(QLocale::c());
    SetDeviceFactory(std::move(factory));
    demo_ = std::make_unique<DemoControl>();
    demo_->apply("none");
    demo_->install();
  }

  // Builds and starts the window; returns once the first discovery pass revealed it. Every page
  // is then built, for the tests that look into them. The bound is generous because a sanitizer
  // build on a busy machine takes seconds to show the window.
  void Start(MessageEndpoint* endpoint = nullptr) {
    window_ = new CMainWnd;
    window_->set_quit_on_destroy(false);
    window_->set_endpoint(endpoint);
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("AT42 ZOVA")));
    ASSERT_TRUE(
        wait_until([&] { return window_->first_pass_done() && window_->isVisible(); }, 30000));
    for (CDeviceOptionUI* tab : window_->tabs()) tab->page()->build_controls();
    QCoreApplication::processEvents();
  }

  void TearDown() override {
    if (window_) {
      window_->exit_program();
      delete window_;
    }
    SetDeviceFactory({});
  }

  QTemporaryDir runtime_;
  std::unique_ptr<DemoControl> demo_;
  CMainWnd* window_ = nullptr;
};

}  // namespace zova::shell
