#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

#include "platform/debug_sink.h"

namespace zova::ui {

QStringList ProgramFontFiles() {
  return {QStringLiteral("Simplified_Chinese.ttf"), QStringLiteral("Strovan-Regular.otf"),
          QStringLiteral("NotoSansThai-Regular.ttf"), QStringLiteral("NotoSansCJKtc-Regular.otf")};
}

int LoadFontFolder(const QString& dir, const QStringList& files) {
  int loaded = 0;
  for (const QString& file : files) {
    const QString path = QDir(dir).filePath(file);
    if (!QFile::exists(path)) continue;
    if (QFontDatabase::addApplicationFont(path) < 0) {
      debug_line("font not loaded: " + path.toStdString());
      continue;
    }
    ++loaded;
  }
  return loaded;
}

QString ResolveFontFace(const QString& preferred) {
  const QStringList families = QFontDatabase::families();
  auto available = [&](const QString& name) {
    return families.contains(name, Qt::CaseInsensitive);
  };
  if (!preferred.isEmpty() && available(preferred)) return preferred;
  // "Noto Sans CJK TC Regular" names a style of a family: try the family part too.
  if (preferred.endsWith(QStringLiteral(" Regular"))) {
    const QString family = preferred.chopped(8);
    if (available(family)) return family;
  }
  for (const char* fallback :
       {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans", "DejaVu Sans"}) {
    if (available(QString::fromLatin1(fallback))) return QString::fromLatin1(fallback);
  }
  return QApplication::font().family();
}

}  // namespace zova::ui
