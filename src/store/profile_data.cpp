#include "store/profile_data.h"

#include <algorithm>

#include "store/json_access.h"
#include "store/json_file.h"
#include "store/names.h"

namespace zova {
namespace fs = std::filesystem;
using namespace zova::store;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Lists read from a document never exceed this many elements (no device has more keys).
constexpr Json::ArrayIndex kMaxListElements = 65536;
constexpr int kMaxCustomGroup = 255;
constexpr int kMaxCustomColours = 4096;
constexpr int kMaxUserPreset = 255;

Json::ArrayIndex bounded_size(const Json::Value& array) {
  return std::min<Json::ArrayIndex>(array.size(), kMaxListElements);
}

// The entry of a document, when it is an object; null otherwise.
Json::Value entry_of(const Json::Value& document, int index) {
  if (index < 0) return Json::Value();
  const Json::Value* device = array_member(document, "Device");
  if (!device) return Json::Value();
  const Json::Value* entry = element(*device, static_cast<Json::ArrayIndex>(index));
  return (entry && entry->isObject()) ? *entry : Json::Value();
}

// Reads a document that is about to be rewritten; keeps a copy of a file that exists but is
// not JSON before it gets replaced.
Json::Value read_document_for_update(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return Json::Value();
  Json::Value document = parse_json(*bytes);
  if (document.isNull() && !bytes->empty()) keep_broken_copy(path);
  return document;
}

void put_entry(Json::Value& document, int index, const Json::Value& entry) {
  as_object(document);
  ensure_array(document, "Device")[static_cast<Json::ArrayIndex>(std::max(index, 0))] = entry;
}

std::vector<KeySlot> key_slots_of(const Json::Value& entry) {
  std::vector<KeySlot> slots;
  const Json::Value* list = array_member(entry, "KeyList");
  if (!list) return slots;
  Json::ArrayIndex n = bounded_size(*list);
  slots.reserve(n);
  for (Json::ArrayIndex i = 0; i < n; ++i) {
    const Json::Value& item = (*list)[i];
    auto index = static_cast<std::uint16_t>(i);
    KeySlot slot;
    slot.current = KeyActionRecord::from_assignment(index, int_member(item, "Assignment"));
    slot.factory = KeyActionRecord::from_assignment(index, int_member(item, "DefaultAssignment"));
    slots.push_back(slot);
  }
  return slots;
}

void write_key_slots(Json::Value& entry, const std::vector<KeySlot>& slots) {
  if (slots.empty()) return;
  Json::Value& list = ensure_array(entry, "KeyList");
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ensure_object_element(list, static_cast<Json::ArrayIndex>(i))["Assignment"] =
        Json::Int64(slots[i].current.assignment());
  }
}

std::uint8_t u8(const Json::Value& object, const char* key) {
  return low8(int_member(object, key));
}
std::uint16_t u16(const Json::Value& object, const char* key) {
  return low16(int_member(object, key));
}
std::uint8_t flag(const Json::Value& object, const char* key) {
  return bool_member(object, key) ? 1 : 0;
}

}  // namespace

// ---- documents -------------------------------------------------------------------------------

bool CBasicProfiledata::SaveProfile() {
  Lock lock(mutex_);
  return SaveEntryTo(entry_, profile_path_);
}

bool CBasicProfiledata::SaveEntryTo(const Json::Value& entry, const fs::path& path) {
  Lock lock(mutex_);
  if (path.empty()) return false;
  Json::Value document = read_document_for_update(path);
  put_entry(document, entry_index_, entry);
  return WriteDocument(document, path);
}

bool CBasicProfiledata::SaveSecondaryTo(const fs::path& path) {
  Lock lock(mutex_);
  return SaveEntryTo(secondary_, path);
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const fs::path& path) {
  return write_json_file(path, document);
}

void CBasicProfiledata::SetProfilePath(const fs::path& path) {
  Lock lock(mutex_);
  if (!path.empty()) profile_path_ = path;
}
fs::path CBasicProfiledata::ProfilePath() const {
  Lock lock(mutex_);
  return profile_path_;
}
void CBasicProfiledata::SetDefaultPath(const fs::path& path) {
  Lock lock(mutex_);
  if (!path.empty()) default_path_ = path;
}
fs::path CBasicProfiledata::DefaultPath() const {
  Lock lock(mutex_);
  return default_path_;
}
void CBasicProfiledata::SetLightListPath(const fs::path& path) {
  Lock lock(mutex_);
  light_list_path_ = path;
}
fs::path CBasicProfiledata::LightListPath() const {
  Lock lock(mutex_);
  return light_list_path_;
}
void CBasicProfiledata::SetEntryIndex(int index) {
  Lock lock(mutex_);
  entry_index_ = std::max(index, 0);
}
int CBasicProfiledata::EntryIndex() const {
  Lock lock(mutex_);
  return entry_index_;
}

Json::Value CBasicProfiledata::LoadInto(const fs::path& path, Json::Value& target) {
  auto bytes = read_file_bytes(path);
  Json::Value document = bytes ? parse_json(*bytes) : Json::Value();
  target = entry_of(document, entry_index_);
  if (target.isNull()) {
    // Missing, unparsable or without the entry: take the factory entry and store it.
    if (path == default_path_) return target;  // the shipped document is only ever read
    if (bytes && !bytes->empty() && document.isNull()) keep_broken_copy(path);
    target = entry_of(read_json_file(default_path_), entry_index_);
    put_entry(document, entry_index_, target);
    WriteDocument(document, path);
  }
  return target;
}

Json::Value CBasicProfiledata::LoadProfile(const fs::path& path) {
  Lock lock(mutex_);
  // The profile path stays as the device set it: a factory reset loads the default document
  // and then saves into the user's profile, never into the shipped data.
  return LoadInto(path, entry_);
}

Json::Value CBasicProfiledata::LoadSecondary(const fs::path& path) {
  Lock lock(mutex_);
  return LoadInto(path, secondary_);
}

Json::Value CBasicProfiledata::LoadLightList(const fs::path& path) {
  Lock lock(mutex_);
  light_list_ = read_json_file(path);
  light_list_folder_ = path.parent_path();
  return light_list_;
}

Json::Value CBasicProfiledata::DeviceEntry() const {
  Lock lock(mutex_);
  return entry_;
}

Json::Value CBasicProfiledata::SecondaryDocument() const {
  Lock lock(mutex_);
  return secondary_;
}

// ---- lighting --------------------------------------------------------------------------------

LightEffectRecord CBasicProfiledata::GetLightInfo() {
  Lock lock(mutex_);
  LightEffectRecord r;
  if (const Json::Value* info = object_member(entry_, "LightInfo")) {
    r[0] = u8(*info, "SelectItem");
    r[1] = u8(*info, "Light");
    r[2] = u8(*info, "Speed");
    r[3] = u8(*info, "Fx");
    r[4] = flag(*info, "MultiColor");
    r[5] = u8(*info, "Red");
    r[6] = u8(*info, "Green");
    r[7] = u8(*info, "Blue");
    r[11] = u8(*info, "ZZCCLedMode");
    r[12] = u8(*info, "CustomGroup");
    r[13] = u8(*info, "OldLedmode");
  }
  light_info_ = r;
  return r;
}

void CBasicProfiledata::SetLightInfo(const LightEffectRecord& r) {
  Lock lock(mutex_);
  light_info_ = r;
  Json::Value info(Json::objectValue);
  info["SelectItem"] = r[0];
  info["Light"] = r[1];
  info["Speed"] = r[2];
  info["Fx"] = r[3];
  info["MultiColor"] = r[4] ? 1 : 0;
  info["Red"] = r[5];
  info["Green"] = r[6];
  info["Blue"] = r[7];
  info["ZZCCLedMode"] = r[11];
  info["CustomGroup"] = r[12];
  info["OldLedmode"] = r[13];
  as_object(entry_)["LightInfo"] = info;
}

LightEffectRecord CBasicProfiledata::CurrentLightInfo() const {
  Lock lock(mutex_);
  return light_info_;
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo() {
  Lock lock(mutex_);
  AudioLightRecord r;
  if (const Json::Value* info = object_member(entry_, "AudioLightInfo")) {
    r[0] = u8(*info, "AudioMode");
    r[1] = u8(*info, "BkColorR");
    r[2] = u8(*info, "BkColorG");
    r[3] = u8(*info, "BkColorB");
    r[4] = u8(*info, "FgColorR");
    r[5] = u8(*info, "FgColorG");
    r[6] = u8(*info, "FgColorB");
    r[7] = flag(*info, "7ColorFlags");
    r[8] = flag(*info, "ColorTypeFlags");
  }
  audio_light_info_ = r;
  return r;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r) {
  Lock lock(mutex_);
  audio_light_info_ = r;
  Json::Value info(Json::objectValue);
  info["AudioMode"] = r[0];
  info["BkColorR"] = r[1];
  info["BkColorG"] = r[2];
  info["BkColorB"] = r[3];
  info["FgColorR"] = r[4];
  info["FgColorG"] = r[5];
  info["FgColorB"] = r[6];
  info["7ColorFlags"] = r[7] ? 1 : 0;
  info["ColorTypeFlags"] = r[8] ? 1 : 0;
  as_object(entry_)["AudioLightInfo"] = info;
}

std::vector<LightEffectRecord> CBasicProfiledata::GetLedRecords() {
  Lock lock(mutex_);
  std::vector<LightEffectRecord> records;
  if (const Json::Value* list = array_member(entry_, "LightList")) {
    Json::ArrayIndex n = bounded_size(*list);
    records.resize(n);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
      const Json::Value& item = (*list)[i];
      if (!item.isObject()) continue;  // absent (or unusable) element: zeros, not present
      LightEffectRecord& r = records[i];
      r[0] = u8(item, "LEDREGMode");
      r[1] = u8(item, "LEDBrightness");
      r[2] = u8(item, "LEDSpeed");
      r[3] = flag(item, "LEDDirection");
      r[4] = flag(item, "LEDMultiColor");
      r[5] = u8(item, "red");
      r[6] = u8(item, "green");
      r[7] = u8(item, "blue");
      r[10] = 1;
    }
  }
  led_records_ = records;
  return records;
}

std::vector<LightEffectStep> CBasicProfiledata::GetEffectSteps() {
  Lock lock(mutex_);
  std::vector<LightEffectStep> steps;
  if (!light_list_.isNull()) {
    const Json::Value* lists = array_member(light_list_, "LightInfo");
    const Json::Value* effects =
        lists ? element(*lists, static_cast<Json::ArrayIndex>(entry_index_)) : nullptr;
    const Json::Value* effect =
        effects && effects->isArray() ? element(*effects, light_info_[0]) : nullptr;
    std::string guid = effect ? string_member(*effect, "Guid") : std::string();
    // The name comes from a user-editable file: only a plain name, and only inside the folder
    // of the light list (the device's user folder), never the working directory.
    fs::path folder =
        light_list_folder_.empty() ? light_list_path_.parent_path() : light_list_folder_;
    if (is_plain_file_stem(guid) && !folder.empty()) {
      fs::path file = folder / (guid + ".light");
      Json::Value document = read_json_file(file);
      if (const Json::Value* list = array_member(document, "LEDEffectList")) {
        Json::ArrayIndex n = bounded_size(*list);
        steps.resize(n);
        for (Json::ArrayIndex i = 0; i < n; ++i) {
          const Json::Value& item = (*list)[i];
          LightEffectStep& s = steps[i];
          s.bytes[0] = u8(item, "LEDREGMode");
          s.bytes[1] = u8(item, "LEDBrightness");
          s.bytes[2] = u8(item, "LEDSpeed");
          s.bytes[3] = u8(item, "LEDDirection");
          s.bytes[4] = u8(item, "LEDMultiColor");
          s.bytes[5] = u8(item, "red");
          s.bytes[6] = u8(item, "green");
          s.bytes[7] = u8(item, "blue");
          s.time = static_cast<std::int32_t>(int_member(item, "Time"));
          s.cycle = static_cast<std::int32_t>(int_member(item, "Cyle"));
        }
      }
    }
  }
  effect_steps_ = steps;
  return steps;
}

std::vector<std::string> CBasicProfiledata::LightListNames() const {
  Lock lock(mutex_);
  std::vector<std::string> names;
  const Json::Value* lists = array_member(light_list_, "LightInfo");
  const Json::Value* effects =
      lists ? element(*lists, static_cast<Json::ArrayIndex>(entry_index_)) : nullptr;
  if (!effects || !effects->isArray()) return names;
  Json::ArrayIndex n = bounded_size(*effects);
  for (Json::ArrayIndex i = 0; i < n; ++i)
    names.push_back(string_member((*effects)[i], "LightName"));
  return names;
}

// ---- key list --------------------------------------------------------------------------------

std::vector<KeySlot> CBasicProfiledata::GetKeyList() {
  Lock lock(mutex_);
  key_slots_ = key_slots_of(entry_);
  return key_slots_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeySlot>& slots) {
  Lock lock(mutex_);
  key_slots_ = slots;
  write_key_slots(entry_, slots);
}

std::vector<KeySlot> CBasicProfiledata::GetSecondaryKeyList() {
  Lock lock(mutex_);
  secondary_key_slots_ = key_slots_of(secondary_);
  return secondary_key_slots_;
}

void CBasicProfiledata::SetSecondaryKeyList(const std::vector<KeySlot>& slots) {
  Lock lock(mutex_);
  secondary_key_slots_ = slots;
  write_key_slots(secondary_, slots);
}

// ---- keyboard --------------------------------------------------------------------------------

KeyboardSettings CKeyboardProfiledata::GetKeyboardSettings() {
  Lock lock(mutex_);
  KeyboardSettings s;
  if (const Json::Value* stages = object_member(entry_, "SystemStages")) {
    s.repeat = u16(*stages, "Repeat");
    s.repeat_delay = u16(*stages, "RepeatDelay");
    s.key6_flag = u16(*stages, "Key6Flag");
    s.polling_rate = u16(*stages, "PollingRate");
    s.w_flag = u16(*stages, "WFlag");
    s.win_flag = u16(*stages, "WinFlag");
  }
  settings_ = s;
  return s;
}

void CKeyboardProfiledata::SetKeyboardSettings(const KeyboardSettings& s) {
  Lock lock(mutex_);
  settings_ = s;
  Json::Value& stages = ensure_object(entry_, "SystemStages");
  stages["Repeat"] = s.repeat;
  stages["RepeatDelay"] = s.repeat_delay;
  stages["Key6Flag"] = s.key6_flag;
  stages["PollingRate"] = s.polling_rate;
  stages["WFlag"] = s.w_flag;
  stages["WinFlag"] = s.win_flag;
}

std::vector<CustomColour> CKeyboardProfiledata::GetCustomColours(int group, int count) {
  Lock lock(mutex_);
  std::vector<CustomColour> colours;
  if (group < 0 || group > kMaxCustomGroup || count <= 0) return colours;
  count = std::min(count, kMaxCustomColours);
  colours.resize(static_cast<std::size_t>(count));
  Json::Value& groups = ensure_array(ensure_object(entry_, "CustomLightMode"), "LightColorInfo");
  Json::Value& row = ensure_array_element(groups, static_cast<Json::ArrayIndex>(group));
  for (int k = 0; k < count; ++k) {
    Json::Value& item = row[static_cast<Json::ArrayIndex>(k)];
    if (!item.isObject()) {
      item = Json::Value(Json::objectValue);
      item["Red"] = 0;
      item["Green"] = 0;
      item["Blue"] = 0;
      item["Alpha"] = 0;
      continue;
    }
    CustomColour& c = colours[static_cast<std::size_t>(k)];
    c.red = u8(item, "Red");
    c.green = u8(item, "Green");
    c.blue = u8(item, "Blue");
    c.alpha = u8(item, "Alpha");
  }
  custom_colours_ = colours;
  return colours;
}

void CKeyboardProfiledata::SetCustomColours(const std::vector<CustomColour>& colours, int group) {
  Lock lock(mutex_);
  if (group < 0 || group > kMaxCustomGroup) return;
  custom_colours_ = colours;
  Json::Value& groups = ensure_array(ensure_object(entry_, "CustomLightMode"), "LightColorInfo");
  Json::Value& row = ensure_array_element(groups, static_cast<Json::ArrayIndex>(group));
  std::size_t n = std::min<std::size_t>(colours.size(), kMaxCustomColours);
  for (std::size_t k = 0; k < n; ++k) {
    Json::Value& item = ensure_object_element(row, static_cast<Json::ArrayIndex>(k));
    item["Red"] = colours[k].red;
    item["Green"] = colours[k].green;
    item["Blue"] = colours[k].blue;
    item["Alpha"] = colours[k].alpha;
  }
}

int CKeyboardProfiledata::GetCustomGroup() {
  Lock lock(mutex_);
  const Json::Value* mode = object_member(entry_, "CustomLightMode");
  custom_group_ = mode ? low8(int_member(*mode, "CustomLightModeGroupIndex")) : 0;
  return custom_group_;
}

void CKeyboardProfiledata::SetCustomGroup(int group) {
  Lock lock(mutex_);
  custom_group_ = group;
  ensure_object(entry_, "CustomLightMode")["CustomLightModeGroupIndex"] = group;
}

// ---- mouse -----------------------------------------------------------------------------------

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
  Lock lock(mutex_);
  if (const Json::Value* dpi = object_member(entry_, "DPIStages")) {
    active_stage_ = static_cast<int>(static_cast<std::int32_t>(int_member(*dpi, "StageActive")));
    if (const Json::Value* list = array_member(*dpi, "StageDPIs")) {
      Json::ArrayIndex n = bounded_size(*list);
      for (Json::ArrayIndex j = 0; j < n; ++j) {
        const Json::Value& item = (*list)[j];
        DpiStage s;
        s.active = u8(item, "StageActive");
        s.separate_xy = u8(item, "StageXY");
        s.dpi_x = u16(item, "StageDPIX");
        s.dpi_y = u16(item, "StageDPIY");
        s.red = u8(item, "StageColorR");
        s.green = u8(item, "StageColorG");
        s.blue = u8(item, "StageColorB");
        if (j < stages_.size()) {
          stages_[j] = s;
        } else {
          stages_.push_back(s);
        }
      }
    }
  }
  return stages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
  Lock lock(mutex_);
  stages_ = stages;
  Json::Value& list = ensure_array(ensure_object(entry_, "DPIStages"), "StageDPIs");
  for (std::size_t i = 0; i < stages.size(); ++i) {
    Json::Value& item = ensure_object_element(list, static_cast<Json::ArrayIndex>(i));
    const DpiStage& s = stages[i];
    item["StageActive"] = s.active;
    item["StageXY"] = s.separate_xy;
    item["StageDPIX"] = s.dpi_x;
    item["StageDPIY"] = s.dpi_y;
    item["StageColorR"] = s.red;
    item["StageColorG"] = s.green;
    item["StageColorB"] = s.blue;
  }
}

int CMouseProfiledata::GetActiveStage() const {
  Lock lock(mutex_);
  return active_stage_;
}

void CMouseProfiledata::SetActiveStage(int stage) {
  Lock lock(mutex_);
  active_stage_ = stage;
  ensure_object(entry_, "DPIStages")["StageActive"] = stage;
}

MouseSettings CMouseProfiledata::GetMouseSettings() {
  Lock lock(mutex_);
  MouseSettings s;
  if (const Json::Value* stages = object_member(entry_, "SystemStages")) {
    s.double_click_time = u16(*stages, "DoubleClickTime");
    s.mouse_speed = u16(*stages, "MouseSpeed");
    s.pointer_precision = u16(*stages, "PointerPrecision");
    s.scroll_page = u16(*stages, "ScorllPage");
    s.wheel_scroll_lines = u16(*stages, "WheelScorlllinse");
    if (const Json::Value* report = object_member(entry_, "ReportStages")) {
      s.polling_index = u16(*report, "StageActive");
    }
  }
  settings_ = s;
  return s;
}

void CMouseProfiledata::SetMouseSettings(const MouseSettings& s) {
  Lock lock(mutex_);
  settings_ = s;
  Json::Value& stages = ensure_object(entry_, "SystemStages");
  stages["DoubleClickTime"] = s.double_click_time;
  stages["MouseSpeed"] = s.mouse_speed;
  stages["PointerPrecision"] = s.pointer_precision;
  stages["ScorllPage"] = s.scroll_page;
  stages["WheelScorlllinse"] = s.wheel_scroll_lines;
  ensure_object(entry_, "ReportStages")["StageActive"] = s.polling_index;
}

std::vector<CorrectionRecord> CMouseProfiledata::GetCorrections() {
  Lock lock(mutex_);
  std::vector<CorrectionRecord> records;
  if (const Json::Value* list = array_member(entry_, "CorrectInfo")) {
    Json::ArrayIndex n = bounded_size(*list);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
      const Json::Value& item = (*list)[i];
      CorrectionRecord r;
      r.pix_thresh = u8(item, "CorrectPixThresh");
      r.min_sq = u8(item, "CorrectMinSq");
      r.select = u8(item, "CorrectSelect");
      r.name = string_member(item, "CorrectName");
      records.push_back(std::move(r));
    }
  }
  corrections_ = records;
  return records;
}

// ---- headset ---------------------------------------------------------------------------------

HeadsetSettings CRi6533Profiledata::GetHeadsetSettings() {
  static const char* const kKeys[8] = {"MagicEnable",        "MagicType",      "EqType",
                                       "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                       "MicMoniterSelect",   "MicMoniterValue"};
  Lock lock(mutex_);
  HeadsetSettings s;
  if (const Json::Value* stages = object_member(entry_, "SystemSetStages")) {
    for (std::size_t i = 0; i < 8; ++i)
      s.values[i] = static_cast<std::int32_t>(int_member(*stages, kKeys[i]));
  }
  settings_ = s;
  return s;
}

void CRi6533Profiledata::SetHeadsetSettings(const HeadsetSettings& s) {
  static const char* const kKeys[8] = {"MagicEnable",        "MagicType",      "EqType",
                                       "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                       "MicMoniterSelect",   "MicMoniterValue"};
  Lock lock(mutex_);
  settings_ = s;
  Json::Value& stages = ensure_object(entry_, "SystemSetStages");
  for (std::size_t i = 0; i < 8; ++i) stages[kKeys[i]] = s.values[i];
}

int CRi6533Profiledata::PresetRow(int preset_type) {
  if (preset_type == kUserPresetType) return -1;
  if (preset_type >= 1 && preset_type <= 12) return preset_type;
  return 1;
}

std::vector<int> CRi6533Profiledata::GainsOf(const char* section, int row) {
  std::vector<int> gains(kBands, 0);
  const Json::Value* rows = array_member(entry_, section);
  const Json::Value* bands = rows ? element(*rows, static_cast<Json::ArrayIndex>(row)) : nullptr;
  if (!bands || !bands->isArray()) {
    // Absent row: create it with zero gains (saved with the next save).
    Json::Value& created =
        ensure_array_element(ensure_array(entry_, section), static_cast<Json::ArrayIndex>(row));
    for (int b = 0; b < kBands; ++b)
      ensure_object_element(created, static_cast<Json::ArrayIndex>(b))["value"] = 0;
    return gains;
  }
  for (int b = 0; b < kBands; ++b) {
    const Json::Value* band = element(*bands, static_cast<Json::ArrayIndex>(b));
    if (band)
      gains[static_cast<std::size_t>(b)] =
          static_cast<int>(static_cast<std::int32_t>(int_member(*band, "value")));
  }
  return gains;
}

void CRi6533Profiledata::WriteGains(const char* section, int row, const std::vector<int>& gains) {
  Json::Value& bands =
      ensure_array_element(ensure_array(entry_, section), static_cast<Json::ArrayIndex>(row));
  for (std::size_t b = 0; b < gains.size() && b < static_cast<std::size_t>(kBands); ++b)
    ensure_object_element(bands, static_cast<Json::ArrayIndex>(b))["value"] = gains[b];
}

std::vector<int> CRi6533Profiledata::GetPresetGains(int preset_type) {
  Lock lock(mutex_);
  int row = PresetRow(preset_type);
  if (row < 0) return {};
  return GainsOf("EQHzValueInfo", row);
}

void CRi6533Profiledata::SetPresetGains(int preset_type, const std::vector<int>& gains) {
  Lock lock(mutex_);
  int row = PresetRow(preset_type);
  if (row < 0) return;
  WriteGains("EQHzValueInfo", row, gains);
}

std::vector<std::string> CRi6533Profiledata::GetUserPresetNames() {
  Lock lock(mutex_);
  std::vector<std::string> names;
  if (const Json::Value* list = array_member(entry_, "CustomEQNameInfo")) {
    Json::ArrayIndex n = bounded_size(*list);
    for (Json::ArrayIndex i = 0; i < n; ++i) names.push_back(string_member((*list)[i], "Name"));
  }
  return names;
}

void CRi6533Profiledata::SetUserPresetNames(const std::vector<std::string>& names) {
  Lock lock(mutex_);
  Json::Value list(Json::arrayValue);
  for (const std::string& name : names) {
    Json::Value item(Json::objectValue);
    item["Name"] = name;
    list.append(item);
  }
  as_object(entry_)["CustomEQNameInfo"] = list;
}

std::vector<int> CRi6533Profiledata::GetUserPresetGains(int preset) {
  Lock lock(mutex_);
  if (preset < 0 || preset > kMaxUserPreset) return std::vector<int>(kBands, 0);
  return GainsOf("CustomEQHzValueInfo", preset);
}

void CRi6533Profiledata::SetUserPresetGains(int preset, const std::vector<int>& gains) {
  Lock lock(mutex_);
  if (preset < 0 || preset > kMaxUserPreset) return;
  WriteGains("CustomEQHzValueInfo", preset, gains);
}

}  // namespace zova
