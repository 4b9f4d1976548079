#pragma once
// The profile list of one device ("ProfileList.ini", a JSON document) and the operations the
// user performs on it: select, add, copy, rename, delete, reset, import and export.
//
// This is the logic behind the profile area of a device page; the control that shows it only
// fills its combo from Names(), passes the user's choices in and shows the message keys that
// come back. Every operation writes the files it changes at once (atomically); when a write
// fails, the operation reports WriteFailed and the list in memory and on disk stay as they were.

#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

inline constexpr int kMaxProfiles = 50;

// Message keys of the profile area.
inline constexpr const char* kMsgProfileLimit = "message_text_30";  // 50 profiles
inline constexpr const char* kMsgNameTaken = "message_text_5";      // rename: name in use
inline constexpr const char* kMsgNameBlank = "message_text_5_1";    // rename: blank name
inline constexpr const char* kAskAddProfile = "message_text_27";
inline constexpr const char* kAskDeleteProfile = "message_text_29";
inline constexpr const char* kAskCopyProfile = "message_text_26";
inline constexpr const char* kAskResetProfile = "message_text_22";
// File dialog filter of profile import and export.
inline constexpr const char* kProfileFilterName = "Profile Files(*.json)";
inline constexpr const char* kProfileFilterPattern = "*.json;";

enum class ProfileOpStatus {
  kDone,
  kLimitReached,     // 50 profiles: show kMsgProfileLimit
  kNoSelection,      // no row selected: nothing happened
  kLastProfile,      // delete of the only profile: nothing happened
  kNameBlank,        // rename: show kMsgNameBlank
  kNameTaken,        // rename: show kMsgNameTaken
  kIgnored,          // import of a file that is not a profile document: nothing happened
  kDocumentMissing,  // export: the profile's own document is missing or unreadable
  kWriteFailed,      // a file could not be written: nothing changed
};

struct ProfileOpResult {
  ProfileOpStatus status = ProfileOpStatus::kDone;
  // Message key to show, or empty.
  std::string message_key;
  // Add/copy/import: index of the new row. Delete: the row the page selects next.
  int index = -1;
  // Add/copy/import/rename: the new name.
  std::string name;

  bool ok() const { return status == ProfileOpStatus::kDone; }
  // Rename result as the page uses it: 1 renamed, 0 name taken, 2 blank name.
  int rename_code() const {
    return status == ProfileOpStatus::kDone ? 1 : status == ProfileOpStatus::kNameBlank ? 2 : 0;
  }
};

// Option tabs of the device page hidden and shown for a device type.
struct OptionTabVisibility {
  std::vector<std::string> hidden;
  std::vector<std::string> shown;
};

class CProfileList {
 public:
  static constexpr const char* kListFileName = "ProfileList.ini";

  // folder: the device's data folder; device_type: 1 keyboard, 2 mouse, 3 mouse pad, 7 headset
  // (4 and 5 as the catalogue names them); default_document: the kind's factory profile.
  CProfileList(std::filesystem::path folder, int device_type,
               std::filesystem::path default_document);

  // Reads the list. When it is missing, unreadable or holds no usable profile, it is rebuilt
  // from the profile documents in the folder (each document's "profilename", its file name as
  // identifier, in identifier order, the first selected); only when there is none, it is
  // created with one profile "profile1" and that profile's document. Entries whose name is not
  // text or whose identifier is not a plain file name are dropped. A damaged list file is kept
  // as a numbered "ProfileList.ini.broken" copy. Selects the stored "profileselect", clamped to
  // the list.
  bool Load();

  int Count() const;
  std::vector<std::string> Names() const;
  std::string NameAt(int index) const;
  std::string IdentifierAt(int index) const;
  // The selected row, or -1.
  int SelectedIndex() const;
  // Identifier of the profile the device runs (the last selected row's).
  std::string ActiveIdentifier() const;
  // Its document's path; empty when no profile is active.
  std::filesystem::path ActiveDocument() const;
  // "profileselect" as stored in the list file.
  int StoredSelection() const;

  // Selects a row, stores it as "profileselect" and makes it the active profile.
  bool Select(int index);

  ProfileOpResult Add();
  ProfileOpResult Copy();
  ProfileOpResult Delete();
  ProfileOpResult Rename(std::string_view new_name);
  ProfileOpResult Reset();
  // Adds the profile document at `path` under a new identifier; not selected.
  ProfileOpResult Import(const std::filesystem::path& path);
  // Writes the selected profile's document to `path` (styled JSON).
  ProfileOpResult Export(const std::filesystem::path& path);

  std::filesystem::path ListPath() const;
  std::filesystem::path DocumentPath(std::string_view identifier) const;

  static OptionTabVisibility OptionTabs(int device_type);

 private:
  Json::Value& Entries();
  const Json::Value& Entries() const;
  std::string NewIdentifier() const;
  Json::Value DefaultDocument() const;
  static Json::Value ListElement(const std::string& name, const std::string& identifier);
  // List elements for the profile documents in the folder (see Load).
  Json::Value ProfilesInFolder() const;
  bool WriteList(const Json::Value& document);
  // Appends a profile: writes its document, then the list. Rolls back on failure.
  ProfileOpResult AppendProfile(const std::string& name, Json::Value document, bool select);

  std::filesystem::path folder_;
  int device_type_;
  std::filesystem::path default_document_;
  Json::Value list_;
  int selected_ = -1;
  std::string active_;
};

// Defers applying a profile chosen in the list so that scrolling through the list applies only
// the last choice: the page restarts the delay (timer 1055, 400 ms) on every choice.
class ProfileSelectionDelay {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kTimerId = 1055;
  static constexpr std::chrono::milliseconds kDelay{400};

  void Request(int index, Clock::time_point now);
  // The chosen row once the delay has passed since the last choice; then cleared.
  std::optional<int> Due(Clock::time_point now);
  bool Pending() const { return pending_.has_value(); }

 private:
  std::optional<int> pending_;
  Clock::time_point since_{};
};

}  // namespace zova
