#pragma once
// The language list "Language.config" of the default data folder, read with jsoncpp like every
// other JSON document of the program. Qt-free: the shell's language switch and the windowing
// layer's language list both read it through here.
//
//   {"Language": [{"Language_ID": 2052, "Language_name": "zh-CN",
//                  "Language_file": "lan_cn.xml", "Language_text": "简体中文"}, ...]}
// Element i describes language index i. "Language_text" is the name the settings window shows
// (in the language itself).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zova::ui {

struct LanguageInfo {
  int64_t id = 0;    // "Language_ID": the stored choice
  std::string name;  // "Language_name": handed to the resource manager
  std::string file;  // "Language_file": language file of the skin folder
  std::string text;  // "Language_text": shown in the language list
};

// The table; nullopt when the file is missing, unreadable or not a table ("Language" not an
// array). Elements that are not objects, or have no file, are kept as empty entries so that
// indexes stay those of the file.
std::optional<std::vector<LanguageInfo>> read_language_table(const std::filesystem::path& file);

}  // namespace zova::ui
