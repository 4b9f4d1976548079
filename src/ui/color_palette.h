#pragma once
// Colour palette: a hue/saturation field with a brightness strip below it. The user's choice
// is sent as "colorchanged"; SetSelectColor changes it without a notification.

#include <QColor>
#include <QImage>
#include <QWidget>

#include "ui/control.h"

namespace zova::ui {

class CColorPaletteUI : public QWidget, public IControlUI {
  Q_OBJECT
 public:
  explicit CColorPaletteUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("ColorPalette"); }

  QColor GetSelectColor() const;
  void SetSelectColor(const QColor& color);

 signals:
  // Only for changes made by the user.
  void SelectColorChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  QSize sizeHint() const override { return QSize(240, 180); }

 private:
  QRect FieldRect() const;
  QRect StripRect() const;
  void PickAt(QPoint p, bool in_strip);

  int hue_ = 0;           // 0..359
  int saturation_ = 255;  // 0..255
  int value_ = 255;       // 0..255
  bool dragging_strip_ = false;
  QImage field_;
};

}  // namespace zova::ui
