#pragma once
// The style of a window's "root" control that the shell sets at run time: the font face of the
// current language and the background chosen in the skin chooser. Both live in one style sheet
// on the root, so setting one keeps the other.

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace zova::shell {

// Every text of the root's tree in these faces, the first that has a character drawing it (the
// sizes stay the skin's); none clears it.
void SetRootFace(QWidget* root, const QStringList& faces);
// The root's background: a colour (an invalid colour clears it) and an image (a skin image or
// an absolute file; empty clears it).
void SetRootBackground(QWidget* root, const QColor& color, const QString& image);

QStringList RootFace(const QWidget* root);
QColor RootBkColor(const QWidget* root);
QString RootBkImage(const QWidget* root);

}  // namespace zova::shell
