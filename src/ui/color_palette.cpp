/*
 * Shows and edits one colour held as hue, saturation and brightness. A mouse press decides whether
 * the field or the strip is being changed, PickAt turns the position into components, and
 * paintEvent does the reverse to place the markers. Both take their geometry from FieldRect and
 * StripRect, so a change of layout belongs there.
 */
#include "ui/color_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace zova::ui {
namespace {
constexpr int kStrip = 14;
constexpr int kGap = 8;
}  // namespace

CColorPaletteUI::CColorPaletteUI(QWidget* parent) : QWidget(parent) {
  // At this minimum the field is 60 - 14 - 8 = 38 high, which keeps the marker's clamp bounds in
  // paintEvent in order (7 and 30); std::clamp needs the lower one first.
  setMinimumSize(80, 60);
  setCursor(Qt::CrossCursor);
}

QColor CColorPaletteUI::GetSelectColor() const {
  return QColor::fromHsv(hue_, saturation_, value_);
}

void CColorPaletteUI::SetSelectColor(const QColor& color) {
  const QColor hsv = color.toHsv();
  // Qt reports the hue of a grey as -1, which fromHsv would not pair with a later saturation.
  hue_ = std::max(0, hsv.hsvHue());  // grey has no hue: keep red
  saturation_ = hsv.hsvSaturation();
  value_ = hsv.value();
  update();
}

QRect CColorPaletteUI::FieldRect() const {
  return QRect(0, 0, width(), std::max(1, height() - kStrip - kGap));
}

QRect CColorPaletteUI::StripRect() const {
  return QRect(0, height() - kStrip, width(), kStrip);
}

void CColorPaletteUI::resizeEvent(QResizeEvent*) {
  field_ = QImage();
}

void CColorPaletteUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect field = FieldRect();
  // The image depends on the field's size alone, being drawn at full brightness, so picking a
  // colour reuses it.
  if (field_.size() != field.size()) {
    field_ = QImage(field.size(), QImage::Format_RGB32);
    for (int y = 0; y < field.height(); ++y) {
      // Saturation falls from 255 in the top row to 0 in the bottom one; with 101 rows, row 50
      // gets 255 - 127 = 128.
      const int sat = 255 - y * 255 / std::max(1, field.height() - 1);
      auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
      for (int x = 0; x < field.width(); ++x) {
        line[x] = QColor::fromHsv(x * 359 / std::max(1, field.width() - 1), sat, 255).rgb();
      }
    }
  }
  QPainterPath clip;
  clip.addRoundedRect(field, 6, 6);
  p.setClipPath(clip);
  p.drawImage(field.topLeft(), field_);
  p.setClipping(false);

  const QRect strip = StripRect();
  QLinearGradient g(strip.topLeft(), strip.topRight());
  g.setColorAt(0, Qt::black);
  g.setColorAt(1, QColor::fromHsv(hue_, saturation_, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(strip, kStrip / 2.0, kStrip / 2.0);

  // Markers: a ring on the field, a knob on the strip.
  const QPoint mark(std::clamp(hue_ * std::max(1, field.width() - 1) / 359, 7, field.width() - 8),
                    std::clamp((255 - saturation_) * std::max(1, field.height() - 1) / 255, 7,
                               field.height() - 8));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 3));
  p.drawEllipse(mark, 6, 6);
  p.setPen(QPen(Qt::white, 1.5));
  p.drawEllipse(mark, 6, 6);
  // The knob's centre stays half a knob inside the ends: at width 240, value 255 gives 226 + 7 =
  // 233, and PickAt turns 233 back into 255.
  const int kx = value_ * std::max(1, strip.width() - kStrip) / 255 + kStrip / 2;
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(GetSelectColor());
  p.drawEllipse(QPoint(kx, strip.center().y() + 1), kStrip / 2, kStrip / 2);
}

void CColorPaletteUI::PickAt(QPoint pos, bool in_strip) {
  if (in_strip) {
    const QRect strip = StripRect();
    value_ = std::clamp((pos.x() - kStrip / 2) * 255 / std::max(1, strip.width() - kStrip), 0, 255);
  } else {
    const QRect field = FieldRect();
    hue_ = std::clamp(pos.x() * 359 / std::max(1, field.width() - 1), 0, 359);
    saturation_ = std::clamp(255 - pos.y() * 255 / std::max(1, field.height() - 1), 0, 255);
    if (value_ == 0) value_ = 255;  // picking a hue on a black colour shows it
  }
  update();
  emit SelectColorChanged();
}

void CColorPaletteUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The lower half of the gap counts as strip. The choice is kept for the whole drag, so leaving
  // the area still changes the same component, clamped to its range.
  dragging_strip_ = event->position().y() >= StripRect().top() - kGap / 2;
  PickAt(event->position().toPoint(), dragging_strip_);
}

void CColorPaletteUI::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) PickAt(event->position().toPoint(), dragging_strip_);
}

}  // namespace zova::ui
