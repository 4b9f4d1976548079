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

#include "platform/debug_sink.h"
#include "shell/dialogs/about_wnd.h"
#include "shell/dialogs/msg_wnd.h"
#include "shell/dialogs/set_wnd.h"
#include "shell/language/skin_frame.h"
#include "ui/controls.h"
#include "ui/tray_menu.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

constexpr int kMainWidth = 1000;  // the main window at 96 dpi
constexpr int kMainHeight = 640;
constexpr std::uint32_t kMsgRefreshOverlay = 3330;

std::string Utf8(const QString& s) {
  return s.toStdString();
}

ScreenRect ToRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The panel of the desktop: the strip of the screen outside its available area.
ScreenRect PanelRect(const QRect& screen, const QRect& available) {
  const ScreenRect s = ToRect(screen);
  const ScreenRect a = ToRect(available);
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

void RouteHandlers::Handle(const RouteEvent& ev) {
  using O = RouteOwner;
  switch (ev.owner) {
    case O::kLightColorPicker:
      return OnLightColorPicker(ev);
    case O::kMusicColorPicker:
      return OnMusicColorPicker(ev);
    case O::kDpiLiveValue:
      return OnDpiLiveValue(ev);
    case O::kRubberBand:
      return OnRubberBand(ev);
    case O::kMacroActionEditor:
      return OnMacroActionEditor(ev);
    case O::kKeyCaptureStart:
      return OnKeyCaptureStart(ev);
    case O::kKeyButton:
      return OnKeyButton(ev);
    case O::kLightColorPreset:
      return OnLightColorPreset(ev);
    case O::kMusicColorPreset:
      return OnMusicColorPreset(ev);
    case O::kDpiStageColor:
      return OnDpiStageColor(ev);
    case O::kKeyboardDefaults:
      return OnKeyboardDefaults(ev);
    case O::kProfiles:
      return OnProfiles(ev);
    case O::kKeyAssignment:
      return OnKeyAssignment(ev);
    case O::kMacroEditor:
      return OnMacroEditor(ev);
    case O::kShootPatterns:
      return OnShootPatterns(ev);
    case O::kLighting:
      return OnLighting(ev);
    case O::kMusicLighting:
      return OnMusicLighting(ev);
    case O::kHeadset:
      return OnHeadset(ev);
    case O::kDeviceTabs:
      return OnDeviceTabs(ev);
    case O::kMouseSettings:
      return OnMouseSettings(ev);
    case O::kKeyboardSettings:
      return OnKeyboardSettings(ev);
    case O::kFunctionTabs:
      return OnFunctionTabs(ev);
    default:
      return;
  }
}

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
  monitor_size_ = [this] {
    QScreen* screen = host_.Window().screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(kMainWidth, kMainHeight);
  };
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
    sleep_signal_connected_ = bus.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(OnPrepareForSleep(bool)));
  }
}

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

void ShellRouting::SetHandlers(RouteHandlers* handlers) {
  handlers_ = handlers ? handlers : &default_handlers_;
}

void ShellRouting::SetLauncher(std::unique_ptr<SystemLauncher> launcher) {
  if (launcher) launcher_ = std::move(launcher);
}

QMenu* ShellRouting::tray_menu() const {
  return tray_menu_.data();
}

void ShellRouting::Record(const RouteEvent& ev) {
  last_ = ev;
  ++routed_;
}

void ShellRouting::OnPrepareForSleep(bool start) {
  // Delivered on the user-interface thread: the same path as the power notice message.
  std::intptr_t result = 0;
  ui::TMessage msg;
  msg.id = kMsgPowerBroadcast;
  msg.wParam = start ? kPowerSuspend : kPowerResume;
  RouteMessage(msg, result);
}

void ShellRouting::SetSuspended(bool suspended) {
  if (suspended) {
    suspended_ = true;
    host_.ApplyHostLightToDevices(false);  // the main window's own flag stays
  } else {
    suspended_ = false;
    host_.ApplyHostLightToDevices(host_.HostLightControl());
  }
}

void ShellRouting::OnWindowInit() {
  language_.apply_language(language_.read_language_choice(), &host_.Window());
  // The skin chooser is ours: its button is shown once the chooser can open.
  if (QWidget* skin = host_.Window().FindControl(QStringLiteral("skinbtn"))) skin->setVisible(true);
  if (!host_.Window().HasTimer(nullptr, kTimerDisplayScale))
    host_.Window().SetTimer(kTimerDisplayScale, 100);
}

void ShellRouting::OnDestroy() {
  CloseSecondaryWindows();
  if (tray_menu_) tray_menu_->close();
}

void ShellRouting::StopKeyCapture() {
  host_.Window().SendMessage(kMsgKeyCapture, 0);
}

void ShellRouting::CloseSecondaryWindows() {
  if (CSetWnd* set = CSetWnd::Current()) set->Close(0);
  if (CAboutWnd* about = CAboutWnd::Current()) about->Close(0);
  if (CSkinFrame* skin = CSkinFrame::Current()) skin->close();
}

bool ShellRouting::RouteNotify(ui::TNotifyUI& msg) {
  const QString name = ui::SenderName(msg);
  const QByteArray type8 = msg.sType.toUtf8();
  const QByteArray name8 = name.toUtf8();
  const std::string_view type_view(type8.constData(), static_cast<size_t>(type8.size()));
  if (logs_notification(type_view)) LogNotification(msg);
  const RouteMatch match = route_notification(
      type_view, std::string_view(name8.constData(), static_cast<size_t>(name8.size())));
  if (match.owner == RouteOwner::kNone || match.owner == RouteOwner::kPassOn) return false;
  RouteEvent ev;
  ev.owner = match.owner;
  ev.type = msg.sType;
  ev.name = name;
  ev.index = match.index;
  ev.sender = msg.pSender;
  ev.wParam = msg.wParam;
  ev.lParam = msg.lParam;
  if (match.owner == RouteOwner::kFirstWindowSize && first_size_done_) return false;
  Record(ev);
  if (match.owner == RouteOwner::kSwallow) return true;
  if (HandleShellOwner(ev)) return true;
  switch (match.owner) {
    // The main window's own behaviour applies to these.
    case RouteOwner::kWindowInit:
    case RouteOwner::kFunctionTabs:
    case RouteOwner::kHideToTray:
    case RouteOwner::kHostLightToggle:
    case RouteOwner::kMinimize:
    case RouteOwner::kMaximize:
    case RouteOwner::kRestore:
      return false;
    default:
      handlers_->Handle(ev);
      return true;
  }
}

bool ShellRouting::HandleShellOwner(const RouteEvent& ev) {
  ui::WindowImplBase& window = host_.Window();
  switch (ev.owner) {
    case RouteOwner::kFirstWindowSize:
      first_size_done_ = true;
      ApplyDisplayScale();
      return true;
    case RouteOwner::kHideMainWindow:
      window.hide();
      return true;
    case RouteOwner::kSkinChooser:
      CSkinFrame::Open(ev.sender);
      return true;
    case RouteOwner::kSettingsWindow:
      host_.OpenSettingsWindow(ev.type != QLatin1String("menu"));
      return true;
    case RouteOwner::kAboutWindow:
      show_about(&window, dpi_);
      return true;
    case RouteOwner::kControlPanel: {
      if (ev.index != 0 && ev.index != 1) return true;
      const LaunchTarget target =
          ev.index == 0 ? LaunchTarget::kMouseSettings : LaunchTarget::kKeyboardSettings;
      LaunchInBackground(target);
      return true;
    }
    case RouteOwner::kKeyCaptureStart:
      // The key editor's edit took the focus: key capture starts through the input hook.
      handlers_->Handle(ev);
      window.SendMessage(kMsgKeyCapture, 1);
      return true;
    case RouteOwner::kOnScreenKeyboard:
      LaunchInBackground(LaunchTarget::kOnScreenKeyboard);
      return true;
    default:
      return false;
  }
}

void ShellRouting::LaunchInBackground(LaunchTarget target) {
  // The launcher reports on its own thread; the result is shown on the user-interface thread,
  // and not at all once the routing is gone.
  QPointer<ShellRouting> self(this);
  launcher_->Launch(target, [self](LaunchTarget t, LaunchResult r) {
    QMetaObject::invokeMethod(
        qApp,
        [self, t, r] {
          if (self) self->OnLaunchResult(t, r);
        },
        Qt::QueuedConnection);
  });
}

void ShellRouting::OnLaunchResult(LaunchTarget target, LaunchResult result) {
  if (result == LaunchResult::kStarted || result == LaunchResult::kAlreadyRunning) return;
  const bool osk = target == LaunchTarget::kOnScreenKeyboard;
  message_box_(osk ? QStringLiteral("message_text_no_osk")
                   : QStringLiteral("message_text_no_settings_app"));
}

void ShellRouting::OnSkinChanged(const SkinChangedParam& param) {
  ApplySkinToRoot(&host_.Window(), param);
}

bool ShellRouting::RouteMessage(const ui::TMessage& msg, std::intptr_t& result) {
  result = 0;
  const MessageRow* row = route_message_id(msg.id);
  if (!row && message_name_) {
    // A registered message: the input-hook and game messages are known by name.
    const std::uint32_t hook = input_hook_message_id(message_name_(msg.id));
    if (hook != 0) row = route_message_id(hook);
  }
  if (!row) return false;
  if (row->ignored_while_suspended && suspended_) return true;  // dropped while suspended
  ui::WindowImplBase& window = host_.Window();
  RouteEvent ev;
  ev.type = QStringLiteral("message");
  ev.wParam = static_cast<std::intptr_t>(msg.wParam);
  ev.lParam = msg.lParam;
  switch (row->action) {
    case MessageAction::kNotMine:
      return false;
    case MessageAction::kPower:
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
    case MessageAction::kInputHook:
      handlers_->OnInputHookMessage(msg);
      return true;
    case MessageAction::kShowSettingProgress:
      if (QWidget* progress = window.FindControl(QStringLiteral("setting_progress")))
        progress->setVisible(true);
      return true;
    case MessageAction::kLanguageChanged:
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
      handlers_->OnKeyCaptureMessage(msg);
      return true;
    case MessageAction::kDpiChanged: {
      const int dpi = static_cast<int>(msg.wParam & 0xFFFF);
      if (is_supported_dpi(dpi)) {
        dpi_ = dpi;
        window.SetDPI(dpi);
        window.resize(kMainWidth * dpi / 96, kMainHeight * dpi / 96);
        window.CenterWindow();
        window.update();
      }
      debug_line("界面 DPI 发生变化");
      return true;
    }
    case MessageAction::kTrayIcon:
      if (msg.lParam == ui::kTrayLeftUp) {
        ToggleWindow();
      } else if (msg.lParam == ui::kTrayRightUp) {
        window.SetTimer(kTimerTrayMenu, 10);
      }
      return true;
    case MessageAction::kMenuCommand: {
      const QString item = QString::fromUtf8(msg.data);
      const QByteArray item8 = msg.data;
      const RouteOwner owner = route_menu_command(
          std::string_view(item8.constData(), static_cast<size_t>(item8.size())));
      if (owner == RouteOwner::kNone) return false;
      ev.owner = owner;
      ev.type = QStringLiteral("menu");
      ev.name = item;
      Record(ev);
      if (owner == RouteOwner::kExit) {
        CloseSecondaryWindows();
        return false;  // the main window ends the program
      }
      if (!HandleShellOwner(ev)) handlers_->Handle(ev);
      return true;
    }
    case MessageAction::kTimer:
      switch (route_timer(msg.wParam)) {
        case TimerAction::kDisplayScale:
          window.KillTimer(kTimerDisplayScale);
          ApplyDisplayScale();
          window.update();
          handlers_->OnStartAudioCapture();
          return true;
        case TimerAction::kTrayMenu:
          window.KillTimer(kTimerTrayMenu);
          ShowTrayMenu();
          return true;
        case TimerAction::kMacroImport:
          window.KillTimer(kTimerMacroImport);
          handlers_->OnMacroImportTimer();
          return true;
        case TimerAction::kUpdateCheck:
          window.KillTimer(kTimerUpdateCheck);
          handlers_->OnUpdateCheckTimer();
          return true;
        case TimerAction::kNone:
          return false;
      }
      return false;
    case MessageAction::kCopyData: {
      const CopyDataBlock block =
          classify_copy_data(msg.wParam, static_cast<std::size_t>(msg.data.size()));
      if (block.kind == CopyDataKind::kIgnored) return true;
      const QByteArray data = msg.data.left(static_cast<qsizetype>(block.size));
      if (block.kind == CopyDataKind::kSpectrum)
        handlers_->OnSpectrumBlock(data);
      else
        handlers_->OnMusicParamBlock(data);
      return true;
    }
    case MessageAction::kDisplayChange:
      debug_line("显示器分辨率发生变化");
      ApplyDisplayScale();
      return true;
  }
  return false;
}

void ShellRouting::ApplyDisplayScale() {
  ui::WindowImplBase& window = host_.Window();
  const bool shown = window.isVisible() && !window.isMinimized();
  const QSize monitor = monitor_size_();
  int dpi = choose_display_dpi(monitor.width(), monitor.height());
  if (!is_supported_dpi(dpi)) {
    debug_line("MAIN_WND DPI SET ERROR");
    dpi = 96;
  }
  dpi_ = dpi;
  window.SetDPI(96);
  window.resize(kMainWidth, kMainHeight);
  window.SetDPI(dpi);
  // Never smaller than what the content needs at this scale (longer texts of a language).
  window.ensurePolished();  // style sheets set the sizes of the texts
  if (window.layout()) window.layout()->activate();
  const QSize want =
      QSize(kMainWidth * dpi / 96, kMainHeight * dpi / 96).expandedTo(window.minimumSizeHint());
  window.resize(want);
  window.CenterWindow();
  KeepOnScreen();
  window.setVisible(shown);
}

void ShellRouting::KeepOnScreen() {
  ui::WindowImplBase& window = host_.Window();
  QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  QPoint at = frame.topLeft();
  // As much of the window on the screen as fits, the caption always.
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
  if (at != frame.topLeft()) window.move(window.pos() + (at - frame.topLeft()));
}

bool ShellRouting::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &host_.Window() && event->type() == QEvent::Resize && host_.Window().isVisible())
    KeepOnScreen();
  return QObject::eventFilter(watched, event);
}

void ShellRouting::ToggleWindow() {
  ui::WindowImplBase& window = host_.Window();
  CloseSecondaryWindows();
  if (window.isVisible() && !window.isMinimized()) {
    host_.HideToTray();
  } else {
    ApplyDisplayScale();
    host_.Reveal();
    window.update();
  }
  window.PostMessage(kMsgRefreshOverlay);
}

void ShellRouting::ShowTrayMenu() {
  ui::WindowImplBase& window = host_.Window();
  delete tray_menu_.data();
  QMenu* menu = ui::CMenuWnd::Build(QStringLiteral("menu.xml"), nullptr);
  if (!menu) return;
  ui::CMenuWnd::Connect(menu, &window);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  tray_menu_ = menu;
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QSize size = menu->sizeHint();
  QPoint at = cursor;
  if (screen) {
    const ScreenRect s = ToRect(screen->geometry());
    const PanelEdge edge =
        panel_edge(s, PanelRect(screen->geometry(), screen->availableGeometry()));
    const ScreenPoint p =
        tray_menu_position({cursor.x(), cursor.y()}, size.width(), size.height(), s, edge);
    at = QPoint(p.x, p.y);
  }
  menu->popup(at);
}

}  // namespace zova::shell
