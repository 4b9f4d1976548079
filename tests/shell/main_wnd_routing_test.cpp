// The routing through the real main window (offscreen, simulated bus, no device plugged): every
// notification row and window message reaches its owner, suspend and resume, tray toggle,
// display scale, and the settings and about windows from the tray menu.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "device/usb_device.h"
#include "platform/debug_sink.h"
#include "shell/demo_control.h"
#include "shell/device_page_ui.h"
#include "shell/dialogs/about_wnd.h"
#include "shell/dialogs/set_wnd.h"
#include "shell/language/skin_frame.h"
#include "shell/main_wnd.h"
#include "shell/main_wnd_fixture.h"
#include "shell/registered_messages.h"
#include "shell/routing/shell_routing.h"
#include "ui/resources.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

// Records what the owners of other features receive, on every page kind.
struct Recorder {
  void Attach(ShellRouting& routing) {
    for (int o = 0; o < static_cast<int>(RouteOwner::kCount); ++o) {
      routing.SetOwner(static_cast<RouteOwner>(o), kAnyPage,
                       [this](const RouteEvent& ev) { events.push_back(ev); });
    }
  }
  std::vector<RouteEvent> Of(RouteOwner owner, const char* type = nullptr) const {
    std::vector<RouteEvent> out;
    for (const RouteEvent& ev : events)
      if (ev.owner == owner && (!type || ev.type == QLatin1String(type))) out.push_back(ev);
    return out;
  }
  std::vector<RouteEvent> events;
};

class MainWndRoutingTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<CVornixUSBDevice>(); });
    Start();
    routing_ = &window_->routing();
    rec_.Attach(*routing_);
    routing_->SetMessageBox([this](const QString& key) {
      boxes_.push_back(key);
      return 1;
    });
    routing_->SetLauncher(std::make_unique<SystemLauncher>(
        [](LaunchTarget) { return std::vector<LaunchCommand>{{"zova-test-none"}}; },
        "/nonexistent"));
    routing_->SetMonitorSizeSource([this] { return monitor_; });
  }
  bool Notify(const QString& type, const QString& name) {
    QPushButton sender;
    sender.setObjectName(name);
    ui::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &sender;
    const int before = routing_->routed_count();
    window_->Notify(msg);
    return routing_->routed_count() != before;
  }
  void Message(std::uint32_t id, std::uintptr_t w = 0, std::intptr_t l = 0, QByteArray data = {}) {
    bool handled = false;
    window_->HandleMessage(ui::TMessage{id, w, l, std::move(data)}, handled);
  }
  void ShowAgain() {
    window_->ShowWindow(true);
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !window_->isMinimized(); }, 2000));
  }

  ShellRouting* routing_ = nullptr;
  Recorder rec_;
  std::vector<QString> boxes_;
  QSize monitor_{1366, 768};
};

std::string MemberName(const RouteRow& row) {
  if (row.rule == NameRule::kAny) return "any_control";
  if (row.rule == NameRule::kFamily) return std::string(row.name) + "12";
  return std::string(row.name);
}

// Rows the routing gives to the main window's own state (window init, the selector tabs): their
// effects are tested in main_wnd_test.
bool MainWindowOwnsFirst(const RouteRow& row) {
  return row.owner == RouteOwner::kWindowInit || row.owner == RouteOwner::kDeviceTabs;
}

TEST_F(MainWndRoutingTest, EveryNotificationRowReachesItsOwner) {
  for (const RouteRow& row : notification_routes()) {
    if (MainWindowOwnsFirst(row) || row.owner == RouteOwner::kPassOn) continue;
    if (row.owner == RouteOwner::kSettingsWindow) continue;  // modal: its own test below
    if (row.owner == RouteOwner::kHideToTray) continue;      // ends the program here: below
    const QString name = QString::fromStdString(MemberName(row));
    const QString type =
        QString::fromUtf8(row.type.data(), static_cast<qsizetype>(row.type.size()));
    const std::string what = std::string(row.type) + " " + name.toStdString();
    if (row.owner == RouteOwner::kFirstWindowSize) continue;  // taken once at start: below
    const size_t before = rec_.events.size();
    const size_t owner_before = rec_.Of(row.owner).size();
    EXPECT_TRUE(Notify(type, name)) << what;
    EXPECT_EQ(routing_->last_route().owner, row.owner) << what;
    EXPECT_EQ(routing_->last_route().index, row.rule == NameRule::kFamily ? 12 : -1) << what;
    switch (row.owner) {
      case RouteOwner::kHideMainWindow:
        // Hidden, or minimised where no tray icon could bring it back.
        EXPECT_TRUE(!window_->isVisible() || window_->isMinimized()) << what;
        ShowAgain();
        break;
      case RouteOwner::kMinimize:
        ShowAgain();
        break;
      case RouteOwner::kMaximize:
        window_->showNormal();
        break;
      case RouteOwner::kHostLightToggle:
        EXPECT_FALSE(window_->host_light_control()) << what;
        window_->set_host_light_control(true, true);
        break;
      case RouteOwner::kSkinChooser:
        ASSERT_NE(CSkinFrame::Current(), nullptr);
        CSkinFrame::Current()->close();
        break;
      case RouteOwner::kProgramMenu:
        ASSERT_NE(routing_->tray_menu(), nullptr) << what;
        routing_->tray_menu()->close();
        break;
      default:
        break;
    }
    const bool reaches_handler =
        row.owner != RouteOwner::kHideToTray && row.owner != RouteOwner::kHideMainWindow &&
        row.owner != RouteOwner::kHostLightToggle && row.owner != RouteOwner::kMinimize &&
        row.owner != RouteOwner::kMaximize && row.owner != RouteOwner::kRestore &&
        row.owner != RouteOwner::kSkinChooser && row.owner != RouteOwner::kControlPanel &&
        row.owner != RouteOwner::kProgramMenu && row.owner != RouteOwner::kOnScreenKeyboard &&
        row.owner != RouteOwner::kSwallow && row.owner != RouteOwner::kFunctionTabs;
    if (reaches_handler) {
      const std::vector<RouteEvent> got = rec_.Of(row.owner);
      ASSERT_EQ(got.size(), owner_before + 1) << what;
      EXPECT_EQ(got.back().index, row.rule == NameRule::kFamily ? 12 : -1) << what;
    } else {
      EXPECT_EQ(rec_.events.size(), before) << what;
    }
  }
  // The named cases of the key families.
  EXPECT_TRUE(Notify("click", "key_butt_keysave"));
  EXPECT_EQ(rec_.events.back().owner, RouteOwner::kKeyAssignment);
  EXPECT_TRUE(Notify("click", "KEY_12"));
  EXPECT_EQ(rec_.events.back().owner, RouteOwner::kKeyButton);
  EXPECT_EQ(rec_.events.back().index, 12);
  const size_t n = rec_.events.size();
  EXPECT_FALSE(Notify("click", "Macro_inset_moveleftkey_btn"));
  EXPECT_FALSE(Notify("click", "no_such_control"));
  EXPECT_EQ(rec_.events.size(), n);
  // A missing on-screen keyboard or settings program is reported, not ignored; an index other
  // than mouse (0) or keyboard (1) starts nothing.
  ASSERT_TRUE(wait_until([&] { return boxes_.size() == 1; }, 3000));
  EXPECT_EQ(boxes_[0], QStringLiteral("message_text_no_osk"));
  EXPECT_TRUE(Notify("click", "windowdeviceset_1"));
  ASSERT_TRUE(wait_until([&] { return boxes_.size() == 2; }, 3000));
  EXPECT_EQ(boxes_[1], QStringLiteral("message_text_no_settings_app"));
}

TEST_F(MainWndRoutingTest, EachNotificationWritesItsTwoDebugLinesOnce) {
  clear_debug_lines();
  EXPECT_TRUE(Notify("click", "color_option_3"));
  const auto lines = debug_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "click"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "color_option_3"), 1);
}

TEST_F(MainWndRoutingTest, WindowMessagesReachTheirOwners) {
  auto hook_ids = [&] {
    std::vector<std::uint32_t> ids;
    for (const RouteEvent& ev : rec_.Of(RouteOwner::kInputHook)) ids.push_back(ev.message);
    return ids;
  };
  const std::uint32_t hook = input_hook_message_id("WM_HOOK_KEY_SINGLEKEY_MSG");
  Message(hook);
  EXPECT_EQ(hook_ids(), std::vector<std::uint32_t>{hook});
  // Under the number registered for its name, as the input hook posts it.
  const std::uint32_t registered = RegisterWindowMessage("WM_HOOK_KEY_MSMACRO_MSG");
  ASSERT_NE(registered, 0u);
  Message(registered, 0x0201, 0);
  ASSERT_EQ(hook_ids().size(), 2u);
  EXPECT_EQ(hook_ids()[1], registered);
  // A game message is no hook message: it starts the game timer, not the update check's.
  Message(RegisterWindowMessage("Game_Start"), 1, 3);
  EXPECT_EQ(hook_ids().size(), 2u);
  EXPECT_TRUE(window_->HasTimer(nullptr, kTimerGameMessage));
  EXPECT_FALSE(window_->HasTimer(nullptr, kTimerUpdateCheck));
  Message(RegisterWindowMessage("ZOVA_TEST_SOME_OTHER_MSG"));  // not one of them
  EXPECT_EQ(hook_ids().size(), 2u);
  Message(kMsgKeyCapture, 1);
  ASSERT_EQ(rec_.Of(RouteOwner::kKeyCapture).size(), 1u);
  EXPECT_EQ(rec_.Of(RouteOwner::kKeyCapture)[0].wParam, 1u);
  Message(ui::kMsgCopyData, 1, 0, QByteArray(2500, 's'));
  Message(ui::kMsgCopyData, 2, 0, QByteArray(10, 'p'));  // shorter than its block: ignored
  const auto blocks = rec_.Of(RouteOwner::kMusicLighting, "copydata");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].wParam, 1u);
  EXPECT_EQ(blocks[0].data.size(), 2000);
  Message(ui::kMsgTimer, kTimerMacroImport);
  Message(ui::kMsgTimer, kTimerUpdateCheck);
  EXPECT_EQ(rec_.Of(RouteOwner::kMacroEditor, "timer").size(), 1u);
  EXPECT_EQ(rec_.Of(RouteOwner::kUpdateCheck, "timer").size(), 1u);
  Message(ui::kMsgMenuCommand, 0, 0, "redio_later_ignore_time");
  EXPECT_EQ(rec_.events.back().owner, RouteOwner::kMacroEditor);
  // 0xC11 switches the language and the texts follow, on the device pages too.
  ASSERT_FALSE(window_->tabs().empty());
  CDevicePageUI* page = window_->tabs()[0]->page();
  ASSERT_NE(page, nullptr);
  auto* label = new QLabel(page);
  ui::SetText(label, QStringLiteral("confirm_btn_text"));
  EXPECT_EQ(label->text(), QStringLiteral("确定"));
  Message(kMsgLanguageChanged, 1);
  EXPECT_EQ(routing_->language().current_index(), 1);
  EXPECT_EQ(label->text(), QStringLiteral("OK"));
  Message(kMsgLanguageChanged, 0);
  EXPECT_EQ(label->text(), QStringLiteral("确定"));
  // The update badge is cleared (no crash without the image either).
  Message(kMsgClearUpdateBadge);
}

// Counts the light frames a device publishes; its frame changes at every publication, as with a
// running effect, so the publisher never rests.
class FrameCountingDevice : public CVornixUSBDevice {
 public:
  void publish_light_frame() override { set_frame_entry(0, static_cast<uint32_t>(++frames)); }
  std::atomic<int> frames{0};
};

TEST_F(MainWndRoutingTest, SuspendAndResume) {
  ASSERT_TRUE(window_->host_light_control());
  Message(kMsgPowerBroadcast, kPowerSuspend);
  EXPECT_TRUE(routing_->suspended());
  EXPECT_TRUE(window_->host_light_control());  // the window's own flag is unchanged
  for (int kind = 0; kind < 3; ++kind)
    for (CVornixUSBDevice* d : window_->devices(kind)) EXPECT_FALSE(d->host_light_control());
  // Tray clicks, hook messages and copy data are ignored while suspended.
  Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp);
  EXPECT_TRUE(window_->isVisible());
  Message(input_hook_message_id("WM_HOOK_KEY_KBMACRO_MSG"));
  Message(RegisterWindowMessage("WM_HOOK_KEY_KBMACRO_MSG"));
  Message(ui::kMsgCopyData, 1, 0, QByteArray(2000, 'x'));
  EXPECT_TRUE(rec_.Of(RouteOwner::kInputHook).empty());
  EXPECT_TRUE(rec_.Of(RouteOwner::kMusicLighting).empty());
  // A keyboard plugged while suspended is not attached until the resume.
  demo_->apply("+keyboard");
  pump(500);
  ASSERT_FALSE(window_->devices(1).empty());
  EXPECT_FALSE(window_->devices(1)[0]->command_channel().is_open());

  Message(kMsgPowerBroadcast, kPowerResume);
  EXPECT_FALSE(routing_->suspended());
  for (int kind = 0; kind < 3; ++kind)
    for (CVornixUSBDevice* d : window_->devices(kind)) EXPECT_TRUE(d->host_light_control());
  ASSERT_TRUE(
      wait_until([&] { return window_->devices(1)[0]->command_channel().is_open(); }, 3000));
  Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp);
  EXPECT_TRUE(!window_->isVisible() || window_->isMinimized());
}

// The tab timers of a connected device stop acting while suspended: no light frame goes out.
class MainWndSuspendTimersTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int) { return std::make_unique<FrameCountingDevice>(); });
    demo_->apply("+keyboard");
    Start();
  }
};

TEST_F(MainWndSuspendTimersTest, TabTimersAreIgnoredWhileSuspended) {
  ASSERT_FALSE(window_->devices(1).empty());
  auto* keyboard = dynamic_cast<FrameCountingDevice*>(window_->devices(1)[0]);
  ASSERT_NE(keyboard, nullptr);
  ASSERT_TRUE(wait_until([&] { return keyboard->frames.load() > 5; }, 3000));
  bool handled = false;
  window_->HandleMessage(ui::TMessage{kMsgPowerBroadcast, kPowerSuspend, 0, {}}, handled);
  ASSERT_TRUE(window_->routing().suspended());
  const int at_suspend = keyboard->frames.load();
  pump(500);
  EXPECT_EQ(keyboard->frames.load(), at_suspend);
  window_->HandleMessage(ui::TMessage{kMsgPowerBroadcast, kPowerResume, 0, {}}, handled);
  EXPECT_TRUE(wait_until([&] { return keyboard->frames.load() > at_suspend + 5; }, 3000));
}

TEST_F(MainWndRoutingTest, TrayToggleAndDisplayScale) {
  monitor_ = QSize(1920, 1080);
  Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp);  // shown: put away (minimised without a tray)
  EXPECT_TRUE(!window_->isVisible() || window_->isMinimized());
  Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp);  // hidden: shows, laid out for the monitor
  ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !window_->isMinimized(); }, 2000));
  EXPECT_EQ(window_->GetDPI(), 144);
  EXPECT_EQ(window_->size(), QSize(1500, 960));
  struct C {
    QSize monitor;
    int dpi;
  };
  for (const C& c : {C{{1366, 768}, 96}, C{{1500, 1080}, 96}, C{{1920, 1080}, 144}}) {
    monitor_ = c.monitor;
    Message(0x007E);  // display change
    EXPECT_EQ(window_->GetDPI(), c.dpi);
    EXPECT_EQ(window_->size(), QSize(1000 * c.dpi / 96, 640 * c.dpi / 96));
    EXPECT_TRUE(window_->isVisible());
  }
}

TEST_F(MainWndRoutingTest, CloseButtonWithoutATrayEndsTheProgram) {
  ASSERT_FALSE(window_->tray().IsVisible());
  clear_debug_lines();
  EXPECT_TRUE(Notify("click", "closebtn"));
  EXPECT_EQ(routing_->last_route().owner, RouteOwner::kHideToTray);
  const auto lines = debug_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "退出测试"), lines.end());
  EXPECT_FALSE(window_->worker_running(CMainWnd::kDiscoverySlot));
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWndRoutingTest, MenuButtonOpensTheTraysMenuBelowItself) {
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  auto* button = window_->FindControl<QPushButton>(QStringLiteral("menubtn"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  button->click();
  QMenu* menu = routing_->tray_menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  QStringList names;
  QStringList texts;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    names << a->objectName();
    texts << a->text();
  }
  EXPECT_EQ(names, (QStringList{"setwnd_menu", "about_menu", "exit"}));
  EXPECT_EQ(texts, (QStringList{"Settings", "About", "Exit"}));
  EXPECT_GE(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
  // It wears the window's dark style, as the tray's menu does.
  EXPECT_EQ(menu->parentWidget(), window_);
  // Its "exit" ends the program.
  clear_debug_lines();
  for (QAction* a : menu->actions()) {
    if (a->objectName() == QLatin1String("exit")) a->trigger();
  }
  ASSERT_TRUE(wait_until(
      [] {
        const auto lines = debug_lines();
        return std::find(lines.begin(), lines.end(), "退出测试") != lines.end();
      },
      2000));
  EXPECT_EQ(routing_->last_route().owner, RouteOwner::kExit);
}

TEST_F(MainWndRoutingTest, SettingsAndAboutFromTheTrayMenu) {
  bool settings_seen = false;
  QTimer::singleShot(50, [&] {
    settings_seen = CSetWnd::Current() != nullptr;
    if (CSetWnd::Current()) CSetWnd::Current()->Close(0);
  });
  Message(ui::kMsgMenuCommand, 0, 0, "setwnd_menu");
  EXPECT_TRUE(settings_seen);
  EXPECT_EQ(CSetWnd::Current(), nullptr);

  int about_count = 0;
  QTimer::singleShot(50, [&] {
    about_count = CAboutWnd::Current() ? 1 : 0;
    Message(ui::kMsgMenuCommand, 0, 0, "about_menu");  // a second time while open
    if (CAboutWnd::Current()) CAboutWnd::Current()->Close(0);
  });
  Message(ui::kMsgMenuCommand, 0, 0, "about_menu");
  EXPECT_EQ(about_count, 1);
  EXPECT_EQ(CAboutWnd::Current(), nullptr);
  // "exit" ends the program through the main window.
  Message(ui::kMsgMenuCommand, 0, 0, "exit");
  EXPECT_EQ(routing_->last_route().owner, RouteOwner::kExit);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace zova::shell
