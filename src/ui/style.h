#pragma once
// The skin's style sheet, prepared for one window: every length in "px" is scaled by the
// window's display scale, and relative url(...) references point into the skin folder.

#include <QString>

namespace zova::ui {

QString PrepareStyleSheet(const QString& qss, double scale, const QString& skin_dir);

}  // namespace zova::ui
