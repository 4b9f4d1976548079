// Arbitrary text where layouts and skins give names and descriptions: control-name families,
// image descriptions, style sheets (scaled and with their urls rewritten), and skin lists and
// language files read from disk.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/control_names.h"
#include "ui/render.h"
#include "ui/resources.h"
#include "ui/style.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size / 2;
  (void)zova::ui::ParseFamilyIndex(bytes.substr(0, cut), bytes.substr(cut));
  (void)zova::ui::EqualsNoCase(bytes.substr(0, cut), bytes.substr(cut));

  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const zova::ui::ImageDesc desc = zova::ui::ParseImageDesc(text);
  (void)desc.valid();
  (void)zova::ui::PrepareStyleSheet(text, 1.5, QStringLiteral("/skin"));

  // The same bytes as a skin list and as a language file.
  static const QString dir = QDir::tempPath() + QStringLiteral("/zova-fuzz-ui");
  QDir().mkpath(dir);
  QFile file(dir + QStringLiteral("/input.xml"));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    auto& res = zova::ui::CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(dir);
    (void)res.LoadResource(QStringLiteral("input.xml"));
    (void)res.GetSkinFile(QStringLiteral("XML_MAIN"));
    (void)res.LoadLanguage(QStringLiteral("input.xml"));
    (void)res.Text(QStringLiteral("message_text_30"));
  }
  return 0;
}
