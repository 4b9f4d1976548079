#pragma once
// CDeviceKeyButtonUI ("DeviceKeyButton"): one key or LED of a device picture. Paints, from the
// bottom: the status image, the light image filled with the LED's colour at its level (while the
// light preview is shown), the unset image (key being edited), the set image (assignment
// differs from the default), then the key's text. A double click sends "dbclick".
// Attributes: "lightimage", "keysetimage", "keyunsetimage", "gmnametextcolor" (kept).

#include <cstdint>

#include "ui/render.h"
#include "widgets/button_base.h"

namespace zova::widgets {

class CDeviceKeyButtonUI : public CButtonBaseUI {
  Q_OBJECT
 public:
  explicit CDeviceKeyButtonUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("DeviceKeyButton"); }
  bool SetAttribute(const QString& name, const QString& value) override;

  // colour packed as PackKeyLightColor (control_math.h); level 0..255. Stores only: the page
  // repaints when its frame is complete. True when the look changed (a repaint is due).
  bool SetLightPreview(std::uint32_t color, int level, bool shown);
  std::uint32_t GetLightColor() const { return light_color_; }
  int GetLightLevel() const { return light_level_; }
  bool IsLightShown() const { return light_shown_; }
  // The colour the light image is drawn in.
  QColor GetPreviewColor() const;

  void SetKeySetImageFlag(bool on);    // repaints when it changes
  void SetKeyUnsetImageFlag(bool on);  // repaints when it changes
  bool GetKeySetImageFlag() const { return set_flag_; }
  bool GetKeyUnsetImageFlag() const { return unset_flag_; }
  void SetCurrentKey(bool on);  // repaints when it changes
  bool GetCurrentKey() const { return current_key_; }
  void SetKeySelected(bool on) { selected_ = on; }  // written by the selection panel
  bool GetKeySelected() const { return selected_; }

  QString GetLightImage() const { return light_image_; }
  QString GetKeySetImage() const { return set_image_; }
  QString GetKeyUnsetImage() const { return unset_image_; }

 protected:
  void PaintLayers(QPainter& painter) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString light_image_, set_image_, unset_image_;
  ui::CTintedImage tinted_light_;
  QColor name_text_color_;
  std::uint32_t light_color_ = 255;
  int light_level_ = 200;
  bool light_shown_ = false;
  bool set_flag_ = false;
  bool unset_flag_ = false;
  bool current_key_ = false;
  bool selected_ = false;
};

}  // namespace zova::widgets
