/*
 * Works out, without any widget, what the light editor offers for a device kind and mode, and
 * translates typed colours and synchronised effects. A layout starts from the reset state, gets
 * the kind's direction captions and then passes through that kind's table, which overrides only
 * what the mode needs. The functions share no state, so equal arguments give equal results.
 */
#include "lighting/editor_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "device/catalogue.h"
#include "device/usb_device.h"

namespace zova::lighting {
namespace {

// These are text keys, not display text. They view string literals, so a LightLayout can carry
// them without owning memory.
constexpr std::string_view kRightToLeft = "light_set_right_to_left_text";
constexpr std::string_view kLeftToRight = "light_set_left_to_right_text";
constexpr std::string_view kClockwise = "light_set_clockwise_text";
constexpr std::string_view kAnticlockwise = "light_set_anticlockwise_text";
constexpr std::string_view kDownToUp = "light_set_down_to_up_text";
constexpr std::string_view kUpToDown = "light_set_up_to_down_text";
constexpr std::string_view kOutsideIn = "light_set_outside_to_inside_text";
constexpr std::string_view kInsideOut = "light_set_inside_to_outside_text";

// Enabled groups as letters: C colour, M multi-colour, B brightness, S speed, D direction.
void enable(LightLayout& l, std::string_view groups) {
  // All five flags are assigned, so a call replaces the earlier choice instead of adding to it:
  // "BS" also switches colour, multi-colour and direction off.
  l.colour = groups.find('C') != std::string_view::npos;
  l.multi = groups.find('M') != std::string_view::npos;
  l.brightness = groups.find('B') != std::string_view::npos;
  l.speed = groups.find('S') != std::string_view::npos;
  l.direction = groups.find('D') != std::string_view::npos;
}

bool one_of(int mode, std::initializer_list<int> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Modes 19 and 28 have no row and keep the reset state; 19 is the mode that switches the keyboard
// off.
void keyboard_layout(LightLayout& l, int mode) {
  if (one_of(mode, {1, 2, 21})) {
    enable(l, "CMBSD");
    if (mode == 21) l.left_text = kUpToDown, l.right_text = kDownToUp;
  } else if (one_of(mode, {3, 24})) {
    enable(l, "CMBSD");
    l.left_text = kClockwise, l.right_text = kAnticlockwise;
  } else if (one_of(mode, {4, 11, 26})) {
    enable(l, "BS");
    // The colour page is disabled too; mode 11, for one, draws wheel colours and never reads the
    // record's colour.
    l.colour_page_enabled = false;
  } else if (one_of(mode, {5, 7, 8, 9, 10, 13, 14, 15, 22, 23, 25})) {
    enable(l, "CMBS");
  } else if (one_of(mode, {6, 16})) {
    // Speed is disabled but still visible here, unlike modes 17, 20 and 29, which hide it.
    enable(l, "CMB");
  } else if (mode == 12) {
    enable(l, "BSD");
    l.left_text = kDownToUp, l.right_text = kUpToDown;
  } else if (mode == 17) {
    enable(l, "B");
    // The preset choice is shown while the speed group is hidden.
    l.speed_shown = false;
    l.preset_shown = true;
    l.colour_page_enabled = false;
  } else if (mode == 18) {
    enable(l, "BD");
    l.left_text = kOutsideIn, l.right_text = kInsideOut;
    l.colour_page_enabled = false;
  } else if (mode == 20) {
    enable(l, "CB");
    l.custom_shown = true;
    l.speed_shown = false;
  } else if (mode == 27) {
    enable(l, "BS");
  } else if (mode == 29) {
    enable(l, "CMBD");
    l.speed_shown = false;
    l.audio_shown = true;
    // The music mode opens the colour tab on its second page, together with the audio choice.
    l.colour_tab_page = 1;
  } else if (mode == 30) {
    enable(l, "B");
    l.colour_page_enabled = false;
  }
}

// Modes 5 and 10 have no row and keep the reset state.
void mouse_layout(LightLayout& l, int mode) {
  if (one_of(mode, {0, 9})) {
    enable(l, "CMBSD");
  } else if (one_of(mode, {1, 7, 8})) {
    enable(l, "BS");
  } else if (one_of(mode, {2, 4, 6})) {
    enable(l, "CMBS");
  } else if (mode == 3) {
    enable(l, "CB");
  } else if (mode == 11) {
    enable(l, "CMBD");
    l.speed_shown = false;
    l.audio_shown = true;
    l.colour_tab_page = 1;
  }
}

void pad_layout(LightLayout& l, int mode, bool same_mode_allowed) {
  if (mode == 0) {
    enable(l, "CMBSD");
  } else if (mode == 1) {
    enable(l, "BS");
  } else if (one_of(mode, {2, 4})) {
    enable(l, "CMBS");
  } else if (mode == 3) {
    enable(l, "CB");
  }
  // Set for every mode, with or without a row: mode 8 enables no group but can still show this
  // control, while mode 0 never does.
  l.same_mode_shown = same_mode_allowed && one_of(mode, {1, 2, 3, 4, 8});
}

}  // namespace

LightLayout light_layout(int kind, int mode, bool same_mode_allowed) {
  LightLayout l;
  const bool keyboard = kind == kDeviceKeyboard;
  // Set before the tables run, because some keyboard rows replace these captions.
  l.left_text = keyboard ? kRightToLeft : kDownToUp;
  l.right_text = keyboard ? kLeftToRight : kUpToDown;
  if (keyboard) {
    keyboard_layout(l, mode);
  } else if (kind == kDeviceMouse) {
    mouse_layout(l, mode);
  } else if (kind == kDeviceMousePad || kind == kDeviceHeadset) {
    pad_layout(l, mode, same_mode_allowed);
  }
  return l;
}

std::uint8_t parse_colour_component(std::string_view text) {
  // Example: " +12x" skips the space, takes the sign, reads 12 and stops at the x.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Capping after each digit keeps long input from overflowing: 9999 goes 9, 99, 256, 256 and
    // ends as 255.
    value = std::min(value * 10 + (text[i] - '0'), 256);  // anything above 255 stays above it
  }
  // Tested only after the digits, so "-5" gives 0 and not 5.
  if (negative) return 0;
  return static_cast<std::uint8_t>(std::min(value, 255));
}

// The value in lit counts only when lit_device_kind succeeds; otherwise the effect table is not
// consulted.
CommonEffect common_effect_of(int kind, int mode) {
  DeviceKind lit{};
  return lit_device_kind(kind, lit) ? sync_effect_of(lit, mode) : CommonEffect::kNone;
}

int mode_of_common_effect(int kind, CommonEffect effect) {
  DeviceKind lit{};
  return lit_device_kind(kind, lit) ? sync_effect_mode(lit, effect) : -1;
}

}  // namespace zova::lighting
