#pragma once
// The interface language of the program: the stored choice, the switch, and the fonts of the
// main window that follow it.
//
// The choice is the "Language_ID" of a Language.config entry, kept as "LANGUAGE" in the settings
// store (created on its first write). Switching loads the entry's language file into the
// resource manager (every window re-resolves its texts), resets the main window's fonts when the
// face changes, stores the choice and tells the secondary windows (0xC11).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/language/language_table.h"

class QWidget;

namespace zova::shell {

// The fonts of a window ("paint manager" fonts): the table with one face. The face is also set
// on the window's root control, so every text of the window uses it.
struct WindowFonts {
  std::string face;  // the face asked for
  // The faces used: an installed one when the asked one is missing, behind the interface face
  // where it stands for that one.
  QStringList resolved;
  std::vector<FontRow> fonts;
};

class LanguageSwitcher {
 public:
  // `table_file`: the language table (default: language_table_path()).
  explicit LanguageSwitcher(std::filesystem::path table_file = language_table_path());

  // The stored choice as a language index (0 when what is stored is not in the table). With
  // nothing stored: the entry of the user's locale (QLocale's default), else 0.
  int read_language_choice() const;

  // Switches to language index i for `window` (its root gets the fonts). Returns true when the
  // language changed. Same index, a missing table or an index outside the table: nothing changes.
  bool apply_language(int index, QWidget* window);

  // Stores a "Language_ID"; debug line "写成功！" on success.
  bool store_language_choice(int64_t id);

  int current_index() const { return current_; }
  const WindowFonts& fonts() const { return fonts_; }
  // How often the fonts were reset (tests, diagnostics).
  int font_resets() const { return font_resets_; }
  // How often the choice was written.
  int stores() const { return stores_; }

  // Called after a switch (repaint, 0xC11 to the secondary windows, layout update).
  void set_after_switch(std::function<void(int index)> after) { after_ = std::move(after); }

  // The entries of the table (empty when it cannot be read).
  std::vector<LanguageInfo> languages() const;

 private:
  void ResetFonts(int index, QWidget* window);

  std::filesystem::path table_file_;
  int current_ = -1;
  WindowFonts fonts_;
  int font_resets_ = 0;
  int stores_ = 0;
  std::function<void(int)> after_;
};

}  // namespace zova::shell
