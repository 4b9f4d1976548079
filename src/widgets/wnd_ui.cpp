/*
 * Copies the control's rectangle and visibility onto an attached widget: Attach and the move,
 * resize and show events all go through Sync, while hiding acts on the widget directly. The
 * QPointer reads null once that widget is destroyed, so a dead target is skipped.
 */
#include "widgets/wnd_ui.h"

namespace zova::widgets {

CWndUI::CWndUI(QWidget* parent) : QWidget(parent) {}

void CWndUI::Attach(QWidget* window) {
  attached_ = window;
  Sync();
}

void CWndUI::Sync() {
  if (!attached_) return;
  QRect target = rect();
  if (attached_->parentWidget()) {
    target.moveTopLeft(mapTo(attached_->parentWidget()->window(), QPoint(0, 0)));
    // A parent other than this window has its own origin, so the position goes through screen
    // coordinates.
    if (attached_->parentWidget() != window()) {
      target.moveTopLeft(attached_->parentWidget()->mapFromGlobal(mapToGlobal(QPoint(0, 0))));
    }
  } else {
    target.moveTopLeft(mapToGlobal(QPoint(0, 0)));
  }
  attached_->setGeometry(target);
  attached_->setVisible(isVisible());
}

void CWndUI::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  Sync();
}

void CWndUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Sync();
}

void CWndUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Sync();
}

void CWndUI::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (attached_) attached_->hide();
}

}  // namespace zova::widgets
