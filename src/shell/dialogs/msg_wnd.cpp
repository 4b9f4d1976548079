/*
 * Builds a message box on the stack, runs it modally and reduces its outcome to 1 or 0.
 * show_message() fills the texts and buttons, and Notify() ends the modal loop through Close().
 * Boxes can nest, so the open ones are kept in g_open.
 */
#include "shell/dialogs/msg_wnd.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "platform/debug_sink.h"
#include "platform/display_dpi.h"
#include "ui/caption_buttons.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

// Holds addresses of stack objects: show_message() adds its box just before ShowModal() and
// removes it right after, so no entry outlives its box.
std::vector<CMsgWnd*> g_open;  // innermost last

}  // namespace

CMsgWnd::CMsgWnd() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Closing the box never ends the program, even when it is the only visible window.
  setAttribute(Qt::WA_QuitOnClose, false);
}

CMsgWnd* CMsgWnd::Current() {
  return g_open.empty() ? nullptr : g_open.back();
}

void CMsgWnd::SetWndDPI(int dpi) {
  if (!is_supported_dpi(dpi)) {
    debug_line("MSG_WND DPI SET ERROR");
    dpi = 96;
  }
  SetDPI(dpi);
}

void CMsgWnd::Notify(ui::TNotifyUI& msg) {
  if (msg.sType != QLatin1String(ui::kNotifyClick)) return;
  QWidget* s = msg.pSender;
  if (ui::IsNamed(s, "confirm_btn")) {
    Close(1);
  } else if (ui::IsNamed(s, "cancel_btn") || ui::IsNamed(s, "closebtn")) {
    Close(0);
  } else {
    ui::HandleSizeButton(this, s);
  }
}

std::intptr_t CMsgWnd::HandleMessage(const ui::TMessage& msg, bool& handled) {
  handled = false;
  if (msg.id == ui::kMsgDpiChanged) {
    // The low 16 bits carry the dpi: 0x00900090 gives 0x90, which is 144.
    SetWndDPI(static_cast<int>(msg.wParam & 0xFFFF));
    handled = true;
  }
  return 0;
}

int show_message(QWidget* parent, const QString& title, const QString& text, int dpi,
                 bool text_is_key, int buttons) {
  CMsgWnd box;
  if (!box.Create(nullptr, QStringLiteral("msgwnd"))) return 0;
  if (parent) {
    // Qt's setParent() without flags would turn the box into a child widget inside the parent;
    // passing the current flags keeps it a window of its own.
    box.setParent(parent->window(), box.windowFlags());
  }
  if (!title.isEmpty()) ui::SetText(box.FindControl(QStringLiteral("MessageTitle")), title);
  if (!text.isEmpty()) {
    QWidget* label = box.FindControl(QStringLiteral("MessageText"));
    if (text_is_key) {
      ui::SetText(label, text);
    } else if (auto* l = qobject_cast<QLabel*>(label)) {
      l->setText(text);  // shown as it stands
    }
  }
  box.SetWndDPI(dpi);
  QWidget* confirm = box.FindControl(QStringLiteral("confirm_btn"));
  QWidget* cancel = box.FindControl(QStringLiteral("cancel_btn"));
  if (confirm) confirm->setVisible(true);
  if (cancel) cancel->setVisible(buttons == 1);
  // Centred over the parent (or the screen).
  if (parent && parent->isVisible()) {
    const QRect p = parent->window()->frameGeometry();
    QRect r = box.frameGeometry();
    r.moveCenter(p.center());
    box.move(r.topLeft());
  } else {
    box.CenterWindow();
  }
  g_open.push_back(&box);
  const int result = box.ShowModal();
  std::erase(g_open, &box);
  // Any result other than 1 counts as not confirmed.
  return result == 1 ? 1 : 0;
}

}  // namespace zova::shell
