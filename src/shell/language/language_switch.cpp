#include "shell/language/language_switch.h"

#include <QLocale>
#include <QWidget>

#include "platform/debug_sink.h"
#include "platform/settings_store.h"
#include "shell/language/root_style.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

constexpr const char* kLanguageValue = "LANGUAGE";

}  // namespace

LanguageSwitcher::LanguageSwitcher(std::filesystem::path table_file)
    : table_file_(std::move(table_file)) {}

int LanguageSwitcher::read_language_choice() const {
  const SettingsStore store;
  const std::optional<int64_t> stored = store.read_number(kLanguageValue);
  // First start: the language of the user's locale (stored once it is applied).
  if (!stored) {
    return language_index_for_locale(QLocale().name().toStdString(),
                                     read_language_table(table_file_));
  }
  return language_index_for(stored, read_language_table(table_file_));
}

std::vector<LanguageInfo> LanguageSwitcher::languages() const {
  return read_language_table(table_file_).value_or(std::vector<LanguageInfo>{});
}

bool LanguageSwitcher::apply_language(int index, QWidget* window) {
  if (index == current_) return false;
  // The table first: without it (or without this entry) nothing changes, fonts included.
  const std::optional<std::vector<LanguageInfo>> table = read_language_table(table_file_);
  if (!table || index < 0 || static_cast<size_t>(index) >= table->size()) {
    debug_line("language " + std::to_string(index) + " not in the language table");
    return false;
  }
  const LanguageInfo& entry = (*table)[static_cast<size_t>(index)];
  if (language_switch_resets_fonts(current_, index)) ResetFonts(index, window);
  current_ = index;
  const bool loaded = ui::CResourceManager::Instance().LoadLanguage(
      QString::fromStdString(entry.file), QString::fromStdString(entry.name));
  if (!loaded) debug_line("language file not loaded: " + entry.file);
  store_language_choice(entry.id);
  if (window) window->update();
  if (after_) after_(index);
  return true;
}

bool LanguageSwitcher::store_language_choice(int64_t id) {
  SettingsStore store;
  const bool ok = store.write_number(kLanguageValue, id);
  ++stores_;
  if (ok) debug_line("写成功！");
  return ok;
}

void LanguageSwitcher::ResetFonts(int index, QWidget* window) {
  ++font_resets_;
  fonts_.fonts.clear();
  fonts_.face = std::string(font_face_for(index));
  ui::EnsureFontFace(QString::fromStdString(fonts_.face));
  fonts_.resolved = ui::InterfaceFaces(QString::fromStdString(fonts_.face));
  fonts_.fonts = font_table();
  // The face for every text of the window: a rule on the root, which wins over the skin's
  // general face while the sizes stay those of the skin.
  QWidget* root = nullptr;
  if (auto* w = qobject_cast<ui::WindowImplBase*>(window)) root = w->GetRoot();
  if (!root) root = window;
  SetRootFace(root, fonts_.resolved);
}

}  // namespace zova::shell
