#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QSet>

#include "platform/debug_sink.h"
#include "ui/style.h"

namespace zova::ui {
namespace {

struct ProgramFont {
  const char* file;
  const char* face;  // the face a language asks for; nullptr: none does
};

constexpr ProgramFont kProgramFonts[] = {
    {"Simplified_Chinese.ttf", "汉仪菱心体简"},
    {"Strovan-Regular.otf", nullptr},
    {"NotoSansThai-Regular.ttf", "Noto Sans Thai"},
    {"NotoSansCJKtc-Regular.otf", "Noto Sans CJK TC Regular"},
    // The interface face, loaded at start (Font/make-interface-font).
    {"ZovaSansCJK-Regular.otf", nullptr},
    {"ZovaSansCJK-Bold.otf", nullptr},
};

// The interface face holds this face's glyphs for the program's own texts: it stands in front of
// it, and the full face draws any other character the same way.
constexpr const char* kInterfaceFace = "AT42 ZOVA Sans CJK";
constexpr const char* kInterfaceSourceFace = "Noto Sans CJK SC";

struct FontFolder {
  QString dir;
  QSet<QString> tried;  // files loaded (or found broken) already
};

FontFolder& font_folder() {
  static FontFolder folder;
  return folder;
}

bool LoadFontFile(const QString& path) {
  if (!QFile::exists(path)) return false;
  if (QFontDatabase::addApplicationFont(path) < 0) {
    debug_line("font not loaded: " + path.toStdString());
    return false;
  }
  return true;
}

// The family of `face`, when a known font has it: the face itself, or for a style name such as
// "Noto Sans CJK TC Regular" its family part.
QString AvailableFamily(const QStringList& families, const QString& face) {
  if (face.isEmpty()) return QString();
  if (families.contains(face, Qt::CaseInsensitive)) return face;
  if (face.endsWith(QStringLiteral(" Regular"))) {
    QString family = face.chopped(8);
    if (families.contains(family, Qt::CaseInsensitive)) return family;
  }
  return QString();
}

}  // namespace

QStringList ProgramFontFiles() {
  QStringList files;
  for (const ProgramFont& font : kProgramFonts) files << QString::fromLatin1(font.file);
  return files;
}

QString ProgramFontFileFor(const QString& face) {
  for (const ProgramFont& font : kProgramFonts) {
    // Entries without a face are skipped before the conversion. The match is case-sensitive,
    // unlike the one in AvailableFamily.
    if (font.face && face == QString::fromUtf8(font.face)) return QString::fromLatin1(font.file);
  }
  return QString();
}

int LoadFontFolder(const QString& dir, const QStringList& files) {
  int loaded = 0;
  for (const QString& file : files) loaded += LoadFontFile(QDir(dir).filePath(file)) ? 1 : 0;
  return loaded;
}

int PrepareProgramFonts(const QString& dir) {
  FontFolder& folder = font_folder();
  folder.dir = dir;
  folder.tried.clear();
  QStringList files;
  for (const ProgramFont& font : kProgramFonts) {
    if (!font.face) files << QString::fromLatin1(font.file);
  }
  for (const QString& file : files) folder.tried.insert(file);
  return LoadFontFolder(dir, files);
}

FaceSource EnsureFontFace(const QString& face) {
  if (!AvailableFamily(QFontDatabase::families(), face).isEmpty()) return FaceSource::installed;
  FontFolder& folder = font_folder();
  const QString file = ProgramFontFileFor(face);
  // Without a recorded folder the file name could not be resolved, and a file tried once is not
  // opened again.
  if (file.isEmpty() || folder.dir.isEmpty() || folder.tried.contains(file)) {
    return FaceSource::unavailable;
  }
  // Recorded before loading, so a missing or broken file also counts as tried and costs nothing at
  // later language changes.
  folder.tried.insert(file);
  return LoadFontFile(QDir(folder.dir).filePath(file)) ? FaceSource::loaded
                                                       : FaceSource::unavailable;
}

QString ResolveFontFace(const QString& preferred) {
  const QStringList families = QFontDatabase::families();
  QString family = AvailableFamily(families, preferred);
  if (!family.isEmpty()) return family;
  for (const char* fallback :
       {kInterfaceSourceFace, "Noto Sans CJK TC", "Noto Sans", "DejaVu Sans"}) {
    if (families.contains(QString::fromLatin1(fallback), Qt::CaseInsensitive)) {
      return QString::fromLatin1(fallback);
    }
  }
  return QApplication::font().family();
}

QStringList InterfaceFaces(const QString& preferred) {
  const QString face = ResolveFontFace(preferred);
  const QString interface_face = QString::fromLatin1(kInterfaceFace);
  if (face.compare(QLatin1String(kInterfaceSourceFace), Qt::CaseInsensitive) == 0 &&
      QFontDatabase::families().contains(interface_face, Qt::CaseInsensitive)) {
    return {interface_face, face};
  }
  return {face};
}

QString FontFamilyList(const QStringList& faces) {
  QStringList quoted;
  for (const QString& face : faces) {
    const QString value = QuotedSheetString(face);
    if (value.size() > 2) quoted << value;  // more than the quotes: a face is left
  }
  return quoted.join(QStringLiteral(", "));
}

}  // namespace zova::ui
