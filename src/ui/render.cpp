#include "ui/render.h"

#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include "ui/resources.h"

namespace zova::ui {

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
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    target = QRect(rect.x() + s(desc.dest.x()), rect.y() + s(desc.dest.y()), s(desc.dest.width()),
                   s(desc.dest.height()));
  }
  painter.drawPixmap(target, pixmap);
  return true;
}

bool DrawTintedImage(QPainter& painter, const QRect& rect, const QString& description,
                     const QColor& color) {
  const ImageDesc desc = ParseImageDesc(description);
  if (!desc.valid()) return false;
  const QPixmap pixmap = SourcePixmap(desc);
  if (pixmap.isNull()) return false;
  QPixmap tinted(pixmap.size());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, pixmap);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), color);
  p.end();
  painter.drawPixmap(rect, tinted);
  return true;
}

}  // namespace zova::ui
