#pragma once
// Fonts shipped in the program's "Font" folder, made available to this process only.
//
// A font file of a face that some language asks for is loaded only when that language is first
// applied, and not at all when an installed font already has the face: the CJK file alone costs
// about ten megabytes once loaded. Files of faces no language names are loaded at start, among
// them the interface face: the CJK face cut down to the characters of our own texts, which draws
// them as the full face does for a small part of its memory.

#include <QString>
#include <QStringList>

namespace zova::ui {

// The program's font files, in loading order.
QStringList ProgramFontFiles();

// The program font file that provides `face` ("Noto Sans Thai" -> "NotoSansThai-Regular.ttf"),
// or empty when none does.
QString ProgramFontFileFor(const QString& face);

// Adds each file of `files` (relative to dir) as an application font; a file that is missing
// or cannot be loaded is skipped. Returns the number of files loaded.
int LoadFontFolder(const QString& dir, const QStringList& files);

// Start: remembers the folder of the program's fonts and loads the files of faces no language
// names. Returns the number of files loaded.
int PrepareProgramFonts(const QString& dir);

enum class FaceSource { installed, loaded, unavailable };

// Makes `face` available for the language about to be applied: `installed` when some font that
// is already known has the face (nothing is loaded), `loaded` when its program file was loaded
// now, else `unavailable` (no such file, a broken one, or one loaded before without the face).
FaceSource EnsureFontFace(const QString& face);

// `preferred` when a font of that family is available, else the first available of the
// installed faces that cover our languages, else the application's default family.
QString ResolveFontFace(const QString& preferred);

// The faces a window's texts are drawn in, in order: the resolved face of `preferred`, and in front
// of it the interface face when it is loaded and stands for that face (the full face draws what
// the interface face lacks).
QStringList InterfaceFaces(const QString& preferred);

// `faces` as a style sheet's font-family value: each quoted, quotes and backslashes taken out.
QString FontFamilyList(const QStringList& faces);

}  // namespace zova::ui
