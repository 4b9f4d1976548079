#pragma once
// The music settings document "AudioFile.json": four named colour styles (levels 0..9 per
// channel) and the selected one, in "Device"[0]."AudioLightInfo". The user copy lives in the user
// folder; when it is missing or unreadable the default copy is read and written there.

#include <json/json.h>

#include <array>
#include <filesystem>
#include <string>

namespace zova::store {

inline constexpr const char* kMusicSettingsFile = "AudioFile.json";
inline constexpr int kMusicStyleCount = 4;
inline constexpr int kMusicLevelMax = 9;

struct MusicStyle {
  std::string name;
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const MusicStyle&) const = default;
};

struct MusicSettings {
  int selected = 0;  // 0..3
  std::array<MusicStyle, kMusicStyleCount> styles{};
  bool operator==(const MusicSettings&) const = default;
};

// The name a style takes when its name is left empty: "第一组" .. "第四组".
std::string default_style_name(int style);

// Reads a document; false when it is not one (no "Device"[0]."AudioLightInfo" object). Levels
// are kept to 0..9, the selection to 0..3; a missing name reads as the default name.
bool parse_music_settings(const Json::Value& document, MusicSettings& out);
Json::Value music_settings_document(const MusicSettings& settings);

// The user copy, or the default copy (then written as the user copy; an unreadable user copy is
// kept beside it first). `ok` false: neither could be read, the settings are the built-in ones.
MusicSettings load_music_settings(const std::filesystem::path& user_file,
                                  const std::filesystem::path& default_file, bool* ok = nullptr);
// Writes the user copy whole (atomically). False when it could not be written.
bool save_music_settings(const std::filesystem::path& user_file, const MusicSettings& settings);

}  // namespace zova::store
