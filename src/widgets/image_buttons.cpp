/*
 * Implements three buttons that extend CButtonBaseUI with image descriptions, handling their own
 * attributes first and passing the others to the base. Two of them draw in PaintLayers and notify
 * the window when the pointer enters or leaves. The pannable one works in a cycle: Prepare reads
 * the image size and sets the starting window, a left press records the drag origin, each move
 * shifts the window and rebuilds the description string, and the release ends the drag. Its
 * PaintLayers only draws the latest string.
 */
#include "widgets/image_buttons.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/render.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::widgets {

// Walks a fixed table and returns the first match, ignoring case. Names may share a shape, as
// "size" and "sizeall" do.
std::optional<Qt::CursorShape> CursorFromName(const QString& name) {
  static const struct {
    const char* name;
    Qt::CursorShape shape;
  } kTable[] = {
      {"arrow", Qt::ArrowCursor},        {"ibeam", Qt::IBeamCursor},
      {"wait", Qt::WaitCursor},          {"cross", Qt::CrossCursor},
      {"uparrow", Qt::UpArrowCursor},    {"size", Qt::SizeAllCursor},
      {"icon", Qt::ArrowCursor},         {"sizenwse", Qt::SizeFDiagCursor},
      {"sizenesw", Qt::SizeBDiagCursor}, {"sizewe", Qt::SizeHorCursor},
      {"sizens", Qt::SizeVerCursor},     {"sizeall", Qt::SizeAllCursor},
      {"no", Qt::ForbiddenCursor},       {"hand", Qt::PointingHandCursor},
  };
  for (const auto& entry : kTable) {
    if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.shape;
  }
  return std::nullopt;
}

// ---- CHandImgButtonUI

CHandImgButtonUI::CHandImgButtonUI(QWidget* parent) : CButtonBaseUI(parent) {}

bool CHandImgButtonUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  if (n == QStringLiteral("handimage")) {
    hand_image_ = value;
    update();
  } else if (n == QStringLiteral("deletenormalimage")) {
    delete_normal_image_ = value;
  } else if (n == QStringLiteral("deletehotimage")) {
    delete_hot_image_ = value;
  } else {
    return CButtonBaseUI::SetAttribute(name, value);
  }
  return true;
}

void CHandImgButtonUI::PaintLayers(QPainter& painter) {
  if (!hand_image_.isEmpty())
    ui::DrawImageString(painter, rect(), hand_image_, ui::WindowImplBase::ScaleOf(this));
}

void CHandImgButtonUI::enterEvent(QEnterEvent* event) {
  if (isEnabled()) {
    NotifyWindow("msenter");
    update();
  }
  CButtonBaseUI::enterEvent(event);
}

void CHandImgButtonUI::leaveEvent(QEvent* event) {
  if (isEnabled()) {
    NotifyWindow("msleave");
    update();
  }
  CButtonBaseUI::leaveEvent(event);
}

// ---- CHandImgSelectButtonUI

CHandImgSelectButtonUI::CHandImgSelectButtonUI(QWidget* parent) : CButtonBaseUI(parent) {}

bool CHandImgSelectButtonUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  if (n == QStringLiteral("handimage")) {
    hand_image_ = value;
    Prepare();
    update();
    return true;
  }
  if (n == QStringLiteral("cursor")) {
    // An unknown name keeps the current cursor but still counts as handled.
    if (auto shape = CursorFromName(value)) setCursor(*shape);
    return true;
  }
  return CButtonBaseUI::SetAttribute(name, value);
}

// Puts the view back at the image's top left corner. A control at least as large as the image in
// both directions shows the plain description; otherwise a source rectangle of the control's size
// is cut out, so a 200x100 control over a 500x300 image shows 0,0,200,100.
void CHandImgSelectButtonUI::Prepare() {
  const QPixmap image = ui::CResourceManager::Instance().GetImage(hand_image_);
  if (image.isNull()) return;  // nothing changes when the image cannot be loaded
  image_size_ = image.size();
  const int w = width();
  const int h = height();
  if (w >= image_size_.width() && h >= image_size_.height()) {
    shown_ = hand_image_;
  } else {
    shown_ = QStringLiteral("file='%1' source='%2,%3,%4,%5'")
                 .arg(hand_image_)
                 .arg(0)
                 .arg(0)
                 .arg(w)
                 .arg(h);
  }
  window_ = InitialImageWindow(w, h);
}

// Prepares again only while the window sits at the origin and no drag is running, so a resize does
// not discard a position the user has panned to.
void CHandImgSelectButtonUI::resizeEvent(QResizeEvent* event) {
  CButtonBaseUI::resizeEvent(event);
  // A control laid out after its image was set starts with the window of its real size.
  if (!hand_image_.isEmpty() && !held_ && window_.left == 0 && window_.top == 0) Prepare();
}

void CHandImgSelectButtonUI::PaintLayers(QPainter& painter) {
  if (!shown_.isEmpty())
    ui::DrawImageString(painter, rect(), shown_, ui::WindowImplBase::ScaleOf(this));
}

void CHandImgSelectButtonUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return CButtonBaseUI::mousePressEvent(event);
  if (isEnabled() && rect().contains(event->position().toPoint())) {
    // The down state is set by hand because the base handler is skipped for the left button; going
    // through it would let the release emit a click.
    setDown(true);
    captured_ = true;
    last_ = event->position().toPoint();
    update();
  }
  held_ = true;
}

void CHandImgSelectButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers a quick second press as a double click event, so it is treated as a press to let a
  // drag start from it too.
  mousePressEvent(event);
}

void CHandImgSelectButtonUI::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return CButtonBaseUI::mouseReleaseEvent(event);
  if (captured_) {
    setDown(false);
    captured_ = false;
    update();
  }
  held_ = false;
}

void CHandImgSelectButtonUI::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (held_) {
    window_ = PanImageWindow(window_, p.x() - last_.x(), p.y() - last_.y(), image_size_.width(),
                             image_size_.height());
    // The next move is measured from here; without this step the distance already panned would be
    // applied again.
    last_ = p;
    shown_ = QStringLiteral("file='%1' source='%2,%3,%4,%5'")
                 .arg(hand_image_)
                 .arg(window_.left)
                 .arg(window_.top)
                 .arg(window_.right)
                 .arg(window_.bottom);
  }
  // The pressed look follows whether the pointer is inside, while panning goes on outside as well.
  if (captured_) setDown(rect().contains(p));
  update();
}

void CHandImgSelectButtonUI::enterEvent(QEnterEvent* event) {
  if (isEnabled()) {
    NotifyWindow("msenter");
    update();
  }
  CButtonBaseUI::enterEvent(event);
}

void CHandImgSelectButtonUI::leaveEvent(QEvent* event) {
  if (isEnabled()) {
    NotifyWindow("msleave");
    update();
  }
  CButtonBaseUI::leaveEvent(event);
}

// ---- CRedioMacroButtonUI

CRedioMacroButtonUI::CRedioMacroButtonUI(QWidget* parent) : CButtonBaseUI(parent) {}

bool CRedioMacroButtonUI::SetAttribute(const QString& name, const QString& value) {
  if (name.compare(QStringLiteral("redioimage"), Qt::CaseInsensitive) == 0) {
    // Stored without a repaint, since this class draws nothing with it.
    redio_image_ = value;
    return true;
  }
  return CButtonBaseUI::SetAttribute(name, value);
}

}  // namespace zova::widgets
