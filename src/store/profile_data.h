#pragma once
// The profile object of a device: the body of the current profile document in memory, its file,
// the fall-back to the factory document, and the conversion between the document's sections and
// the fixed-width records that the device objects send.
//
// Document shape: {"Device": [ <device entry>, ... ], ...}. The device entry is element
// `EntryIndex()` (always 0 in practice). Other members and other "Device" elements are kept by
// every save. Every member is type-checked when read: a member of the wrong type reads as absent.
//
// Thread use: every operation takes the object's lock, so the light thread may call
// GetLightInfo()/CurrentLightInfo() while the user-interface thread edits or reloads.

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "store/records.h"

namespace zova {

class CBasicProfiledata {
 public:
  CBasicProfiledata() = default;
  virtual ~CBasicProfiledata() = default;
  CBasicProfiledata(const CBasicProfiledata&) = delete;
  CBasicProfiledata& operator=(const CBasicProfiledata&) = delete;

  // Writes a copy of the device entry into the profile document (read-modify-write).
  // False when the document could not be written; the old file is then unchanged.
  virtual bool SaveProfile();
  // Reads the document at path (absent or unparsable: an empty document), sets its
  // "Device"[entry index] to `entry` and writes the whole document back.
  virtual bool SaveEntryTo(const Json::Value& entry, const std::filesystem::path& path);
  // SaveEntryTo(copy of the secondary document, path).
  virtual bool SaveSecondaryTo(const std::filesystem::path& path);
  // Writes `document` as the whole file at path (styled JSON, atomic replace).
  virtual bool WriteDocument(const Json::Value& document, const std::filesystem::path& path);

  // Paths. An empty profile or default path is ignored; the light list path is always replaced.
  void SetProfilePath(const std::filesystem::path& path);
  std::filesystem::path ProfilePath() const;
  void SetDefaultPath(const std::filesystem::path& path);
  std::filesystem::path DefaultPath() const;
  void SetLightListPath(const std::filesystem::path& path);
  std::filesystem::path LightListPath() const;
  void SetEntryIndex(int index);
  int EntryIndex() const;

  // Loads the document at path into the device entry, falling back to the default document's
  // entry (which is then written to path) when the file is missing, unparsable or lacks the
  // entry. Returns a copy of the device entry (null when neither document has it). The profile
  // path is not changed (the device sets it with SetProfilePath before loading its profile).
  Json::Value LoadProfile(const std::filesystem::path& path);
  // The same into the secondary document (another profile edited without switching to it).
  Json::Value LoadSecondary(const std::filesystem::path& path);
  // Reads the light list document ("kavor_light.config"); no fall-back. Returns a copy.
  Json::Value LoadLightList(const std::filesystem::path& path);

  Json::Value DeviceEntry() const;
  Json::Value SecondaryDocument() const;

  // "LightInfo" <-> light effect record. The setter rewrites the section with its eleven keys.
  LightEffectRecord GetLightInfo();
  void SetLightInfo(const LightEffectRecord& record);
  // The record last read or written, without touching the document.
  LightEffectRecord CurrentLightInfo() const;

  // "AudioLightInfo" <-> audio light record. The setter rewrites the section with its nine keys.
  AudioLightRecord GetAudioLightInfo();
  void SetAudioLightInfo(const AudioLightRecord& record);

  // "LightList": one record per element (byte 10 = 1 for a present element).
  std::vector<LightEffectRecord> GetLedRecords();

  // Steps of the user light effect selected by the light effect record's mode index: the
  // light list entry's "Guid" names a ".light" file in the light list document's folder.
  std::vector<LightEffectStep> GetEffectSteps();
  // "LightName" of every user light effect of the light list for the entry index.
  std::vector<std::string> LightListNames() const;

  // "KeyList" <-> key slots. The setter writes "Assignment" of elements 0..n-1 only.
  std::vector<KeySlot> GetKeyList();
  void SetKeyList(const std::vector<KeySlot>& slots);
  std::vector<KeySlot> GetSecondaryKeyList();
  void SetSecondaryKeyList(const std::vector<KeySlot>& slots);

 protected:
  // Reads the body of a document at `path` with the fall-back; writes the repaired document.
  Json::Value LoadInto(const std::filesystem::path& path, Json::Value& document_entry);

  mutable std::recursive_mutex mutex_;
  Json::Value entry_;
  Json::Value secondary_;
  Json::Value light_list_;

 private:
  std::filesystem::path profile_path_;
  std::filesystem::path default_path_;
  std::filesystem::path light_list_path_;
  std::filesystem::path light_list_folder_;  // folder of the light list last loaded
  int entry_index_ = 0;

  LightEffectRecord light_info_;
  AudioLightRecord audio_light_info_;
  std::vector<LightEffectRecord> led_records_;
  std::vector<LightEffectStep> effect_steps_;
  std::vector<KeySlot> key_slots_;
  std::vector<KeySlot> secondary_key_slots_;
};

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  // "SystemStages" <-> keyboard settings record (the setter writes into the existing section).
  KeyboardSettings GetKeyboardSettings();
  void SetKeyboardSettings(const KeyboardSettings& settings);

  // "CustomLightMode"."LightColorInfo"[group]: `count` colours. Missing colours are created
  // as zeros in the device entry (saved with the next save). Groups above 255 are refused
  // (empty result, nothing created).
  std::vector<CustomColour> GetCustomColours(int group, int count);
  void SetCustomColours(const std::vector<CustomColour>& colours, int group);

  // "CustomLightMode"."CustomLightModeGroupIndex" (0 when absent; narrowed to 0..255).
  int GetCustomGroup();
  void SetCustomGroup(int group);

 private:
  KeyboardSettings settings_;
  std::vector<CustomColour> custom_colours_;
  int custom_group_ = 0;
};

class CMouseProfiledata : public CBasicProfiledata {
 public:
  // "DPIStages"."StageDPIs": parsed stages replace the kept ones by position; kept stages beyond
  // the parsed count stay. Also refreshes the active stage.
  std::vector<DpiStage> GetDpiStages();
  void SetDpiStages(const std::vector<DpiStage>& stages);
  int GetActiveStage() const;
  void SetActiveStage(int stage);

  // "SystemStages" and "ReportStages"."StageActive" <-> mouse settings record.
  MouseSettings GetMouseSettings();
  void SetMouseSettings(const MouseSettings& settings);

  // "CorrectInfo" (read only).
  std::vector<CorrectionRecord> GetCorrections();

 private:
  std::vector<DpiStage> stages_;
  int active_stage_ = 0;
  MouseSettings settings_;
  std::vector<CorrectionRecord> corrections_;
};

class CRi6533Profiledata : public CBasicProfiledata {
 public:
  static constexpr int kBands = 10;
  static constexpr int kUserPresetType = 13;

  // Writes the headset's own sections of the device entry (settings record, preset gains, user
  // preset names and gains) into the document on disk and leaves its other sections as they are
  // there: the light editor keeps its own copy of the entry and saves its sections itself.
  bool SaveHeadsetSections();

  // "SystemSetStages" <-> headset settings record.
  HeadsetSettings GetHeadsetSettings();
  void SetHeadsetSettings(const HeadsetSettings& settings);

  // "EQHzValueInfo"[row]: type 13 (the user's own preset) has no row (empty / nothing written);
  // types 1..12 use their own row; 0 and above 13 use row 1.
  std::vector<int> GetPresetGains(int preset_type);
  void SetPresetGains(int preset_type, const std::vector<int>& gains);

  // "CustomEQNameInfo": names of the user presets (the setter replaces the array).
  std::vector<std::string> GetUserPresetNames();
  void SetUserPresetNames(const std::vector<std::string>& names);

  // "CustomEQHzValueInfo"[preset]: preset numbers 0..255.
  std::vector<int> GetUserPresetGains(int preset);
  void SetUserPresetGains(int preset, const std::vector<int>& gains);

  // "CurrentEQHzValueInfo"[0]: the gains of the user preset type 13 while no named user preset
  // is selected (bands moved by hand), so they survive a restart.
  std::vector<int> GetUnnamedPresetGains();
  void SetUnnamedPresetGains(const std::vector<int>& gains);

  // Row of "EQHzValueInfo" used for a preset type, or -1 for the user preset type.
  static int PresetRow(int preset_type);

 private:
  std::vector<int> GainsOf(const char* section, int row);
  void WriteGains(const char* section, int row, const std::vector<int>& gains);

  HeadsetSettings settings_;
};

}  // namespace zova
