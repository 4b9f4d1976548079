/*
 * Paints an image description either as the image itself or as its outline filled with one colour.
 * Both ways parse the description, fetch the pixmap from the shared resource manager and cut out
 * the source part; when no pixmap results they return false and paint nothing. The tinted way
 * keeps its scaled shape and coloured copy between calls.
 */
#include "ui/render.h"

#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <array>

#include "ui/resources.h"

namespace zova::ui {

// Text without '=' is taken whole as the file name. Otherwise attributes are picked out by
// pattern, so unknown names are passed over.
ImageDesc ParseImageDesc(const QString& description) {
  ImageDesc desc;
  const QString text = description.trimmed();
  if (text.isEmpty()) return desc;
  if (!text.contains(u'=')) {
    desc.file = text;
    return desc;
  }
  static const QRegularExpression attr(QStringLiteral("(\\w+)\\s*=\\s*'([^']*)'"));
  for (auto it = attr.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const QString name = m.captured(1).toLower();
    const QString value = m.captured(2);
    if (name == QStringLiteral("file")) {
      desc.file = value;
    } else if (name == QStringLiteral("source") || name == QStringLiteral("dest")) {
      const QStringList parts = value.split(u',');
      if (parts.size() == 4) {
        const int l = parts[0].trimmed().toInt();
        const int t = parts[1].trimmed().toInt();
        const int r = parts[2].trimmed().toInt();
        const int b = parts[3].trimmed().toInt();
        // Right and bottom are exclusive, while QRect's corner constructor includes both corners,
        // hence the -1: '10,0,50,40' gives x 10 and width 40. An empty or reversed rectangle is
        // ignored.
        if (r > l && b > t) {
          (name == QStringLiteral("source") ? desc.source : desc.dest) =
              QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        }
      }
    }
  }
  return desc;
}

namespace {

QPixmap SourcePixmap(const ImageDesc& desc) {
  QPixmap image = CResourceManager::Instance().GetImage(desc.file);
  if (image.isNull() || desc.source.isNull()) return image;
  return image.copy(desc.source.intersected(image.rect()));
}

}  // namespace

bool DrawImageString(QPainter& painter, const QRect& rect, const QString& description,
                     double scale) {
  const ImageDesc desc = ParseImageDesc(description);
  if (!desc.valid()) return false;
  const QPixmap pixmap = SourcePixmap(desc);
  if (pixmap.isNull()) return false;
  QRect target = rect;
  if (!desc.dest.isNull()) {
    // Rounds to the nearest pixel: 10 at scale 1.25 is 12.5 and becomes 13.
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    target = QRect(rect.x() + s(desc.dest.x()), rect.y() + s(desc.dest.y()), s(desc.dest.width()),
                   s(desc.dest.height()));
  }
  painter.drawPixmap(target, pixmap);
  return true;
}

// Keeps shape_ when neither description nor size changed. A rebuild drops tinted_ too, since it
// was filled from the old shape.
bool CTintedImage::Shape(const QString& description, const QSize& size) {
  if (description == description_ && shape_.size() == size) return !shape_.isNull();
  description_ = description;
  shape_ = QImage();
  tinted_ = QImage();
  const ImageDesc desc = ParseImageDesc(description);
  if (!desc.valid() || size.isEmpty()) return false;
  const QPixmap pixmap = SourcePixmap(desc);
  if (pixmap.isNull()) return false;
  shape_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  shape_.fill(Qt::transparent);
  QPainter p(&shape_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(shape_.rect(), pixmap);
  return true;
}

bool CTintedImage::Draw(QPainter& painter, const QRect& rect, const QString& description,
                        const QColor& color) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  // The cache is sized in device pixels to stay sharp on scaled displays: a 40 x 40 rect at ratio
  // 1.5 needs 60 x 60.
  const QSize size = (QSizeF(rect.size()) * ratio).toSize();
  // Must be compared before Shape runs, because Shape overwrites description_ and shape_.
  const bool reshaped = description != description_ || shape_.size() != size;
  if (!Shape(description, size)) return false;
  const QRgb rgb = color.rgb();
  if (reshaped || tinted_.isNull() || rgb != color_) {
    // Every pixel takes the colour at the shape's own coverage (what a "source in" fill gives):
    // one premultiplied value per coverage level, looked up per pixel.
    std::array<QRgb, 256> by_coverage;
    // For colour (200, 100, 0) the entry for coverage 128 is (100, 50, 0) with alpha 128. The
    // colour's own alpha plays no part.
    for (int a = 0; a < 256; ++a) {
      by_coverage[static_cast<size_t>(a)] =
          qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
    }
    if (tinted_.size() != shape_.size()) tinted_ = QImage(shape_.size(), shape_.format());
    const int width = shape_.width();
    for (int y = 0; y < shape_.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(shape_.constScanLine(y));
      auto* out = reinterpret_cast<QRgb*>(tinted_.scanLine(y));
      for (int x = 0; x < width; ++x) out[x] = by_coverage[qAlpha(in[x])];
    }
    color_ = rgb;
  }
  tinted_.setDevicePixelRatio(ratio);
  painter.drawImage(rect, tinted_);
  return true;
}

}  // namespace zova::ui
