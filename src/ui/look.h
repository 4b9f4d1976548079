#pragma once
// The program's look where the windows' style sheets do not reach, and its file chooser.
//
// UseProgramLook: Qt's Fusion style with the skin's dark surfaces as the application palette, so
// that what no style sheet paints (frames of combo pop-ups, the panes of Qt's own file dialog,
// windows without a parent) is dark like the rest instead of the desktop's light default.
//
// PrepareFileDialog: every file chooser of the program starts in the user's documents folder.
// Where the desktop offers its own chooser (the XDG portal or the desktop's theme), Qt shows that
// one; otherwise Qt's dialog, which then carries the program's style sheet and palette whole and
// is given room for its panes.

#include <QString>

class QFileDialog;

namespace zova::ui {

void UseProgramLook();

// The user's documents folder; the home folder when the desktop names none that exists.
QString DocumentsFolder();

void PrepareFileDialog(QFileDialog& dialog);

}  // namespace zova::ui
