#pragma once
// CAboutWnd (class "AboutWnd", layout "AboutWnd.xml"): the software version. One at a time.

#include <QString>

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
};

// The application version shown: this build's, as the update list's application row shows it.
QString application_version_text();

// Opens the about window modally over the main window when none is open; returns at once when
// one is open. Returns true when it opened one.
bool show_about(ui::WindowImplBase* main_window, int dpi = 96);

}  // namespace zova::shell
