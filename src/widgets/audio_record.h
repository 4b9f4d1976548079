#pragma once
// CAudioRecordUI ("AudioRecord"): a spectrum meter. Up to 500 values (0..8192) are drawn as
// 1-pixel bars every 2 pixels from the left, each from the bottom up to value × height / 8192,
// over the background colour ("bkcolor"); bars in "forecolor".

#include <QColor>
#include <QWidget>
#include <vector>

#include "ui/control.h"

namespace zova::widgets {

class CAudioRecordUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr int kMaxValues = 500;
  static constexpr int kFullScale = 8192;

  explicit CAudioRecordUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("AudioRecord"); }
  bool SetAttribute(const QString& name, const QString& value) override;

  // Takes up to 500 values (more are not read) and repaints.
  void SetValues(const std::int32_t* values, int count);
  const std::vector<std::int32_t>& Values() const { return values_; }
  // Height in pixels of bar i at the present size (0 for a bar beyond the values).
  int BarHeight(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::int32_t> values_;
  QColor bk_color_{0x1B, 0x1F, 0x27};
  QColor fore_color_{0xFF, 0x3D, 0x5A};
};

}  // namespace zova::widgets
