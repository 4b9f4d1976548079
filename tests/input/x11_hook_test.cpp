// The X11 backend against a real X server (Xvfb), with real key presses and clicks sent by
// xdotool: the hook reports them, and the window that has the focus gets no key while the
// keyboard is grabbed. Skipped when Xvfb or xdotool is not installed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "input/device_hook.h"
#include "input/fake_hook_backend.h"
#include "input/x11_hook_backend.h"
#include "input/x11_test_client.h"

namespace zova::input {
namespace {

using testing::RecordingTarget;
using testing::X11TestClient;

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    for (int number = 173; number < 190 && !victim_; ++number) {
      display_ = QStringLiteral(":%1").arg(number);
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) continue;
      server_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("640x480x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!server_.waitForStarted(5000)) continue;
      QElapsedTimer waited;
      waited.start();
      while (!victim_ && waited.elapsed() < 5000 && server_.state() == QProcess::Running) {
        victim_ = X11TestClient::Open(display_.toStdString());
        if (!victim_) QThread::msleep(50);
      }
      if (!victim_) StopServer();
    }
    ASSERT_NE(victim_, nullptr) << "no Xvfb display could be started";
    // The window that has the keyboard focus while the hook runs.
    victim_->CreateFocusedWindow();
    backend_ = X11HookBackend::Open(display_.toStdString());
    ASSERT_NE(backend_, nullptr);
  }

  void TearDown() override {
    hook_.reset();
    backend_.reset();
    victim_.reset();
    StopServer();
  }

  void StopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    server_.waitForFinished(5000);
  }

  void Xdotool(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForFinished(5000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  }

  // Lets the hook read its events until `count` messages arrived (or 5 s passed).
  void WaitForMessages(size_t count) {
    QElapsedTimer waited;
    waited.start();
    while (target_.sent.size() < count && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  int VictimKeyPresses() { return victim_->TakeKeyPresses(); }
  bool CapsLockOn() { return victim_->CapsLockOn(); }

  CDeviceHook& Hook() {
    if (!hook_) {
      hook_ = std::make_unique<CDeviceHook>(std::move(backend_));
    }
    return *hook_;
  }

  QString display_;
  QProcess server_;
  std::unique_ptr<X11TestClient> victim_;
  std::unique_ptr<X11HookBackend> backend_;
  std::unique_ptr<CDeviceHook> hook_;
  RecordingTarget target_;
};

TEST_F(XvfbTest, RecordsRealKeysAndKeepsThemFromTheFocusedWindow) {
  // Without the hook the window gets the key: the check below can see a leak.
  Xdotool({QStringLiteral("key"), QStringLiteral("b")});
  EXPECT_EQ(VictimKeyPresses(), 1);

  ASSERT_TRUE(Hook().Install(0, kModeMacro, &target_, true, true));
  Xdotool({QStringLiteral("key"), QStringLiteral("a")});
  WaitForMessages(2);
  ASSERT_EQ(target_.sent.size(), 2u);
  EXPECT_EQ(target_.sent[0].name, "WM_HOOK_KEY_KBMACRO_MSG");
  EXPECT_EQ(target_.sent[0].wparam, kMsgKeyDown);
  EXPECT_EQ(target_.sent[0].key.scan_code, 0x1Eu);
  EXPECT_EQ(target_.sent[0].key.vk_code, 0x41u);
  EXPECT_EQ(target_.sent[1].wparam, kMsgKeyUp);
  EXPECT_EQ(VictimKeyPresses(), 0);

  // Right Ctrl carries the extended flag (xdotool may add other key events around it).
  Xdotool({QStringLiteral("key"), QStringLiteral("Control_R")});
  WaitForMessages(4);
  bool right_ctrl = false;
  for (size_t i = 2; i < target_.sent.size(); ++i) {
    const KeyboardRecord& key = target_.sent[i].key;
    right_ctrl = right_ctrl || (key.scan_code == 0x1D && (key.flags & kKeyFlagExtended) != 0 &&
                                key.vk_code == 0xA3);
  }
  EXPECT_TRUE(right_ctrl);
  EXPECT_EQ(VictimKeyPresses(), 0);

  // Removed: keys reach the window again.
  Hook().Remove();
  Xdotool({QStringLiteral("key"), QStringLiteral("c")});
  EXPECT_EQ(VictimKeyPresses(), 1);
}

TEST_F(XvfbTest, CapsLockStillTogglesUnderTheGrab) {
  ASSERT_TRUE(Hook().Install(0, kModeSingleKey, &target_, true, true));
  const bool before = CapsLockOn();
  Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
  WaitForMessages(2);
  ASSERT_GE(target_.sent.size(), 1u);
  EXPECT_EQ(target_.sent[0].name, "WM_HOOK_KEY_SINGLEKEY_MSG");
  EXPECT_EQ(target_.sent[0].key.vk_code, kVkCapital);
  EXPECT_NE(CapsLockOn(), before);
}

TEST_F(XvfbTest, MouseButtonsArriveInTheRecordingMode) {
  ASSERT_TRUE(Hook().Install(0, kModeMacroPrevious, &target_, true, true));
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("200"),
           QStringLiteral("click"), QStringLiteral("3")});
  WaitForMessages(2);
  ASSERT_EQ(target_.sent.size(), 2u);
  EXPECT_EQ(target_.sent[0].name, "WM_HOOK_KEY_MSMACROPREVIOUS_MSG");
  EXPECT_EQ(target_.sent[0].wparam, kMsgRButtonDown);
  EXPECT_EQ(target_.sent[0].mouse.x, 100);
  EXPECT_EQ(target_.sent[0].mouse.y, 200);
  EXPECT_EQ(target_.sent[1].wparam, kMsgRButtonUp);
}

TEST_F(XvfbTest, ASecondGrabberMakesInstallFail) {
  // Another client holds the keyboard: the hook reports failure instead of pretending.
  ASSERT_TRUE(victim_->GrabKeyboard());
  EXPECT_FALSE(Hook().Install(0, kModeSingleKey, &target_, true, true));
  EXPECT_FALSE(Hook().keyboard_installed());
}

}  // namespace
}  // namespace zova::input

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
