#include "ui/render.h"

#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <array>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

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

struct CTintedImage::Shape {
  QImage image;                // the image scaled to the drawn size, premultiplied
  std::vector<int> coverages;  // the coverage (alpha) values it holds, each once
  // The last filling of the shape, whichever key made it.
  QRgb last_color = 0;
  QImage last_tinted;
};

namespace {

// The shapes in use, by image (its description and the loaded picture) and drawn size; an entry
// lives while a key holds its shape. Window thread only, like the painting that uses it.
struct ShapeKey {
  QString description;
  qint64 picture = 0;  // QPixmap::cacheKey of the loaded image: a reloaded skin is a new shape
  QSize size;
  bool operator<(const ShapeKey& o) const {
    if (description != o.description) return description < o.description;
    if (picture != o.picture) return picture < o.picture;
    if (size.width() != o.size.width()) return size.width() < o.size.width();
    return size.height() < o.size.height();
  }
};

std::map<ShapeKey, std::weak_ptr<CTintedImage::Shape>>& Shapes() {
  static std::map<ShapeKey, std::weak_ptr<CTintedImage::Shape>> shapes;
  return shapes;
}

}  // namespace

bool CTintedImage::Reshape(const QString& description, const QSize& size) {
  description_ = description;
  size_ = size;
  shape_.reset();
  tinted_ = QImage();
  const ImageDesc desc = ParseImageDesc(description);
  if (!desc.valid() || size.isEmpty()) return false;
  const QPixmap picture = CResourceManager::Instance().GetImage(desc.file);
  if (picture.isNull()) return false;
  auto& shapes = Shapes();
  const ShapeKey key{description, picture.cacheKey(), size};
  if (const auto found = shapes.find(key); found != shapes.end()) {
    shape_ = found->second.lock();
    if (shape_) return true;
  }
  const QPixmap pixmap = SourcePixmap(desc);
  if (pixmap.isNull()) return false;
  auto shape = std::make_shared<Shape>();
  shape->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  shape->image.fill(Qt::transparent);
  {
    QPainter p(&shape->image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(shape->image.rect(), pixmap);
  }
  std::array<bool, 256> seen{};
  for (int y = 0; y < size.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shape->image.constScanLine(y));
    for (int x = 0; x < size.width(); ++x) seen[static_cast<size_t>(qAlpha(line[x]))] = true;
  }
  for (int a = 0; a < 256; ++a) {
    if (seen[static_cast<size_t>(a)]) shape->coverages.push_back(a);
  }
  // Entries of shapes no key holds any more go as a new one comes.
  for (auto it = shapes.begin(); it != shapes.end();) {
    it = it->second.expired() ? shapes.erase(it) : std::next(it);
  }
  shapes[key] = shape;
  shape_ = std::move(shape);
  return true;
}

void CTintedImage::Fill(QRgb rgb, qreal ratio) {
  Shape& shape = *shape_;
  color_ = rgb;
  if (!shape.last_tinted.isNull() && shape.last_color == rgb) {
    tinted_ = shape.last_tinted;
    return;
  }
  // Filled in place unless another key shares the present filling.
  if (tinted_.size() != shape.image.size() || !tinted_.isDetached()) {
    tinted_ = QImage(shape.image.size(), shape.image.format());
  }
  tinted_.setDevicePixelRatio(ratio);  // before it is shared, so no key copies it to set it
  // Every pixel takes the colour at the shape's own coverage (what a "source in" fill gives):
  // one premultiplied value per coverage level the shape holds, looked up per pixel.
  std::array<QRgb, 256> by_coverage{};
  for (const int a : shape.coverages) {
    by_coverage[static_cast<size_t>(a)] =
        qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
  }
  const int width = shape.image.width();
  const int height = shape.image.height();
  const uchar* in = shape.image.constBits();
  uchar* out = tinted_.bits();
  for (int y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(in + y * shape.image.bytesPerLine());
    auto* to = reinterpret_cast<QRgb*>(out + y * tinted_.bytesPerLine());
    for (int x = 0; x < width; ++x) to[x] = by_coverage[qAlpha(from[x])];
  }
  shape.last_color = rgb;
  shape.last_tinted = tinted_;
}

bool CTintedImage::Draw(QPainter& painter, const QRect& rect, const QString& description,
                        const QColor& color) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  const QSize size = (QSizeF(rect.size()) * ratio).toSize();
  // A missing image is looked for again on the next paint, as the skin may come later.
  if ((!shape_ || description != description_ || size != size_) && !Reshape(description, size)) {
    return false;
  }
  const QRgb rgb = color.rgb();
  if (tinted_.isNull() || rgb != color_) Fill(rgb, ratio);
  if (tinted_.devicePixelRatio() != ratio) tinted_.setDevicePixelRatio(ratio);
  painter.drawImage(rect, tinted_);
  return true;
}

}  // namespace zova::ui
