#pragma once
// CWndUI ("Wnd"): keeps another window (or widget) on the control's position and visibility.
// A widget that is not a child of the control's window is placed in screen coordinates.

#include <QPointer>
#include <QWidget>

#include "ui/control.h"

namespace zova::widgets {

class CWndUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CWndUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("Wnd"); }

  // Attaches a window (nullptr detaches); it follows the control from now on.
  void Attach(QWidget* window);
  QWidget* GetAttached() const { return attached_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Sync();
  QPointer<QWidget> attached_;
};

}  // namespace zova::widgets
