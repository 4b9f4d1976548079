#include "store/profile_list.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "store/folder_scan.h"
#include "store/json_access.h"
#include "store/json_file.h"
#include "store/names.h"

namespace zova {
namespace fs = std::filesystem;
using namespace zova::store;

namespace {

constexpr int kHeadsetType = 7;

// The index stays -1 and the name empty, so a caller must check the status before using either.
ProfileOpResult result(ProfileOpStatus status, const char* message = "") {
  ProfileOpResult r;
  r.status = status;
  r.message_key = message;
  return r;
}

// JsonCpp can set members by key only on an object or null value, hence as_object before the two
// assignments.
void set_names(Json::Value& document, const std::string& name, const std::string& identifier) {
  as_object(document);
  document["profilename"] = name;
  document["profileUUID"] = identifier;
}

}  // namespace

CProfileList::CProfileList(fs::path folder, int device_type, fs::path default_document)
    : folder_(std::move(folder)),
      device_type_(device_type),
      default_document_(std::move(default_document)) {}

fs::path CProfileList::ListPath() const {
  return folder_ / kListFileName;
}

fs::path CProfileList::ActiveDocument() const {
  const std::string active = ActiveIdentifier();
  return active.empty() ? fs::path() : DocumentPath(active);
}

// The identifier goes into the path unchanged, which is why Load drops entries whose identifier is
// not a plain file stem.
fs::path CProfileList::DocumentPath(std::string_view identifier) const {
  return folder_ / (std::string(identifier) + ".Json");
}

Json::Value& CProfileList::Entries() {
  return ensure_array(list_, "profilelist");
}

// The const overload cannot create a missing array, so it returns a static empty one; the
// reference stays valid and callers can loop without a check.
const Json::Value& CProfileList::Entries() const {
  static const Json::Value kEmpty(Json::arrayValue);
  const Json::Value* entries = array_member(list_, "profilelist");
  return entries ? *entries : kEmpty;
}

int CProfileList::Count() const {
  return static_cast<int>(Entries().size());
}

std::vector<std::string> CProfileList::Names() const {
  std::vector<std::string> names;
  for (const Json::Value& entry : Entries()) names.push_back(string_member(entry, "profilename"));
  return names;
}

std::string CProfileList::NameAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return string_member(Entries()[static_cast<Json::ArrayIndex>(index)], "profilename");
}

std::string CProfileList::IdentifierAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return string_member(Entries()[static_cast<Json::ArrayIndex>(index)], "profileUUID");
}

int CProfileList::SelectedIndex() const {
  return selected_;
}

std::string CProfileList::ActiveIdentifier() const {
  return active_;
}

// This can differ from SelectedIndex(): after Add or Delete the list already stores the new row,
// while selected_ changes only with the next Select.
int CProfileList::StoredSelection() const {
  return static_cast<int>(int_member(list_, "profileselect", 0));
}

// Draws identifiers until one is neither listed nor in use as a file name. The file check matters
// because AppendProfile would otherwise overwrite a document that is in the folder but not in the
// list.
std::string CProfileList::NewIdentifier() const {
  for (;;) {
    std::string id = new_timestamp_identifier();
    bool listed = false;
    for (const Json::Value& entry : Entries())
      listed = listed || string_member(entry, "profileUUID") == id;
    std::error_code ec;
    if (!listed && !fs::exists(DocumentPath(id), ec)) return id;
  }
}

Json::Value CProfileList::DefaultDocument() const {
  Json::Value document = read_json_file(default_document_);
  return as_object(document);
}

Json::Value CProfileList::ListElement(const std::string& name, const std::string& identifier) {
  Json::Value element(Json::objectValue);
  element["profilename"] = name;
  element["profileUUID"] = identifier;
  element["profileislink"] = 0;
  element["profilelinkmame"] = "";
  return element;
}

// The file is written first, so after a failure list_ still matches what was there before. Callers
// therefore pass a changed copy and never edit list_ beforehand.
bool CProfileList::WriteList(const Json::Value& document) {
  if (!write_json_file(ListPath(), document)) return false;
  list_ = document;
  return true;
}

Json::Value CProfileList::ProfilesInFolder() const {
  Json::Value entries(Json::arrayValue);
  std::vector<std::string> names;
  for (const std::string& id : file_stems_with_extension(folder_, ".Json")) {
    if (static_cast<int>(entries.size()) >= kMaxProfiles) break;
    // The factory document may lie in the same folder and must not turn into a user profile.
    if (DocumentPath(id) == default_document_) continue;
    Json::Value profile = read_json_file(DocumentPath(id));
    auto name = string_of(member(profile, "profilename"));
    // "profileUUID" only has to be text here; the identifier used for the list is the file name,
    // so that DocumentPath finds the document again.
    if (!name || !string_of(member(profile, "profileUUID"))) continue;  // not a profile
    std::string unique = is_blank_name(*name) ? first_free_numbered_name(names, "profile") : *name;
    // Suffixes accumulate: if "Game" is taken it becomes "Game(1)", and if that is taken too,
    // "Game(1)(2)".
    for (int k = 1; name_taken(names, unique); ++k) unique += "(" + std::to_string(k) + ")";
    names.push_back(unique);
    entries.append(ListElement(unique, id));
  }
  return entries;
}

bool CProfileList::Load() {
  auto bytes = read_file_bytes(ListPath());
  Json::Value document = bytes ? parse_json(*bytes) : Json::Value();
  // A missing or empty file counts as a new list, not as a damaged one, so no broken copy is made
  // of it.
  const bool had_content = bytes && !bytes->empty();
  bool damaged = had_content && !document.isObject();
  as_object(document);

  // Keep only entries that name a profile by a usable identifier, each identifier once.
  Json::Value kept(Json::arrayValue);
  std::set<std::string> identifiers;
  if (const Json::Value* list = member(document, "profilelist")) {
    if (!list->isArray()) damaged = true;
    for (Json::ArrayIndex i = 0; list->isArray() && i < list->size(); ++i) {
      const Json::Value& entry = (*list)[i];
      auto name = string_of(member(entry, "profilename"));
      auto id = string_of(member(entry, "profileUUID"));
      // The insert stands last so that only identifiers passing the other checks are recorded; of
      // two entries with the same identifier the first is kept.
      if (!name || !id || !is_plain_file_stem(*id) || !identifiers.insert(*id).second) {
        damaged = true;
        continue;
      }
      kept.append(entry);
    }
  }
  if (kept.empty()) {
    // Nothing usable in the list (or no list at all): the profiles are still in the folder.
    damaged = damaged || had_content;
    kept = ProfilesInFolder();
    if (!kept.empty()) document["profileselect"] = 0;
  }
  // Must run before the first WriteList, in the branch below or in Select, because that replaces
  // the damaged file.
  if (damaged) keep_broken_copy(ListPath());
  document["profilelist"] = kept;

  if (kept.empty()) {
    // A new (or unusable) list: one default profile and its document.
    list_ = document;
    // NewIdentifier searches list_, so the assignment above has to come first.
    std::string id = NewIdentifier();
    Json::Value profile = DefaultDocument();
    set_names(profile, "profile1", id);
    document["profilelist"].append(ListElement("profile1", id));
    document["profileselect"] = 0;
    bool ok = write_json_file(DocumentPath(id), profile);
    // WriteList stands on the left of && so that the list is written even when the profile
    // document could not be.
    ok = WriteList(document) && ok;
    if (!ok) list_ = document;
  } else {
    list_ = document;
  }

  int count = Count();
  auto stored = integer_of(member(list_, "profileselect"));
  int select = 0;
  // The list has at least one row here, so the range is valid. With 3 rows a stored 7 gives 2 and
  // a stored -1 gives 0; clamping in 64 bits comes before the narrowing to int.
  if (stored) select = static_cast<int>(std::clamp<std::int64_t>(*stored, 0, count - 1));
  // Select also writes the list, which is how dropped or rebuilt entries reach the file.
  return Select(select);
}

// False has two meanings: an index out of range changes nothing, but after a failed write the row
// is already selected and active in memory.
bool CProfileList::Select(int index) {
  if (index < 0 || index >= Count()) return false;
  selected_ = index;
  active_ = IdentifierAt(index);
  Json::Value document = list_;
  document["profileselect"] = index;
  if (WriteList(document)) return true;
  list_["profileselect"] = index;  // keep the choice in memory; the next write stores it
  return false;
}

// The document is written before the list, so the list on disk does not name a profile whose
// document was never stored. select_new changes only the stored "profileselect"; the caller still
// has to call Select with the returned index.
ProfileOpResult CProfileList::AppendProfile(const std::string& name, Json::Value profile,
                                            bool select_new) {
  std::string id = NewIdentifier();
  set_names(profile, name, id);
  if (!write_json_file(DocumentPath(id), profile)) return result(ProfileOpStatus::kWriteFailed);
  Json::Value document = list_;
  ensure_array(document, "profilelist").append(ListElement(name, id));
  int index = static_cast<int>(document["profilelist"].size()) - 1;
  if (select_new) document["profileselect"] = index;
  if (!WriteList(document)) {
    // Without its list row the new document would be picked up as a profile when ProfilesInFolder
    // next rebuilds the list.
    std::error_code ec;
    fs::remove(DocumentPath(id), ec);
    return result(ProfileOpStatus::kWriteFailed);
  }
  ProfileOpResult r;
  r.index = index;
  r.name = name;
  return r;
}

ProfileOpResult CProfileList::Add() {
  if (Count() >= kMaxProfiles) return result(ProfileOpStatus::kLimitReached, kMsgProfileLimit);
  std::string name = first_free_numbered_name(Names(), "profile");
  return AppendProfile(name, DefaultDocument(), true);
}

ProfileOpResult CProfileList::Copy() {
  if (Count() >= kMaxProfiles) return result(ProfileOpStatus::kLimitReached, kMsgProfileLimit);
  if (selected_ < 0 || selected_ >= Count()) return result(ProfileOpStatus::kNoSelection);
  std::vector<std::string> names = Names();
  // Copying "Game" gives "Game copy", and copying it again gives "Game copy copy".
  std::string name = names[static_cast<std::size_t>(selected_)] + " copy";
  while (name_taken(names, name)) name += " copy";
  Json::Value source = read_json_file(DocumentPath(IdentifierAt(selected_)));
  // A source document that cannot be read is copied as the factory profile, never as an
  // empty document.
  if (!source.isObject()) source = DefaultDocument();
  return AppendProfile(name, source, false);
}

ProfileOpResult CProfileList::Delete() {
  if (selected_ < 0 || selected_ >= Count()) return result(ProfileOpStatus::kNoSelection);
  if (Count() <= 1) return result(ProfileOpStatus::kLastProfile);
  int index = selected_;
  std::string id = IdentifierAt(index);
  Json::Value document = list_;
  Json::Value removed;
  document["profilelist"].removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
  // Deleting row 2 leads to row 1; deleting row 0 leads to row 0, which is then the former row 1.
  int next = index > 0 ? index - 1 : 0;
  document["profileselect"] = next;
  // The list goes first: if this write fails, the profile is still listed and its document is
  // untouched.
  if (!WriteList(document)) return result(ProfileOpStatus::kWriteFailed);
  std::error_code ec;
  fs::remove(DocumentPath(id), ec);
  // Until the caller selects the returned row, operations on the selected row answer kNoSelection,
  // and active_ still holds the deleted identifier.
  selected_ = -1;
  ProfileOpResult r;
  r.index = next;
  return r;
}

ProfileOpResult CProfileList::Rename(std::string_view new_name) {
  if (selected_ < 0 || selected_ >= Count()) return result(ProfileOpStatus::kNoSelection);
  if (is_blank_name(new_name)) return result(ProfileOpStatus::kNameBlank, kMsgNameBlank);
  if (name_taken(Names(), new_name, selected_))
    return result(ProfileOpStatus::kNameTaken, kMsgNameTaken);
  std::string name(new_name);
  Json::Value document = list_;
  document["profilelist"][static_cast<Json::ArrayIndex>(selected_)]["profilename"] = name;
  if (!WriteList(document)) return result(ProfileOpStatus::kWriteFailed);
  // The name is kept twice; ProfilesInFolder takes it from the document when the list has to be
  // rebuilt.
  fs::path path = DocumentPath(IdentifierAt(selected_));
  Json::Value profile = read_json_file(path);
  if (profile.isObject()) {
    profile["profilename"] = name;
    write_json_file(path, profile);
  }
  ProfileOpResult r;
  r.index = selected_;
  r.name = name;
  return r;
}

// Puts the factory document under the same name and identifier, so the list needs no change.
ProfileOpResult CProfileList::Reset() {
  if (selected_ < 0 || selected_ >= Count()) return result(ProfileOpStatus::kNoSelection);
  std::string id = IdentifierAt(selected_);
  Json::Value profile = DefaultDocument();
  set_names(profile, NameAt(selected_), id);
  if (device_type_ == kHeadsetType) {
    // The user's own equaliser presets survive a reset; they live in the device entry.
    Json::Value current = read_json_file(DocumentPath(id));
    const Json::Value* devices = array_member(current, "Device");
    const Json::Value* entry = devices ? element(*devices, 0) : nullptr;
    if (entry && entry->isObject()) {
      Json::Value& target = ensure_object_element(ensure_array(profile, "Device"), 0);
      // A section absent from the current document leaves the factory's version in place.
      for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        if (const Json::Value* section = member(*entry, key)) target[key] = *section;
      }
    }
  }
  if (!write_json_file(DocumentPath(id), profile)) return result(ProfileOpStatus::kWriteFailed);
  ProfileOpResult r;
  r.index = selected_;
  return r;
}

ProfileOpResult CProfileList::Import(const fs::path& path) {
  if (Count() >= kMaxProfiles) return result(ProfileOpStatus::kLimitReached, kMsgProfileLimit);
  Json::Value profile = read_json_file(path);
  if (!member(profile, "profilename") || !member(profile, "profileUUID"))
    return result(ProfileOpStatus::kIgnored);
  std::vector<std::string> names = Names();
  // The new name comes from the file, not from the "profilename" inside it: "Game.json" is listed
  // as "Game". AppendProfile then overwrites both members checked above.
  std::string name = base_name_without_extension(path.string());
  if (is_blank_name(name)) name = first_free_numbered_name(names, "profile");
  for (int k = 1; name_taken(names, name); ++k) name += "(" + std::to_string(k) + ")";
  return AppendProfile(name, profile, false);
}

ProfileOpResult CProfileList::Export(const fs::path& path) {
  if (selected_ < 0 || selected_ >= Count()) return result(ProfileOpStatus::kNoSelection);
  Json::Value profile = read_json_file(DocumentPath(IdentifierAt(selected_)));
  if (!profile.isObject()) return result(ProfileOpStatus::kDocumentMissing);
  if (!write_json_file(path, profile)) return result(ProfileOpStatus::kWriteFailed);
  ProfileOpResult r;
  r.index = selected_;
  return r;
}

// The first list of each result is hidden and the second shown; a type without a case, such as 2,
// gets two empty lists.
OptionTabVisibility CProfileList::OptionTabs(int device_type) {
  switch (device_type) {
    case 1:
      return {{"cursor_Op_tab"}, {}};
    case 3:
    case 5:
      return {{"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"}, {}};
    case 4:
      return {{"cursor_Op_tab", "macro_Op_tab", "key_Op_tab"}, {}};
    case 7:
      return {{"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"},
              {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}};
    default:
      return {};
  }
}

void ProfileSelectionDelay::Request(int index, Clock::time_point now) {
  pending_ = index;
  since_ = now;
}

// The caller has to poll this. With requests at 0 and 300 ms, a call at 500 ms returns nothing and
// one at 700 ms returns the second row, once.
std::optional<int> ProfileSelectionDelay::Due(Clock::time_point now) {
  if (!pending_ || now - since_ < kDelay) return std::nullopt;
  auto index = pending_;
  pending_.reset();
  return index;
}

}  // namespace zova
