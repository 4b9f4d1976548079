/*
 * Parses the language list into a vector whose positions match the array in the file. Failures of
 * the document as a whole give nullopt, while a bad element only leaves default fields in its own
 * entry.
 */
#include "ui/language_list.h"

#include <json/json.h>

#include <fstream>

namespace zova::ui {
namespace {

std::string TextOf(const Json::Value& object, const char* key) {
  // A missing key yields a null value, so it ends as an empty string just like a value of another
  // type.
  const Json::Value& v = object[key];
  return v.isString() ? v.asString() : std::string();
}

}  // namespace

std::optional<std::vector<LanguageInfo>> read_language_table(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return std::nullopt;
  const Json::Value& list = root["Language"];
  if (!list.isArray()) return std::nullopt;
  std::vector<LanguageInfo> table;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    LanguageInfo info;
    const Json::Value& item = list[i];
    if (item.isObject()) {
      const Json::Value& id = item["Language_ID"];
      // An integral number too large for int64_t passes the first test, hence the second one; it
      // becomes 0.
      if (id.isIntegral()) info.id = id.isInt64() ? id.asInt64() : 0;
      info.name = TextOf(item, "Language_name");
      info.file = TextOf(item, "Language_file");
      info.text = TextOf(item, "Language_text");
    }
    table.push_back(std::move(info));
  }
  return table;
}

}  // namespace zova::ui
