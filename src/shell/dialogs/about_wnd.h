#pragma once
// CAboutWnd (class "AboutWnd", layout "AboutWnd.xml", title "About AT42 ZOVA"): the software
// version. One at a time. Its "menubtn" opens the program menu (the tray's) for the main window;
// its "homepage_btn" opens the configured home page with the desktop's opener.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

#include "ui/window.h"

namespace zova::shell {

class CAboutWnd : public ui::WindowImplBase {
 public:
  CAboutWnd();
  ~CAboutWnd() override;
  QString GetSkinFile() const override { return QStringLiteral("AboutWnd.xml"); }
  QString GetWindowClassName() const override { return QStringLiteral("AboutWnd"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;

  // The window that is open, or nullptr.
  static CAboutWnd* Current();
  // The window the program menu's items go to (the main window; may be null).
  void set_menu_owner(ui::WindowImplBase* owner) { menu_owner_ = owner; }

 private:
  QPointer<ui::WindowImplBase> menu_owner_;
};

// The home page of the settings value "HomePage": an http or https address; empty (the default)
// or anything else gives an invalid URL, and the button does nothing.
QUrl configured_home_page();

// What opens a web address: the desktop's opener, or (tests) a recorder; empty restores the
// desktop's opener.
void set_url_opener(std::function<bool(const QUrl&)> opener);

// The application version shown: this build's, as the update list's application row shows it.
QString application_version_text();

// Opens the about window modally over the main window when none is open; returns at once when
// one is open. Returns true when it opened one.
bool show_about(ui::WindowImplBase* main_window, int dpi = 96);

}  // namespace zova::shell
