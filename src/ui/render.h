#pragma once
// Drawing of image descriptions, as the layouts give them: either a file name relative to the
// skin folder ("common/key.png") or attributes "file='common/key.png' source='0,0,40,40'"
// (source: left, top, right, bottom in image pixels; the part of the image that is drawn;
// dest='l,t,r,b': where in the control it is drawn, in pixels at 96 dpi).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

class QPainter;

namespace zova::ui {

struct ImageDesc {
  QString file;
  QRect source;  // null: the whole image
  QRect dest;    // null: the whole control; else a rectangle inside it (left, top, right, bottom)
  bool valid() const { return !file.isEmpty(); }
};

ImageDesc ParseImageDesc(const QString& description);

// Draws the image of a description stretched over rect. A missing image draws nothing; returns
// false then.
// scale: the display scale applied to dest.
bool DrawImageString(QPainter& painter, const QRect& rect, const QString& description,
                     double scale = 1.0);

// An image's shape (its alpha) filled with a colour: a lit key shows its LED's colour. The shape
// is scaled once per image and size and filled again only when the colour changes, as a preview
// repaints its keys up to a hundred times a second. Window thread only: the keys of one image
// and size share one scaled shape, and a filling another key of the shape made in the same
// colour (a breathing keyboard lights every key alike) is taken instead of filled again.
class CTintedImage {
 public:
  // Draws the description's image over rect in color; false when there is no such image.
  bool Draw(QPainter& painter, const QRect& rect, const QString& description, const QColor& color);
  // The filling last drawn (its QImage::cacheKey): images that share one give the same key.
  qint64 FillingKey() const { return tinted_.cacheKey(); }
  // One scaled shape and its last filling, shared by the images that draw it (render.cpp).
  struct Shape;

 private:
  bool Reshape(const QString& description, const QSize& size);
  // tinted_ made the shape in rgb, drawn at ratio device pixels per pixel.
  void Fill(QRgb rgb, qreal ratio);

  QString description_;
  QSize size_;
  std::shared_ptr<Shape> shape_;  // null: no such image
  QImage tinted_;                 // the shape in color_, premultiplied
  QRgb color_ = 0;
};

}  // namespace zova::ui
