/*
 * Keeps the look of one key as flags, a light word with its level and image descriptions, and
 * layers them in PaintLayers. The flag setters return early when nothing changes and otherwise
 * schedule a repaint themselves. SetLightPreview only reports a change and leaves update() to its
 * caller, so many keys can be changed before they are repainted.
 */
#include "widgets/key_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/render.h"
#include "ui/window.h"
#include "widgets/control_math.h"

namespace zova::widgets {

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : CButtonBaseUI(parent) {
  setFocusPolicy(Qt::NoFocus);  // keys are picked with the mouse; focus would steal edits'
}

bool CDeviceKeyButtonUI::SetAttribute(const QString& name, const QString& value) {
  const QString n = name.toLower();
  if (n == QStringLiteral("lightimage"))
    light_image_ = value;
  else if (n == QStringLiteral("keysetimage"))
    set_image_ = value;
  else if (n == QStringLiteral("keyunsetimage"))
    unset_image_ = value;
  else if (n == QStringLiteral("gmnametextcolor")) {
    // Returns before the shared update() because PaintLayers does not use this colour.
    name_text_color_ = ParseLayoutColor(value);
    return true;
  } else {
    return CButtonBaseUI::SetAttribute(name, value);
  }
  update();
  return true;
}

bool CDeviceKeyButtonUI::SetLightPreview(std::uint32_t color, int level, bool shown) {
  if (color == light_color_ && level == light_level_ && shown == light_shown_) return false;
  light_color_ = color;
  light_level_ = level;
  light_shown_ = shown;
  return true;
}

QColor CDeviceKeyButtonUI::GetPreviewColor() const {
  // With the initial word 255 and level 200, red becomes 255 * 200 / 256 = 199 and the other
  // channels 0.
  const Rgb rgb = LightPreviewRgb(light_color_, light_level_);
  return QColor(rgb.r, rgb.g, rgb.b);
}

void CDeviceKeyButtonUI::SetKeySetImageFlag(bool on) {
  if (set_flag_ == on) return;
  set_flag_ = on;
  update();
}

void CDeviceKeyButtonUI::SetKeyUnsetImageFlag(bool on) {
  if (unset_flag_ == on) return;
  unset_flag_ = on;
  update();
}

void CDeviceKeyButtonUI::SetCurrentKey(bool on) {
  if (current_key_ == on) return;
  current_key_ = on;
  update();
}

// Later layers cover earlier ones, so the set image ends up on top when both flags are on.
void CDeviceKeyButtonUI::PaintLayers(QPainter& painter) {
  if (light_shown_ && !light_image_.isEmpty()) {
    tinted_light_.Draw(painter, rect(), light_image_, GetPreviewColor());
  }
  if (unset_flag_ && !unset_image_.isEmpty())
    ui::DrawImageString(painter, rect(), unset_image_, ui::WindowImplBase::ScaleOf(this));
  if (set_flag_ && !set_image_.isEmpty())
    ui::DrawImageString(painter, rect(), set_image_, ui::WindowImplBase::ScaleOf(this));
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
  if (isEnabled() && rect().contains(event->position().toPoint())) {
    NotifyWindow("dbclick");
    // The second press then behaves as a press: its release clicks, as a single press would.
    QPushButton::mousePressEvent(event);
    update();
    return;
  }
  // Outside the key or while disabled, the event is left for the parent widget to handle.
  event->ignore();
}

}  // namespace zova::widgets
