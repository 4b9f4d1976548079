/*
 * Converts between the music settings document and a MusicSettings value, and picks which stored
 * copy to use. load_music_settings tries the user file, then the default file, then built_in, and
 * saves a usable default copy as the user file. Reading goes through parse_music_settings and
 * writing through music_settings_document, so both must agree on the member names built by key.
 * Nothing is cached between calls.
 */
#include "store/music_settings.h"

#include <algorithm>

#include "store/json_file.h"

namespace zova::store {
namespace {

constexpr const char* kDevice = "Device";
constexpr const char* kAudioLightInfo = "AudioLightInfo";
constexpr const char* kSelected = "nAudioStyle";

std::string key(const char* stem, int index) {
  return std::string(stem) + std::to_string(index);
}

// Values are adjusted rather than refused: 12 reads as 9, -3 as 0, and a missing or non-numeric
// member as 0.
int level_of(const Json::Value& info, const std::string& name) {
  const Json::Value& v = info[name];
  if (!v.isNumeric()) return 0;
  return std::clamp(v.asInt(), 0, kMusicLevelMax);
}

MusicSettings built_in() {
  MusicSettings s;
  for (int i = 0; i < kMusicStyleCount; ++i)
    s.styles[static_cast<std::size_t>(i)].name = default_style_name(i);
  return s;
}

}  // namespace

std::string default_style_name(int style) {
  static const char* const kNames[kMusicStyleCount] = {"第一组", "第二组", "第三组", "第四组"};
  return kNames[std::clamp(style, 0, kMusicStyleCount - 1)];
}

bool parse_music_settings(const Json::Value& document, MusicSettings& out) {
  // The object test must come first, as jsoncpp does not allow member lookup on an array or a
  // string.
  if (!document.isObject() || !document[kDevice].isArray() || document[kDevice].empty())
    return false;
  const Json::Value& info = document[kDevice][0][kAudioLightInfo];
  if (!info.isObject()) return false;
  // Filled separately and assigned at the end, so a refused document leaves `out` unchanged.
  MusicSettings s;
  s.selected = info[kSelected].isNumeric()
                   ? std::clamp(info[kSelected].asInt(), 0, kMusicStyleCount - 1)
                   : 0;
  for (int i = 0; i < kMusicStyleCount; ++i) {
    MusicStyle& style = s.styles[static_cast<std::size_t>(i)];
    // Name members count from 1 but level members from 0: the first style uses nStyleName1 with
    // nStyleR0, nStyleG0 and nStyleB0.
    const Json::Value& name = info[key("nStyleName", i + 1)];
    style.name =
        name.isString() && !name.asString().empty() ? name.asString() : default_style_name(i);
    style.red = level_of(info, key("nStyleR", i));
    style.green = level_of(info, key("nStyleG", i));
    style.blue = level_of(info, key("nStyleB", i));
  }
  out = s;
  return true;
}

Json::Value music_settings_document(const MusicSettings& settings) {
  Json::Value info(Json::objectValue);
  info[kSelected] = settings.selected;
  for (int i = 0; i < kMusicStyleCount; ++i) {
    const MusicStyle& style = settings.styles[static_cast<std::size_t>(i)];
    info[key("nStyleName", i + 1)] = style.name;
    info[key("nStyleR", i)] = style.red;
    info[key("nStyleG", i)] = style.green;
    info[key("nStyleB", i)] = style.blue;
  }
  Json::Value device(Json::objectValue);
  device[kAudioLightInfo] = info;
  Json::Value doc(Json::objectValue);
  doc[kDevice].append(device);
  return doc;
}

MusicSettings load_music_settings(const std::filesystem::path& user_file,
                                  const std::filesystem::path& default_file, bool* ok) {
  MusicSettings s = built_in();
  if (ok) *ok = true;
  if (parse_music_settings(read_json_file(user_file), s)) return s;
  std::error_code ec;
  // Must run before the save below, which replaces the user file.
  if (std::filesystem::exists(user_file, ec)) keep_broken_copy(user_file);
  if (parse_music_settings(read_json_file(default_file), s)) {
    // The result is ignored: the default settings are returned even when they could not be stored.
    save_music_settings(user_file, s);
    return s;
  }
  if (ok) *ok = false;
  return built_in();
}

bool save_music_settings(const std::filesystem::path& user_file, const MusicSettings& settings) {
  std::error_code ec;
  std::filesystem::create_directories(user_file.parent_path(), ec);
  return write_json_file(user_file, music_settings_document(settings));
}

}  // namespace zova::store
