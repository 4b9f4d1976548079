#pragma once
// CSelectPanelUI ("SelectPanel"): a container of key buttons where dragging a rectangle over
// empty panel area selects every key button (direct child of class "DeviceKeyButton") it
// touches and clears the others; other children are left alone. Every completed drag sends
// "click_select_end"; a press and release without a move selects nothing and sends nothing.
// The rectangle itself is not drawn.
//
// The panel's background under its keys is also painted by an opaque child kept below them: a
// key whose light changes then repaints only what lies inside the panel, not every styled
// container behind it. A label among the keys (the device picture, a style sheet image) keeps
// its styled look as a picture of its size, so a key's repaint copies the part under the key.
// A frame of the light preview repaints its changed keys through RepaintKeys.

#include <QWidget>
#include <vector>

#include "ui/control.h"
#include "widgets/control_math.h"

class QPainter;

namespace zova::widgets {

class CDeviceKeyButtonUI;

class CSelectPanelUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CSelectPanelUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("SelectPanel"); }

  // Repaints the given keys (their light changed). Keys that together fill at least half of the
  // rectangle around them, with no other key or control but labels inside it, are repainted as
  // that one rectangle: Qt's cost of a repaint grows with the rectangles of its region for every
  // widget it paints, and a keyboard's keys are a hundred. Other keys, and keys that are not the
  // panel's own, are repainted alone.
  void RepaintKeys(const std::vector<CDeviceKeyButtonUI*>& keys);

  bool IsArmed() const { return armed_; }
  bool IsSelecting() const { return selecting_; }
  Rect GetSelectionRect() const { return selection_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  // The skin's background of the panel, as its paint event and its backdrop draw it.
  void paint_background(QPainter& painter) const;
  // Draws the panel's background once and lets the backdrop show its opaque middle.
  void refresh_backdrop();
  QWidget* backdrop_ = nullptr;
  std::vector<CDeviceKeyButtonUI*> repainted_;  // kept: a repaint allocates nothing
  bool armed_ = false;
  bool selecting_ = false;
  Point start_;
  Point current_;
  Rect selection_;
};

}  // namespace zova::widgets
