/*
 * Reads and writes single values in an INI file through a QSettings object opened afresh for each
 * call, so no value is cached in the store itself. Both value types share the same load and store
 * helpers and differ only in how they convert.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/paths.h"

namespace zova {
namespace {

QString key(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool store(const std::string& file, std::string_view name, const QVariant& value) {
  if (!QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath())) return false;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.setValue(key(name), value);
  // Writes the file now; without it the status below would be read before the value had reached
  // the disk.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::optional<QVariant> load(const std::string& file, std::string_view name) {
  // A missing file ends the read before a QSettings object is made for it.
  if (!QFileInfo::exists(QString::fromStdString(file))) return std::nullopt;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError || !settings.contains(key(name))) return std::nullopt;
  return settings.value(key(name));
}

}  // namespace

// The path is fixed here, so a later switch to the demo folders does not move an existing store.
SettingsStore::SettingsStore() : file_((config_dir() / "settings.ini").string()) {}

std::optional<int64_t> SettingsStore::read_number(std::string_view name) const {
  std::optional<QVariant> value = load(file_, name);
  if (!value) return std::nullopt;
  bool ok = false;
  const qlonglong number = value->toLongLong(&ok);
  // Text that is not a whole number, such as "abc", reads as absent instead of as 0.
  return ok ? std::optional<int64_t>(number) : std::nullopt;
}

std::optional<std::string> SettingsStore::read_text(std::string_view name) const {
  std::optional<QVariant> value = load(file_, name);
  if (!value) return std::nullopt;
  return value->toString().toStdString();
}

bool SettingsStore::write_number(std::string_view name, int64_t value) {
  return store(file_, name, QVariant::fromValue(static_cast<qlonglong>(value)));
}

bool SettingsStore::write_text(std::string_view name, std::string_view value) {
  // key() serves here only as the conversion from UTF-8 to QString.
  return store(file_, name, key(value));
}

}  // namespace zova
