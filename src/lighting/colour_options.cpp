/*
 * Keeps the colour picker's choices in a JSON document and converts colour words to and from
 * hexadecimal text. Loading and both saves start with ReadUserCopy(), which falls back to the
 * default document. A save then changes its own entries and writes the whole document back, so the
 * other keys survive. Nothing is cached between calls.
 */
#include "lighting/colour_options.h"

#include <cstdio>
#include <system_error>

#include "store/json_file.h"

namespace zova::lighting {
namespace {

constexpr const char* kRoot = "coloroptioninfo";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetSelection = "palletDialogcoloroption_selectitem";
constexpr const char* kCollected = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelection = "palletDialogcollectcoloroption_selectitem";

// An empty object counts as unusable too, so it is replaced by the default just like a file that
// did not parse.
bool usable(const Json::Value& doc) {
  return doc.isObject() && !doc.empty();
}

}  // namespace

std::string colour_text(std::uint32_t word) {
  // Eight digits and the terminating zero.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(word));
  return text;
}

std::optional<std::uint32_t> parse_colour_text(const std::string& text) {
  // Eight digits are 32 bits, so the shifts below lose nothing. Shorter text is taken as a plain
  // number: "FF" gives 15, then 15 * 16 + 15 = 255, with the upper bytes zero.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

ColourOptionStore::ColourOptionStore(std::filesystem::path user_file,
                                     std::filesystem::path default_file)
    : user_file_(std::move(user_file)), default_file_(std::move(default_file)) {}

Json::Value ColourOptionStore::ReadUserCopy() {
  Json::Value doc = store::read_json_file(user_file_);
  if (usable(doc)) return doc;
  std::error_code ec;
  const bool present = std::filesystem::exists(user_file_, ec);
  // A file of zero length holds nothing worth keeping, so no copy of it is made.
  if (present && std::filesystem::file_size(user_file_, ec) > 0 && !ec)
    store::keep_broken_copy(user_file_);
  doc = store::read_json_file(default_file_);
  // With no usable default either, nothing is written and the caller gets an empty object it can
  // fill.
  if (!usable(doc)) return Json::Value(Json::objectValue);
  std::filesystem::create_directories(user_file_.parent_path(), ec);
  store::write_json_file(user_file_, doc);
  return doc;
}

ColourOptions ColourOptionStore::Load() {
  // The document is const so that looking up a missing key yields a null value instead of
  // inserting one.
  const Json::Value doc = ReadUserCopy();
  ColourOptions options;
  const Json::Value& root = doc[kRoot];
  if (!root.isObject()) return options;
  if (root[kPresetSelection].isInt()) options.preset_selection = root[kPresetSelection].asInt();
  const Json::Value& collected = root[kCollected];
  if (!collected.isArray()) return options;
  for (Json::ArrayIndex i = 0; i < collected.size() && i < kSwatchCount; ++i) {
    const Json::Value& e = collected[i];
    // A skipped entry leaves its slot unset and does not shift the later ones, since the array
    // index is the swatch number.
    if (!e.isObject() || !e["color"].isString()) continue;
    CollectedSwatch swatch;
    if (e["UserData"].isString()) swatch.user_data = e["UserData"].asString();
    // Text that is no colour leaves the swatch's default white, while its user data is still
    // taken.
    if (const auto colour = parse_colour_text(e["color"].asString())) swatch.colour = *colour;
    options.collected[i] = swatch;
  }
  return options;
}

bool ColourOptionStore::SavePresets(
    const std::array<std::optional<std::uint32_t>, kSwatchCount>& colours, int selection) {
  Json::Value doc = ReadUserCopy();
  Json::Value& root = doc[kRoot];
  for (Json::ArrayIndex i = 0; i < kSwatchCount; ++i) {
    // An unset colour leaves the stored entry at that index as it was.
    if (colours[i]) root[kPresets][i]["color"] = colour_text(*colours[i]);
  }
  root[kPresetSelection] = selection;
  return store::write_json_file(user_file_, doc);
}

bool ColourOptionStore::SaveCollected(
    const std::array<std::optional<CollectedSwatch>, kSwatchCount>& swatches, int selection) {
  Json::Value doc = ReadUserCopy();
  Json::Value& root = doc[kRoot];
  for (Json::ArrayIndex i = 0; i < kSwatchCount; ++i) {
    // As with the presets, a swatch that was not supplied keeps its stored colour and user data.
    if (!swatches[i]) continue;
    root[kCollected][i]["color"] = colour_text(swatches[i]->colour);
    root[kCollected][i]["UserData"] = swatches[i]->user_data;
  }
  root[kCollectedSelection] = selection;
  return store::write_json_file(user_file_, doc);
}

}  // namespace zova::lighting
