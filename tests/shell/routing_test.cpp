// The routing on the windowing layer with a test window standing in for the main window: every
// table row reaches its owner, suspend and resume, tray toggle and menu, display scale, copy-data
// blocks, timers, language change, control panel without a settings program.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/debug_sink.h"
#include "routing_test_host.h"
#include "shell/dialogs/about_wnd.h"
#include "shell/language/skin_frame.h"
#include "shell/routing/shell_routing.h"
#include "shell_test_env.h"

namespace zova::shell {
namespace {

using test::ShellEnv;
using test::TestWnd;

using test::RecordingHost;

// Records every event an owner receives, for every owner on every page kind.
struct Recorder {
  // Registers the same lambda for each RouteOwner value below kCount under kAnyPage, so a test can
  // assert both that an owner got an event and that nobody did. An owner set later for a concrete
  // page kind is chosen before this one.
  void Attach(ShellRouting& routing) {
    for (int o = 0; o < static_cast<int>(RouteOwner::kCount); ++o) {
      routing.SetOwner(static_cast<RouteOwner>(o), kAnyPage,
                       [this](const RouteEvent& ev) { events.push_back(ev); });
    }
  }
  // Returns copies in arrival order, so back() is the newest event for that owner, and a result
  // taken earlier does not grow with later events.
  std::vector<RouteEvent> Of(RouteOwner owner) const {
    std::vector<RouteEvent> out;
    for (const RouteEvent& ev : events)
      if (ev.owner == owner) out.push_back(ev);
    return out;
  }
  // The message numbers of the input-hook messages, the wParams of 1054, the copy-data blocks
  // and the timers as their owners received them.
  std::vector<std::uint32_t> hook() const {
    std::vector<std::uint32_t> out;
    for (const RouteEvent& ev : Of(RouteOwner::kInputHook)) out.push_back(ev.message);
    return out;
  }
  std::vector<std::uintptr_t> capture() const {
    std::vector<std::uintptr_t> out;
    for (const RouteEvent& ev : Of(RouteOwner::kKeyCapture)) out.push_back(ev.wParam);
    return out;
  }
  // Filters by type as well as wParam, because kMusicLighting also receives timer events and their
  // wParam is a timer id, not a block kind.
  std::vector<QByteArray> blocks(std::uintptr_t kind) const {
    std::vector<QByteArray> out;
    for (const RouteEvent& ev : Of(RouteOwner::kMusicLighting))
      if (ev.type == QLatin1String("copydata") && ev.wParam == kind) out.push_back(ev.data);
    return out;
  }
  std::vector<QByteArray> spectrum() const { return blocks(1); }
  std::vector<QByteArray> params() const { return blocks(2); }
  // Counts deliveries to the owner, not timers that are running. A timer message dropped during
  // suspend therefore leaves the count unchanged.
  int timer(RouteOwner owner, int id) const {
    int n = 0;
    for (const RouteEvent& ev : Of(owner))
      n += ev.type == QLatin1String("timer") && ev.wParam == static_cast<std::uintptr_t>(id);
    return n;
  }
  int audio() const { return timer(RouteOwner::kMusicLighting, kTimerDisplayScale); }
  int macro_timer() const { return timer(RouteOwner::kMacroEditor, kTimerMacroImport); }
  int update_timer() const { return timer(RouteOwner::kUpdateCheck, kTimerUpdateCheck); }
  // Arrival order across all owners is kept here. Tests compare its size before and after a step
  // to prove that nothing was delivered, and index from the end to check which owner heard first.
  std::vector<RouteEvent> events;
};

// Wires the routing to a recording host and replaces its outside dependencies: message box,
// launcher and monitor size. Member order matters: routing is built from host and so must be
// declared after it, and it is destroyed before rec, whose lambdas it holds.
struct Fixture {
  Fixture() : routing(host) {
    EXPECT_TRUE(host.created);
    rec.Attach(routing);
    // Boxes are recorded by text key rather than translated text, so the assertions hold in either
    // language. Nothing blocks, and the answer is a fixed 1.
    routing.SetMessageBox([this](const QString& key) {
      boxes.push_back(key);
      return 1;
    });
    // No settings program and no on-screen keyboard on this machine.
    routing.SetLauncher(std::make_unique<SystemLauncher>(
        [](LaunchTarget) { return std::vector<LaunchCommand>{{"zova-test-none"}}; },
        "/nonexistent"));
    // The lambda reads the member at call time, so a test changes the screen by assigning
    // f.monitor before it triggers a rescale.
    routing.SetMonitorSizeSource([this] { return monitor; });
    host.wnd.routing = &routing;
  }
  // Members are destroyed in reverse order, so routing goes before host. Without clearing the
  // pointer, the window would still point at a dead routing while it is torn down.
  ~Fixture() { host.wnd.routing = nullptr; }
  // Sends a notification as if a control of that name had raised it. The sender lives on the
  // stack, so its pointer is good only during the call. Returns whether the routing took the
  // notification.
  bool Notify(const QString& type, const QString& name, std::intptr_t w = 0) {
    QPushButton sender;
    sender.setObjectName(name);
    ui::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &sender;
    msg.wParam = w;
    return routing.RouteNotify(msg);
  }
  // Hands a message straight to the routing, without the event queue, so its direct effects can be
  // checked on the next line. The message result is discarded and only "handled" is returned.
  bool Message(std::uint32_t id, std::uintptr_t w = 0, std::intptr_t l = 0, QByteArray data = {}) {
    ui::TMessage m{id, w, l, std::move(data)};
    std::intptr_t result = 0;
    return routing.RouteMessage(m, result);
  }
  ShellEnv env;
  RecordingHost host;
  Recorder rec;
  ShellRouting routing;
  QSize monitor{1366, 768};
  std::vector<QString> boxes;
};

// Builds a control name that matches the row. A family row matches a prefix plus a number, so
// "KEY_" would become "KEY_12" and the route must report index 12. Other rows report -1.
std::string MemberName(const RouteRow& row) {
  if (row.rule == NameRule::kAny) return "any_control";
  if (row.rule == NameRule::kFamily) return std::string(row.name) + "12";
  return std::string(row.name);
}

// What the main window does for the rows it owns, as the host records it ("" for none).
std::string HostCall(const RouteRow& row, const QString& name) {
  // These strings must match what the host records, character for character. The two tab owners
  // append the control name, so the test also proves that the right name was passed on.
  switch (row.owner) {
    case RouteOwner::kWindowInit:
      return "window-init";
    case RouteOwner::kHideToTray:
      return "hide-to-tray";
    case RouteOwner::kHostLightToggle:
      return "host-light-toggle";
    case RouteOwner::kDeviceTabs:
      return "device-tabs " + name.toStdString();
    case RouteOwner::kFunctionTabs:
      return "function-tab " + name.toStdString();
    // An empty string tells the caller that the host must not be called for this row.
    default:
      return {};
  }
}

// Rows the routing acts on itself (windows, dialogs, launcher) or swallows.
bool RoutingActsItself(RouteOwner o) {
  // An owner listed here must receive no recorded event even though the Recorder is registered for
  // it. A new owner that the routing handles itself has to be added here, or the table test will
  // expect an event for it.
  switch (o) {
    case RouteOwner::kFirstWindowSize:
    case RouteOwner::kHideMainWindow:
    case RouteOwner::kMinimize:
    case RouteOwner::kMaximize:
    case RouteOwner::kRestore:
    case RouteOwner::kSkinChooser:
    case RouteOwner::kSettingsWindow:
    case RouteOwner::kControlPanel:
    case RouteOwner::kOnScreenKeyboard:
    case RouteOwner::kProgramMenu:
    case RouteOwner::kSwallow:
      return true;
    default:
      return false;
  }
}

// Every row of the table is acted on: by the main window (host), by the routing itself, or by
// the owner registered for it; the rows that pass events on do nothing.
TEST(Routing, EveryNotificationRowIsActedOn) {
  Fixture f;
  // Shown first, so that the row that hides the window has a visible effect to check.
  f.host.wnd.ShowWindow(true);
  for (const RouteRow& row : notification_routes()) {
    // One fixture serves all rows, so the checks compare against these counts instead of absolute
    // values.
    const size_t events_before = f.rec.events.size();
    const size_t owner_before = f.rec.Of(row.owner).size();
    const size_t calls_before = f.host.calls.size();
    const size_t settings_before = f.host.settings_opened.size();
    const int routed_before = f.routing.routed_count();
    const QString name = QString::fromStdString(MemberName(row));
    const bool taken =
        f.Notify(QString::fromUtf8(row.type.data(), static_cast<qsizetype>(row.type.size())), name);
    const std::string what = std::string(row.type) + " " + name.toStdString();
    // A pass-on row must look as if no row had matched: not taken, not counted, nobody told.
    if (row.owner == RouteOwner::kPassOn) {
      EXPECT_FALSE(taken) << what;
      EXPECT_EQ(f.routing.routed_count(), routed_before) << what;
      EXPECT_EQ(f.rec.events.size(), events_before) << what;
      EXPECT_EQ(f.host.calls.size(), calls_before) << what;
      continue;
    }
    EXPECT_TRUE(taken) << what;
    EXPECT_EQ(f.routing.routed_count(), routed_before + 1) << what;
    EXPECT_EQ(f.routing.last_route().owner, row.owner) << what;
    EXPECT_EQ(f.routing.last_route().index, row.rule == NameRule::kFamily ? 12 : -1) << what;
    const std::string call = HostCall(row, name);
    if (!call.empty()) {
      // Exactly one new call. ASSERT rather than EXPECT, because back() on an empty list would be
      // undefined.
      ASSERT_EQ(f.host.calls.size(), calls_before + 1) << what;
      EXPECT_EQ(f.host.calls.back(), call) << what;
      EXPECT_EQ(f.rec.events.size(), events_before) << what;
      continue;
    }
    // From here on the host's call list must stay as it was. Opening the settings window is
    // recorded in settings_opened instead, so it does not disturb this check.
    EXPECT_EQ(f.host.calls.size(), calls_before) << what;
    if (RoutingActsItself(row.owner)) {
      EXPECT_EQ(f.rec.events.size(), events_before) << what;
      switch (row.owner) {
        case RouteOwner::kFirstWindowSize:
          EXPECT_EQ(f.host.wnd.size(), QSize(1000, 640)) << what;  // 1366 x 768: 96 dpi
          break;
        case RouteOwner::kHideMainWindow:
          EXPECT_FALSE(f.host.wnd.isVisible()) << what;
          // Shown again so that the rows after this one work on a visible window.
          f.host.wnd.ShowWindow(true);
          break;
        case RouteOwner::kMinimize:
          EXPECT_TRUE(f.host.wnd.isMinimized()) << what;
          break;
        case RouteOwner::kMaximize:
          EXPECT_TRUE(f.host.wnd.isMaximized()) << what;
          break;
        case RouteOwner::kRestore:
          EXPECT_FALSE(f.host.wnd.isMaximized() || f.host.wnd.isMinimized()) << what;
          break;
        case RouteOwner::kSkinChooser:
          ASSERT_NE(CSkinFrame::Current(), nullptr) << what;
          // Closed at once so that the window does not stay open while the remaining rows run.
          CSkinFrame::Current()->close();
          break;
        case RouteOwner::kSettingsWindow:
          EXPECT_EQ(f.host.settings_opened.size(), settings_before + 1) << what;
          break;
        case RouteOwner::kProgramMenu:
          ASSERT_NE(f.routing.tray_menu(), nullptr) << what;
          EXPECT_TRUE(f.routing.tray_menu()->isVisible()) << what;
          f.routing.tray_menu()->close();
          break;
        default:  // control panel 12 starts nothing; the keyboard's result comes below
          break;
      }
      continue;
    }
    // Filtered by owner, because one notification can produce events for two owners: focus on the
    // key capture field tells kKeyCaptureStart and then kKeyCapture. Comparing the total would
    // fail there.
    const std::vector<RouteEvent> got = f.rec.Of(row.owner);
    ASSERT_EQ(got.size(), owner_before + 1) << what;
    EXPECT_EQ(got.back().name, name) << what;
    EXPECT_EQ(got.back().index, row.rule == NameRule::kFamily ? 12 : -1) << what;
  }
  // The on-screen keyboard row started the launcher: none here, so the user is told.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.boxes.empty(); }, 3000));
  // Comparing the whole list also shows that no other row had raised a box by then.
  EXPECT_EQ(f.boxes, std::vector<QString>{QStringLiteral("message_text_no_osk")});
}

TEST(Routing, OwnersAreRegisteredPerPageKind) {
  Fixture f;
  std::vector<int> keyboard, any;
  f.routing.SetOwner(RouteOwner::kLighting, 1,
                     [&](const RouteEvent& ev) { keyboard.push_back(ev.page_kind); });
  // Uses the same owner and page kind that the Recorder registered in the fixture.
  f.routing.SetOwner(RouteOwner::kLighting, kAnyPage,
                     [&](const RouteEvent& ev) { any.push_back(ev.page_kind); });
  // The page kind is taken from the host when the event is routed, so changing it between two
  // notifications redirects the second one.
  f.host.page_kind = 1;
  EXPECT_TRUE(f.Notify("valuechanged", "deng_light_slider"));
  f.host.page_kind = 0;
  EXPECT_TRUE(f.Notify("valuechanged", "deng_light_slider"));
  // Each list holds one entry: the owner for the concrete kind receives the event instead of the
  // kAnyPage owner, not in addition to it.
  EXPECT_EQ(keyboard, std::vector<int>{1});
  EXPECT_EQ(any, std::vector<int>{0});
  // Removed: the keyboard's events go to the owner of every kind.
  f.routing.SetOwner(RouteOwner::kLighting, 1, {});
  f.host.page_kind = 1;
  EXPECT_TRUE(f.Notify("click", "deng_same_mode"));
  EXPECT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(any, (std::vector<int>{0, 1}));
}

TEST(Routing, NamedCasesThroughTheDispatch) {
  Fixture f;
  EXPECT_TRUE(f.Notify("click", "key_butt_keysave"));
  EXPECT_EQ(f.rec.events.back().owner, RouteOwner::kKeyAssignment);
  EXPECT_TRUE(f.Notify("click", "KEY_12"));
  EXPECT_EQ(f.rec.events.back().owner, RouteOwner::kKeyButton);
  EXPECT_EQ(f.rec.events.back().index, 12);
  // Taken after the hits above, so the three misses below must leave both counters exactly here.
  const size_t n = f.rec.events.size();
  const int routed = f.routing.routed_count();
  EXPECT_FALSE(f.Notify("click", "Macro_inset_moveleftkey_btn"));  // case differs: nothing
  EXPECT_FALSE(f.Notify("click", "unknown_btn"));
  // The name has the form of a key button, but the type is part of the match too, and no row takes
  // "timer" for it.
  EXPECT_FALSE(f.Notify("timer", "key_1"));
  EXPECT_EQ(f.rec.events.size(), n);
  EXPECT_EQ(f.routing.routed_count(), routed);
  // Every type except "timer" is written as two debug lines first.
  clear_debug_lines();
  // The lines are written whether or not a row matches, so the return values do not matter here.
  f.Notify("click", "color_option_3");
  f.Notify("timer", "color_option_3");
  const auto lines = debug_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "click");
  EXPECT_EQ(lines[1], "color_option_3");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "timer"), 0);
}

TEST(Routing, KeyCaptureStartsOnFocusAndStops) {
  Fixture f;
  EXPECT_TRUE(f.Notify("setfocus", "keyset_keyboard_text_edit"));
  // The key editor hears of it first, then 1054 with wParam 1 starts the capture.
  ASSERT_GE(f.rec.events.size(), 2u);
  EXPECT_EQ(f.rec.events[f.rec.events.size() - 2].owner, RouteOwner::kKeyCaptureStart);
  EXPECT_EQ(f.rec.capture(), std::vector<std::uintptr_t>{1});
  f.routing.StopKeyCapture();
  // Stopping sends the same message with wParam 0, so the owner sees 1 and then 0.
  EXPECT_EQ(f.rec.capture(), (std::vector<std::uintptr_t>{1, 0}));
}

TEST(Routing, SuspendDropsEventsUntilResume) {
  Fixture f;
  const std::uint32_t hook = input_hook_message_id("WM_HOOK_KEY_KBMACRO_MSG");
  EXPECT_TRUE(f.Message(hook));
  EXPECT_EQ(f.rec.hook().size(), 1u);

  f.host.host_light = true;
  EXPECT_TRUE(f.Message(kMsgPowerBroadcast, kPowerSuspend));
  EXPECT_TRUE(f.routing.suspended());
  ASSERT_EQ(f.host.device_light, std::vector<bool>{false});  // devices stop host lighting
  EXPECT_TRUE(f.host.host_light);                            // the window's flag stays

  // A tray click toggles visibility, so from a hidden window a click that slipped through would
  // show it and be noticed.
  f.host.wnd.hide();
  // A dropped message still counts as handled. That is why the return value is true here and the
  // proof lies in the unchanged records below.
  EXPECT_TRUE(f.Message(hook));                                     // dropped
  EXPECT_TRUE(f.Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp));     // dropped
  EXPECT_TRUE(f.Message(ui::kMsgMenuCommand, 0, 0, "about_menu"));  // dropped
  // The block has the full 2000 bytes that kind 1 needs, so its absence below comes from the
  // suspend and not from the size rule.
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 1, 0, QByteArray(2000, 'x')));
  EXPECT_TRUE(f.Message(ui::kMsgTimer, kTimerMacroImport));
  EXPECT_TRUE(f.Message(kMsgKeyCapture, 1));
  EXPECT_EQ(f.rec.hook().size(), 1u);
  EXPECT_TRUE(f.rec.spectrum().empty());
  EXPECT_TRUE(f.rec.capture().empty());
  EXPECT_EQ(f.rec.macro_timer(), 0);
  EXPECT_FALSE(f.host.wnd.isVisible());
  EXPECT_TRUE(f.host.visible_told.empty());
  // The main window's own messages and timers follow the same rule: device arrival and loss,
  // link changes and the overlay refresh are dropped, and so are the tab timers.
  for (std::uint32_t id : {0xC12u, 0xC13u, 0xD03u, 3330u}) {
    EXPECT_TRUE(f.Message(id, 3)) << id;
    // Drops answers the question without sending anything, so code that handles a message itself
    // can apply the same rule.
    EXPECT_TRUE(f.routing.Drops(id)) << id;
  }
  EXPECT_TRUE(f.host.device_messages.empty());
  EXPECT_TRUE(f.routing.Drops(ui::kMsgTimer));
  EXPECT_FALSE(f.routing.Drops(ui::kMsgActivate));
  EXPECT_TRUE(f.Message(ui::kMsgActivate, 0));  // activation still reaches the window
  ASSERT_FALSE(f.host.activations.empty());
  EXPECT_FALSE(f.host.activations.back());

  f.host.host_light = false;  // the remembered flag is given back on resume
  EXPECT_TRUE(f.Message(kMsgPowerBroadcast, kPowerResume));
  EXPECT_FALSE(f.routing.suspended());
  // On resume the devices are told the host's flag as it stands at that moment: it was true at
  // suspend, is false now, and the second entry is false.
  EXPECT_EQ(f.host.device_light, (std::vector<bool>{false, false}));
  EXPECT_TRUE(f.Message(hook));
  EXPECT_EQ(f.rec.hook().size(), 2u);
  EXPECT_EQ(f.host.calls.back(), "resumed");
  EXPECT_FALSE(f.routing.Drops(ui::kMsgTimer));
  EXPECT_TRUE(f.Message(0xD03, 1, 1));
  // Only the message sent after the resume is listed. The four sent during the suspend were
  // discarded, not held back for later delivery.
  EXPECT_EQ(f.host.device_messages, std::vector<std::uint32_t>{0xD03});

  // logind's PrepareForSleep takes the same path.
  f.host.host_light = true;
  f.routing.OnPrepareForSleep(true);
  EXPECT_TRUE(f.routing.suspended());
  f.routing.OnPrepareForSleep(false);
  EXPECT_FALSE(f.routing.suspended());
  // The last two entries come from this round: false on suspend, then true on resume because
  // host_light stayed true throughout.
  EXPECT_EQ(f.host.device_light, (std::vector<bool>{false, false, false, true}));
}

TEST(Routing, TrayLeftClickTogglesAndRightClickOpensTheMenu) {
  Fixture f;
  f.host.wnd.hide();
  EXPECT_TRUE(f.Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp));
  EXPECT_TRUE(f.host.wnd.isVisible());
  EXPECT_EQ(f.host.visible_told, std::vector<bool>{true});
  EXPECT_TRUE(f.Message(ui::kMsgTrayIcon, 0, ui::kTrayLeftUp));
  EXPECT_FALSE(f.host.wnd.isVisible());
  EXPECT_EQ(f.host.visible_told, (std::vector<bool>{true, false}));

  // The right click only starts a timer, and the menu opens when that timer fires in the event
  // loop. Hence the check for the timer first and then the wait.
  EXPECT_TRUE(f.Message(ui::kMsgTrayIcon, 0, ui::kTrayRightUp));
  EXPECT_TRUE(f.host.wnd.HasTimer(nullptr, kTimerTrayMenu));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.routing.tray_menu() != nullptr; }, 2000));
  EXPECT_FALSE(f.host.wnd.HasTimer(nullptr, kTimerTrayMenu));  // it stopped itself
  QStringList items;
  for (QAction* a : f.routing.tray_menu()->actions())
    if (!a->isSeparator()) items << a->objectName();
  // The object names are the same strings that kMsgMenuCommand carries as data, so renaming an
  // item here would break its routing.
  EXPECT_EQ(items, (QStringList{"setwnd_menu", "about_menu", "exit"}));
  f.routing.tray_menu()->close();
}

TEST(Routing, DisplayScaleByMonitor) {
  Fixture f;
  // The cases pin the choice between 96 and 144. 1500 x 1080 has the height of the first case but
  // is too narrow, so it stays at 96, and 2560 x 1440 goes no higher than 144.
  struct C {
    QSize monitor;
    int dpi;
  };
  for (const C& c :
       {C{{1920, 1080}, 144}, C{{1366, 768}, 96}, C{{1500, 1080}, 96}, C{{2560, 1440}, 144}}) {
    f.monitor = c.monitor;
    f.host.wnd.hide();
    f.routing.ApplyDisplayScale();
    EXPECT_EQ(f.routing.display_dpi(), c.dpi);
    EXPECT_EQ(f.host.wnd.GetDPI(), c.dpi);
    // The base size is 1000 x 640 at 96 dpi. At 144 that gives 1000 * 144 / 96 = 1500 by 640 * 144
    // / 96 = 960.
    EXPECT_EQ(f.host.wnd.size(), QSize(1000 * c.dpi / 96, 640 * c.dpi / 96));
    EXPECT_FALSE(f.host.wnd.isVisible());  // shown or hidden as it was
  }
  // Timer 1011: display scale, then the audio capture starts.
  f.monitor = QSize(1920, 1080);
  f.host.wnd.SetTimer(kTimerDisplayScale, 100);
  // Sent by hand while the real timer is still pending, which shows that the handler stops the
  // timer itself.
  EXPECT_TRUE(f.Message(ui::kMsgTimer, kTimerDisplayScale));
  EXPECT_FALSE(f.host.wnd.HasTimer(nullptr, kTimerDisplayScale));
  EXPECT_EQ(f.host.wnd.GetDPI(), 144);
  EXPECT_EQ(f.rec.audio(), 1);
  // The first "windowsize" of "root" only.
  f.monitor = QSize(1366, 768);
  EXPECT_TRUE(f.Notify("windowsize", "root"));
  EXPECT_EQ(f.host.wnd.GetDPI(), 96);
  f.monitor = QSize(1920, 1080);
  // The second "windowsize" is not taken: the monitor is now large enough for 144, yet the scale
  // stays at 96.
  EXPECT_FALSE(f.Notify("windowsize", "root"));
  EXPECT_EQ(f.host.wnd.GetDPI(), 96);
  // A display change applies it again.
  clear_debug_lines();
  EXPECT_TRUE(f.Message(0x007E));
  EXPECT_EQ(f.host.wnd.GetDPI(), 144);
  EXPECT_EQ(debug_lines().front(), "显示器分辨率发生变化");
  // A suggested scale outside the list is not taken.
  EXPECT_TRUE(f.Message(0x02E0, 100));
  EXPECT_EQ(f.host.wnd.GetDPI(), 144);
  EXPECT_TRUE(f.Message(0x02E0, 120));
  EXPECT_EQ(f.host.wnd.GetDPI(), 120);
}

TEST(Routing, ScreenChangesBecomeDisplayChangeAndDpiChanged) {
  Fixture f;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  f.monitor = QSize(1920, 1080);
  clear_debug_lines();
  // The Qt signals are emitted by hand, as no real display changes. The size used for the scale
  // comes from f.monitor, and the effect arrives through the event loop, hence the waits.
  emit screen->geometryChanged(QRect(0, 0, 1920, 1080));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.routing.display_dpi() == 144; }, 2000));
  EXPECT_EQ(f.host.wnd.GetDPI(), 144);
  EXPECT_EQ(debug_lines().front(), "显示器分辨率发生变化");
  emit screen->logicalDotsPerInchChanged(120.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.host.wnd.GetDPI() == 120; }, 2000));
  // A monitor removed: the scale is chosen again for the one that is left.
  f.monitor = QSize(1366, 768);
  emit qApp->screenRemoved(screen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.host.wnd.GetDPI() == 96; }, 2000));
}

TEST(Routing, CopyDataBlocksAreCutToTheirSize) {
  Fixture f;
  // Each block is consumed but not forwarded: 1999 and 23 are one byte short of the required 2000
  // and 24, and kind 3 has no owner here.
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 1, 0, QByteArray(1999, 'a')));
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 2, 0, QByteArray(23, 'b')));
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 3, 0, QByteArray(2000, 'c')));
  EXPECT_TRUE(f.rec.spectrum().empty());
  EXPECT_TRUE(f.rec.params().empty());
  QByteArray big(2100, 'a');
  // Index 1999 is the last byte that survives the cut to 2000. Finding 'z' at the end proves that
  // the first 2000 of the 2100 bytes were kept.
  big[1999] = 'z';
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 1, 0, big));
  ASSERT_EQ(f.rec.spectrum().size(), 1u);
  EXPECT_EQ(f.rec.spectrum()[0].size(), 2000);
  EXPECT_EQ(f.rec.spectrum()[0].back(), 'z');
  EXPECT_TRUE(f.Message(ui::kMsgCopyData, 2, 0, QByteArray(30, 'p')));
  ASSERT_EQ(f.rec.params().size(), 1u);
  EXPECT_EQ(f.rec.params()[0].size(), 24);
}

TEST(Routing, MessagesAndMenuCommands) {
  Fixture f;
  EXPECT_TRUE(f.Message(kMsgKeyCapture, 1));
  EXPECT_EQ(f.rec.capture(), std::vector<std::uintptr_t>{1});
  EXPECT_TRUE(f.Message(ui::kMsgTimer, kTimerUpdateCheck));
  EXPECT_EQ(f.rec.update_timer(), 1);
  // Not taken, so the caller can still handle a timer that the routing does not know.
  EXPECT_FALSE(f.Message(ui::kMsgTimer, 4242));  // not a timer of ours
  EXPECT_TRUE(f.Message(kMsgOpenSettingsWindow));
  EXPECT_TRUE(f.Notify("click", "setbtn"));
  EXPECT_TRUE(f.Message(ui::kMsgMenuCommand, 0, 0, "setwnd_menu"));
  // One entry per way in, in order: the message gives false, the "setbtn" click true, the menu
  // item false.
  EXPECT_EQ(f.host.settings_opened, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(f.Message(ui::kMsgMenuCommand, 0, 0, "left_click"));
  EXPECT_EQ(f.rec.events.back().owner, RouteOwner::kMacroEditor);
  EXPECT_EQ(f.rec.events.back().name, QStringLiteral("left_click"));
  EXPECT_TRUE(f.Message(ui::kMsgMenuCommand, 0, 0, "exit"));  // the main window ends the program
  EXPECT_EQ(f.routing.last_route().owner, RouteOwner::kExit);
  EXPECT_EQ(f.host.calls.back(), "exit");
  EXPECT_FALSE(f.Message(ui::kMsgMenuCommand, 0, 0, "no_such_item"));
  // The about window from the tray menu, one at a time.
  bool second_opened = true;
  // Queued beforehand, because the "about_menu" message below does not return until the window
  // closes. The callback runs inside that wait, tries a second open and then closes the window.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(CAboutWnd::Current(), nullptr);
    f.Message(ui::kMsgMenuCommand, 0, 0, "about_menu");  // while open: nothing more
    second_opened =
        f.routing.last_route().owner == RouteOwner::kAboutWindow && CAboutWnd::Current() != nullptr;
    CAboutWnd::Current()->Close(0);
  });
  EXPECT_TRUE(f.Message(ui::kMsgMenuCommand, 0, 0, "about_menu"));
  EXPECT_TRUE(second_opened);  // routed, and the open window stayed the only one
  EXPECT_EQ(CAboutWnd::Current(), nullptr);
}

TEST(Routing, LanguageChangeMessage) {
  Fixture f;
  // The wParam is the language index. The change also makes the host refresh its texts, once per
  // message.
  EXPECT_TRUE(f.Message(kMsgLanguageChanged, 1));
  EXPECT_EQ(f.routing.language().current_index(), 1);
  EXPECT_EQ(f.host.texts_refreshed, 1);
  EXPECT_EQ(ui::CResourceManager::Instance().Text(QStringLiteral("confirm_btn_text")),
            QStringLiteral("OK"));
  EXPECT_TRUE(f.Message(kMsgLanguageChanged, 0));
  EXPECT_EQ(ui::CResourceManager::Instance().Text(QStringLiteral("confirm_btn_text")),
            QStringLiteral("确定"));
}

TEST(Routing, ControlPanelWithoutSettingsProgramShowsAMessage) {
  Fixture f;
  // The fixture's launcher knows just one command, which does not exist, so the start fails and
  // the user gets a message instead.
  EXPECT_TRUE(f.Notify("click", "windowdeviceset_0"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.boxes.empty(); }, 3000));
  EXPECT_EQ(f.boxes.back(), QStringLiteral("message_text_no_settings_app"));
  EXPECT_TRUE(f.Notify("click", "key_fictitious_keyboard"));
  // Waits for the second entry, since the first box is still in the list and a non-empty check
  // would pass at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.boxes.size() == 2; }, 3000));
  EXPECT_EQ(f.boxes.back(), QStringLiteral("message_text_no_osk"));
  EXPECT_TRUE(f.Notify("click", "windowdeviceset_7"));  // neither mouse nor keyboard: nothing
  // Runs the event loop for a moment, so that a box raised late would still be counted.
  QTest::qWait(50);
  EXPECT_EQ(f.boxes.size(), 2u);
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  // Must exist before the first fixture, because Qt does not allow widgets to be created without a
  // QApplication.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
