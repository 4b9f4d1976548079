#pragma once
// The skin's style sheet, prepared for one window: every length in "px" is scaled by the
// window's display scale, and relative url(...) references point into the skin folder. Also the
// quoting of a value the program puts into a sheet.

#include <QString>

namespace zova::ui {

QString PrepareStyleSheet(const QString& qss, double scale, const QString& skin_dir);

// `text` as a quoted style sheet string; quotes and backslashes are taken out, so a face name or
// a file path cannot end the string or the rule it stands in.
QString QuotedSheetString(QString text);

}  // namespace zova::ui
