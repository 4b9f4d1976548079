/*
 * Keeps a macro library as one index document in memory plus one event file per macro, and repairs
 * key records when a macro goes away. Load fills index_, in which the other methods look macros up
 * by position. Index changes follow one path: copy index_, edit the copy, pass it to WriteIndex,
 * and touch selected_ only after that has succeeded. Positions shift on deletion, so
 * delete_macro_with_renumbering pairs DeleteSelected with renumber_macro_references over the
 * stored and current profiles.
 */
#include "store/macro_store.h"

#include <algorithm>
#include <system_error>

#include "platform/atomic_file.h"
#include "store/json_access.h"
#include "store/json_file.h"
#include "store/names.h"
#include "store/profile_data.h"

namespace zova {
namespace fs = std::filesystem;
using namespace zova::store;

namespace {

// Bounds what ReadEvents takes from a file. SaveEvents has its own, lower limit, so a list that
// was read is not necessarily one that can be saved.
constexpr Json::ArrayIndex kMaxEventsRead = 65536;

MacroOpResult status_result(MacroOpStatus status, const char* message = "") {
  MacroOpResult r;
  r.status = status;
  r.message_key = message;
  return r;
}

// Out-of-range delays settle at the nearer end: -5 becomes 0 and 70000 becomes 65535. This is what
// lets macro_event_device_bytes narrow the result to 16 bits.
std::int64_t clamp_delay(std::int64_t delay) {
  return std::clamp<std::int64_t>(delay, 0, 65535);
}

}  // namespace

MacroEvent macro_event_from_json(const Json::Value& value) {
  MacroEvent e;
  e.type = static_cast<int>(static_cast<std::int32_t>(int_member(value, "Type")));
  e.button = static_cast<int>(static_cast<std::int32_t>(int_member(value, "Button")));
  e.down = string_member(value, "Action") == "down";
  // A text delay is tried first, then an integer, then 0. Nothing is clamped here, so an
  // out-of-range delay stays in the event until one of the two conversions below handles it.
  const Json::Value* delay = member(value, "Delay");
  if (auto text = string_of(delay)) {
    e.delay = decimal_text_value(*text);
  } else {
    e.delay = integer_of(delay).value_or(0);
  }
  return e;
}

Json::Value macro_event_to_json(const MacroEvent& event, bool delay_as_text) {
  Json::Value v(Json::objectValue);
  v["Action"] = event.down ? "down" : "up";
  v["Button"] = event.button;
  std::int64_t delay = clamp_delay(event.delay);
  if (delay_as_text) {
    v["Delay"] = std::to_string(delay);
  } else {
    v["Delay"] = static_cast<int>(delay);
  }
  v["Type"] = event.type;
  return v;
}

// For example, type 10, button 4, down, delay 300 gives the bytes 2C 01 8A 04: 300 is 0x012C with
// its low byte first, and 0x0A gains bit 7.
std::array<std::uint8_t, 4> macro_event_device_bytes(const MacroEvent& event) {
  auto delay = static_cast<std::uint16_t>(clamp_delay(event.delay));
  bool move = event.type == kEventMoveX || event.type == kEventMoveY;
  // A move of 300 is held at 255, while for other types only the low byte is kept, so 300 would
  // become 44.
  auto button =
      static_cast<std::uint8_t>(move ? std::clamp(event.button, 0, 255) : (event.button & 0xFF));
  return {static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8),
          static_cast<std::uint8_t>((event.type & 0x7F) | (event.down ? 0x80 : 0)), button};
}

// ---- index -----------------------------------------------------------------------------------

CMacroStore::CMacroStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path CMacroStore::IndexPath() const {
  return folder_ / kIndexFileName;
}

Json::Value& CMacroStore::Entries() {
  return ensure_array(index_, "MacroInfo");
}

const Json::Value& CMacroStore::Entries() const {
  // Static, so the returned reference stays valid after the call when the index has no list.
  static const Json::Value kEmpty(Json::arrayValue);
  const Json::Value* entries = array_member(index_, "MacroInfo");
  return entries ? *entries : kEmpty;
}

bool CMacroStore::Load() {
  auto bytes = read_file_bytes(IndexPath());
  Json::Value document = bytes ? parse_json(*bytes) : Json::Value();
  // An absent "MacroInfo" is accepted as an empty library, but one that is not an array makes the
  // whole document unusable.
  bool usable = document.isObject() &&
                (!member(document, "MacroInfo") || array_member(document, "MacroInfo"));
  // The copy is taken now because the next WriteIndex replaces the file. A missing or zero-length
  // file has nothing to keep.
  if (bytes && !bytes->empty() && !usable) keep_broken_copy(IndexPath());
  // index_ is replaced on failure too, by an empty object, so no macros from an earlier Load
  // remain.
  index_ = usable ? document : Json::Value(Json::objectValue);
  selected_ = -1;
  return usable;
}

int CMacroStore::Count() const {
  return static_cast<int>(Entries().size());
}

// Position k in the result is macro index k; Rename relies on this when it passes selected_ to
// name_taken as the entry to skip.
std::vector<std::string> CMacroStore::Names() const {
  std::vector<std::string> names;
  for (const Json::Value& entry : Entries()) names.push_back(string_member(entry, "MacroName"));
  return names;
}

std::string CMacroStore::NameAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return string_member(Entries()[static_cast<Json::ArrayIndex>(index)], "MacroName");
}

std::string CMacroStore::GuidAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return string_member(Entries()[static_cast<Json::ArrayIndex>(index)], "Guid");
}

// GuidAt gives an empty string for an index out of range and is_plain_file_stem refuses it, so one
// test covers both cases.
fs::path CMacroStore::EventFilePath(int index) const {
  std::string guid = GuidAt(index);
  if (!is_plain_file_stem(guid)) return {};
  return folder_ / (guid + ".mac");
}

bool CMacroStore::Select(int index) {
  // -1 is accepted and clears the selection.
  if (index < -1 || index >= Count()) return false;
  selected_ = index;
  return true;
}

// Retries until the identifier is neither listed nor the stem of an existing ".mac" file. The disk
// check matters because an event file can outlive its entry, for instance when DeleteSelected
// could not remove it. Each retry gets a later timestamp.
std::string CMacroStore::NewIdentifier() const {
  for (;;) {
    std::string id = new_timestamp_identifier();
    bool listed = false;
    for (const Json::Value& entry : Entries())
      listed = listed || string_member(entry, "Guid") == id;
    std::error_code ec;
    if (!listed && !fs::exists(folder_ / (id + ".mac"), ec)) return id;
  }
}

// Disk first, memory second: index_ takes the new document only once it is stored, so callers must
// pass an edited copy and never edit index_ itself.
bool CMacroStore::WriteIndex(const Json::Value& document) {
  if (!write_json_file(IndexPath(), document)) return false;
  index_ = document;
  return true;
}

// Creates no event file. Until SaveEvents writes one, ReadEvents returns no events for the new
// macro and Export reports kUnreadable.
MacroOpResult CMacroStore::Add() {
  if (Count() >= kMaxMacros) return status_result(MacroOpStatus::kLimitReached, kMsgMacroLimit);
  std::string name = first_free_numbered_name(Names(), "macro_");
  Json::Value entry(Json::objectValue);
  entry["MacroName"] = name;
  entry["Guid"] = NewIdentifier();
  Json::Value document = index_;
  ensure_array(document, "MacroInfo").append(entry);
  if (!WriteIndex(document)) return status_result(MacroOpStatus::kWriteFailed);
  // Count() already includes the appended entry here, so the last row is the new macro.
  selected_ = Count() - 1;
  MacroOpResult r;
  r.name = name;
  r.index = selected_;
  return r;
}

MacroOpResult CMacroStore::Rename(std::string_view text) {
  if (selected_ < 0 || selected_ >= Count()) return status_result(MacroOpStatus::kNoSelection);
  if (is_blank_name(text)) {
    MacroOpResult r = status_result(MacroOpStatus::kNameBlank, kMsgMacroNameBlank);
    r.name = kMacroRenameBlankMarker;
    return r;
  }
  // The macro's own entry is skipped, so changing only the case of its name, such as "fire" to
  // "Fire", is allowed.
  if (name_taken(Names(), text, selected_)) {
    MacroOpResult r = status_result(MacroOpStatus::kNameTaken, kMsgMacroNameTaken);
    r.index = selected_;
    return r;
  }
  Json::Value document = index_;
  ensure_object_element(ensure_array(document, "MacroInfo"),
                        static_cast<Json::ArrayIndex>(selected_))["MacroName"] = std::string(text);
  if (!WriteIndex(document)) return status_result(MacroOpStatus::kWriteFailed);
  MacroOpResult r;
  r.name = std::string(text);
  r.index = selected_;
  return r;
}

MacroOpResult CMacroStore::DeleteSelected() {
  if (selected_ < 0 || selected_ >= Count()) return status_result(MacroOpStatus::kNoSelection);
  int index = selected_;
  // The path must be taken before WriteIndex; afterwards the same index would mean the next macro,
  // or none.
  fs::path events = EventFilePath(index);
  Json::Value document = index_;
  Json::Value removed;
  ensure_array(document, "MacroInfo").removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
  if (!WriteIndex(document)) return status_result(MacroOpStatus::kWriteFailed);
  // The event file goes only after the index no longer names it.
  if (!events.empty()) {
    std::error_code ec;
    fs::remove(events, ec);
  }
  selected_ = Count() > 0 ? 0 : -1;
  MacroOpResult r;
  // This is the old position, which renumber_macro_references needs; selected_ has already moved
  // on.
  r.index = index;
  return r;
}

// The bytes are copied without being parsed, so any "Guid" and "MacroName" inside the new file
// stay those of the source until SaveEvents rewrites it. Lookups go by the index entry instead.
MacroOpResult CMacroStore::Import(const fs::path& path) {
  if (path.empty()) return status_result(MacroOpStatus::kUnreadable);
  if (Count() >= kMaxMacros) return status_result(MacroOpStatus::kLimitReached, kMsgMacroLimit);
  auto bytes = read_file_bytes(path);
  if (!bytes) return status_result(MacroOpStatus::kUnreadable);
  std::vector<std::string> names = Names();
  std::string name = base_name_without_extension(path.string());
  if (is_blank_name(name)) name = first_free_numbered_name(names, "macro_");
  // Suffixes pile up rather than replace each other: with "a" and "a_1" taken, "a" becomes "a_1"
  // and then "a_1_2".
  for (int k = 1; name_taken(names, name); ++k) name += "_" + std::to_string(k);

  std::string guid = NewIdentifier();
  fs::path events = folder_ / (guid + ".mac");
  // The event file is written before the index names it, the reverse of the order in
  // DeleteSelected. If the index write then fails, the new file is removed again.
  if (!write_file_atomic(events, *bytes)) return status_result(MacroOpStatus::kWriteFailed);
  Json::Value entry(Json::objectValue);
  entry["MacroName"] = name;
  entry["Guid"] = guid;
  Json::Value document = index_;
  ensure_array(document, "MacroInfo").append(entry);
  if (!WriteIndex(document)) {
    std::error_code ec;
    fs::remove(events, ec);
    return status_result(MacroOpStatus::kWriteFailed);
  }
  selected_ = Count() - 1;
  MacroOpResult r;
  r.name = name;
  r.index = selected_;
  return r;
}

MacroOpResult CMacroStore::Export(const fs::path& path) const {
  if (selected_ < 0 || selected_ >= Count()) return status_result(MacroOpStatus::kNoSelection);
  fs::path events = EventFilePath(selected_);
  if (events.empty()) return status_result(MacroOpStatus::kUnreadable);
  auto bytes = read_file_bytes(events);
  if (!bytes) return status_result(MacroOpStatus::kUnreadable);
  if (!write_file_atomic(path, *bytes)) return status_result(MacroOpStatus::kWriteFailed);
  MacroOpResult r;
  r.index = selected_;
  return r;
}

// An empty result does not tell its causes apart: a bad index, an unusable Guid, a missing file
// and a file without an "Events" array look the same.
std::vector<MacroEvent> CMacroStore::ReadEvents(int index) const {
  std::vector<MacroEvent> events;
  fs::path path = EventFilePath(index);
  if (path.empty()) return events;
  Json::Value document = read_json_file(path);
  if (const Json::Value* list = array_member(document, "Events")) {
    Json::ArrayIndex n = std::min(list->size(), kMaxEventsRead);
    for (Json::ArrayIndex i = 0; i < n; ++i) events.push_back(macro_event_from_json((*list)[i]));
  }
  return events;
}

MacroOpResult CMacroStore::SaveEvents(int index, const std::vector<MacroEvent>& events) {
  if (index < 0 || index >= Count()) return status_result(MacroOpStatus::kNoSelection);
  if (events.size() > static_cast<std::size_t>(kMaxMacroEvents))
    return status_result(MacroOpStatus::kTooManyEvents, kMsgMacroTooManyEvents);
  fs::path path = EventFilePath(index);
  if (path.empty()) return status_result(MacroOpStatus::kWriteFailed);
  Json::Value document(Json::objectValue);
  Json::Value& list = document["Events"] = Json::Value(Json::arrayValue);
  for (const MacroEvent& e : events) list.append(macro_event_to_json(e, true));
  document["Guid"] = GuidAt(index);
  // The name is the one in the index at this moment. Rename changes the index only, so this copy
  // stays as it is until the next save.
  document["MacroName"] = NameAt(index);
  document["Version"] = kMacroFileVersion;
  if (!write_json_file(path, document)) return status_result(MacroOpStatus::kWriteFailed);
  MacroOpResult r;
  r.index = index;
  r.name = NameAt(index);
  return r;
}

// ---- references ------------------------------------------------------------------------------

bool macro_referenced(const std::vector<KeySlot>& slots, int index) {
  return std::any_of(slots.begin(), slots.end(), [index](const KeySlot& s) {
    return is_macro_category(s.current.category) && s.current.param1 == index;
  });
}

// With deleted = 2, a reference to 3 becomes 2, one to 1 stays, and one to 2 gets the factory
// record. Run it once per deletion: a second pass would shift the same references again.
bool renumber_macro_references(std::vector<KeySlot>& slots, int deleted) {
  bool changed = false;
  for (KeySlot& slot : slots) {
    if (!is_macro_category(slot.current.category)) continue;
    if (slot.current.param1 == deleted) {
      // Assigning the factory record overwrites the whole current record, so the key index is
      // saved first and put back.
      std::uint16_t key = slot.current.key_index;
      slot.current = slot.factory;
      slot.current.key_index = key;
      changed = true;
    } else if (slot.current.param1 > deleted) {
      --slot.current.param1;
      changed = true;
    }
  }
  return changed;
}

MacroDeleteOutcome delete_macro_with_renumbering(CMacroStore& store,
                                                 const std::vector<fs::path>& other_profiles,
                                                 CBasicProfiledata& scratch,
                                                 std::vector<KeySlot>& current_slots) {
  MacroDeleteOutcome outcome;
  MacroOpResult removed = store.DeleteSelected();
  outcome.status = removed.status;
  if (!removed.ok()) return outcome;
  int d = removed.index;
  outcome.deleted_index = d;
  for (const fs::path& path : other_profiles) {
    scratch.LoadSecondary(path);
    std::vector<KeySlot> slots = scratch.GetSecondaryKeyList();
    // A profile without affected references is not written at all.
    if (!renumber_macro_references(slots, d)) continue;
    scratch.SetSecondaryKeyList(slots);
    // A failed save is counted and the loop goes on, because the macro is already gone and the
    // remaining profiles still need the shift.
    if (!scratch.SaveSecondaryTo(path)) ++outcome.profiles_failed;
  }
  outcome.current_changed = renumber_macro_references(current_slots, d);
  return outcome;
}

}  // namespace zova
