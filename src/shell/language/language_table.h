#pragma once
// Where the language table ("Language.config" in DefaultData, read by ui/language_list.h) lies
// and how a stored choice picks its entry, the font table and its face rules, and the skin file
// "main.ini". Qt-free.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/language_list.h"

namespace zova::shell {

// The table and its reader belong to the windowing layer, which lists the languages too.
using ui::LanguageInfo;
using ui::read_language_table;

// The default table file: default_data_dir() / "Language.config".
std::filesystem::path language_table_path();

// The index of the first entry whose id equals `stored`; 0 when there is no stored value, no
// table or no match.
int language_index_for(const std::optional<int64_t>& stored,
                       const std::optional<std::vector<LanguageInfo>>& table);

// The entry for the user's locale when no choice is stored, as a Windows installer would have
// picked it. `locale` is a POSIX or BCP 47 name ("zh_CN", "en-US", "de_DE.UTF-8"). An entry
// matches by its "Language_ID" (a Windows language identifier: 2052 is zh-CN, 1033 en-US, ...)
// or, for identifiers we do not know, by a "Language_name" written as a tag. Language and region
// equal wins over language equal; no match, no table or an empty table gives 0.
int language_index_for_locale(std::string_view locale,
                              const std::optional<std::vector<LanguageInfo>>& table);

// One font of the main window.
struct FontRow {
  int id = 0;  // -1: the default font
  int size = 14;
  bool bold = false;
  bool underline = false;
};
inline constexpr int kDefaultFontId = -1;

// The font table (same face for all).
const std::vector<FontRow>& font_table();
// The face for a language index: 15 "Noto Sans Thai", 0 "汉仪菱心体简", 2 "Noto Sans CJK TC
// Regular", any other "Verdana Unicode MS".
std::string_view font_face_for(int language_index);
// Switching from `current` (-1 before the first switch) to `next` resets the fonts.
bool language_switch_resets_fonts(int current, int next);

// Writes FLAGS and IMAGE of section "SKINIMAGE" in the INI file, keeping every other section and
// key; the file is written whole to a temporary file and renamed over the old one. False when
// it cannot be written.
bool write_skin_choice(const std::filesystem::path& ini_file, std::string_view flags,
                       std::string_view image);

// product_data_dir() / "main.ini".
std::filesystem::path skin_ini_path();

// Reads one key of one section of an INI file (tests, diagnostics).
std::optional<std::string> read_ini_value(const std::filesystem::path& ini_file,
                                          std::string_view section, std::string_view key);

}  // namespace zova::shell
