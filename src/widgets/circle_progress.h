#pragma once
// CCircleProgressUI ("CircleProgress"): a progress shown as a ring that fills clockwise from the
// bottom. Paints a disc in the background colour, the swept pie in the foreground colour and an
// inner disc (10 pixels in from the edge at 96 dpi) in the inner colour, then the progress text.
// Attributes: "bkcolor", "forecolor", "innercolor" (default opaque white).

#include <QColor>
#include <QProgressBar>

#include "ui/control.h"

namespace zova::widgets {

class CCircleProgressUI : public QProgressBar, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CCircleProgressUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("CircleProgress"); }
  bool SetAttribute(const QString& name, const QString& value) override;

  // The sweep of the current value in degrees (0..360).
  int GetSweep() const;
  QColor GetBkColor() const { return bk_color_; }
  QColor GetForeColor() const { return fore_color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor bk_color_{0x2A, 0x2F, 0x3A};
  QColor fore_color_{0xFF, 0x3D, 0x5A};
  QColor inner_color_{Qt::white};
};

}  // namespace zova::widgets
