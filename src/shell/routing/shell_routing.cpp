/*
 * Carries the main window's control notifications, window messages, menu commands and timers to
 * the code that acts on them; the route tables choose the owner or action. RouteNotify and
 * ActOnMenu fill a RouteEvent, record it and pass it to Act, which tries the routing's own
 * actions, then the host's, then a handler registered through SetOwner. RouteMessage finds a row
 * by id, or by registered name, and drops some rows while suspended_ is set. Screen changes and
 * logind sleep notices are turned into the same messages, so they share that path. The scaling
 * steps write dpi_, which the dialogs opened here read.
 */
#include "shell/routing/shell_routing.h"

#include <QCursor>
#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "lighting/colour_select_wnd.h"
#include "platform/debug_sink.h"
#include "shell/dialogs/about_wnd.h"
#include "shell/dialogs/msg_wnd.h"
#include "shell/dialogs/music_wnd.h"
#include "shell/dialogs/set_wnd.h"
#include "shell/language/skin_frame.h"
#include "shell/messages/window_messages.h"
#include "ui/controls.h"
#include "ui/tray_menu.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

// Sizes are scaled as base * dpi / 96, so 144 dpi gives 1500 x 960, the same limits a monitor must
// exceed before choose_display_dpi picks 144.
constexpr int kMainWidth = 1000;  // the main window at 96 dpi
constexpr int kMainHeight = 640;

std::string Utf8(const QString& s) {
  return s.toStdString();
}

// The view borrows the bytes, so the QByteArray must outlive each use of it.
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// QRect::right() and bottom() name the last pixel inside, while ScreenRect is exclusive, so the
// edges are computed from width and height: a screen at 0 with width 1920 gets right = 1920, not
// 1919.
ScreenRect ToRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The panel of the desktop: the strip of the screen outside its available area.
ScreenRect PanelRect(const QRect& screen, const QRect& available) {
  const ScreenRect s = ToRect(screen);
  const ScreenRect a = ToRect(available);
  // The first side that differs wins, in the order top, bottom, left, right. On a 1920 x 1080
  // screen whose available area ends at 1040 the result is {0, 1040, 1920, 1080}. Equal areas give
  // an all-zero rectangle, meaning no panel.
  if (a.top > s.top) return {s.left, s.top, s.right, a.top};
  if (a.bottom < s.bottom) return {s.left, a.bottom, s.right, s.bottom};
  if (a.left > s.left) return {s.left, s.top, a.left, s.bottom};
  if (a.right < s.right) return {a.right, s.top, s.right, s.bottom};
  return {};
}

}  // namespace

void LogNotification(const ui::TNotifyUI& msg) {
  debug_line(Utf8(msg.sType));
  debug_line(Utf8(ui::SenderName(msg)));
}

// Passes skin changes from the observer to the routing. It holds a plain reference, so it must be
// unregistered before the routing goes away; the destructor does that.
class ShellRouting::SkinReceiver : public ReceiverImpl {
 public:
  explicit SkinReceiver(ShellRouting& routing) : routing_(routing) {}
  void Receive(const SkinChangedParam& param) override { routing_.OnSkinChanged(param); }

 private:
  ShellRouting& routing_;
};

ShellRouting::ShellRouting(RoutingHost& host)
    : host_(host),
      launcher_(std::make_unique<SystemLauncher>()),
      skin_receiver_(std::make_unique<SkinReceiver>(*this)) {
  ObserverImpl::Instance().AddReceiver(skin_receiver_.get());
  host_.Window().installEventFilter(this);
  // Tries the window's screen, then the primary one, then the base window size, which is below the
  // limits for 144 and so leads to 96 dpi.
  monitor_size_ = [this] {
    QScreen* screen = host_.Window().screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(kMainWidth, kMainHeight);
  };
  // Reads dpi_ when the box opens, not when the function is stored, so the box follows later scale
  // changes.
  message_box_ = [this](const QString& key) {
    return show_message(&host_.Window(), QString(), key, dpi_, true, 0);
  };
  language_.set_after_switch([this](int index) {
    // The secondary windows refresh their texts.
    if (CSetWnd* set = CSetWnd::Current()) set->SendMessage(kMsgLanguageChanged, index);
    if (CAboutWnd* about = CAboutWnd::Current()) about->SendMessage(kMsgLanguageChanged, index);
    host_.Window().update();
  });
  // Power notices from logind; without a system bus the program never suspends.
  QDBusConnection bus = QDBusConnection::systemBus();
  if (bus.isConnected()) {
    // Remembers whether the connection was made, so that the destructor disconnects only in that
    // case.
    sleep_signal_connected_ = bus.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(OnPrepareForSleep(bool)));
  }
  WatchScreens();
}

// The event filter and the skin receiver are detached first, because both lead back into this
// object. The receiver is still alive while the observer removes it.
ShellRouting::~ShellRouting() {
  host_.Window().removeEventFilter(this);
  ObserverImpl::Instance().RemoveReceiver(skin_receiver_.get());
  if (sleep_signal_connected_) {
    QDBusConnection::systemBus().disconnect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(OnPrepareForSleep(bool)));
  }
  delete tray_menu_.data();
}

// There is one handler per pair of owner and page kind: a second registration replaces the first,
// and an empty handler removes the entry. Handlers under kAnyPage are the fallback that Deliver
// uses.
void ShellRouting::SetOwner(RouteOwner owner, int page_kind, RouteHandler handler) {
  const auto key = std::make_pair(owner, page_kind);
  if (handler) {
    owners_[key] = std::move(handler);
  } else {
    owners_.erase(key);
  }
}

// A null launcher is ignored, so the one in place stays and LaunchInBackground needs no check.
void ShellRouting::SetLauncher(std::unique_ptr<SystemLauncher> launcher) {
  if (launcher) launcher_ = std::move(launcher);
}

QMenu* ShellRouting::tray_menu() const {
  return tray_menu_.data();
}

// Makes the same suspended test as RouteMessage without acting on anything. An id that has no row
// is not reported as dropped.
bool ShellRouting::Drops(std::uint32_t message_id) const {
  const MessageRow* row = route_message_id(message_id);
  return suspended_ && row && row->ignored_while_suspended;
}

// Called before Act, so a swallowed event, or one with no registered handler, is counted too. Only
// notifications and menu commands are recorded, not other messages or timers.
void ShellRouting::Record(const RouteEvent& ev) {
  last_ = ev;
  ++routed_;
}

void ShellRouting::WatchScreens() {
  // A monitor added, removed or changed in size or scale: the display-change row (a new scale
  // also the DPI-changed row), as the system's messages would bring them.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a QGuiApplication the cast gives null and no screen is watched.
  if (!app) return;
  for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
  // Size and scale signals belong to a single QScreen, so a monitor added later has to be watched
  // itself as well as reported.
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    WatchScreen(screen);
    host_.Window().PostMessage(ui::kMsgDisplayChange);
  });
  connect(app, &QGuiApplication::screenRemoved, this,
          [this](QScreen*) { host_.Window().PostMessage(ui::kMsgDisplayChange); });
}

void ShellRouting::WatchScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this,
          [this](const QRect&) { host_.Window().PostMessage(ui::kMsgDisplayChange); });
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this](qreal dpi) {
    // Adding 0.5 before the cast rounds to the nearest whole number: 143.6 becomes 144, where a
    // plain cast would give 143.
    host_.Window().PostMessage(ui::kMsgDpiChanged, static_cast<std::uintptr_t>(dpi + 0.5));
  });
}

// logind sends true before the sleep and false after waking; these become kPowerSuspend and
// kPowerResume.
void ShellRouting::OnPrepareForSleep(bool start) {
  // Delivered on the user-interface thread: the same path as the power notice message.
  std::intptr_t result = 0;
  ui::TMessage msg;
  msg.id = kMsgPowerBroadcast;
  msg.wParam = start ? kPowerSuspend : kPowerResume;
  RouteMessage(msg, result);
}

void ShellRouting::SetSuspended(bool suspended) {
  // Set before the host is called, so code reached from there already sees the new state.
  // Resumed() comes last, after host lighting has been given back.
  suspended_ = suspended;
  // Suspended, the devices stop host lighting; the main window's own flag stays and is given
  // back on resume.
  host_.ApplyHostLightToDevices(suspended ? false : host_.HostLightControl());
  if (!suspended) host_.Resumed();
}

void ShellRouting::OnWindowInit() {
  language_.apply_language(language_.read_language_choice(), &host_.Window());
  // The skin chooser is ours: its button is shown once the chooser can open.
  if (QWidget* skin = host_.Window().FindControl(QStringLiteral("skinbtn"))) skin->setVisible(true);
  // A timer already running is left alone, so a repeated call does not push it back. When it
  // fires, ActOnTimer scales the window and then sends music lighting its start event.
  if (!host_.Window().HasTimer(nullptr, kTimerDisplayScale))
    host_.Window().SetTimer(kTimerDisplayScale, 100);
}

void ShellRouting::OnDestroy() {
  CloseSecondaryWindows();
  if (tray_menu_) tray_menu_->close();
}

// The counterpart of the 1 sent for kKeyCaptureStart: the same message with 0 reaches the
// kKeyCapture owner.
void ShellRouting::StopKeyCapture() {
  host_.Window().SendMessage(kMsgKeyCapture, 0);
}

// Each window is looked up at the moment of the call and skipped when it is not open, so this can
// be called at any time, even twice.
void ShellRouting::CloseSecondaryWindows() {
  CloseSettingsWindow();
  if (CAboutWnd* about = CAboutWnd::Current()) about->Close(0);
  if (CSkinFrame* skin = CSkinFrame::Current()) skin->close();
  if (auto* picker = lighting::CColorSelectWnd::Current()) picker->Close(0);
  if (CMusicWnd* music = CMusicWnd::Current()) music->Close(0);
}

void ShellRouting::CloseSettingsWindow() {
  if (CSetWnd* set = CSetWnd::Current()) set->Close(0);
}

bool ShellRouting::SettingsWindowOpen() const {
  return CSetWnd::Current() != nullptr;
}

void ShellRouting::PostToSettingsWindow(const ui::TMessage& msg) {
  // The id is replaced by kMsgUpdateNotice and only the two parameters go along. With no settings
  // window open the notice is dropped.
  if (CSetWnd* set = CSetWnd::Current()) set->PostMessage(kMsgUpdateNotice, msg.wParam, msg.lParam);
}

// ---------------------------------------------------------------- notifications

bool ShellRouting::RouteNotify(ui::TNotifyUI& msg) {
  // Kept in a variable because the views made from it are used in two calls below.
  const QByteArray type8 = msg.sType.toUtf8();
  if (logs_notification(View(type8))) LogNotification(msg);
  const QString name = ui::SenderName(msg);
  // The name's UTF-8 bytes last only until the end of this statement. That is enough, since the
  // match holds an owner, an index and a row, none of them taken from those bytes.
  const RouteMatch match = route_notification(View(type8), View(name.toUtf8()));
  // False leaves the notification to default handling. kSwallow is not tested here: it goes on to
  // Act, which does nothing, and true is returned, so it is not passed on.
  if (match.owner == RouteOwner::kNone || match.owner == RouteOwner::kPassOn) return false;
  // Only the first size of "root" is taken; later ones go to default handling.
  if (match.owner == RouteOwner::kFirstWindowSize && first_size_done_) return false;
  RouteEvent ev;
  ev.owner = match.owner;
  ev.type = msg.sType;
  ev.name = name;
  ev.index = match.index;
  ev.sender = msg.pSender;
  ev.wParam = static_cast<std::uintptr_t>(msg.wParam);
  ev.lParam = msg.lParam;
  // The page kind comes from the sending control and decides which registered handler Deliver
  // picks.
  ev.page_kind = host_.PageKindOf(msg.pSender);
  Record(ev);
  Act(ev);
  return true;
}

void ShellRouting::Act(const RouteEvent& ev) {
  if (ev.owner == RouteOwner::kSwallow) return;
  // The order matters: an owner dealt with in these two steps does not get to Deliver from here,
  // so a handler registered for it is not called. kKeyCaptureStart is the exception, as its case
  // calls Deliver itself.
  if (ActAsShell(ev) || ActAsWindow(ev)) return;
  Deliver(ev);
}

// True means the event is finished; false sends it to the next step in Act. A new owner without a
// case here or in ActAsWindow therefore ends up at its registered handler.
bool ShellRouting::ActAsShell(const RouteEvent& ev) {
  ui::WindowImplBase& window = host_.Window();
  switch (ev.owner) {
    case RouteOwner::kFirstWindowSize:
      // Set before scaling, because ApplyDisplayScale resizes the window and a size notification
      // arriving meanwhile must not start the scaling again.
      first_size_done_ = true;
      ApplyDisplayScale();
      return true;
    case RouteOwner::kHideMainWindow:
      window.hide();
      return true;
    case RouteOwner::kMinimize:
      window.showMinimized();
      return true;
    case RouteOwner::kMaximize:
      window.showMaximized();
      return true;
    case RouteOwner::kRestore:
      window.showNormal();
      return true;
    case RouteOwner::kSkinChooser:
      CSkinFrame::Open(ev.sender);
      return true;
    case RouteOwner::kSettingsWindow:
      // True when a control asked for the window, false for the menu. ActOnMenu sets the type
      // "menu" that is compared here, so the two texts must stay equal.
      host_.OpenSettingsWindow(ev.type != QLatin1String("menu"));
      return true;
    case RouteOwner::kAboutWindow:
      show_about(&window, dpi_);
      return true;
    case RouteOwner::kProgramMenu:
      ShowProgramMenu(ev.sender);
      return true;
    case RouteOwner::kControlPanel:
      // Mouse (0) or keyboard (1) settings; any other index starts nothing.
      if (ev.index == 0 || ev.index == 1) {
        // The index is the number at the end of the control name, so "windowdeviceset_1" starts
        // the keyboard settings.
        LaunchInBackground(ev.index == 0 ? LaunchTarget::kMouseSettings
                                         : LaunchTarget::kKeyboardSettings);
      }
      return true;
    case RouteOwner::kKeyCaptureStart:
      // The key editor's edit took the focus: key capture starts through the input hook.
      Deliver(ev);
      // Sent after Deliver, so the editor's handler has finished with the focus change before the
      // kKeyCapture owner is told to start.
      window.SendMessage(kMsgKeyCapture, 1);
      return true;
    case RouteOwner::kOnScreenKeyboard:
      LaunchInBackground(LaunchTarget::kOnScreenKeyboard);
      return true;
    default:
      return false;
  }
}

bool ShellRouting::ActAsWindow(const RouteEvent& ev) {
  switch (ev.owner) {
    case RouteOwner::kWindowInit:
      host_.WindowInit();
      return true;
    case RouteOwner::kHideToTray:
      host_.CloseWindow();
      return true;
    case RouteOwner::kHostLightToggle:
      host_.ToggleHostLightControl();
      return true;
    case RouteOwner::kDeviceTabs:
      host_.DeviceTabs(ev);
      return true;
    case RouteOwner::kFunctionTabs:
      host_.FunctionTab(ev);
      return true;
    case RouteOwner::kExit:
      CloseSecondaryWindows();
      host_.ExitProgram();
      return true;
    default:
      return false;
  }
}

void ShellRouting::Deliver(const RouteEvent& ev) {
  // A handler for the exact page kind wins and the kAnyPage one is then not called: at most one
  // handler runs per event. With neither registered the event ends here without a trace.
  auto it = owners_.find({ev.owner, ev.page_kind});
  if (it == owners_.end()) it = owners_.find({ev.owner, kAnyPage});
  if (it != owners_.end()) it->second(ev);
}

void ShellRouting::LaunchInBackground(LaunchTarget target) {
  // The launcher reports on its own thread; the result is shown on the user-interface thread,
  // and not at all once the routing is gone.
  QPointer<ShellRouting> self(this);
  launcher_->Launch(target, [self](LaunchTarget t, LaunchResult r) {
    // Posted to qApp and not to the routing, which may be gone by now. The pointer is tested
    // inside the queued call, on the user-interface thread, and not on the launcher's thread,
    // where the answer could be outdated at once.
    QMetaObject::invokeMethod(
        qApp,
        [self, t, r] {
          if (self) self->OnLaunchResult(t, r);
        },
        Qt::QueuedConnection);
  });
}

void ShellRouting::OnLaunchResult(LaunchTarget target, LaunchResult result) {
  // A program that is already running counts as success, so only the other results bring up a
  // message.
  if (result == LaunchResult::kStarted || result == LaunchResult::kAlreadyRunning) return;
  const bool osk = target == LaunchTarget::kOnScreenKeyboard;
  message_box_(osk ? QStringLiteral("message_text_no_osk")
                   : QStringLiteral("message_text_no_settings_app"));
}

void ShellRouting::OnSkinChanged(const SkinChangedParam& param) {
  ApplySkinToRoot(&host_.Window(), param);
}

// ---------------------------------------------------------------- messages

bool ShellRouting::RouteMessage(const ui::TMessage& msg, std::intptr_t& result) {
  // No path below changes the result, so the caller gets 0 for handled and unhandled messages
  // alike.
  result = 0;
  const MessageRow* row = route_message_id(msg.id);
  // Names are asked for only when the id has no row and a lookup function is set.
  if (!row && message_name_) {
    // A registered message: the input-hook and game messages are known by name.
    const std::uint32_t hook = input_hook_message_id(message_name_(msg.id));
    // The registered id is exchanged for the table's own number: the name at position 3 is looked
    // up as 0x8103. The suspended test then applies to it like to any other row.
    if (hook != 0) row = route_message_id(hook);
  }
  if (!row) return host_.ProgramMessage(msg);
  // Returns true although nothing was done, so the message counts as handled.
  if (row->ignored_while_suspended && suspended_) return true;  // dropped while suspended
  return ActOnMessage(*row, msg);
}

bool ShellRouting::ActOnMessage(const MessageRow& row, const ui::TMessage& msg) {
  ui::WindowImplBase& window = host_.Window();
  RouteEvent ev;
  ev.type = QStringLiteral("message");
  // The id as it arrived: for a message found by name this is the registered id, not the table's
  // number.
  ev.message = msg.id;
  ev.wParam = static_cast<std::uintptr_t>(msg.wParam);
  ev.lParam = msg.lParam;
  // A message has no sending control, so the host is asked for the page kind with a null sender.
  ev.page_kind = host_.PageKindOf(nullptr);
  switch (row.action) {
    case MessageAction::kActivate:
      host_.WindowActivated(msg.wParam != 0);
      return true;
    case MessageAction::kDestroy:
      host_.WindowDestroyed();
      return true;
    case MessageAction::kPower:
      // Other power notices change nothing but still count as handled.
      if (msg.wParam == kPowerSuspend)
        SetSuspended(true);
      else if (msg.wParam == kPowerResume)
        SetSuspended(false);
      return true;
    case MessageAction::kMouseLeaveLine:
      debug_line("鼠标移出");
      return true;
    case MessageAction::kMouseHoverLine:
      debug_line("鼠标移入");
      return true;
    case MessageAction::kDeviceMessage:
      host_.DeviceMessage(msg);
      return true;
    case MessageAction::kInputHook:
      ev.owner = RouteOwner::kInputHook;
      Deliver(ev);
      return true;
    case MessageAction::kGameMessage:
      host_.GameMessage(msg);
      window.SetTimer(kTimerGameMessage, 5000);
      return true;
    case MessageAction::kShowSettingProgress:
      if (QWidget* progress = window.FindControl(QStringLiteral("setting_progress")))
        progress->setVisible(true);
      return true;
    case MessageAction::kLanguageChanged:
      // The new language is applied first, so the device pages refresh their texts from it.
      language_.apply_language(static_cast<int>(msg.wParam), &window);
      host_.RefreshDevicePageTexts();
      return true;
    case MessageAction::kOpenSettings:
      host_.OpenSettingsWindow(false);
      return true;
    case MessageAction::kClearUpdateBadge:
      ui::SetForeImage(window.FindControl(QStringLiteral("setbtn")), QString());
      return true;
    case MessageAction::kDpi1Changed:
      debug_line("界面 DPI 1发生变化");
      return true;
    case MessageAction::kKeyCapture:
      ev.owner = RouteOwner::kKeyCapture;
      Deliver(ev);
      return true;
    case MessageAction::kDpiChanged:
      // Only the low 16 bits hold the scale: 0x00900090 gives 0x90, which is 144.
      ActOnDpiChanged(static_cast<int>(msg.wParam & 0xFFFF));
      return true;
    case MessageAction::kTrayIcon:
      if (msg.lParam == ui::kTrayLeftUp) {
        ToggleWindow();
      } else if (msg.lParam == ui::kTrayRightUp) {
        // The menu is opened from a 10 ms timer, so handling of the tray message is over before
        // the menu pops up.
        window.SetTimer(kTimerTrayMenu, 10);
      }
      return true;
    case MessageAction::kMenuCommand:
      return ActOnMenu(msg);
    case MessageAction::kTimer:
      return ActOnTimer(msg);
    case MessageAction::kCopyData:
      ActOnCopyData(msg);
      return true;
    case MessageAction::kDisplayChange:
      debug_line("显示器分辨率发生变化");
      ApplyDisplayScale();
      return true;
  }
  // The switch has no default case, so a compiler can warn when a new MessageAction is not
  // handled.
  return false;
}

void ShellRouting::ActOnDpiChanged(int dpi) {
  ui::WindowImplBase& window = host_.Window();
  // An unsupported scale leaves dpi_ and the window as they are; only the debug line is written.
  if (is_supported_dpi(dpi)) {
    dpi_ = dpi;
    window.SetDPI(dpi);
    // Multiplying before dividing matters with integers: 1000 * 120 / 96 is 1250, while 120 / 96
    // alone would be cut to 1.
    window.resize(kMainWidth * dpi / 96, kMainHeight * dpi / 96);
    window.CenterWindow();
    window.update();
  }
  debug_line("界面 DPI 发生变化");
}

bool ShellRouting::ActOnMenu(const ui::TMessage& msg) {
  const RouteOwner owner = route_menu_command(View(msg.data));
  // An unknown item is reported as unhandled and not recorded.
  if (owner == RouteOwner::kNone) return false;
  RouteEvent ev;
  ev.owner = owner;
  ev.type = QStringLiteral("menu");
  ev.name = QString::fromUtf8(msg.data);
  ev.page_kind = host_.PageKindOf(nullptr);
  Record(ev);
  Act(ev);
  return true;
}

bool ShellRouting::ActOnTimer(const ui::TMessage& msg) {
  ui::WindowImplBase& window = host_.Window();
  RouteEvent ev;
  ev.type = QStringLiteral("timer");
  ev.wParam = static_cast<std::uintptr_t>(msg.wParam);
  ev.page_kind = host_.PageKindOf(nullptr);
  // These timers are meant to fire once, so each known case stops its timer before doing anything
  // else. An unknown id returns false.
  switch (route_timer(msg.wParam)) {
    case TimerAction::kDisplayScale:
      // Then the audio capture of music lighting starts.
      window.KillTimer(kTimerDisplayScale);
      ApplyDisplayScale();
      window.update();
      // The owner also gets copy-data blocks, and the type "timer" lets it tell this start event
      // from them.
      ev.owner = RouteOwner::kMusicLighting;
      Deliver(ev);
      return true;
    case TimerAction::kTrayMenu:
      window.KillTimer(kTimerTrayMenu);
      ShowTrayMenu();
      return true;
    case TimerAction::kMacroImport:
      window.KillTimer(kTimerMacroImport);
      ev.owner = RouteOwner::kMacroEditor;
      Deliver(ev);
      return true;
    case TimerAction::kGameMessage:
      window.KillTimer(kTimerGameMessage);
      return true;
    case TimerAction::kUpdateCheck:
      window.KillTimer(kTimerUpdateCheck);
      ev.owner = RouteOwner::kUpdateCheck;
      Deliver(ev);
      return true;
    case TimerAction::kNone:
      return false;
  }
  return false;
}

void ShellRouting::ActOnCopyData(const ui::TMessage& msg) {
  // For kind 1, a block of 1999 bytes is ignored, while one of 2100 bytes is passed on as its
  // first 2000.
  const CopyDataBlock block =
      classify_copy_data(msg.wParam, static_cast<std::size_t>(msg.data.size()));
  if (block.kind == CopyDataKind::kIgnored) return;
  // Both blocks belong to music lighting; wParam tells which one it is.
  RouteEvent ev;
  ev.owner = RouteOwner::kMusicLighting;
  ev.type = QStringLiteral("copydata");
  ev.wParam = static_cast<std::uintptr_t>(msg.wParam);
  ev.data = msg.data.left(static_cast<qsizetype>(block.size));
  ev.page_kind = host_.PageKindOf(nullptr);
  Deliver(ev);
}

// ---------------------------------------------------------------- window

void ShellRouting::ApplyDisplayScale() {
  ui::WindowImplBase& window = host_.Window();
  // Remembered because this also runs while the window is in the tray; the last line uses it so
  // that scaling does not bring the window up.
  const bool shown = window.isVisible() && !window.isMinimized();
  const QSize monitor = monitor_size_();
  int dpi = choose_display_dpi(monitor.width(), monitor.height());
  if (!is_supported_dpi(dpi)) {
    debug_line("MAIN_WND DPI SET ERROR");
    dpi = 96;
  }
  dpi_ = dpi;
  // Goes back to the base size at 96 dpi first, so each run starts from the same state whatever
  // the scale was before.
  window.SetDPI(96);
  window.resize(kMainWidth, kMainHeight);
  window.SetDPI(dpi);
  // Never smaller than what the content needs at this scale (longer texts of a language).
  window.ensurePolished();  // style sheets set the sizes of the texts
  // The layout must be worked out again before minimumSizeHint() is read, or the hint could still
  // belong to the old text sizes.
  if (window.layout()) window.layout()->activate();
  // expandedTo takes the larger value for width and height separately: at 144 dpi a hint of 1560 x
  // 900 gives 1560 x 960.
  const QSize want =
      QSize(kMainWidth * dpi / 96, kMainHeight * dpi / 96).expandedTo(window.minimumSizeHint());
  window.resize(want);
  window.CenterWindow();
  // Needed after centring: a window taller than the screen would otherwise have its caption above
  // the upper edge.
  KeepOnScreen();
  window.setVisible(shown);
}

void ShellRouting::KeepOnScreen() {
  ui::WindowImplBase& window = host_.Window();
  QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // The +1 below makes up for QRect's inclusive right and bottom. In an area 1920 wide starting at
  // 0, a frame 1500 wide at x = 600 moves to 420. One 2000 wide would get -80, but the outer max
  // returns 0, so the left and top edges win when the window does not fit.
  QPoint at = frame.topLeft();
  // As much of the window on the screen as fits, the caption always.
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
  // Moves by the difference, and not at all when the place is already right.
  if (at != frame.topLeft()) window.move(window.pos() + (at - frame.topLeft()));
}

bool ShellRouting::eventFilter(QObject* watched, QEvent* event) {
  // Catches growth from any cause while the window is shown. KeepOnScreen only moves the window,
  // so it does not set off another resize.
  if (watched == &host_.Window() && event->type() == QEvent::Resize && host_.Window().isVisible())
    KeepOnScreen();
  return QObject::eventFilter(watched, event);
}

void ShellRouting::ToggleWindow() {
  ui::WindowImplBase& window = host_.Window();
  CloseSecondaryWindows();
  // A minimised window is treated like a hidden one, so a click on the tray icon brings it back.
  if (window.isVisible() && !window.isMinimized()) {
    host_.HideWindowToTray();
  } else {
    // Scaled before it is revealed, so it appears at the right size even if the monitor changed
    // while it was hidden.
    ApplyDisplayScale();
    host_.Reveal();
    window.update();
  }
  window.PostMessage(kMsgRefreshOverlay);
}

void ShellRouting::ShowTrayMenu() {
  ui::WindowImplBase& window = host_.Window();
  // The previous menu goes before a new one is built; deleting null does nothing, so the first
  // call needs no check.
  delete tray_menu_.data();
  // A child of the window, so it wears the window's style.
  QMenu* menu = ui::CMenuWnd::Build(QStringLiteral("menu.xml"), &window);
  if (!menu) return;
  ui::CMenuWnd::Connect(menu, &window);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  tray_menu_ = menu;
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  // No screen is found when the cursor lies outside all of them. With no primary screen either,
  // the menu opens at the cursor itself.
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The menu has not been shown yet, so its size hint stands in for the real size.
  const QSize size = menu->sizeHint();
  QPoint at = cursor;
  if (screen) {
    // The position is worked out on the full screen, and the available area serves only to find
    // the panel. With 1040 of 1080 pixel rows available the edge is kBottom and the menu opens
    // above the panel.
    const ScreenRect s = ToRect(screen->geometry());
    const PanelEdge edge =
        panel_edge(s, PanelRect(screen->geometry(), screen->availableGeometry()));
    const ScreenPoint p =
        tray_menu_position({cursor.x(), cursor.y()}, size.width(), size.height(), s, edge);
    at = QPoint(p.x, p.y);
  }
  menu->popup(at);
}

void ShellRouting::ShowProgramMenu(const QWidget* anchor) {
  // Shares tray_menu_ with the tray's menu, so opening one removes the other.
  delete tray_menu_.data();
  tray_menu_ = ui::CMenuWnd::ShowBelow(&host_.Window(), QStringLiteral("menu.xml"), anchor);
}

}  // namespace zova::shell
