/*
 * Lets callers treat the program's own controls and plain Qt widgets alike when asking for a class
 * name, and hands layout properties to the own controls. Both functions recognise an own control
 * by a dynamic_cast to IControlUI.
 */
#include "ui/control.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "ui/notify.h"

namespace zova::ui {

QString GetClassOf(const QWidget* control) {
  if (!control) return QString();
  // Asked first because an own control may also derive from one of the Qt classes tested below,
  // and its own name must win.
  if (const auto* own = dynamic_cast<const IControlUI*>(control)) return own->GetClass();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    // A checkable button answers "Option" even while it is unchecked.
    return button->isCheckable() ? QStringLiteral("Option") : QStringLiteral("Button");
  }
  if (qobject_cast<const QAbstractSlider*>(control)) return QStringLiteral("Slider");
  if (qobject_cast<const QLineEdit*>(control)) return QStringLiteral("Edit");
  if (qobject_cast<const QTextEdit*>(control)) return QStringLiteral("RichEdit");
  if (qobject_cast<const QComboBox*>(control)) return QStringLiteral("Combo");
  if (qobject_cast<const QListWidget*>(control)) return QStringLiteral("List");
  if (qobject_cast<const QLabel*>(control)) return QStringLiteral("Label");
  if (qobject_cast<const QProgressBar*>(control)) return QStringLiteral("Progress");
  if (qobject_cast<const QStackedWidget*>(control) || qobject_cast<const QTabWidget*>(control)) {
    return QStringLiteral("TabLayout");
  }
  return QStringLiteral("Container");
}

void ApplyDynamicAttributes(QWidget* control) {
  auto* own = dynamic_cast<IControlUI*>(control);
  if (!own) return;
  for (const QByteArray& name : control->dynamicPropertyNames()) {
    // The looks that controls.cpp remembers under "zova_" names are internal state and must not
    // arrive as layout attributes.
    if (name.startsWith("_q_") || name.startsWith("zova_")) continue;  // Qt's and ours
    // Values are passed as text, so a boolean property arrives as "true" or "false".
    own->SetAttribute(QString::fromUtf8(name), control->property(name.constData()).toString());
  }
}

QString SenderName(const TNotifyUI& msg) {
  return msg.pSender ? msg.pSender->objectName() : QString();
}

}  // namespace zova::ui
