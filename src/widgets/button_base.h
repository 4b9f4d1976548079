#pragma once
// Common base of our button controls: a QPushButton whose background comes from the style sheet
// or from status images ("normalimage", "hotimage", "pushedimage", "focusedimage",
// "disabledimage" attributes), with room for extra image layers between the background and the
// text.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/control.h"

namespace zova::widgets {

// A layout colour: "#RRGGBB", "#AARRGGBB", "0xAARRGGBB" or "AARRGGBB"; invalid otherwise.
QColor ParseLayoutColor(const QString& text);

// `font` made smaller, down to 6 pixels, until every line of `text` is at most `width` pixels
// wide ("Menu" on a small key); `font` itself when the text fits already.
QFont FitTextFont(const QFont& font, const QString& text, int width);

class CButtonBaseUI : public QPushButton, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CButtonBaseUI(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Layers drawn over the status image and under the text.
  virtual void PaintLayers(QPainter& painter) { (void)painter; }
  // Sends a notification of ours through the window that holds the button.
  void NotifyWindow(const char* type);

 private:
  void PaintStatus(QPainter& painter);
  // The skin's background and border. Drawn through the style sheet it costs more than the rest
  // of the button (rounded borders), and a light preview repaints its buttons many times a
  // second with the same bevel: it is drawn once per state and size and kept.
  void PaintBevel(QPainter& painter, const QStyleOptionButton& option);
  QString normal_image_, hot_image_, pushed_image_, focused_image_, disabled_image_;
  QPixmap bevel_;
  QStyle::State bevel_state_;
  int bevel_features_ = 0;
  QSize bevel_size_;
  qreal bevel_ratio_ = 0;
};

}  // namespace zova::widgets
