/*
 * Runs the about box as one modal window living on the stack of show_about(), with g_about
 * pointing at it while it is open. InitWindow() composes the version label, and HandleMessage()
 * runs it again on a language change. Clicks arrive in Notify(), which drives the caption buttons,
 * the program menu and the home page. The page address is read from the settings at the click and
 * handed to a replaceable opener, so a recorder can stand in for the desktop.
 */
#include "shell/dialogs/about_wnd.h"

#include <QDesktopServices>
#include <QPointer>

#include "platform/settings_store.h"
#include "shell/messages/window_messages.h"
#include "ui/caption_buttons.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tray_menu.h"
#include "update/update_targets.h"

namespace zova::shell {
namespace {

QPointer<CAboutWnd> g_about;

bool open_with_desktop(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

// Returned by reference so that set_url_opener() can assign through it; the function-local static
// is built on first use, whatever the order of static initialisation elsewhere.
std::function<bool(const QUrl&)>& url_opener() {
  static std::function<bool(const QUrl&)> opener = open_with_desktop;
  return opener;
}

}  // namespace

CAboutWnd::CAboutWnd() {
  // No maximise: the window has one size.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  // The system close (Alt+F4, the window manager) closes this window only.
  setAttribute(Qt::WA_QuitOnClose, false);
}

CAboutWnd::~CAboutWnd() = default;

CAboutWnd* CAboutWnd::Current() {
  return g_about.data();
}

QString application_version_text() {
  return QString::fromStdString(installed_application_version_text());
}

void CAboutWnd::InitWindow() {
  // The label text: "software_rev_text" resolved through the hidden label, then the version.
  QWidget* probe = FindControl(QStringLiteral("text_test"));
  QString prefix;
  if (probe) {
    ui::SetText(probe, QStringLiteral("software_rev_text"));
    prefix = ui::GetText(probe);
  } else {
    prefix = ui::CResourceManager::Instance().Text(QStringLiteral("software_rev_text"));
  }
  // Shown as it stands, and rebuilt when the language changes.
  ui::SetText(FindControl(QStringLiteral("software_ver_label")),
              prefix + application_version_text());
  // Both buttons are hidden here because the window has one size.
  if (QWidget* restore = FindControl(QStringLiteral("restorebtn"))) restore->setVisible(false);
  if (QWidget* max = FindControl(QStringLiteral("maxbtn"))) max->setVisible(false);
}

QUrl configured_home_page() {
  const std::string text = SettingsStore().read_text("HomePage").value_or(std::string());
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
  return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

void set_url_opener(std::function<bool(const QUrl&)> opener) {
  // An empty std::function throws when called, so the desktop opener takes its place.
  url_opener() = opener ? std::move(opener) : open_with_desktop;
}

void CAboutWnd::Notify(ui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(ui::kNotifyTimer) && msg.wParam == 1) {
    KillTimer(1);
    return;
  }
  if (msg.sType != QLatin1String(ui::kNotifyClick)) return;
  QWidget* s = msg.pSender;
  QWidget* max = FindControl(QStringLiteral("maxbtn"));
  QWidget* restore = FindControl(QStringLiteral("restorebtn"));
  if (ui::IsNamed(s, "closebtn")) {
    Close(0);
  } else if (ui::IsNamed(s, "minbtn")) {
    showMinimized();
  } else if (ui::IsNamed(s, "maxbtn")) {
    showMaximized();
    if (max) max->setVisible(false);
    if (restore) restore->setVisible(true);
  } else if (ui::IsNamed(s, "restorebtn")) {
    showNormal();
    if (max) max->setVisible(true);
    if (restore) restore->setVisible(false);
  } else if (ui::IsNamed(s, "menubtn")) {
    ui::CMenuWnd::ShowBelow(menu_owner_ ? menu_owner_.data() : this, QStringLiteral("menu.xml"), s);
  } else if (ui::IsNamed(s, "homepage_btn")) {
    const QUrl home = configured_home_page();
    if (home.isValid()) url_opener()(home);
  }
}

std::intptr_t CAboutWnd::HandleMessage(const ui::TMessage& msg, bool& handled) {
  handled = false;
  if (msg.id == ui::kMsgTimer && msg.wParam == 1) {
    KillTimer(1);
    handled = true;
  } else if (msg.id == kMsgLanguageChanged) {
    InitWindow();  // the language changed: rebuild the version text
    handled = true;
  }
  return 0;
}

bool show_about(ui::WindowImplBase* main_window, int dpi) {
  if (g_about) return false;
  CAboutWnd about;
  if (!about.Create(nullptr, QStringLiteral("About AT42 ZOVA"))) return false;
  g_about = &about;
  about.set_menu_owner(main_window);
  about.SetDPI(dpi);
  // The size is designed at 96 dpi: at 120 dpi, 800 x 572 becomes 1000 x 715. It must be set
  // before the centring below, which works from the frame's size.
  about.resize(static_cast<int>(800 * dpi / 96.0), static_cast<int>(572 * dpi / 96.0));
  if (main_window && main_window->isVisible()) {
    QRect r = about.frameGeometry();
    r.moveCenter(main_window->frameGeometry().center());
    about.move(r.topLeft());
  } else {
    about.CenterWindow();
  }
  about.ShowModal();
  // ShowModal() has returned, so the pointer is dropped before the local window is destroyed and
  // the next call may open a new one.
  g_about = nullptr;
  return true;
}

}  // namespace zova::shell
