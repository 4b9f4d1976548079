#pragma once
// Fonts shipped in the program's "Font" folder, made available to this process only.

#include <QString>
#include <QStringList>

namespace zova::ui {

// The program's font files, in loading order.
QStringList ProgramFontFiles();

// Adds each file of `files` (relative to dir) as an application font; a file that is missing
// or cannot be loaded is skipped. Returns the number of files loaded.
int LoadFontFolder(const QString& dir, const QStringList& files);

// `preferred` when a font of that family is available, else the first available of the
// installed faces that cover our languages, else the application's default family.
QString ResolveFontFace(const QString& preferred);

}  // namespace zova::ui
