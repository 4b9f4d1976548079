/*
 * Keeps a copy of the latest values, clamps and scales them in BarHeight, and repaints the
 * background and bars whenever values or colours change.
 */
#include "widgets/audio_record.h"

#include <QPainter>
#include <algorithm>

#include "widgets/button_base.h"

namespace zova::widgets {

CAudioRecordUI::CAudioRecordUI(QWidget* parent) : QWidget(parent) {
  // Tells Qt not to clear the background first, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CAudioRecordUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  QColor* target = n == QStringLiteral("bkcolor")     ? &bk_color_
                   : n == QStringLiteral("forecolor") ? &fore_color_
                                                      : nullptr;
  if (!target) return false;
  const QColor c = ParseLayoutColor(value);
  // An unreadable colour keeps the old one, yet the attribute still counts as handled.
  if (c.isValid()) *target = c;
  update();
  return true;
}

void CAudioRecordUI::SetValues(const std::int32_t* values, int count) {
  // A null pointer or a negative count empties the meter.
  const int n = values ? std::clamp(count, 0, kMaxValues) : 0;
  values_.assign(values, values + n);
  update();
}

int CAudioRecordUI::BarHeight(int i) const {
  if (i < 0 || i >= static_cast<int>(values_.size())) return 0;
  // 64 bits keep the product from overflowing. Value 4096 at height 100 gives 50 pixels.
  const std::int64_t v = std::clamp(values_[static_cast<std::size_t>(i)], 0, kFullScale);
  return static_cast<int>(v * height() / kFullScale);
}

void CAudioRecordUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), bk_color_);
  const int n = static_cast<int>(values_.size());
  for (int i = 0; i < n && 2 * i < width(); ++i) {
    const int h = BarHeight(i);
    if (h > 0) p.fillRect(2 * i, height() - h, 1, h, fore_color_);
  }
}

}  // namespace zova::widgets
