/*
 * Builds the ring from QProgressBar's own value, range and text, so the class adds only colours:
 * SetAttribute stores them and requests a repaint, while paintEvent asks GetSweep for the angle
 * and covers the pie's centre so that only a rim stays visible.
 */
#include "widgets/circle_progress.h"

#include <QPainter>

#include "ui/window.h"
#include "widgets/button_base.h"
#include "widgets/control_math.h"

namespace zova::widgets {

CCircleProgressUI::CCircleProgressUI(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(true);
}

bool CCircleProgressUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  QColor* target = nullptr;
  if (n == QStringLiteral("bkcolor"))
    target = &bk_color_;
  else if (n == QStringLiteral("forecolor"))
    target = &fore_color_;
  else if (n == QStringLiteral("innercolor"))
    target = &inner_color_;
  if (!target) return false;
  const QColor c = ParseLayoutColor(value);
  // A colour that does not parse leaves the old one in place, yet the attribute still counts as
  // handled and true is returned.
  if (c.isValid()) *target = c;
  update();
  return true;
}

int CCircleProgressUI::GetSweep() const {
  return RingSweep(value(), minimum(), maximum());
}

void CCircleProgressUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const int side = std::min(width(), height());
  const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
  p.setBrush(bk_color_);
  p.drawEllipse(box);
  // Qt's angles run counter-clockwise from 3 o'clock in 1/16 degree: start at 6 o'clock (-90)
  // and sweep clockwise (negative).
  const int sweep = GetSweep();
  if (sweep > 0) {
    p.setBrush(fore_color_);
    if (sweep >= 360)
      p.drawEllipse(box);
    else
      p.drawPie(box, -90 * 16, -sweep * 16);
  }
  // Adding 0.5 before the cast rounds to the nearest pixel: a scale of 1.25 gives 12.5 + 0.5 = 13.
  const int inset = static_cast<int>(10 * ui::WindowImplBase::ScaleOf(this) + 0.5);
  p.setBrush(inner_color_);
  p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
  if (isTextVisible()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box, Qt::AlignCenter, text());
  }
}

}  // namespace zova::widgets
