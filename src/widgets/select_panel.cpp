#include "widgets/select_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "ui/window.h"
#include "widgets/key_button.h"

namespace zova::widgets {
namespace {
Point ToPoint(const QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return Point{p.x(), p.y()};
}
}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : QWidget(parent) {}

void CSelectPanelUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    armed_ = true;
    start_ = ToPoint(event);
    current_ = start_;
  }
  QWidget::mousePressEvent(event);
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* event) {
  if (armed_) selecting_ = true;
  if (selecting_) {
    current_ = ToPoint(event);
    selection_ = SelectionRect(start_, current_);
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  armed_ = false;
  if (!selecting_) return;
  selecting_ = false;
  current_ = ToPoint(event);
  selection_ = SelectionRect(start_, current_);
  start_ = current_;
  for (QObject* child : children()) {
    auto* key = qobject_cast<CDeviceKeyButtonUI*>(child);
    if (!key || key->GetClass() != QStringLiteral("DeviceKeyButton")) continue;
    const QRect g = key->geometry();
    key->SetKeySelected(
        Intersects(selection_, Rect{g.left(), g.top(), g.x() + g.width(), g.y() + g.height()}));
  }
  update();
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) {
    window->SendNotify(this, QStringLiteral("click_select_end"));
  }
}

void CSelectPanelUI::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);  // the skin's background
}

}  // namespace zova::widgets
