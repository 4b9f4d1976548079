/*
 * Models the headset chip's configuration as a map from endpoint id and property name to a 32-bit
 * integer, backed by a JSON file. ConfLibInit must come first, since property calls fail until it
 * has filled the map, and CreateDeviceList must precede the endpoint queries. A write is decoded,
 * offered to the audio sink, stored, saved unless a batch is open, and then reported to the
 * callback. Reads answer from constants or the map and never ask the sink.
 */
#include "models/headset/os_conf_lib.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/json_file.h"

namespace zova::models {
namespace {

// The level range of the microphone and of monitoring: 0..100 in steps of 1.
constexpr std::int32_t kLevelMin = 0;
constexpr std::int32_t kLevelMax = 100;
constexpr std::int32_t kLevelStep = 1;

struct FixedValue {
  const char* name;
  std::int32_t value;
};
// Answers that do not depend on the endpoint. They are looked up before the stored values, so a
// stored value of the same name could not hide them.
constexpr FixedValue kRangeProperties[] = {
    {"GetMaxVol", kLevelMax},   {"GetMinVol", kLevelMin},   {"GetVolStep", kLevelStep},
    {"GetAAMaxVol", kLevelMax}, {"GetAAMinVol", kLevelMin}, {"GetAAVolStep", kLevelStep},
};

// A "ScalarControl" property and the level it sets.
struct ScalarLevel {
  const char* scalar;
  const char* level;
};
constexpr ScalarLevel kScalarLevels[] = {
    {"VolumeScalarControl", "VolumeControl"},
    {"AAVolumeScalarControl", "AAVolumeControl"},
};

// What a fresh microphone endpoint holds: full level, not muted, monitoring off.
constexpr FixedValue kMicrophoneDefaults[] = {
    {"VolumeControl", kLevelMax},
    {"MuteControl", 0},
    {"AAVolumeControl", 0},
    {"AAMuteControl", 1},
};

// Null means the name is no scalar property, and the caller then treats it as a plain integer one.
const ScalarLevel* scalar_level(const std::string& name) {
  for (const ScalarLevel& s : kScalarLevels) {
    if (name == s.scalar) return &s;
  }
  return nullptr;
}

// Property names become map keys and JSON member names, so only non-empty text of the characters
// 1..0x7E passes. That makes the narrowing cast lossless and lets write() widen the name again
// character by character.
bool to_ascii(std::u16string_view text, std::string& out) {
  out.clear();
  for (char16_t c : text) {
    if (c == 0 || c > 0x7E) return false;
    out.push_back(static_cast<char>(c));
  }
  return !out.empty();
}

// Clearing the whole buffer first removes the caller's old bytes and ends the text with a zero. At
// most 1023 bytes are copied, so that zero always remains.
void put_text(ConfBuffer& buffer, const std::string& text) {
  buffer.fill(0);
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
}

std::string fraction_text(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", fraction);
  return text;
}

}  // namespace

// The ids 1 and 2 are non-zero because the test sound uses 0 for no endpoint. The microphone's
// feature text begins with the bit as decimal: 0x20000 becomes "131072,0,0,0,0,0,0".
ConfChipDescription headset_chip() {
  ConfChipDescription chip;
  chip.endpoints.push_back({kConfRender, {1, kConfTypeSpeaker, 0, 1}, "1,0,0,0,0,0,0"});
  chip.endpoints.push_back({kConfCapture,
                            {2, kConfTypeMicrophone, 0, 1},
                            std::to_string(kConfMagicVoiceFeature) + ",0,0,0,0,0,0"});
  return chip;
}

ConfBuffer conf_int_buffer(std::int32_t value) {
  ConfBuffer buffer{};
  std::memcpy(buffer.data(), &value, sizeof value);
  return buffer;
}

ConfBuffer conf_float_buffer(float value) {
  ConfBuffer buffer{};
  std::memcpy(buffer.data(), &value, sizeof value);
  return buffer;
}

// strnlen stops at the buffer's end, so a buffer without any zero byte yields 1024 characters and
// is not read past.
std::string conf_buffer_text(const ConfBuffer& buffer) {
  const auto* begin = reinterpret_cast<const char*>(buffer.data());
  return std::string(begin, strnlen(begin, buffer.size()));
}

OsConfLib::OsConfLib(ConfChipDescription chip, std::filesystem::path state_file)
    : chip_(std::move(chip)), state_file_(std::move(state_file)) {}

// Defaults go in before the file is read, so a property the file lacks keeps its default. A
// repeated call rebuilds the map in the same way. The sink hears nothing here;
// restore_monitoring() does that part.
int OsConfLib::ConfLibInit() {
  set_defaults();
  load();
  ready_ = true;
  return kConfOk;
}

// The values, the callback and the sink stay in place; only the readiness, the list and the test
// sound are reset.
int OsConfLib::ConfLibUnInit() {
  ready_ = false;
  listed_ = false;
  test_sound_endpoint_ = 0;
  return kConfOk;
}

int OsConfLib::CreateDeviceList() {
  if (!ready_) return kConfNotReady;
  listed_ = true;
  return kConfOk;
}

// The count is zeroed before the readiness test, so a caller that ignores the result code still
// sees no devices.
int OsConfLib::GetDeviceCount(int flow, int* count) const {
  if (count == nullptr) return kConfBadArgument;
  *count = 0;
  if (!listed_) return kConfNotReady;
  for (const auto& ep : chip_.endpoints) {
    if (ep.flow == flow) ++*count;
  }
  return kConfOk;
}

int OsConfLib::GetDeviceById(int flow, int index, ConfDeviceRecord* record) const {
  if (record == nullptr) return kConfBadArgument;
  if (!listed_) return kConfNotReady;
  int seen = 0;
  for (const auto& ep : chip_.endpoints) {
    if (ep.flow != flow) continue;
    // The index counts only endpoints of the requested flow: with the headset chip, capture index
    // 0 is the microphone although it is the second entry. A negative index matches nothing and
    // ends as a bad argument.
    if (seen++ == index) {
      *record = ep.record;
      return kConfOk;
    }
  }
  return kConfBadArgument;
}

// Only the id is compared, so a caller's record with another state or type still finds its
// endpoint.
const ConfChipDescription::Endpoint* OsConfLib::endpoint(const ConfDeviceRecord& device) const {
  for (const auto& ep : chip_.endpoints) {
    if (ep.record.id == device.id) return &ep;
  }
  return nullptr;
}

int OsConfLib::PropertyControl(ConfDeviceRecord device, std::u16string_view property, ConfBuffer* a,
                               const ConfBuffer* /*b*/, int read_write) {
  if (!ready_) return kConfNotReady;
  const ConfChipDescription::Endpoint* ep = endpoint(device);
  std::string name;
  if (ep == nullptr || a == nullptr || !to_ascii(property, name)) return kConfBadArgument;
  if (read_write == 0) return read(*ep, name, *a);
  if (read_write == 1) return write(*ep, name, *a);
  return kConfBadArgument;
}

// Names are tried in the order features, range constants, scalar levels, stored values. A property
// that was never stored, loaded or given a default fails. A scalar read divides the stored level
// by 100, so 26 comes back as "0.26".
int OsConfLib::read(const ConfChipDescription::Endpoint& ep, const std::string& name,
                    ConfBuffer& a) const {
  if (name == "GetSupportFeature") {
    put_text(a, ep.features);
    return kConfOk;
  }
  for (const FixedValue& f : kRangeProperties) {
    if (name == f.name) {
      put_text(a, std::to_string(f.value));
      return kConfOk;
    }
  }
  if (const ScalarLevel* s = scalar_level(name)) {
    const auto it = values_.find({ep.record.id, s->level});
    if (it == values_.end()) return kConfFailed;
    put_text(a, fraction_text(static_cast<double>(it->second) / kLevelMax));
    return kConfOk;
  }
  const auto it = values_.find({ep.record.id, name});
  if (it == values_.end()) return kConfFailed;
  put_text(a, std::to_string(it->second));
  return kConfOk;
}

int OsConfLib::write(const ConfChipDescription::Endpoint& ep, const std::string& name,
                     const ConfBuffer& a) {
  // The "Get" prefix marks the read-only answers, so no write can create a stored value under such
  // a name. Any other name is accepted, known or not.
  if (writes_fail_ || name.rfind("Get", 0) == 0) return kConfFailed;
  std::string target = name;
  std::int32_t value = 0;
  if (const ScalarLevel* s = scalar_level(name)) {
    float fraction = 0;
    std::memcpy(&fraction, a.data(), sizeof fraction);
    // The finite test is needed for NaN, which would pass both comparisons and then reach lround.
    if (!std::isfinite(fraction) || fraction < 0.0f || fraction > 1.0f) return kConfFailed;
    target = s->level;
    // Rounding rather than truncating keeps the intended step: 0.29 as a float lies slightly below
    // 0.29, so times 100 it would truncate to 28, while lround gives 29.
    value = static_cast<std::int32_t>(std::lround(static_cast<double>(fraction) * kLevelMax));
  } else {
    std::memcpy(&value, a.data(), sizeof value);
  }
  // The sink is asked before the map changes, so a refusal leaves the old value in place. It is
  // asked even when the value is unchanged, which brings an audio system that has drifted back in
  // line.
  if (!sink_accepts(ep.record.id, target, value)) return kConfFailed;
  const Key key{ep.record.id, target};
  const auto it = values_.find(key);
  const bool changed = it == values_.end() || it->second != value;
  values_[key] = value;
  if (changed && batch_) {
    dirty_ = true;
  } else if (changed && !save()) {
    return kConfFailed;
  }
  // The callback gets the name the caller wrote, so a scalar write is reported as
  // "VolumeScalarControl" and not as the level it set. Inside a batch it runs at once, before the
  // file is saved.
  if (changed && callback_) {
    const std::u16string wide(name.begin(), name.end());
    callback_(ep.record, wide);
  }
  return kConfOk;
}

std::int32_t OsConfLib::stored_or(std::int32_t endpoint, const std::string& name,
                                  std::int32_t fallback) const {
  const auto it = values_.find({endpoint, name});
  return it == values_.end() ? fallback : it->second;
}

bool OsConfLib::restore_monitoring() const {
  bool accepted = true;
  for (const auto& ep : chip_.endpoints) {
    if (ep.record.type != kConfTypeMicrophone) continue;
    const std::int32_t level = stored_or(ep.record.id, "AAVolumeControl", 0);
    // The sink call stands left of the && so that it runs for each microphone even after an
    // earlier refusal. The level alone is enough, because the sink call for it also passes the
    // stored switch.
    accepted = sink_accepts(ep.record.id, "AAVolumeControl", level) && accepted;
  }
  return accepted;
}

bool OsConfLib::sink_accepts(std::int32_t endpoint, const std::string& name,
                             std::int32_t value) const {
  if (!sink_) return true;
  auto fraction = [](std::int32_t level) {
    return static_cast<float>(level) / static_cast<float>(kLevelMax);
  };
  if (name == "VolumeControl") return sink_->microphone_level(fraction(value));
  if (name == "MuteControl") return sink_->microphone_mute(value != 0);
  // Monitoring is one control outside: a switch or a level change hands over both.
  if (name == "AAVolumeControl") {
    // Mute is the inverse of the sink's on flag. With AAMuteControl stored as 0, writing level 40
    // hands over (true, 0.4); writing mute 1 afterwards hands over (false, 0.4). A missing switch
    // counts as muted.
    return sink_->monitoring(stored_or(endpoint, "AAMuteControl", 1) == 0, fraction(value));
  }
  if (name == "AAMuteControl") {
    return sink_->monitoring(value == 0, fraction(stored_or(endpoint, "AAVolumeControl", 0)));
  }
  return true;
}

// A batch in which no value changed returns true without writing the file.
bool OsConfLib::end_batch() {
  batch_ = false;
  if (!dirty_) return true;
  dirty_ = false;
  return save();
}

int OsConfLib::RegisterCallbackFunction(ChangeCallback callback) {
  callback_ = std::move(callback);
  return kConfOk;
}

int OsConfLib::ShowAsioPanel() {
  return kConfFailed;  // the chip has no ASIO driver
}

// Only render endpoints qualify. The call records which endpoint is playing, and stopping a
// different endpoint leaves that record alone.
int OsConfLib::PlayTestSound(ConfDeviceRecord device) {
  if (!ready_) return kConfNotReady;
  const ConfChipDescription::Endpoint* ep = endpoint(device);
  if (ep == nullptr || ep->flow != kConfRender) return kConfBadArgument;
  test_sound_endpoint_ = device.id;
  return kConfOk;
}

int OsConfLib::StopTestSound(ConfDeviceRecord device) {
  if (!ready_) return kConfNotReady;
  if (device.id == test_sound_endpoint_) test_sound_endpoint_ = 0;
  return kConfOk;
}

int OsConfLib::CloseTestSound(ConfDeviceRecord device) {
  return StopTestSound(device);
}

// Endpoints that are not microphones start with no values, so reading a level from the speaker
// fails until one is written or loaded.
void OsConfLib::set_defaults() {
  values_.clear();
  for (const auto& ep : chip_.endpoints) {
    if (ep.record.type != kConfTypeMicrophone) continue;
    for (const FixedValue& f : kMicrophoneDefaults) values_[{ep.record.id, f.name}] = f.value;
  }
}

// The file: {"endpoints": {"<id>": {"<property>": value, ...}, ...}}. Values of endpoints the
// chip does not have and members that are no 32-bit integers are ignored.
void OsConfLib::load() {
  // The object tests come before any member access, because JsonCpp's lookup by name is meant for
  // objects or null. A missing member reads as null, fails the next test and leaves the defaults
  // standing.
  const Json::Value document = store::read_json_file(state_file_);
  if (!document.isObject() || !document["endpoints"].isObject()) return;
  const Json::Value& endpoints = document["endpoints"];
  for (const auto& ep : chip_.endpoints) {
    const Json::Value& stored = endpoints[std::to_string(ep.record.id)];
    if (!stored.isObject()) continue;
    for (const std::string& name : stored.getMemberNames()) {
      const Json::Value& v = stored[name];
      if (v.isInt()) values_[{ep.record.id, name}] = v.asInt();
    }
  }
}

// An empty path means the state lives in memory only, which counts as success. Otherwise the whole
// map is written each time, grouped by endpoint id.
bool OsConfLib::save() const {
  if (state_file_.empty()) return true;
  Json::Value document(Json::objectValue);
  Json::Value& endpoints = document["endpoints"];
  endpoints = Json::Value(Json::objectValue);
  for (const auto& [key, value] : values_) endpoints[std::to_string(key.first)][key.second] = value;
  return store::write_json_file(state_file_, document);
}

}  // namespace zova::models
