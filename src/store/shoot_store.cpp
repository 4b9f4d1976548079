/*
 * Keeps one JSON file of shot events per gun and turns it into editable values or device bytes.
 * ReadShot and WriteShot address a shot by its block of six events, while Reset, Import and Export
 * copy whole files without looking inside. No document is cached: each call reads the gun's file
 * again, so a written change shows in the next read. EnsureFiles is the step that detects unusable
 * files and replaces them with the defaults.
 */
#include "store/shoot_store.h"

#include <algorithm>

#include "store/json_access.h"
#include "store/json_file.h"
#include "store/macro_store.h"

namespace zova {
namespace fs = std::filesystem;
using namespace zova::store;

namespace {

bool valid_gun(int gun) {
  return gun >= 0 && gun < kGunCount;
}

Json::Value shot_event(bool down, int button, int delay, int type) {
  MacroEvent e;
  e.type = type;
  e.button = button;
  e.down = down;
  e.delay = delay;
  return macro_event_to_json(e, false);
}

}  // namespace

CShootStore::CShootStore(fs::path folder, fs::path default_folder)
    : folder_(std::move(folder)), default_folder_(std::move(default_folder)) {}

std::string CShootStore::FileName(int gun) {
  return "ShootData_" + std::to_string(gun) + ".Shoot";
}

fs::path CShootStore::GunPath(int gun) const {
  return folder_ / FileName(gun);
}

fs::path CShootStore::DefaultGunPath(int gun) const {
  return default_folder_ / FileName(gun);
}

int CShootStore::EnsureFiles() {
  int failed = 0;
  for (int gun = 0; gun < kGunCount; ++gun) {
    auto bytes = read_file_bytes(GunPath(gun));
    // A file that parses to JSON null counts as unusable too.
    if (bytes && !parse_json(*bytes).isNull()) continue;
    // A damaged file is kept beside the reset one; a missing or empty one has nothing to keep.
    if (bytes && !bytes->empty()) keep_broken_copy(GunPath(gun));
    // A failed copy is counted and the loop goes on, so one missing default does not keep the
    // other guns from being repaired.
    if (!Reset(gun)) ++failed;
  }
  return failed;
}

std::optional<ShotValues> CShootStore::ReadShot(int gun, int shot) const {
  if (!valid_gun(gun) || shot < 0 || shot >= kShotsPerGun) return std::nullopt;
  Json::Value document = read_json_file(GunPath(gun));
  ShotValues v;
  const Json::Value* events = array_member(document, "Events");
  if (!events) return v;
  // Shot 2 starts at event 12, so its horizontal move is event 14 and its vertical move event 15.
  auto first = static_cast<Json::ArrayIndex>(kEventsPerShot * shot);
  const Json::Value* horizontal = element(*events, first + 2);
  const Json::Value* vertical = element(*events, first + 3);
  if (horizontal) {
    MacroEvent h = macro_event_from_json(*horizontal);
    v.left = h.down;
    v.horizontal = h.button;
  }
  if (vertical) {
    MacroEvent e = macro_event_from_json(*vertical);
    v.up = e.down;
    v.vertical = e.button;
    // The event's delay is compared as 64 bits; clamping first keeps the narrowing to int from
    // wrapping.
    v.delay = static_cast<int>(std::clamp<std::int64_t>(e.delay, INT32_MIN, INT32_MAX));
  }
  return v;
}

bool CShootStore::WriteShot(int gun, int shot, const ShotValues& values) {
  if (!valid_gun(gun) || shot < 0 || shot >= kShotsPerGun) return false;
  // The whole document is loaded and written back, which is what preserves the members and shots
  // not touched here.
  Json::Value document = read_json_file(GunPath(gun));
  Json::Value& events = ensure_array(document, "Events");
  int h = std::clamp(values.horizontal, 0, kMaxShotDistance);
  int v = std::clamp(values.vertical, 0, kMaxShotDistance);
  int delay = std::clamp(values.delay, 0, kMaxShotDelay);
  auto first = static_cast<Json::ArrayIndex>(kEventsPerShot * shot);
  // JsonCpp grows an array when an index past its end is assigned: writing shot 1 into an empty
  // array gives 12 entries, the first six null.
  events[first + 0] = shot_event(true, 1, 10, kEventMouseButton);
  events[first + 1] = shot_event(false, 1, 0, kEventMouseButton);
  events[first + 2] = shot_event(values.left, h, 5, kEventMoveX);
  events[first + 3] = shot_event(values.up, v, delay, kEventMoveY);
  // The closing moves repeat the directions with zero distance and delay; ReadShot takes nothing
  // from them.
  events[first + 4] = shot_event(values.left, 0, 0, kEventMoveX);
  events[first + 5] = shot_event(values.up, 0, 0, kEventMoveY);
  return write_json_file(GunPath(gun), document);
}

bool CShootStore::Reset(int gun) {
  return valid_gun(gun) && copy_file_atomic(DefaultGunPath(gun), GunPath(gun));
}

bool CShootStore::Import(int gun, const fs::path& path) {
  return valid_gun(gun) && copy_file_atomic(path, GunPath(gun));
}

bool CShootStore::Export(int gun, const fs::path& path) const {
  return valid_gun(gun) && copy_file_atomic(GunPath(gun), path);
}

std::vector<MacroEvent> CShootStore::Events(int gun) const {
  std::vector<MacroEvent> out;
  if (!valid_gun(gun)) return out;
  Json::Value document = read_json_file(GunPath(gun));
  const Json::Value* events = array_member(document, "Events");
  if (!events) return out;
  // Reads at most 30 * 6 = 180 entries; a longer array is cut there and a shorter one gives fewer
  // events.
  Json::ArrayIndex n = std::min<Json::ArrayIndex>(events->size(), kShotsPerGun * kEventsPerShot);
  for (Json::ArrayIndex i = 0; i < n; ++i) out.push_back(macro_event_from_json((*events)[i]));
  return out;
}

std::vector<std::array<std::uint8_t, 4>> CShootStore::DeviceEvents(int gun) const {
  std::vector<std::array<std::uint8_t, 4>> bytes;
  for (const MacroEvent& event : Events(gun)) bytes.push_back(macro_event_device_bytes(event));
  return bytes;
}

}  // namespace zova
