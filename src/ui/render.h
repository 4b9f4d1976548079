#pragma once
// Drawing of image descriptions, as the layouts give them: either a file name relative to the
// skin folder ("common/key.png") or attributes "file='common/key.png' source='0,0,40,40'"
// (source: left, top, right, bottom in image pixels; the part of the image that is drawn;
// dest='l,t,r,b': where in the control it is drawn, in pixels at 96 dpi).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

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
// repaints its keys up to a hundred times a second.
class CTintedImage {
 public:
  // Draws the description's image over rect in color; false when there is no such image.
  bool Draw(QPainter& painter, const QRect& rect, const QString& description, const QColor& color);

 private:
  bool Shape(const QString& description, const QSize& size);

  QString description_;
  QImage shape_;   // the image scaled to the drawn size, premultiplied
  QImage tinted_;  // shape_ in color_
  QRgb color_ = 0;
};

}  // namespace zova::ui
