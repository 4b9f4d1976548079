#include "widgets/select_panel.h"

#include <QChildEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "ui/window.h"
#include "widgets/key_button.h"

namespace zova::widgets {
namespace {
Point ToPoint(const QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return Point{p.x(), p.y()};
}

// Copies the parts of `region` from `picture`, a picture of the whole widget at its pixel ratio:
// a few small copies instead of one of the whole widget.
void CopyParts(QPainter& painter, const QRegion& region, const QPixmap& picture) {
  const qreal ratio = picture.devicePixelRatio();
  for (const QRect& part : region) {
    painter.drawPixmap(part, picture,
                       QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
  }
}

// An opaque piece of the panel's own background, below the keys: Qt paints nothing behind an
// opaque widget, so the containers under the panel are left alone when a key changes.
class PanelBackdrop : public QWidget {
 public:
  explicit PanelBackdrop(QWidget* panel) : QWidget(panel) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // drags start on the panel itself
    hide();
  }
  // The backdrop's part of the panel background: one colour, or a picture when it varies.
  void SetBackground(QColor colour, QPixmap picture) {
    colour_ = colour;
    picture_ = std::move(picture);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Only the parts asked for: a few small fills or copies instead of one of the whole panel.
    QPainter painter(this);
    if (!picture_.isNull()) {
      CopyParts(painter, event->region(), picture_);
      return;
    }
    for (const QRect& part : event->region()) painter.fillRect(part, colour_);
  }

 private:
  QColor colour_;
  QPixmap picture_;
};

// The styled look of a label among the keys (its style sheet background and image), kept as a
// picture of the label's size: the style sheet draws an image by fitting it to the label again
// on every paint, which a key repainting many times a second over the picture would pay for.
// The label's own content (text, pixmap) is still painted by the label, over the kept look.
class KeptLook : public QObject {
 public:
  explicit KeptLook(QLabel* label) : QObject(label), label_(label) {
    // Qt paints a styled background before the paint event; the paint event draws it instead.
    label->setAttribute(Qt::WA_NoSystemBackground);
    label->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
      paint(static_cast<QPaintEvent*>(event)->region());
      return Empty();  // else the label paints its content next
    }
    if (type == QEvent::StyleChange || type == QEvent::PaletteChange) look_ = QPixmap();
    return false;
  }

 private:
  void paint(const QRegion& region) {
    QStyleOption option;
    option.initFrom(label_);
    const qreal ratio = label_->devicePixelRatioF();
    const QSize size = label_->size() * ratio;
    if (look_.isNull() || look_.size() != size || look_.devicePixelRatio() != ratio ||
        state_ != option.state) {
      look_ = QPixmap(size);
      look_.setDevicePixelRatio(ratio);
      look_.fill(Qt::transparent);
      QPainter painter(&look_);
      label_->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, label_);
      state_ = option.state;
    }
    QPainter painter(label_);
    CopyParts(painter, region, look_);
  }

  // Nothing of the label's own to paint: no text, picture or movie, and no frame.
  bool Empty() const {
    return label_->text().isEmpty() && label_->pixmap().isNull() && !label_->movie() &&
           label_->picture().isNull() && label_->frameShape() == QFrame::NoFrame;
  }

  QLabel* label_;
  QPixmap look_;
  QStyle::State state_{};
};

constexpr const char* kLookKept = "_zova_look_kept";

// Whether every pixel of `area` holds the same value.
bool Uniform(const QImage& image, const QRect& area) {
  const QRgb first = image.pixel(area.topLeft());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      if (line[x] != first) return false;
    }
  }
  return true;
}

bool Opaque(const QImage& image, int x, int y) {
  return qAlpha(image.pixel(x, y)) == 255;
}

// The largest rectangle inset equally from every edge whose pixels are all opaque (device
// pixels); empty when there is none, as for a translucent background.
QRect OpaqueMiddle(const QImage& image) {
  const int w = image.width();
  const int h = image.height();
  int inset = 0;
  // Rounded corners: step inwards until the four corners of the inset rectangle are opaque.
  while (2 * inset < std::min(w, h) &&
         !(Opaque(image, inset, inset) && Opaque(image, w - 1 - inset, inset) &&
           Opaque(image, inset, h - 1 - inset) && Opaque(image, w - 1 - inset, h - 1 - inset))) {
    ++inset;
  }
  const QRect middle(inset, inset, w - 2 * inset, h - 2 * inset);
  if (middle.isEmpty()) return {};
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = middle.left(); x <= middle.right(); ++x) {
      if (qAlpha(line[x]) != 255) return {};
    }
  }
  return middle;
}

}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent)
    : QWidget(parent), backdrop_(new PanelBackdrop(this)) {}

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

void CSelectPanelUI::RepaintKeys(const std::vector<CDeviceKeyButtonUI*>& keys) {
  std::vector<CDeviceKeyButtonUI*>& own = repainted_;
  own.clear();
  for (CDeviceKeyButtonUI* key : keys) {
    if (!key) continue;
    if (key->parentWidget() == this && key->isVisible()) {
      own.push_back(key);
    } else {
      key->update();
    }
  }
  // In the order of the screen's lines, each key once: Qt adds each repainted rectangle to the
  // window's region, which is quickest for rectangles that come below or beside the last.
  std::sort(own.begin(), own.end(), [](const QWidget* a, const QWidget* b) {
    if (a->y() != b->y()) return a->y() < b->y();
    if (a->x() != b->x()) return a->x() < b->x();
    return a < b;
  });
  own.erase(std::unique(own.begin(), own.end()), own.end());
  QRect area;
  qint64 covered = 0;
  for (const CDeviceKeyButtonUI* key : own) {
    area |= key->geometry();
    covered += static_cast<qint64>(key->width()) * key->height();
  }
  // Worth one rectangle when the keys fill at least half of it, the backdrop is there to take
  // the repaint (the panel's own repaint stops at its opaque backdrop) and nothing else is
  // inside: no other key (an unchanged key is never repainted) and no control but labels.
  bool one_area = own.size() > 1 && backdrop_->isVisible() &&
                  2 * covered >= static_cast<qint64>(area.width()) * area.height();
  size_t inside = 0;
  const QObjectList& children_now = children();
  for (auto it = children_now.cbegin(); one_area && it != children_now.cend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w == backdrop_ || !w->isVisible() || !w->geometry().intersects(area)) continue;
    if (qobject_cast<QLabel*>(w)) continue;
    // The keys to repaint are all inside: one more key is one left unchanged.
    one_area = qobject_cast<CDeviceKeyButtonUI*>(w) && ++inside <= own.size();
  }
  if (!one_area) {
    for (CDeviceKeyButtonUI* key : own) key->update();
    return;
  }
  const QRect under = backdrop_->geometry();
  backdrop_->update(area.intersected(under).translated(-under.topLeft()));
  for (CDeviceKeyButtonUI* key : own) {
    if (!under.contains(key->geometry())) key->update();  // its part beside the backdrop
  }
}

void CSelectPanelUI::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_background(painter);
}

void CSelectPanelUI::paint_background(QPainter& painter) const {
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);  // the skin's background
}

void CSelectPanelUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh_backdrop();
}

void CSelectPanelUI::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const QEvent::Type type = event->type();
  if (type == QEvent::StyleChange || type == QEvent::PaletteChange ||
      type == QEvent::EnabledChange) {
    refresh_backdrop();
  }
}

void CSelectPanelUI::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Polished: the label is complete and styled. Once per label, however often it is restyled.
  if (event->type() != QEvent::ChildPolished) return;
  auto* label = qobject_cast<QLabel*>(event->child());
  if (!label || label->property(kLookKept).toBool()) return;
  label->setProperty(kLookKept, true);
  new KeptLook(label);
}

void CSelectPanelUI::refresh_backdrop() {
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    backdrop_->hide();
    return;
  }
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paint_background(painter);
  }
  // In whole logical pixels, rounded inwards, so the backdrop never covers a corner.
  const QRect device = OpaqueMiddle(image);
  const int left = static_cast<int>(std::ceil(device.left() / ratio));
  const int top = static_cast<int>(std::ceil(device.top() / ratio));
  const int right = static_cast<int>(std::floor((device.right() + 1) / ratio));
  const int bottom = static_cast<int>(std::floor((device.bottom() + 1) / ratio));
  const QRect middle(QPoint(left, top), QPoint(right - 1, bottom - 1));
  if (device.isEmpty() || middle.isEmpty()) {
    backdrop_->hide();
    return;
  }
  const QRect source =
      QRectF(QPointF(middle.topLeft()) * ratio, QSizeF(middle.size()) * ratio).toRect();
  // A plain colour, as most skins give, needs no picture kept.
  QPixmap picture;
  if (!Uniform(image, source)) {
    picture = QPixmap::fromImage(image.copy(source));
    picture.setDevicePixelRatio(ratio);
  }
  backdrop_->setGeometry(middle);
  static_cast<PanelBackdrop*>(backdrop_)->SetBackground(image.pixelColor(source.topLeft()),
                                                        std::move(picture));
  backdrop_->lower();
  backdrop_->show();
}

}  // namespace zova::widgets
