#pragma once
// The macro library of a keyboard or mouse: the index "macro.config" ({"MacroInfo": [{"MacroName",
// "Guid"}, ...]}) and one event file per macro (Guid + ".mac": {"Events", "Guid", "MacroName",
// "Version": 64}). The position of a macro in the index is the macro index that key action
// records of category 0x70 and 0x71 carry in parameter 1.
//
// Every operation that changes the index writes it at once (atomically); when a write fails the
// operation reports it and nothing changes. Identifiers read from the index are used as file
// names only when they are plain names.

#include <json/json.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace zova {

class CBasicProfiledata;

inline constexpr int kMaxMacros = 50;
inline constexpr int kMaxMacroEvents = 250;
inline constexpr int kMacroFileVersion = 64;
inline constexpr std::int64_t kMaxMacroDelay = 65535;

inline constexpr const char* kMsgMacroLimit = "message_text_30";
inline constexpr const char* kMsgMacroNameTaken = "message_text_5";
inline constexpr const char* kMsgMacroNameBlank = "message_text_5_1";
inline constexpr const char* kMsgMacroTooManyEvents = "message_text_17";
inline constexpr const char* kAskAddMacro = "message_text_28";
inline constexpr const char* kAskDeleteMacro = "message_text_4";
inline constexpr const char* kAskDeleteUsedMacro = "message_text_2";
inline constexpr const char* kMacroRenameBlankMarker = "IsEmpty";
inline constexpr const char* kMacroFilterName = "Macro Files(*.mac)";
inline constexpr const char* kMacroFilterPattern = "*.mac;";

// Event types.
inline constexpr int kEventMouseButton = 1;
inline constexpr int kEventMoveX = 4;
inline constexpr int kEventMoveY = 5;
inline constexpr int kEventModifier = 9;
inline constexpr int kEventKey = 10;

// One macro event. `down` is "Action" == "down"; for moves it means left (x) or up (y).
struct MacroEvent {
  int type = 0;
  int button = 0;
  bool down = false;
  std::int64_t delay = 0;
  bool operator==(const MacroEvent&) const = default;
};

// Reads one event object; members of the wrong type read as 0 / "up". "Delay" is read from a
// decimal text (macro files) or an integer (pattern files).
MacroEvent macro_event_from_json(const Json::Value& value);
// The stored form; the delay is kept within 0..65535 and written as text or as an integer.
Json::Value macro_event_to_json(const MacroEvent& event, bool delay_as_text);

// The 4-byte device form: delay (16-bit little-endian), type with bit 7 set for "down", button.
// Delays saturate at 65535 (and 0) instead of wrapping; the distance of a move saturates at 255.
std::array<std::uint8_t, 4> macro_event_device_bytes(const MacroEvent& event);

enum class MacroOpStatus {
  kDone,
  kLimitReached,  // 50 macros: kMsgMacroLimit
  kNoSelection,
  kNameBlank,      // kMsgMacroNameBlank
  kNameTaken,      // kMsgMacroNameTaken
  kTooManyEvents,  // kMsgMacroTooManyEvents; nothing written
  kUnreadable,     // import source or event file cannot be read
  kWriteFailed,
};

struct MacroOpResult {
  MacroOpStatus status = MacroOpStatus::kDone;
  std::string message_key;
  // The (new) name; rename of a blank name gives kMacroRenameBlankMarker.
  std::string name;
  // Index of the macro concerned, or -1.
  int index = -1;
  bool ok() const { return status == MacroOpStatus::kDone; }
};

class CMacroStore {
 public:
  static constexpr const char* kIndexFileName = "macro.config";

  explicit CMacroStore(std::filesystem::path folder);

  // Reads the index; a missing one reads as an empty library. A damaged one is kept as a
  // numbered "macro.config.broken" copy and rebuilt from the ".mac" files in the folder, in
  // identifier (creation) order, named by each file's "MacroName" (a default name when it has
  // none or a taken one); the rebuilt index is written at once. No row is selected. False when
  // the library is empty because its index was missing or damaged.
  bool Load();

  int Count() const;
  std::vector<std::string> Names() const;
  std::string NameAt(int index) const;
  std::string GuidAt(int index) const;
  // Event file of a macro; empty when the index is out of range or the Guid is not a plain name.
  std::filesystem::path EventFilePath(int index) const;
  std::filesystem::path IndexPath() const;

  int Selected() const { return selected_; }
  bool Select(int index);

  // A new macro "macro_<n>" under a new identifier; becomes the selected one.
  MacroOpResult Add();
  // Renames the selected macro to `text` (stored as typed).
  MacroOpResult Rename(std::string_view text);
  // Removes the selected macro from the index and deletes its event file unless another entry
  // still names it; selects row 0.
  // Returns the removed index in `index`. Key references are not touched (see
  // DeleteMacroWithRenumbering).
  MacroOpResult DeleteSelected();
  // Adds a copy of the file at `path` as a new macro named after the file; becomes selected.
  MacroOpResult Import(const std::filesystem::path& path);
  // Copies the selected macro's event file to `path` byte for byte.
  MacroOpResult Export(const std::filesystem::path& path) const;

  // Events of a macro (a missing file is a macro without events).
  std::vector<MacroEvent> ReadEvents(int index) const;
  // Writes a macro's event file; more than 250 events are refused and nothing is written.
  MacroOpResult SaveEvents(int index, const std::vector<MacroEvent>& events);

 private:
  Json::Value& Entries();
  const Json::Value& Entries() const;
  std::string NewIdentifier() const;
  bool WriteIndex(const Json::Value& document);
  // Index entries for the event files in the folder (see Load).
  Json::Value MacrosInFolder() const;

  std::filesystem::path folder_;
  Json::Value index_;
  int selected_ = -1;
};

// True when a key's current record is a macro record referring to macro `index`.
bool macro_referenced(const std::vector<KeySlot>& slots, int index);

// Adjusts key records to the deletion of macro `deleted`: references to it fall back to the
// key's default record, references to later macros move down by one. True when any changed.
bool renumber_macro_references(std::vector<KeySlot>& slots, int deleted);

struct MacroDeleteOutcome {
  MacroOpStatus status = MacroOpStatus::kDone;
  int deleted_index = -1;
  // The current profile's key slots changed and must be handed to the device.
  bool current_changed = false;
  // Other profile documents that could not be rewritten.
  int profiles_failed = 0;
};

// Deletes the selected macro and renumbers the references to macros in every given profile
// document (the other profiles of the device, loaded through `scratch`'s secondary document)
// and in `current_slots` (the current profile, handed back to the device by the caller).
// The questions to the user come first and are the caller's. The index is written before any
// profile is touched, so a failed write leaves everything as it was.
MacroDeleteOutcome delete_macro_with_renumbering(
    CMacroStore& store, const std::vector<std::filesystem::path>& other_profiles,
    CBasicProfiledata& scratch, std::vector<KeySlot>& current_slots);

}  // namespace zova
