#pragma once
// Common base of our button controls: a QPushButton whose background comes from the style sheet
// or from status images ("normalimage", "hotimage", "pushedimage", "focusedimage",
// "disabledimage" attributes), with room for extra image layers between the background and the
// text.

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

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
  // Layers drawn over the status image and under the text.
  virtual void PaintLayers(QPainter& painter) { (void)painter; }
  // Sends a notification of ours through the window that holds the button.
  void NotifyWindow(const char* type);

 private:
  void PaintStatus(QPainter& painter);
  QString normal_image_, hot_image_, pushed_image_, focused_image_, disabled_image_;
};

}  // namespace zova::widgets
