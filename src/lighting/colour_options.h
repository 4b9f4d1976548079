#pragma once
// The colour picker's document ("color_option_info.config"): the preset swatches and their last
// choice, and the colours the user collected. The user copy lives in the program's data folder;
// a missing, empty or unreadable one is replaced by the shipped default (an unreadable one is
// kept beside it first, so nothing the user had is simply lost). Every write is atomic.

#include <json/json.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zova::lighting {

inline constexpr const char* kColourOptionFile = "color_option_info.config";
inline constexpr int kSwatchCount = 20;

// A colour word as 8 upper-case hexadecimal digits, most significant first ("FFFF0000").
std::string colour_text(std::uint32_t word);
// The colour word of such a text (read as a hexadecimal number); nothing for other text.
std::optional<std::uint32_t> parse_colour_text(const std::string& text);

struct CollectedSwatch {
  std::uint32_t colour = 0xFFFFFFFFu;  // an empty swatch shows white
  std::string user_data;               // "1" when it holds a colour
};

struct ColourOptions {
  std::optional<int> preset_selection;  // "palletDialogcoloroption_selectitem" when present
  std::array<std::optional<CollectedSwatch>, kSwatchCount> collected;  // stored entries
};

class ColourOptionStore {
 public:
  ColourOptionStore(std::filesystem::path user_file, std::filesystem::path default_file);

  // Reads the user copy; when it is missing, empty or unreadable, the default copy is read and
  // written as the user copy. Both missing: an empty document (nothing stored).
  ColourOptions Load();
  // Read-modify-write of the user copy. False when it could not be written.
  bool SavePresets(const std::array<std::optional<std::uint32_t>, kSwatchCount>& colours,
                   int selection);
  bool SaveCollected(const std::array<std::optional<CollectedSwatch>, kSwatchCount>& swatches,
                     int selection);

  const std::filesystem::path& user_file() const { return user_file_; }

 private:
  Json::Value ReadUserCopy();

  std::filesystem::path user_file_;
  std::filesystem::path default_file_;
};

}  // namespace zova::lighting
