/*
 * Keeps one device entry of a JSON profile document in memory and converts its sections to and
 * from typed records through tables of JSON keys. A load picks the entry by index, falling back to
 * the factory document; getters then read sections out of it and setters change it in memory, so a
 * setter's change reaches the disk only with a later save. A save reads the file again, replaces
 * the entry at the index and writes the document back. The records last read or set are also
 * cached, and some methods work from that cache alone, so call the matching getter after a load.
 * One recursive mutex guards this state, since locked methods call each other.
 */
#include "store/profile_data.h"

#include <algorithm>

#include "store/json_access.h"
#include "store/json_file.h"
#include "store/names.h"
#include "store/record_fields.h"

namespace zova {
namespace fs = std::filesystem;
using namespace zova::store;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using LightFields = Field<LightEffectRecord>;

// ---- sections and their field tables (one per record; each drives reading and writing) -----

// The profile document: {"Device": [<device entry>, ...]}.
constexpr const char* kDevice = "Device";

constexpr const char* kLightInfo = "LightInfo";
// SetLightInfo rebuilds the section from this table, so a key that is missing here disappears from
// the section at the next set.
constexpr LightFields kLightInfoFields[] = {
    at<&LightEffectRecord::bytes, light_record::kMode>("SelectItem"),
    at<&LightEffectRecord::bytes, light_record::kBrightness>("Light"),
    at<&LightEffectRecord::bytes, light_record::kSpeed>("Speed"),
    at<&LightEffectRecord::bytes, light_record::kDirection>("Fx"),
    at<&LightEffectRecord::bytes, light_record::kMultiColour>("MultiColor", FieldForm::kFlag),
    at<&LightEffectRecord::bytes, light_record::kRed>("Red"),
    at<&LightEffectRecord::bytes, light_record::kGreen>("Green"),
    at<&LightEffectRecord::bytes, light_record::kBlue>("Blue"),
    at<&LightEffectRecord::bytes, light_record::kPresetColour>("ZZCCLedMode"),
    at<&LightEffectRecord::bytes, light_record::kCustomGroup>("CustomGroup"),
    at<&LightEffectRecord::bytes, light_record::kOldMode>("OldLedmode"),
};

constexpr const char* kAudioLightInfo = "AudioLightInfo";
// As with the light table, SetAudioLightInfo rebuilds the section from these keys alone.
constexpr Field<AudioLightRecord> kAudioLightFields[] = {
    at<&AudioLightRecord::bytes, audio_light::kMode>("AudioMode"),
    at<&AudioLightRecord::bytes, audio_light::kBackgroundRed>("BkColorR"),
    at<&AudioLightRecord::bytes, audio_light::kBackgroundGreen>("BkColorG"),
    at<&AudioLightRecord::bytes, audio_light::kBackgroundBlue>("BkColorB"),
    at<&AudioLightRecord::bytes, audio_light::kForegroundRed>("FgColorR"),
    at<&AudioLightRecord::bytes, audio_light::kForegroundGreen>("FgColorG"),
    at<&AudioLightRecord::bytes, audio_light::kForegroundBlue>("FgColorB"),
    at<&AudioLightRecord::bytes, audio_light::kMultiColour>("7ColorFlags", FieldForm::kFlag),
    at<&AudioLightRecord::bytes, audio_light::kColourSelect>("ColorTypeFlags", FieldForm::kFlag),
};

// "LightList": one light effect record per LED (read only).
constexpr const char* kLightList = "LightList";
// Direction is read as a flag here, while kLightInfoFields reads the same byte as a plain number.
constexpr LightFields kLedFields[] = {
    at<&LightEffectRecord::bytes, light_record::kMode>("LEDREGMode"),
    at<&LightEffectRecord::bytes, light_record::kBrightness>("LEDBrightness"),
    at<&LightEffectRecord::bytes, light_record::kSpeed>("LEDSpeed"),
    at<&LightEffectRecord::bytes, light_record::kDirection>("LEDDirection", FieldForm::kFlag),
    at<&LightEffectRecord::bytes, light_record::kMultiColour>("LEDMultiColor", FieldForm::kFlag),
    at<&LightEffectRecord::bytes, light_record::kRed>("red"),
    at<&LightEffectRecord::bytes, light_record::kGreen>("green"),
    at<&LightEffectRecord::bytes, light_record::kBlue>("blue"),
};

// The light list document and the steps of a ".light" file (read only). A step's light bytes
// use the record's positions; its direction and multi-colour bytes are read as plain numbers.
constexpr const char* kLightListEntries = "LightInfo";
// The value under this key is the stem of the ".light" file that holds the effect's steps.
constexpr const char* kLightGuid = "Guid";
constexpr const char* kLightName = "LightName";
constexpr const char* kEffectList = "LEDEffectList";
// The key "Cyle" has to stay spelled this way: values stored under it would not be found under
// another spelling.
constexpr Field<LightEffectStep> kStepFields[] = {
    at<&LightEffectStep::bytes, light_record::kMode>("LEDREGMode"),
    at<&LightEffectStep::bytes, light_record::kBrightness>("LEDBrightness"),
    at<&LightEffectStep::bytes, light_record::kSpeed>("LEDSpeed"),
    at<&LightEffectStep::bytes, light_record::kDirection>("LEDDirection"),
    at<&LightEffectStep::bytes, light_record::kMultiColour>("LEDMultiColor"),
    at<&LightEffectStep::bytes, light_record::kRed>("red"),
    at<&LightEffectStep::bytes, light_record::kGreen>("green"),
    at<&LightEffectStep::bytes, light_record::kBlue>("blue"),
    member<&LightEffectStep::time>("Time"),
    member<&LightEffectStep::cycle>("Cyle"),
};

constexpr const char* kKeyList = "KeyList";
// Both assignments are read, but only this one is written back, so the factory value of a key
// survives remapping.
constexpr const char* kAssignment = "Assignment";
constexpr const char* kDefaultAssignment = "DefaultAssignment";

constexpr const char* kSystemStages = "SystemStages";
// "SystemStages" also holds the mouse settings of kMouseSettingsFields; each setter writes its own
// keys into the section instead of replacing it.
constexpr Field<KeyboardSettings> kKeyboardSettingsFields[] = {
    member<&KeyboardSettings::repeat>("Repeat"),
    member<&KeyboardSettings::repeat_delay>("RepeatDelay"),
    member<&KeyboardSettings::key6_flag>("Key6Flag"),
    member<&KeyboardSettings::polling_rate>("PollingRate"),
    member<&KeyboardSettings::w_flag>("WFlag"),
    member<&KeyboardSettings::win_flag>("WinFlag"),
};

// Colours are nested by group and then by position: "CustomLightMode"."LightColorInfo"[group][k].
// The number of the selected group sits beside that array.
constexpr const char* kCustomLightMode = "CustomLightMode";
constexpr const char* kLightColorInfo = "LightColorInfo";
constexpr const char* kCustomGroupIndex = "CustomLightModeGroupIndex";
constexpr Field<CustomColour> kColourFields[] = {
    member<&CustomColour::red>("Red"),
    member<&CustomColour::green>("Green"),
    member<&CustomColour::blue>("Blue"),
    member<&CustomColour::alpha>("Alpha"),
};

constexpr const char* kDpiStages = "DPIStages";
constexpr const char* kStageDpis = "StageDPIs";
constexpr const char* kStageActive = "StageActive";  // also "ReportStages"."StageActive"
// "StageActive" here belongs to a single stage, whereas the key of the same name directly under
// "DPIStages" holds the number of the active stage.
constexpr Field<DpiStage> kDpiStageFields[] = {
    member<&DpiStage::active>("StageActive"), member<&DpiStage::separate_xy>("StageXY"),
    member<&DpiStage::dpi_x>("StageDPIX"),    member<&DpiStage::dpi_y>("StageDPIY"),
    member<&DpiStage::red>("StageColorR"),    member<&DpiStage::green>("StageColorG"),
    member<&DpiStage::blue>("StageColorB"),
};

constexpr const char* kReportStages = "ReportStages";
// The odd spellings "ScorllPage" and "WheelScorlllinse" are the keys used in the document, so they
// must not be corrected on one side only.
constexpr Field<MouseSettings> kMouseSettingsFields[] = {
    member<&MouseSettings::double_click_time>("DoubleClickTime"),
    member<&MouseSettings::mouse_speed>("MouseSpeed"),
    member<&MouseSettings::pointer_precision>("PointerPrecision"),
    member<&MouseSettings::scroll_page>("ScorllPage"),
    member<&MouseSettings::wheel_scroll_lines>("WheelScorlllinse"),
};
// The polling index lives in another section than the other mouse settings, hence a table of its
// own for the same record type.
constexpr Field<MouseSettings> kReportStagesFields[] = {
    member<&MouseSettings::polling_index>(kStageActive),
};

constexpr const char* kCorrectInfo = "CorrectInfo";
constexpr const char* kCorrectName = "CorrectName";
// The correction's name is text and is not covered by this table; GetCorrections reads it
// separately.
constexpr Field<CorrectionRecord> kCorrectionFields[] = {
    member<&CorrectionRecord::pix_thresh>("CorrectPixThresh"),
    member<&CorrectionRecord::min_sq>("CorrectMinSq"),
    member<&CorrectionRecord::select>("CorrectSelect"),
};

constexpr const char* kSystemSetStages = "SystemSetStages";
// Each setting has a fixed position in `values`, so the numbers here must agree with the code that
// uses the record.
constexpr Field<HeadsetSettings> kHeadsetSettingsFields[] = {
    at<&HeadsetSettings::values, 0>("MagicEnable"),
    at<&HeadsetSettings::values, 1>("MagicType"),
    at<&HeadsetSettings::values, 2>("EqType"),
    at<&HeadsetSettings::values, 3>("CustomEqSeletIndex"),
    at<&HeadsetSettings::values, 4>("MicInSelect"),
    at<&HeadsetSettings::values, 5>("MicInValue"),
    at<&HeadsetSettings::values, 6>("MicMoniterSelect"),
    at<&HeadsetSettings::values, 7>("MicMoniterValue"),
};

// Gains are stored as section[row][band]."value". Factory presets, user presets and the unnamed
// preset each have their own section, and the unnamed one uses row 0 only.
constexpr const char* kPresetGains = "EQHzValueInfo";
constexpr const char* kUserPresetGains = "CustomEQHzValueInfo";
constexpr const char* kGainValue = "value";
constexpr const char* kUserPresetNames = "CustomEQNameInfo";
constexpr const char* kUnnamedPresetGains = "CurrentEQHzValueInfo";
constexpr const char* kPresetName = "Name";

// Lists read from a document never exceed this many elements (no device has more keys).
constexpr Json::ArrayIndex kMaxListElements = 65536;
// Asking for a group creates its row, so this limit also bounds how far a large group number can
// grow the array.
constexpr int kMaxCustomGroup = 255;
// Limits the colours of one group, both when reading and when writing.
constexpr int kMaxCustomColours = 4096;
// User presets are numbered 0 to 255; reading one creates its row when absent, so the limit bounds
// that array too.
constexpr int kMaxUserPreset = 255;

// An array of 70000 elements is treated as 65536, which gives the indexes 0 to 65535.
Json::ArrayIndex bounded_size(const Json::Value& array) {
  return std::min<Json::ArrayIndex>(array.size(), kMaxListElements);
}

// The entry of a document, when it is an object; null otherwise.
Json::Value entry_of(const Json::Value& document, int index) {
  // Checked before the cast below, which would turn -1 into a huge unsigned index.
  if (index < 0) return Json::Value();
  const Json::Value* device = array_member(document, kDevice);
  if (!device) return Json::Value();
  const Json::Value* entry = element(*device, static_cast<Json::ArrayIndex>(index));
  return (entry && entry->isObject()) ? *entry : Json::Value();
}

// Reads a document that is about to be rewritten; keeps a copy of a file that exists but is
// not JSON before it gets replaced.
Json::Value read_document_for_update(const fs::path& path) {
  // An unreadable file and an empty one both end as a null document, without a copy being kept;
  // the caller then builds a new document from it.
  auto bytes = read_file_bytes(path);
  if (!bytes) return Json::Value();
  Json::Value document = parse_json(*bytes);
  if (document.isNull() && !bytes->empty()) keep_broken_copy(path);
  return document;
}

// Other entries of the document are left alone. Writing index 2 into an empty array leaves null
// elements at 0 and 1, which entry_of treats as absent, so a later load of those indexes falls
// back to the factory entry.
void put_entry(Json::Value& document, int index, const Json::Value& entry) {
  as_object(document);
  ensure_array(document, kDevice)[static_cast<Json::ArrayIndex>(std::max(index, 0))] = entry;
}

// A slot's place in the result is its key index, so an element is never skipped, even when it
// holds nothing usable.
std::vector<KeySlot> key_slots_of(const Json::Value& entry) {
  std::vector<KeySlot> slots;
  const Json::Value* list = array_member(entry, kKeyList);
  if (!list) return slots;
  Json::ArrayIndex n = bounded_size(*list);
  slots.reserve(n);
  for (Json::ArrayIndex i = 0; i < n; ++i) {
    const Json::Value& item = (*list)[i];
    // bounded_size keeps i at 65535 or below, the largest value of this type, so the cast cannot
    // wrap.
    auto index = static_cast<std::uint16_t>(i);
    KeySlot slot;
    slot.current = KeyActionRecord::from_assignment(index, int_member(item, kAssignment));
    slot.factory = KeyActionRecord::from_assignment(index, int_member(item, kDefaultAssignment));
    slots.push_back(slot);
  }
  return slots;
}

// Updates elements in place. With 100 elements in the document and 90 slots, elements 90 to 99
// stay as they were, and an empty vector changes nothing at all.
void write_key_slots(Json::Value& entry, const std::vector<KeySlot>& slots) {
  if (slots.empty()) return;
  Json::Value& list = ensure_array(entry, kKeyList);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ensure_object_element(list, static_cast<Json::ArrayIndex>(i))[kAssignment] =
        Json::Int64(slots[i].current.assignment());
  }
}

// The record read from the object section `key` of `parent`; zeros when it is absent.
template <class Record, std::size_t N>
Record read_section(const Json::Value& parent, const char* key, const Field<Record> (&fields)[N]) {
  // An absent section leaves the record as constructed, so callers get a usable record and need no
  // error path.
  Record r;
  if (const Json::Value* section = object_member(parent, key)) read_fields(*section, fields, r);
  return r;
}

// The section `key` of `parent` replaced by a new object holding exactly the table's keys.
template <class Record, std::size_t N>
void replace_section(Json::Value& parent, const char* key, const Record& r,
                     const Field<Record> (&fields)[N]) {
  Json::Value section(Json::objectValue);
  write_fields(r, fields, section);
  as_object(parent)[key] = section;
}

}  // namespace

// ---- documents -------------------------------------------------------------------------------

bool CBasicProfiledata::SaveProfile() {
  // SaveEntryTo locks the same mutex again, which works only because it is recursive.
  Lock lock(mutex_);
  return SaveEntryTo(entry_, profile_path_);
}

// Works on a fresh read of the file rather than on a document kept since loading, so changes made
// to other entries in the meantime are preserved.
bool CBasicProfiledata::SaveEntryTo(const Json::Value& entry, const fs::path& path) {
  Lock lock(mutex_);
  // An empty path means that none has been set; nothing is read or written then.
  if (path.empty()) return false;
  Json::Value document = read_document_for_update(path);
  put_entry(document, entry_index_, entry);
  return WriteDocument(document, path);
}

// The path of the secondary file is not remembered by LoadSecondary, so the caller passes it
// again. The entry goes to the same index as in the main profile.
bool CBasicProfiledata::SaveSecondaryTo(const fs::path& path) {
  Lock lock(mutex_);
  return SaveEntryTo(secondary_, path);
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const fs::path& path) {
  return write_json_file(path, document);
}

void CBasicProfiledata::SetProfilePath(const fs::path& path) {
  Lock lock(mutex_);
  // An empty path is ignored, so a path once set cannot be cleared by accident.
  if (!path.empty()) profile_path_ = path;
}
fs::path CBasicProfiledata::ProfilePath() const {
  Lock lock(mutex_);
  return profile_path_;
}
void CBasicProfiledata::SetDefaultPath(const fs::path& path) {
  Lock lock(mutex_);
  // LoadInto compares against this path to decide whether a file may be written, so it should be
  // set before the first load.
  if (!path.empty()) default_path_ = path;
}
fs::path CBasicProfiledata::DefaultPath() const {
  Lock lock(mutex_);
  return default_path_;
}
// Only stores the path; it does not load the list. GetEffectSteps uses its folder when
// LoadLightList has not supplied one. Unlike the two setters above, this one accepts an empty
// path.
void CBasicProfiledata::SetLightListPath(const fs::path& path) {
  Lock lock(mutex_);
  light_list_path_ = path;
}
fs::path CBasicProfiledata::LightListPath() const {
  Lock lock(mutex_);
  return light_list_path_;
}
// Negative numbers become 0. The entry in memory is not exchanged, so load again after changing
// the index: a save before that would put the old entry's content at the new index.
void CBasicProfiledata::SetEntryIndex(int index) {
  Lock lock(mutex_);
  entry_index_ = std::max(index, 0);
}
int CBasicProfiledata::EntryIndex() const {
  Lock lock(mutex_);
  return entry_index_;
}

// Takes no lock itself; LoadProfile and LoadSecondary hold it. The result is a copy of `target`,
// and it is null when the factory document has no such entry either.
Json::Value CBasicProfiledata::LoadInto(const fs::path& path, Json::Value& target) {
  auto bytes = read_file_bytes(path);
  Json::Value document = bytes ? parse_json(*bytes) : Json::Value();
  target = entry_of(document, entry_index_);
  if (target.isNull()) {
    // Missing, unparsable or without the entry: take the factory entry and store it.
    if (path == default_path_) return target;  // the shipped document is only ever read
    // The copy must be made before WriteDocument below replaces the file.
    if (bytes && !bytes->empty() && document.isNull()) keep_broken_copy(path);
    target = entry_of(read_json_file(default_path_), entry_index_);
    // `document` still holds whatever was parsed, so a valid file that merely lacks this entry
    // keeps its other entries.
    put_entry(document, entry_index_, target);
    WriteDocument(document, path);
  }
  return target;
}

// Replaces the entry only; cached records such as light_info_ keep their old values until their
// getters run.
Json::Value CBasicProfiledata::LoadProfile(const fs::path& path) {
  Lock lock(mutex_);
  // The profile path stays as the device set it: a factory reset loads the default document
  // and then saves into the user's profile, never into the shipped data.
  return LoadInto(path, entry_);
}

// Uses the same entry index and the same factory fallback as the main profile.
Json::Value CBasicProfiledata::LoadSecondary(const fs::path& path) {
  Lock lock(mutex_);
  return LoadInto(path, secondary_);
}

Json::Value CBasicProfiledata::LoadLightList(const fs::path& path) {
  Lock lock(mutex_);
  light_list_ = read_json_file(path);
  // Set even when the list could not be read. The effect files are later looked up in this folder.
  light_list_folder_ = path.parent_path();
  return light_list_;
}

Json::Value CBasicProfiledata::DeviceEntry() const {
  Lock lock(mutex_);
  return entry_;
}

// The value is the single device entry picked by LoadSecondary, not the whole file.
Json::Value CBasicProfiledata::SecondaryDocument() const {
  Lock lock(mutex_);
  return secondary_;
}

// ---- lighting --------------------------------------------------------------------------------

LightEffectRecord CBasicProfiledata::GetLightInfo() {
  Lock lock(mutex_);
  // Also refreshes the mode by which GetEffectSteps chooses its effect.
  light_info_ = read_section(entry_, kLightInfo, kLightInfoFields);
  return light_info_;
}

void CBasicProfiledata::SetLightInfo(const LightEffectRecord& r) {
  Lock lock(mutex_);
  light_info_ = r;
  replace_section(entry_, kLightInfo, r, kLightInfoFields);
}

// Returns the record last read or set without looking at the entry, so after a load it is out of
// date until GetLightInfo is called.
LightEffectRecord CBasicProfiledata::CurrentLightInfo() const {
  Lock lock(mutex_);
  return light_info_;
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo() {
  Lock lock(mutex_);
  audio_light_info_ = read_section(entry_, kAudioLightInfo, kAudioLightFields);
  return audio_light_info_;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r) {
  Lock lock(mutex_);
  audio_light_info_ = r;
  replace_section(entry_, kAudioLightInfo, r, kAudioLightFields);
}

std::vector<LightEffectRecord> CBasicProfiledata::GetLedRecords() {
  Lock lock(mutex_);
  std::vector<LightEffectRecord> records;
  if (const Json::Value* list = array_member(entry_, kLightList)) {
    Json::ArrayIndex n = bounded_size(*list);
    // Sizing the vector first ties record i to element i. The elements object, null, object give
    // three records, of which the middle one stays zero.
    records.resize(n);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
      const Json::Value& item = (*list)[i];
      if (!item.isObject()) continue;  // absent (or unusable) element: zeros, not present
      read_fields(item, kLedFields, records[i]);
      // No key in the table fills this byte; it is how a caller tells a stored LED from a gap.
      records[i][light_record::kPresent] = 1;
    }
  }
  led_records_ = records;
  return records;
}

// Follows a chain: the list at the entry index, the effect at the current light mode, its "Guid",
// then the file of that name. With entry index 0 and mode 3 this is "LightInfo"[0][3].
// LoadLightList and GetLightInfo or SetLightInfo must come first. A broken link in the chain gives
// an empty result.
std::vector<LightEffectStep> CBasicProfiledata::GetEffectSteps() {
  Lock lock(mutex_);
  std::vector<LightEffectStep> steps;
  if (!light_list_.isNull()) {
    const Json::Value* lists = array_member(light_list_, kLightListEntries);
    const Json::Value* effects =
        lists ? element(*lists, static_cast<Json::ArrayIndex>(entry_index_)) : nullptr;
    // The mode comes from the cached record, not from entry_, so a mode set by SetLightInfo takes
    // effect without a save.
    const Json::Value* effect = effects && effects->isArray()
                                    ? element(*effects, light_info_[light_record::kMode])
                                    : nullptr;
    std::string guid = effect ? string_member(*effect, kLightGuid) : std::string();
    // The name comes from a user-editable file: only a plain name, and only inside the folder
    // of the light list (the device's user folder), never the working directory.
    fs::path folder =
        light_list_folder_.empty() ? light_list_path_.parent_path() : light_list_folder_;
    // A missing effect leaves guid empty, and an empty stem is refused, so that case ends here as
    // well.
    if (is_plain_file_stem(guid) && !folder.empty()) {
      fs::path file = folder / (guid + ".light");
      Json::Value document = read_json_file(file);
      if (const Json::Value* list = array_member(document, kEffectList)) {
        Json::ArrayIndex n = bounded_size(*list);
        steps.resize(n);
        for (Json::ArrayIndex i = 0; i < n; ++i) read_fields((*list)[i], kStepFields, steps[i]);
      }
    }
  }
  // The cache is replaced even by an empty result, so steps of an earlier effect do not linger.
  effect_steps_ = steps;
  return steps;
}

// Name i belongs to the effect that GetEffectSteps picks for mode i, which is why elements are not
// filtered out.
std::vector<std::string> CBasicProfiledata::LightListNames() const {
  Lock lock(mutex_);
  std::vector<std::string> names;
  const Json::Value* lists = array_member(light_list_, kLightListEntries);
  const Json::Value* effects =
      lists ? element(*lists, static_cast<Json::ArrayIndex>(entry_index_)) : nullptr;
  if (!effects || !effects->isArray()) return names;
  Json::ArrayIndex n = bounded_size(*effects);
  for (Json::ArrayIndex i = 0; i < n; ++i)
    names.push_back(string_member((*effects)[i], kLightName));
  return names;
}

// ---- key list --------------------------------------------------------------------------------

std::vector<KeySlot> CBasicProfiledata::GetKeyList() {
  Lock lock(mutex_);
  key_slots_ = key_slots_of(entry_);
  return key_slots_;
}

// An empty vector empties the cache but not the document's list, so the next GetKeyList brings the
// stored keys back.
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

// Changes the secondary entry, which SaveSecondaryTo writes; SaveProfile does not include it.
void CBasicProfiledata::SetSecondaryKeyList(const std::vector<KeySlot>& slots) {
  Lock lock(mutex_);
  secondary_key_slots_ = slots;
  write_key_slots(secondary_, slots);
}

// ---- keyboard --------------------------------------------------------------------------------

KeyboardSettings CKeyboardProfiledata::GetKeyboardSettings() {
  Lock lock(mutex_);
  settings_ = read_section(entry_, kSystemStages, kKeyboardSettingsFields);
  return settings_;
}

void CKeyboardProfiledata::SetKeyboardSettings(const KeyboardSettings& s) {
  Lock lock(mutex_);
  settings_ = s;
  // Writes into the section instead of using replace_section, because it can hold keys outside
  // this table.
  write_fields(s, kKeyboardSettingsFields, ensure_object(entry_, kSystemStages));
}

// Not a pure read: it fills gaps in the entry. If group 2 has one stored colour and count is 3,
// the result is that colour and two zero ones, and two zero objects are added to the row.
std::vector<CustomColour> CKeyboardProfiledata::GetCustomColours(int group, int count) {
  Lock lock(mutex_);
  std::vector<CustomColour> colours;
  // These early returns hand back an empty vector and leave custom_colours_ unchanged.
  if (group < 0 || group > kMaxCustomGroup || count <= 0) return colours;
  count = std::min(count, kMaxCustomColours);
  colours.resize(static_cast<std::size_t>(count));
  Json::Value& groups = ensure_array(ensure_object(entry_, kCustomLightMode), kLightColorInfo);
  Json::Value& row = ensure_array_element(groups, static_cast<Json::ArrayIndex>(group));
  for (int k = 0; k < count; ++k) {
    // Indexing past the end inserts a null element, so the test below covers a missing colour as
    // well as one of the wrong type.
    Json::Value& item = row[static_cast<Json::ArrayIndex>(k)];
    if (!item.isObject()) {
      // A missing colour is created as zeros (saved with the next save).
      item = Json::Value(Json::objectValue);
      write_fields(CustomColour{}, kColourFields, item);
      continue;
    }
    read_fields(item, kColourFields, colours[static_cast<std::size_t>(k)]);
  }
  custom_colours_ = colours;
  return colours;
}

// Colours beyond the end of a shorter vector stay in the row. An out-of-range group changes
// neither the cache nor the entry.
void CKeyboardProfiledata::SetCustomColours(const std::vector<CustomColour>& colours, int group) {
  Lock lock(mutex_);
  if (group < 0 || group > kMaxCustomGroup) return;
  custom_colours_ = colours;
  Json::Value& groups = ensure_array(ensure_object(entry_, kCustomLightMode), kLightColorInfo);
  Json::Value& row = ensure_array_element(groups, static_cast<Json::ArrayIndex>(group));
  std::size_t n = std::min<std::size_t>(colours.size(), kMaxCustomColours);
  for (std::size_t k = 0; k < n; ++k) {
    write_fields(colours[k], kColourFields,
                 ensure_object_element(row, static_cast<Json::ArrayIndex>(k)));
  }
}

int CKeyboardProfiledata::GetCustomGroup() {
  Lock lock(mutex_);
  const Json::Value* mode = object_member(entry_, kCustomLightMode);
  // Only the low byte counts, so a stored 258 is read as 2. Without the section the group is 0,
  // and nothing is created.
  custom_group_ = mode ? low8(int_member(*mode, kCustomGroupIndex)) : 0;
  return custom_group_;
}

void CKeyboardProfiledata::SetCustomGroup(int group) {
  Lock lock(mutex_);
  custom_group_ = group;
  ensure_object(entry_, kCustomLightMode)[kCustomGroupIndex] = group;
}

// ---- mouse -----------------------------------------------------------------------------------

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
  // Stages from the document are laid over those already in stages_. If stages_ holds six and the
  // document lists four, the first four are replaced and the last two stay; with no list, stages_
  // is returned unchanged.
  Lock lock(mutex_);
  if (const Json::Value* dpi = object_member(entry_, kDpiStages)) {
    // The active stage is read only here, so GetActiveStage needs a GetDpiStages call after a
    // load.
    active_stage_ = static_cast<int>(static_cast<std::int32_t>(int_member(*dpi, kStageActive)));
    if (const Json::Value* list = array_member(*dpi, kStageDpis)) {
      Json::ArrayIndex n = bounded_size(*list);
      for (Json::ArrayIndex j = 0; j < n; ++j) {
        DpiStage s;
        read_fields((*list)[j], kDpiStageFields, s);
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
  Json::Value& list = ensure_array(ensure_object(entry_, kDpiStages), kStageDpis);
  // Stages are updated by position; those in the document beyond stages.size() are not removed.
  for (std::size_t i = 0; i < stages.size(); ++i) {
    write_fields(stages[i], kDpiStageFields,
                 ensure_object_element(list, static_cast<Json::ArrayIndex>(i)));
  }
}

int CMouseProfiledata::GetActiveStage() const {
  Lock lock(mutex_);
  return active_stage_;
}

// Changes the number under "DPIStages" only; the "StageActive" values of the single stages are not
// touched.
void CMouseProfiledata::SetActiveStage(int stage) {
  Lock lock(mutex_);
  active_stage_ = stage;
  ensure_object(entry_, kDpiStages)[kStageActive] = stage;
}

MouseSettings CMouseProfiledata::GetMouseSettings() {
  Lock lock(mutex_);
  MouseSettings s;
  if (const Json::Value* stages = object_member(entry_, kSystemStages)) {
    read_fields(*stages, kMouseSettingsFields, s);
    // Reached only when "SystemStages" exists; otherwise the polling index keeps its initial value
    // along with the rest. This second read adds to the same record.
    if (const Json::Value* report = object_member(entry_, kReportStages)) {
      read_fields(*report, kReportStagesFields, s);
    }
  }
  settings_ = s;
  return s;
}

// Splits the record over two sections, mirroring GetMouseSettings; both must be written for the
// settings to read back complete.
void CMouseProfiledata::SetMouseSettings(const MouseSettings& s) {
  Lock lock(mutex_);
  settings_ = s;
  write_fields(s, kMouseSettingsFields, ensure_object(entry_, kSystemStages));
  write_fields(s, kReportStagesFields, ensure_object(entry_, kReportStages));
}

// The records keep the order of the document. No method here writes them back.
std::vector<CorrectionRecord> CMouseProfiledata::GetCorrections() {
  Lock lock(mutex_);
  std::vector<CorrectionRecord> records;
  if (const Json::Value* list = array_member(entry_, kCorrectInfo)) {
    Json::ArrayIndex n = bounded_size(*list);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
      const Json::Value& item = (*list)[i];
      CorrectionRecord r;
      read_fields(item, kCorrectionFields, r);
      r.name = string_member(item, kCorrectName);
      records.push_back(std::move(r));
    }
  }
  corrections_ = records;
  return records;
}

// ---- headset ---------------------------------------------------------------------------------

bool CRi6533Profiledata::SaveHeadsetSections() {
  // Saves the headset's own sections without the rest of the entry in memory. A pending
  // SetLightInfo change, for example, is not written as long as the file already has the entry.
  // The lock is held across both reads of the file and the write, so no other method of this
  // object can save in between.
  Lock lock(mutex_);
  const fs::path path = ProfilePath();
  if (path.empty()) return false;
  const Json::Value document = read_document_for_update(path);
  const Json::Value* devices = array_member(document, kDevice);
  const Json::Value* on_disk =
      devices ? element(*devices, static_cast<Json::ArrayIndex>(EntryIndex())) : nullptr;
  // Without a usable entry on disk there is nothing to merge into, so the whole entry in memory is
  // the base.
  Json::Value entry = on_disk && on_disk->isObject() ? *on_disk : entry_;
  for (const char* key :
       {kSystemSetStages, kPresetGains, kUserPresetNames, kUserPresetGains, kUnnamedPresetGains}) {
    // A section absent in memory leaves the one on disk in place. isObject comes first because
    // isMember may only be asked of an object or null.
    if (entry_.isObject() && entry_.isMember(key)) entry[key] = entry_[key];
  }
  return SaveEntryTo(entry, path);
}

HeadsetSettings CRi6533Profiledata::GetHeadsetSettings() {
  Lock lock(mutex_);
  settings_ = read_section(entry_, kSystemSetStages, kHeadsetSettingsFields);
  return settings_;
}

void CRi6533Profiledata::SetHeadsetSettings(const HeadsetSettings& s) {
  Lock lock(mutex_);
  settings_ = s;
  write_fields(s, kHeadsetSettingsFields, ensure_object(entry_, kSystemSetStages));
}

// Maps a preset type to its row: 1 to 12 stand for themselves, and anything else, such as 0 or 20,
// falls back to row 1. The user preset type is tested first and gives -1, meaning it has no row in
// the factory section.
int CRi6533Profiledata::PresetRow(int preset_type) {
  if (preset_type == kUserPresetType) return -1;
  if (preset_type >= 1 && preset_type <= 12) return preset_type;
  return 1;
}

// The result has kBands values in either case. The caller holds the lock, because a missing row is
// added to the entry.
std::vector<int> CRi6533Profiledata::GainsOf(const char* section, int row) {
  std::vector<int> gains(kBands, 0);
  const Json::Value* rows = array_member(entry_, section);
  const Json::Value* bands = rows ? element(*rows, static_cast<Json::ArrayIndex>(row)) : nullptr;
  if (!bands || !bands->isArray()) {
    // Absent row: create it with zero gains (saved with the next save).
    Json::Value& created =
        ensure_array_element(ensure_array(entry_, section), static_cast<Json::ArrayIndex>(row));
    for (int b = 0; b < kBands; ++b)
      ensure_object_element(created, static_cast<Json::ArrayIndex>(b))[kGainValue] = 0;
    return gains;
  }
  for (int b = 0; b < kBands; ++b) {
    const Json::Value* band = element(*bands, static_cast<Json::ArrayIndex>(b));
    // A row with too few bands keeps zeros for the missing ones; unlike an absent row, it is not
    // completed in the entry.
    if (band)
      gains[static_cast<std::size_t>(b)] =
          static_cast<int>(static_cast<std::int32_t>(int_member(*band, kGainValue)));
  }
  return gains;
}

// Gains beyond kBands are ignored, and with fewer gains the remaining bands keep their stored
// values.
void CRi6533Profiledata::WriteGains(const char* section, int row, const std::vector<int>& gains) {
  Json::Value& bands =
      ensure_array_element(ensure_array(entry_, section), static_cast<Json::ArrayIndex>(row));
  for (std::size_t b = 0; b < gains.size() && b < static_cast<std::size_t>(kBands); ++b)
    ensure_object_element(bands, static_cast<Json::ArrayIndex>(b))[kGainValue] = gains[b];
}

std::vector<int> CRi6533Profiledata::GetPresetGains(int preset_type) {
  Lock lock(mutex_);
  int row = PresetRow(preset_type);
  // The user preset type gives an empty vector rather than zeros, so callers must check the size
  // before indexing.
  if (row < 0) return {};
  return GainsOf(kPresetGains, row);
}

void CRi6533Profiledata::SetPresetGains(int preset_type, const std::vector<int>& gains) {
  Lock lock(mutex_);
  // The fallback of PresetRow applies to writing too: type 20 changes row 1.
  int row = PresetRow(preset_type);
  if (row < 0) return;
  WriteGains(kPresetGains, row, gains);
}

std::vector<std::string> CRi6533Profiledata::GetUserPresetNames() {
  Lock lock(mutex_);
  std::vector<std::string> names;
  if (const Json::Value* list = array_member(entry_, kUserPresetNames)) {
    Json::ArrayIndex n = bounded_size(*list);
    for (Json::ArrayIndex i = 0; i < n; ++i)
      names.push_back(string_member((*list)[i], kPresetName));
  }
  return names;
}

// Builds the list anew, so names beyond the end of a shorter vector are dropped, unlike gains and
// keys, which are updated in place. An empty vector stores an empty array.
void CRi6533Profiledata::SetUserPresetNames(const std::vector<std::string>& names) {
  Lock lock(mutex_);
  Json::Value list(Json::arrayValue);
  for (const std::string& name : names) {
    Json::Value item(Json::objectValue);
    item[kPresetName] = name;
    list.append(item);
  }
  as_object(entry_)[kUserPresetNames] = list;
}

std::vector<int> CRi6533Profiledata::GetUserPresetGains(int preset) {
  Lock lock(mutex_);
  // Out of range gives a full set of zeros and adds no row to the entry.
  if (preset < 0 || preset > kMaxUserPreset) return std::vector<int>(kBands, 0);
  return GainsOf(kUserPresetGains, preset);
}

void CRi6533Profiledata::SetUserPresetGains(int preset, const std::vector<int>& gains) {
  Lock lock(mutex_);
  // Ignored without an error, so the caller gets no sign that nothing was stored.
  if (preset < 0 || preset > kMaxUserPreset) return;
  WriteGains(kUserPresetGains, preset, gains);
}

std::vector<int> CRi6533Profiledata::GetUnnamedPresetGains() {
  Lock lock(mutex_);
  // Shares the row layout of the other gain sections, so the same helpers serve it with row 0.
  return GainsOf(kUnnamedPresetGains, 0);
}

void CRi6533Profiledata::SetUnnamedPresetGains(const std::vector<int>& gains) {
  Lock lock(mutex_);
  WriteGains(kUnnamedPresetGains, 0, gains);
}

}  // namespace zova
