#pragma once
// The resource folder of the windowing layer ("skin/"): the skin list "res.xml" that maps skin
// names ("XML_MAIN", "XML_MSG", ...) to layout files, the current language's key -> text table,
// and cached images.
//
// res.xml holds one element per layout and may include further lists, so each feature can ship
// its own list beside its layouts:
//   <Res>
//     <Skin name="XML_MAIN" file="main.ui"/>
//     <Include file="XML/DeviceXml/res.xml"/>
//   </Res>
// A language file holds one element per key:
//   <Language name="English">
//     <Text key="message_text_30" value="Saved"/>
//   </Language>

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <vector>

namespace zova::ui {

// One entry of DefaultData/Language.config ({"Language": [{...}, ...]}).
struct LanguageEntry {
  int id = 0;    // "Language_ID"
  QString name;  // "Language_name"
  QString file;  // "Language_file" (relative to the resource folder)
  QString text;  // "Language_text": the language's name as the language list shows it
};

// The language table (ui/language_list.h) with texts for the controls; an unreadable or
// malformed file gives an empty list.
std::vector<LanguageEntry> ReadLanguageTable(const QString& path);

class CResourceManager : public QObject {
  Q_OBJECT
 public:
  static CResourceManager& Instance();

  void SetResourcePath(const QString& dir);
  QString GetResourcePath() const { return resource_path_; }

  // Loads a skin list (default "res.xml") from the resource folder, adding to what is known.
  // False when the file cannot be read or parsed; entries read before an error are kept.
  bool LoadResource(const QString& file = QStringLiteral("res.xml"));

  // Absolute path of a skin: a listed name ("XML_MAIN", compared without regard to case), or a
  // file relative to the resource folder. Empty when neither exists. A path may not leave the
  // resource folder ("..", absolute paths outside it are refused).
  QString GetSkinFile(const QString& skin_name) const;

  // Absolute path of any resource file inside the resource folder, empty when it would leave it.
  QString ResolvePath(const QString& relative) const;

  // Loads a language file (relative to the resource folder) as the current language and tells
  // every window to re-resolve its texts. On failure the current texts stay.
  bool LoadLanguage(const QString& file, const QString& language_name = QString());
  QString GetLanguageName() const { return language_name_; }

  // The text of a language key; an unknown key answers the key itself.
  QString Text(const QString& key) const;
  bool HasText(const QString& key) const { return texts_.contains(key); }

  // An image of the resource folder (or an absolute path); a null pixmap when it cannot be
  // loaded. Images are cached by path.
  QPixmap GetImage(const QString& file);

  // Forgets all skins, texts and images (tests).
  void Reset();

 signals:
  void LanguageChanged();

 private:
  CResourceManager() = default;
  bool LoadResourceFile(const QString& path, int depth);

  QString resource_path_;
  QHash<QString, QString> skins_;  // lower-case name -> file relative to the resource folder
  QHash<QString, QString> texts_;
  QString language_name_;
  QHash<QString, QPixmap> images_;
};

}  // namespace zova::ui
