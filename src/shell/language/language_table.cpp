/*
 * Picks a language table entry from a stored id or a locale, supplies the fonts that go with a
 * language index, and edits an INI file line by line. Both pickers fall back to index 0, even for
 * an empty table, so a caller must still check the index against the table's size. The font rules
 * work on the index and not on the id, so they depend on the order of the table's entries. The INI
 * writer rebuilds the whole file from its lines, and the reader trims and splits lines in the same
 * way.
 */
#include "shell/language/language_table.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace zova::shell {
namespace {

// Also strips '\r', because the INI files are opened in binary mode and keep it at the end of a
// line. A blank string gives an empty one.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::filesystem::path language_table_path() {
  return default_data_dir() / "Language.config";
}

int language_index_for(const std::optional<int64_t>& stored,
                       const std::optional<std::vector<LanguageInfo>>& table) {
  if (!stored || !table) return 0;
  for (size_t i = 0; i < table->size(); ++i) {
    if ((*table)[i].id == *stored) return static_cast<int>(i);
  }
  return 0;
}

namespace {

// Windows language identifiers of the languages a table is likely to hold, as tags.
constexpr std::pair<int64_t, std::string_view> kLanguageIdTags[] = {
    {1025, "ar-sa"}, {1028, "zh-tw"}, {1029, "cs-cz"}, {1031, "de-de"}, {1032, "el-gr"},
    {1033, "en-us"}, {1034, "es-es"}, {1036, "fr-fr"}, {1038, "hu-hu"}, {1040, "it-it"},
    {1041, "ja-jp"}, {1042, "ko-kr"}, {1043, "nl-nl"}, {1045, "pl-pl"}, {1046, "pt-br"},
    {1049, "ru-ru"}, {1053, "sv-se"}, {1054, "th-th"}, {1055, "tr-tr"}, {1057, "id-id"},
    {1058, "uk-ua"}, {1066, "vi-vn"}, {2052, "zh-cn"}, {2057, "en-gb"}, {2070, "pt-pt"},
    {3076, "zh-hk"}, {3082, "es-es"},
};

// "de_DE.UTF-8@euro" -> "de-de"; "en" stays "en".
std::string normalised_tag(std::string_view name) {
  std::string tag;
  for (const char c : name) {
    if (c == '.' || c == '@') break;
    // The cast matters for names with non-ASCII bytes: a negative char passed to tolower is
    // undefined behaviour.
    tag += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return tag;
}

std::string_view language_part(std::string_view tag) {
  // Without a hyphen find() gives npos and substr keeps the whole tag: "zh-tw" gives "zh", "en"
  // gives "en".
  return tag.substr(0, tag.find('-'));
}

// A known id decides the tag whatever the entry is called. Only for other ids does the name count,
// and one that is not written as a tag, such as "Deutsch", becomes "deutsch" and matches no
// ordinary locale.
std::string entry_tag(const LanguageInfo& entry) {
  for (const auto& [id, tag] : kLanguageIdTags) {
    if (id == entry.id) return std::string(tag);
  }
  return normalised_tag(entry.name);
}

}  // namespace

int language_index_for_locale(std::string_view locale,
                              const std::optional<std::vector<LanguageInfo>>& table) {
  if (!table) return 0;
  const std::string wanted = normalised_tag(locale);
  if (wanted.empty()) return 0;
  std::vector<std::string> tags;
  for (const LanguageInfo& entry : *table) tags.push_back(entry_tag(entry));
  // Full tags are compared over the whole table before languages alone. With ids 2052 and 1028 as
  // entries 0 and 1, "zh_TW.UTF-8" becomes "zh-tw" and gives 1; a single combined pass would have
  // stopped at 0 on "zh". "zh_SG" has no full match and gives 0 in the second pass.
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == wanted) return static_cast<int>(i);
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!tags[i].empty() && language_part(tags[i]) == language_part(wanted))
      return static_cast<int>(i);
  }
  return 0;
}

const std::vector<FontRow>& font_table() {
  static const std::vector<FontRow> kTable = {
      {kDefaultFontId, 14, false, false},
      {0, 15, false, false},
      {1, 14, false, true},
      {2, 18, false, false},
      {3, 30, false, false},
      {4, 16, false, false},
      {5, 20, false, false},
      {6, 22, false, false},
      {7, 14, false, false},
      {8, 12, false, false},
      {9, 11, false, false},
      {10, 10, false, false},
      {11, 28, false, false},
      {50, 18, true, false},
  };
  return kTable;
}

std::string_view font_face_for(int language_index) {
  switch (language_index) {
    case 15:
      return "Noto Sans Thai";
    case 0:
      return "汉仪菱心体简";
    case 2:
      return "Noto Sans CJK TC Regular";
    default:
      return "Verdana Unicode MS";
  }
}

// The indexes here must stay the same as the cases of font_face_for. All others share the default
// face, so going from 3 to 4 needs no reset, while 3 to 15 and 15 to 3 do. A current of -1 means
// no fonts have been set yet.
bool language_switch_resets_fonts(int current, int next) {
  const auto special = [](int i) { return i == 15 || i == 0 || i == 2; };
  return special(next) || special(current) || current == -1;
}

std::filesystem::path skin_ini_path() {
  return product_data_dir() / "main.ini";
}

bool write_skin_choice(const std::filesystem::path& ini_file, std::string_view flags,
                       std::string_view image) {
  // Line breaks in a value would start new keys: keep the value on one line.
  std::string image_value(image);
  for (char& c : image_value) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::vector<std::string> lines;
  {
    // The inner block closes the file before it is replaced below. A missing file just leaves no
    // lines, and the result then holds only the new section.
    std::ifstream in(ini_file, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
      // Each line gets "\r\n" when the text is put together, so a '\r' kept here would be doubled.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  std::vector<std::string> out;
  bool in_section = false;
  bool seen_section = false;
  bool wrote_flags = false;
  bool wrote_image = false;
  // Adds whichever of the two keys the section lacked, before the next header or at the end of the
  // file. If the section holds only FLAGS, that line is replaced in place and IMAGE follows after
  // the section's last line. Setting both marks makes a second call add nothing.
  auto finish_section = [&] {
    if (!wrote_flags) out.push_back("FLAGS=" + std::string(flags));
    if (!wrote_image) out.push_back("IMAGE=" + image_value);
    wrote_flags = wrote_image = true;
  };
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      if (in_section) finish_section();
      in_section = t == "[SKINIMAGE]";
      if (in_section) seen_section = true;
      out.push_back(line);
      continue;
    }
    if (in_section) {
      const auto eq = t.find('=');
      const std::string key = eq == std::string::npos ? t : Trim(t.substr(0, eq));
      // The first occurrence is replaced where it stands and repeated ones are dropped, so each
      // key ends up in the file once.
      if (key == "FLAGS") {
        if (!wrote_flags) out.push_back("FLAGS=" + std::string(flags));
        wrote_flags = true;
        continue;
      }
      if (key == "IMAGE") {
        if (!wrote_image) out.push_back("IMAGE=" + image_value);
        wrote_image = true;
        continue;
      }
    }
    out.push_back(line);
  }
  if (in_section) finish_section();
  if (!seen_section) {
    out.push_back("[SKINIMAGE]");
    finish_section();
  }
  // The error code keeps create_directories from throwing; its value is not looked at, since the
  // write below reports the outcome.
  std::error_code ec;
  if (ini_file.has_parent_path()) std::filesystem::create_directories(ini_file.parent_path(), ec);
  std::string text;
  for (const std::string& line : out) text += line + "\r\n";
  return write_file_atomic(ini_file, text);
}

std::optional<std::string> read_ini_value(const std::filesystem::path& ini_file,
                                          std::string_view section, std::string_view key) {
  std::ifstream in(ini_file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  bool in_section = false;
  const std::string header = "[" + std::string(section) + "]";
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      in_section = t == header;
      continue;
    }
    if (!in_section) continue;
    // Splits at the first '=', so "IMAGE=a=b" gives "a=b". A key with nothing after the '=' gives
    // an empty string, unlike a missing key, which gives nullopt.
    const auto eq = t.find('=');
    if (eq != std::string::npos && Trim(t.substr(0, eq)) == key) return Trim(t.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace zova::shell
