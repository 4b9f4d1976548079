/*
 * Matches the clicked control's object name through IsNamed and changes the window's state
 * accordingly; a null sender matches no button, so the window stays untouched and the result is
 * false.
 */
#include "ui/caption_buttons.h"

#include <QWidget>

namespace zova::ui {

bool IsNamed(const QWidget* control, const char* name) {
  return control && control->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool HandleSizeButton(QWidget* window, const QWidget* sender) {
  if (IsNamed(sender, "minbtn")) {
    window->showMinimized();
  } else if (IsNamed(sender, "maxbtn")) {
    window->showMaximized();
  } else if (IsNamed(sender, "restorebtn")) {
    window->showNormal();
  } else {
    return false;
  }
  return true;
}

}  // namespace zova::ui
