#pragma once
// The list of light modes a device offers, read from the shipped mode list document
// ("default_light.json" in the default data folder). The document holds one list per model
// index; the position of an entry is the mode index kept in the light effect record, and its
// "value" is the mode code the device itself receives.

#include <json/json.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zova::lighting {

inline constexpr const char* kModeListFile = "default_light.json";

// Three parallel lists, in mode-index order, plus the names of the device's light areas.
struct ModeList {
  std::vector<std::string> names;  // language keys shown as the combo's items
  std::vector<bool> visible;       // whether the combo shows the item
  std::vector<int> codes;          // device mode codes
  std::vector<std::string> area_names;

  bool operator==(const ModeList&) const = default;
};

// Replaces the three mode lists with the entry of `model_index` of "DefaultLightName", and the
// area names with the entry of "AreaLightName", each only when the document has that entry (an
// entry that is not an array leaves its lists as they were). Entries with a member of the wrong
// type read it as empty text, hidden, code 0. Returns true when the mode lists were replaced.
bool read_mode_list(const Json::Value& document, int model_index, ModeList& list);

// read_mode_list of the document at `path` (missing or unparsable: nothing changes, false).
bool load_mode_list(const std::filesystem::path& path, int model_index, ModeList& list);

}  // namespace zova::lighting
