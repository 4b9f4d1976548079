/*
 * Reads the light modes and area names of one model out of the parsed mode list document. entry_of
 * finds the model's array, text_of reads one text member, and read_mode_list copies the results
 * into the caller's ModeList, which therefore doesn't depend on the document afterwards.
 */
#include "lighting/mode_list.h"

#include "store/json_file.h"

namespace zova::lighting {
namespace {

// The element of an array member at `index`, or null when there is none.
const Json::Value* entry_of(const Json::Value& document, const char* member, int index) {
  // The type is tested first because jsoncpp rejects a lookup by name on an array or a plain
  // value.
  if (!document.isObject() || index < 0) return nullptr;
  const Json::Value& lists = document[member];
  if (!lists.isArray() || static_cast<Json::ArrayIndex>(index) >= lists.size()) return nullptr;
  const Json::Value& entry = lists[static_cast<Json::ArrayIndex>(index)];
  return entry.isArray() ? &entry : nullptr;
}

std::string text_of(const Json::Value& item, const char* key) {
  const Json::Value& v = item.isObject() ? item[key] : Json::Value::nullSingleton();
  return v.isString() ? v.asString() : std::string();
}

}  // namespace

bool read_mode_list(const Json::Value& document, int model_index, ModeList& list) {
  if (const Json::Value* areas = entry_of(document, "AreaLightName", model_index)) {
    list.area_names.clear();
    for (const Json::Value& item : *areas) list.area_names.push_back(text_of(item, "LightName"));
  }
  // Area names are already replaced by now, so a false return can still have changed them.
  const Json::Value* modes = entry_of(document, "DefaultLightName", model_index);
  if (!modes) return false;
  list.names.clear();
  list.visible.clear();
  list.codes.clear();
  // Each item adds to all three lists, even when hidden or malformed, so positions stay equal to
  // mode indices.
  for (const Json::Value& item : *modes) {
    list.names.push_back(text_of(item, "LightName"));
    const Json::Value& visible = item.isObject() ? item["visible"] : Json::Value::nullSingleton();
    list.visible.push_back(visible.isBool() && visible.asBool());
    const Json::Value& code = item.isObject() ? item["value"] : Json::Value::nullSingleton();
    list.codes.push_back(code.isInt() ? code.asInt() : 0);
  }
  return true;
}

bool load_mode_list(const std::filesystem::path& path, int model_index, ModeList& list) {
  return read_mode_list(store::read_json_file(path), model_index, list);
}

}  // namespace zova::lighting
