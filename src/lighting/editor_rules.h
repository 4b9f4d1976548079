#pragma once
// The light editor's rules that do not need a display: which control groups each mode of each
// device kind enables, how a typed colour component is read, the colour word, and the common
// effects of synchronised lighting.

#include <cstdint>
#include <string>
#include <string_view>

#include "lighting/sync_lighting.h"

namespace zova::lighting {

// What the editor shows for one mode. Every layout starts from the reset state (all groups off,
// speed group shown, colour tab page 0, the kind's default direction texts) and the mode's row
// switches groups on.
struct LightLayout {
  bool colour = false;      // "deng_color_layout" and "colorpallet_layout"
  bool multi = false;       // "deng_7color_check"
  bool brightness = false;  // "deng_light_layout"
  bool speed = false;       // "deng_speed_layout" enabled
  bool direction = false;   // "deng_fx_layout"
  bool speed_shown = true;
  bool preset_shown = false;        // "light_combo_ZZCCmodeSelectLayout" (keyboard mode 17)
  bool audio_shown = false;         // "light_combo_AudiomodeSelectLayout" (music modes)
  bool custom_shown = false;        // "lightcustom_layout" (keyboard mode 20)
  bool same_mode_shown = false;     // "deng_same_mode"
  bool colour_page_enabled = true;  // "light_color_layout" (the keyboard's only)
  int colour_tab_page = 0;          // "light_color_tablayout"
  std::string_view left_text;       // "deng_FXL_check"
  std::string_view right_text;      // "deng_FXR_check"
  bool operator==(const LightLayout&) const = default;
};

// The layout of `mode` for a device `kind`; `same_mode_allowed` is the editor's permission flag.
// Unknown kinds and modes get the reset state.
LightLayout light_layout(int kind, int mode, bool same_mode_allowed);

// A typed colour component: leading spaces, an optional sign and decimal digits (anything after
// them is ignored). Above 255 gives 255; empty, negative or non-numeric text gives 0.
std::uint8_t parse_colour_component(std::string_view text);

// The colour word the palette and the swatches exchange: 0xFF000000 | R << 16 | G << 8 | B.
constexpr std::uint32_t colour_word(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}
constexpr std::uint8_t red_of(std::uint32_t word) {
  return static_cast<std::uint8_t>(word >> 16);
}
constexpr std::uint8_t green_of(std::uint32_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
constexpr std::uint8_t blue_of(std::uint32_t word) {
  return static_cast<std::uint8_t>(word);
}

// Synchronised lighting: the effects every kind can show together.
using CommonEffect = SyncEffect;
// The common effect of a kind's mode (kNone: the mode takes no part).
CommonEffect common_effect_of(int kind, int mode);
// The kind's mode for a common effect, -1 for kNone or an unknown kind.
int mode_of_common_effect(int kind, CommonEffect effect);

}  // namespace zova::lighting
