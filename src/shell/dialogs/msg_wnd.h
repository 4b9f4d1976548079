#pragma once
// CMsgWnd (class "MsgWnd", skin "XML_MSG"): the message box of the whole program. It asks the
// user to confirm or acknowledge; its texts are usually language keys ("message_text_30").

#include <QString>

#include "ui/window.h"

namespace zova::shell {

class CMsgWnd : public ui::WindowImplBase {
 public:
  CMsgWnd();
  QString GetSkinFile() const override { return QStringLiteral("XML_MSG"); }
  QString GetWindowClassName() const override { return QStringLiteral("MsgWnd"); }
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;

  // Accepts 48, 72, 96, 120, 144, 168 and 192; anything else takes 96 with the debug line
  // "MSG_WND DPI SET ERROR".
  void SetWndDPI(int dpi);

  // The box that is open (innermost), or nullptr (tests).
  static CMsgWnd* Current();
};

// Shows a modal message box over `parent`: the title when not empty, the text when not empty (a
// language key when `text_is_key`), one button ("confirm_btn") for buttons 0, two
// ("confirm_btn", "cancel_btn") for buttons 1. Returns 1 when confirmed, 0 otherwise.
int show_message(QWidget* parent, const QString& title, const QString& text, int dpi,
                 bool text_is_key, int buttons);

}  // namespace zova::shell
