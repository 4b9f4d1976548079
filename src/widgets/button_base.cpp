#include "widgets/button_base.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <utility>

#include "ui/render.h"
#include "ui/window.h"

namespace zova::widgets {

QColor ParseLayoutColor(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(u'#'))
    t = t.mid(1);
  else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
    t = t.mid(2);
  bool ok = false;
  const uint value = t.toUInt(&ok, 16);
  if (!ok || (t.size() != 6 && t.size() != 8)) return QColor();
  QColor c = QColor::fromRgba(value);
  // Six digits carry no alpha: "#1B1F27" parses to 0x001B1F27, which would be fully transparent
  // without this.
  if (t.size() == 6) c.setAlpha(255);
  return c;
}

CButtonBaseUI::CButtonBaseUI(QWidget* parent) : QPushButton(parent) {}

bool CButtonBaseUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  QString* target = nullptr;
  if (n == QStringLiteral("normalimage"))
    target = &normal_image_;
  else if (n == QStringLiteral("hotimage"))
    target = &hot_image_;
  else if (n == QStringLiteral("pushedimage"))
    target = &pushed_image_;
  else if (n == QStringLiteral("focusedimage"))
    target = &focused_image_;
  else if (n == QStringLiteral("disabledimage"))
    target = &disabled_image_;
  // An unknown name returns false and changes nothing. A known one stores the image string, which
  // is first read when painting; an empty value makes PaintStatus pass over that image.
  if (!target) return false;
  *target = value;
  update();
  return true;
}

void CButtonBaseUI::NotifyWindow(const char* type) {
  // A button outside such a window has nobody to tell, and the notification is dropped.
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) {
    window->SendNotify(this, QString::fromLatin1(type));
  }
}

void CButtonBaseUI::PaintStatus(QPainter& painter) {
  const QString* image = &normal_image_;
  // The first state that both applies and has an image wins. A pressed button without a pushed
  // image shows the hot image while the mouse is over it, and the normal image is the last resort.
  if (!isEnabled() && !disabled_image_.isEmpty())
    image = &disabled_image_;
  else if (isDown() && !pushed_image_.isEmpty())
    image = &pushed_image_;
  else if (underMouse() && !hot_image_.isEmpty())
    image = &hot_image_;
  else if (hasFocus() && !focused_image_.isEmpty())
    image = &focused_image_;
  if (!image->isEmpty())
    ui::DrawImageString(painter, rect(), *image, ui::WindowImplBase::ScaleOf(this));
}

QFont FitTextFont(const QFont& font, const QString& text, int width) {
  const auto widest = [&text](const QFont& f) {
    const QFontMetrics metrics(f);
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
      w = std::max(w, metrics.horizontalAdvance(line));
    return w;
  };
  if (text.isEmpty() || width <= 0 || widest(font) <= width) return font;
  QFont smaller = font;
  // A font set in points reports a pixel size of -1, so its line height serves as the starting
  // size.
  const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
  // Goes down one pixel at a time and stops at 6, even if the text is still too wide there. A
  // start of 14 tries 13 first.
  for (int px = start - 1; px >= 6; --px) {
    smaller.setPixelSize(px);
    if (widest(smaller) <= width) break;
  }
  return smaller;
}

ButtonLookInputs CButtonBaseUI::LookInputs() const {
  ButtonLookInputs in;
  in.hover = underMouse();
  in.down = isDown();
  in.checked = isChecked();
  in.flat = isFlat();
  in.default_button = isDefault();
  in.auto_default = autoDefault();
  in.focus_change = window()->testAttribute(Qt::WA_KeyboardFocusChange);
  in.text = text();
  return in;
}

const QStyleOptionButton& CButtonBaseUI::StyleOption() {
  ButtonLookInputs inputs = LookInputs();
  if (!option_kept_ || inputs != option_inputs_ || !icon().isNull() || menu()) {
    option_ = QStyleOptionButton();
    initStyleOption(&option_);
    option_inputs_ = std::move(inputs);
    option_kept_ = true;
  }
  return option_;
}

void CButtonBaseUI::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  const QStyleOptionButton& option = StyleOption();
  PaintBevel(painter, option);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  PaintStatus(painter);
  PaintLayers(painter);
  if (option.text.isEmpty() && option.icon.isNull()) return;  // an LED of a picture: no label
  if (!option.icon.isNull()) {
    DrawLabel(painter, option);  // an icon may change without the look the layer keeps
    return;
  }
  PaintLabel(painter, option);
}

void CButtonBaseUI::PaintLabel(QPainter& painter, const QStyleOptionButton& option) {
  if (label_.Restart(option, size(), devicePixelRatioF())) {
    QStylePainter p(&label_.pixmap, this);
    p.setFont(font());  // what painting on the button itself would start with
    p.setPen(palette().color(foregroundRole()));
    DrawLabel(p, option);
  }
  painter.drawPixmap(0, 0, label_.pixmap);
}

void CButtonBaseUI::DrawLabel(QStylePainter& painter, const QStyleOptionButton& option) {
  // A label wider than the button is drawn smaller rather than cut (2 px clear on each side).
  // The style sheet's label drawing puts its own font back, so a fitted text is drawn here.
  const QFont fitted = FitTextFont(font(), option.text, contentsRect().width() - 4);
  // An unchanged font means the text fits. A label with an icon also goes to the style, because
  // the direct drawing below handles text alone.
  if (fitted == font() || !option.icon.isNull()) {
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    return;
  }
  painter.setFont(fitted);
  painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                      QPalette::ButtonText));
  // Line breaks in the text are kept here, which matches FitTextFont measuring each line by
  // itself.
  painter.drawText(contentsRect(), Qt::AlignCenter, option.text);
}

bool KeptButtonLayer::Restart(const QStyleOptionButton& option, const QSize& widget_size,
                              qreal device_ratio) {
  const int option_features = static_cast<int>(option.features);
  // A null pixmap forces a redraw, both at first use and after changeEvent. Anything else that
  // alters the drawing must be compared here or handled in changeEvent, or an outdated layer stays
  // on screen.
  if (!pixmap.isNull() && state == option.state && features == option_features &&
      size == widget_size && ratio == device_ratio && text == option.text) {
    return false;
  }
  // Sized in device pixels: a 100 × 30 button at ratio 1.5 gets 150 × 45. Setting the ratio on the
  // pixmap lets callers go on drawing in widget coordinates.
  pixmap = QPixmap(widget_size * device_ratio);
  pixmap.setDevicePixelRatio(device_ratio);
  pixmap.fill(Qt::transparent);
  // The new look is recorded before anything is drawn, so a caller that gets true must draw the
  // layer at once.
  state = option.state;
  features = option_features;
  size = widget_size;
  ratio = device_ratio;
  text = option.text;
  return true;
}

void CButtonBaseUI::PaintBevel(QPainter& painter, const QStyleOptionButton& option) {
  if (bevel_.Restart(option, size(), devicePixelRatioF())) {
    // This painter ends with the block, before the pixmap is itself drawn onto the button.
    QPainter p(&bevel_.pixmap);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
  }
  painter.drawPixmap(0, 0, bevel_.pixmap);
}

bool CButtonBaseUI::event(QEvent* event) {
  // Any event but a paint may change the option: the pointer's moves over the button change its
  // hover state, change events its palette, font or style. A light preview's repaint is a paint.
  if (event->type() != QEvent::Paint) option_kept_ = false;
  return QPushButton::event(event);
}

void CButtonBaseUI::changeEvent(QEvent* event) {
  // A new style sheet, palette or font may change the kept layers without changing the state.
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
      // Only the pixmaps are dropped; Restart sees them as null at the next paint and has both
      // layers drawn again.
      bevel_.pixmap = QPixmap();
      label_.pixmap = QPixmap();
      break;
    default:
      break;
  }
  QPushButton::changeEvent(event);
}

}  // namespace zova::widgets
