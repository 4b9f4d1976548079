#pragma once
// What our own controls add to a Qt widget: a class name that code compares when it looks for
// controls of a kind ("DeviceKeyButton", "SelectPanel", ...), layout attributes given as dynamic
// properties in the .ui files, and per-control timers.

#include <QString>

class QWidget;

namespace zova::ui {

class IControlUI {
 public:
  virtual ~IControlUI() = default;

  // The class name compared by the pages (not the C++ class name).
  virtual QString GetClass() const = 0;

  // A layout attribute; names are compared without regard to case. Returns true when the
  // control used it. The builder routes every dynamic property of a .ui element here.
  virtual bool SetAttribute(const QString& name, const QString& value) {
    (void)name;
    (void)value;
    return false;
  }

  // A timer started on this control with WindowImplBase::SetTimer fired. Controls that do not
  // override it have the timer delivered to their window as a "timer" notification.
  virtual bool OnTimer(int id) {
    (void)id;
    return false;
  }
};

// The class name of any control: our controls answer GetClass; Qt's widgets answer a short
// name by kind ("Button", "Option", "Slider", "Edit", "Combo", "List", "Label", "Progress",
// "TabLayout", "RichEdit", "Container").
QString GetClassOf(const QWidget* control);

// Routes every dynamic property already set on the widget to IControlUI::SetAttribute (when
// the widget is one of ours). The builder calls it after a layout is built.
void ApplyDynamicAttributes(QWidget* control);

}  // namespace zova::ui
