/*
 * Shows a list of labelled values as a histogram or a pie. SetAttribute, AddItem and RemoveAll
 * change the stored state and ask for a repaint; paintEvent then picks the painter for the current
 * view. In the histogram the height is shared, from the bottom up, by a text row, a shadow strip
 * and the bars. BarRect holds the bar geometry, and PaintBars repeats its text height and slot
 * width, so these must change together.
 */
#include "widgets/chart_view.h"

#include <QPainter>
#include <QTextDocument>
#include <algorithm>

#include "ui/resources.h"

namespace zova::widgets {
namespace {

constexpr int kTextHeight = 18;
constexpr int kDefaultPillarWidth = 16;
const QColor kSliceColours[] = {{0xFF, 0x3D, 0x5A}, {0x3D, 0xC8, 0x6E}, {0x3D, 0x8B, 0xFF},
                                {0xFF, 0xC1, 0x3D}, {0xB4, 0x5A, 0xFF}, {0x3D, 0xE0, 0xE0}};

bool is_true(const QString& v) {
  return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

QPixmap load_image(const QString& name) {
  // A file that cannot be loaded gives a null pixmap; the bars then use their plain colour and the
  // shadow is left out.
  return QPixmap(ui::CResourceManager::Instance().ResolvePath(name));
}

}  // namespace

CChartViewUI::CChartViewUI(QWidget* parent) : QWidget(parent) {}

bool CChartViewUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  if (n == QLatin1String("view")) {
    // Any value other than "pie" selects the histogram.
    view_ = value.compare(QLatin1String("pie"), Qt::CaseInsensitive) == 0 ? View::kPie
                                                                          : View::kHistogram;
  } else if (n == QLatin1String("shadowimage")) {
    shadow_image_ = load_image(value);
  } else if (n == QLatin1String("shadowimageheight")) {
    shadow_height_ = std::max(0, value.toInt());
  } else if (n == QLatin1String("pillarimage")) {
    pillar_image_ = load_image(value);
  } else if (n == QLatin1String("pillarimagewidth")) {
    // Text that is not a number reads as 0, and 0 makes BarRect use the default width.
    pillar_width_ = std::max(0, value.toInt());
  } else if (n == QLatin1String("showhtml")) {
    show_html_ = is_true(value);
  } else if (n == QLatin1String("showtext")) {
    show_text_ = is_true(value);
  } else if (n == QLatin1String("font")) {
    // Expects "family,size" with the size in pixels; a missing or non-positive size keeps the
    // present one.
    const QStringList parts = value.split(QLatin1Char(','));
    text_font_.setFamily(parts.value(0).trimmed());
    if (parts.size() > 1 && parts[1].toInt() > 0) text_font_.setPixelSize(parts[1].toInt());
  } else {
    return false;
  }
  update();
  return true;
}

void CChartViewUI::AddItem(const QString& text, double value, QColor colour) {
  // The palette repeats: the seventh item has index 6, and 6 % 6 picks the first colour again.
  if (!colour.isValid()) colour = kSliceColours[items_.size() % std::size(kSliceColours)];
  // Negative values are stored as 0, which keeps bar heights and pie spans from going below zero.
  items_.push_back({text, std::max(0.0, value), colour});
  update();
}

void CChartViewUI::RemoveAll() {
  items_.clear();
  update();
}

double CChartViewUI::MaxValue() const {
  double most = 0;
  for (const Item& item : items_) most = std::max(most, item.value);
  return most;
}

QRect CChartViewUI::BarRect(int i) const {
  const int n = static_cast<int>(items_.size());
  // Past this test n is at least 1, so the division by n below is valid.
  if (i < 0 || i >= n || view_ != View::kHistogram) return {};
  const int text = show_text_ ? kTextHeight : 0;
  const int bottom = height() - text - shadow_height_;
  const int slot = width() / n;
  const int bar = std::min(slot, pillar_width_ > 0 ? pillar_width_ : kDefaultPillarWidth);
  const double most = MaxValue();
  // At height 100 with text on and a shadow of 10, bottom is 72; a value of 25 against a maximum
  // of 50 gives 36 pixels. If all values are 0 there is no maximum to divide by, and the bars are
  // flat.
  const int h =
      most > 0
          ? static_cast<int>(items_[static_cast<std::size_t>(i)].value / most * std::max(0, bottom))
          : 0;
  // Centres the bar in its slot: width 200 with 4 items gives slots of 50, and a 16-pixel bar of
  // item 1 starts at 50 + 17 = 67.
  return QRect(slot * i + (slot - bar) / 2, bottom - h, bar, h);
}

void CChartViewUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(text_font_);
  if (view_ == View::kPie) {
    PaintPie(p);
  } else {
    PaintBars(p);
  }
}

void CChartViewUI::PaintText(QPainter& p, const QRect& box, const QString& text) {
  if (!show_text_) return;
  if (show_html_) {
    QTextDocument doc;
    doc.setDefaultFont(text_font_);
    doc.setHtml(text);
    doc.setTextWidth(box.width());
    // drawContents paints from the origin, so the painter is moved to the box and then restored,
    // or later items would be shifted.
    p.save();
    p.translate(box.topLeft());
    doc.drawContents(&p, QRectF(0, 0, box.width(), box.height()));
    p.restore();
  } else {
    p.drawText(box, Qt::AlignCenter, text);
  }
}

void CChartViewUI::PaintPie(QPainter& p) {
  double total = 0;
  for (const Item& item : items_) total += item.value;
  // Nothing to share out; this also guards the division below.
  if (total <= 0) return;
  const int side = std::min(width(), height()) - 4;
  const QRect disc((width() - side) / 2, (height() - side) / 2, side, side);
  // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so
  // 1440 is the top. Values 1 and 3 get spans of 1440 and 4320, together the full 5760. Spans are
  // cut to whole units, so a hairline gap may remain at the end.
  int start = 90 * 16;
  for (const Item& item : items_) {
    const int span = static_cast<int>(item.value / total * 360 * 16);
    p.setBrush(item.colour);
    p.setPen(Qt::NoPen);
    p.drawPie(disc, start, span);
    start += span;
  }
}

void CChartViewUI::PaintBars(QPainter& p) {
  const int text = show_text_ ? kTextHeight : 0;
  if (shadow_height_ > 0 && !shadow_image_.isNull()) {
    // The image is stretched over the strip between the foot of the bars and the text row.
    p.drawPixmap(QRect(0, height() - text - shadow_height_, width(), shadow_height_),
                 shadow_image_);
  }
  const int n = static_cast<int>(items_.size());
  for (int i = 0; i < n; ++i) {
    const QRect bar = BarRect(i);
    const Item& item = items_[static_cast<std::size_t>(i)];
    if (!pillar_image_.isNull()) {
      p.drawPixmap(bar, pillar_image_);
    } else {
      p.fillRect(bar, item.colour);
    }
    // Uses the same slot as BarRect, so the text sits centred under its bar.
    PaintText(p, QRect(width() / n * i, height() - text, width() / n, text), item.text);
  }
}

}  // namespace zova::widgets
