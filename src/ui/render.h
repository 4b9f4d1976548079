#pragma once
// Drawing of image descriptions, as the layouts give them: either a file name relative to the
// skin folder ("common/key.png") or attributes "file='common/key.png' source='0,0,40,40'"
// (source: left, top, right, bottom in image pixels; the part of the image that is drawn;
// dest='l,t,r,b': where in the control it is drawn, in pixels at 96 dpi).

#include <QColor>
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

// Draws the image's shape (its alpha) filled with a colour: a lit key shows its LED's colour.
bool DrawTintedImage(QPainter& painter, const QRect& rect, const QString& description,
                     const QColor& color);

}  // namespace zova::ui
