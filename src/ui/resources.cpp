/*
 * Finds and loads what the windows are built from: layout paths by skin name, texts by language
 * key, and images. One shared manager holds the tables; relative names are resolved against its
 * resource folder, so SetResourcePath comes before the loading calls. A skin list adds to the
 * known skins, while a language file replaces the whole text table and then signals the change.
 */
#include "ui/resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "platform/debug_sink.h"
#include "ui/language_list.h"

namespace zova::ui {

std::vector<LanguageEntry> ReadLanguageTable(const QString& path) {
  std::vector<LanguageEntry> table;
  const auto list = read_language_table(std::filesystem::path(path.toStdString()));
  if (!list) return table;
  for (const LanguageInfo& info : *list) {
    table.push_back(LanguageEntry{static_cast<int>(info.id), QString::fromStdString(info.name),
                                  QString::fromStdString(info.file),
                                  QString::fromStdString(info.text)});
  }
  return table;
}

// The object is deliberately not destroyed: its cached pixmaps would otherwise be freed during
// static destruction, when the application object they need may already be gone.
CResourceManager& CResourceManager::Instance() {
  static CResourceManager* manager = new CResourceManager;  // lives until the process ends
  return *manager;
}

// The path is stored absolute and cleaned, with no ".." left in it, because ResolvePath compares
// it as a text prefix.
void CResourceManager::SetResourcePath(const QString& dir) {
  resource_path_ = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
  images_.clear();
}

QString CResourceManager::ResolvePath(const QString& relative) const {
  if (relative.isEmpty()) return QString();
  QString cleaned = relative;
  cleaned.replace(QLatin1Char('\\'), QLatin1Char('/'));  // layouts may name "XML\Menus\x.xml"
  const QString root = resource_path_.isEmpty() ? QDir::currentPath() : resource_path_;
  // Cleaning folds ".." before the check below. The added slash in that check matters: with root
  // /a/skin, "../skin2/x.png" becomes /a/skin2/x.png, which starts with the root's text but not
  // with "/a/skin/".
  const QString full =
      QDir::cleanPath(QDir::isAbsolutePath(cleaned) ? cleaned : root + u'/' + cleaned);
  // Names come from layout and list files; keep them inside the resource folder.
  if (full != root && !full.startsWith(root + u'/')) {
    debug_line("resource path outside the skin folder refused: " + relative.toStdString());
    return QString();
  }
  return full;
}

bool CResourceManager::LoadResource(const QString& file) {
  const QString path = ResolvePath(file);
  return !path.isEmpty() && LoadResourceFile(path, 0);
}

// Reads one list and, recursively, those it includes. The first list has depth 0, so a chain of
// nine files is accepted and a tenth fails. A name listed twice keeps the entry read last.
bool CResourceManager::LoadResourceFile(const QString& path, int depth) {
  if (depth > 8) return false;  // include cycle
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  const QString base = QFileInfo(path).absolutePath();
  bool ok = true;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attrs = xml.attributes();
    const QString file_attr = attrs.value(QStringLiteral("file")).toString();
    // Files in a list are relative to the folder of that list.
    const QString relative = QDir(resource_path_).relativeFilePath(base + u'/' + file_attr);
    if (xml.name() == QStringLiteral("Skin")) {
      const QString name = attrs.value(QStringLiteral("name")).toString();
      if (!name.isEmpty() && !file_attr.isEmpty()) skins_.insert(name.toLower(), relative);
    } else if (xml.name() == QStringLiteral("Include") && !file_attr.isEmpty()) {
      const QString inc = ResolvePath(relative);
      // The old ok stands last so that an earlier failure does not short-circuit the loading of
      // this list; the result still stays false.
      ok = !inc.isEmpty() && LoadResourceFile(inc, depth + 1) && ok;
    }
  }
  return ok && !xml.hasError();
}

// A name that is not listed is tried as a file path itself.
QString CResourceManager::GetSkinFile(const QString& skin_name) const {
  const auto it = skins_.constFind(skin_name.toLower());
  const QString path = ResolvePath(it != skins_.constEnd() ? it.value() : skin_name);
  return (!path.isEmpty() && QFileInfo(path).isFile()) ? path : QString();
}

bool CResourceManager::LoadLanguage(const QString& file, const QString& language_name) {
  const QString path = ResolvePath(file);
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  // Texts are gathered aside and moved into texts_ after the whole file has parsed, so a malformed
  // file cannot leave a half-filled table.
  QHash<QString, QString> texts;
  QString name = language_name;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attrs = xml.attributes();
    if (xml.name() == QStringLiteral("Language") && name.isEmpty()) {
      name = attrs.value(QStringLiteral("name")).toString();
    } else if (xml.name() == QStringLiteral("Text")) {
      const QString key = attrs.value(QStringLiteral("key")).toString();
      if (!key.isEmpty()) texts.insert(key, attrs.value(QStringLiteral("value")).toString());
    }
  }
  if (xml.hasError()) return false;
  texts_ = std::move(texts);
  language_name_ = name;
  // Emitted last, so that receivers asking for texts or the language name get the new ones.
  emit LanguageChanged();
  return true;
}

QString CResourceManager::Text(const QString& key) const {
  return texts_.value(key, key);
}

QPixmap CResourceManager::GetImage(const QString& file) {
  // Absolute paths are files the user chose (a custom background); layout names stay inside.
  const QString path = QDir::isAbsolutePath(file) ? QDir::cleanPath(file) : ResolvePath(file);
  if (path.isEmpty()) return QPixmap();
  auto it = images_.constFind(path);
  if (it != images_.constEnd()) return it.value();
  QPixmap pixmap(path);
  // A file that changes on disk, or appears after a failed load, is not read again until
  // SetResourcePath or Reset empties the cache.
  images_.insert(path, pixmap);  // a failed load is remembered as null too
  return pixmap;
}

// The resource folder stays set, and no LanguageChanged is emitted.
void CResourceManager::Reset() {
  skins_.clear();
  texts_.clear();
  images_.clear();
  language_name_.clear();
}

}  // namespace zova::ui
