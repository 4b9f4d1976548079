#pragma once
// Image buttons of the layouts.
//   CHandImgButtonUI ("HandImgButton"): a button with an overlay image ("handimage") drawn over
//     its status image; sends "msenter"/"msleave" while enabled and "click" as any button.
//     "deletenormalimage" and "deletehotimage" are kept, not drawn.
//   CHandImgSelectButtonUI ("HandImgSelectButton"): shows the part of an image ("handimage")
//     that fits the control; the user drags with the left button to pan over the image, which
//     never leaves the image's edges. "cursor" sets the pointer shape by name ("hand", "sizeall",
//     ...). Sends "msenter"/"msleave"; pressing and releasing does not click.
//   CRedioMacroButtonUI ("RedioMacroButton"): a button that keeps a "redioimage".

#include <QCursor>
#include <optional>

#include "widgets/button_base.h"
#include "widgets/control_math.h"

namespace zova::widgets {

// The pointer shape for a cursor name ("arrow", "ibeam", "wait", "cross", "uparrow", "size",
// "icon", "sizenwse", "sizenesw", "sizewe", "sizens", "sizeall", "no", "hand"); nothing for
// others.
std::optional<Qt::CursorShape> CursorFromName(const QString& name);

class CHandImgButtonUI : public CButtonBaseUI {
  Q_OBJECT
 public:
  explicit CHandImgButtonUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("HandImgButton"); }
  bool SetAttribute(const QString& name, const QString& value) override;
  QString GetHandImage() const { return hand_image_; }

 protected:
  void PaintLayers(QPainter& painter) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString hand_image_, delete_normal_image_, delete_hot_image_;
};

class CHandImgSelectButtonUI : public CButtonBaseUI {
  Q_OBJECT
 public:
  explicit CHandImgSelectButtonUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("HandImgSelectButton"); }
  bool SetAttribute(const QString& name, const QString& value) override;

  QString GetHandImage() const { return hand_image_; }
  QString GetShownDescription() const { return shown_; }
  Rect GetImageWindow() const { return window_; }
  QSize GetImageSize() const { return image_size_; }
  bool IsHeld() const { return held_; }

 protected:
  void PaintLayers(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Prepare();
  QString hand_image_;
  QString shown_;
  QSize image_size_;
  Rect window_;
  QPoint last_;
  bool held_ = false;
  bool captured_ = false;
};

class CRedioMacroButtonUI : public CButtonBaseUI {
  Q_OBJECT
 public:
  explicit CRedioMacroButtonUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("RedioMacroButton"); }
  bool SetAttribute(const QString& name, const QString& value) override;
  QString GetRedioImage() const { return redio_image_; }

 private:
  QString redio_image_;
};

}  // namespace zova::widgets
