#pragma once
// The keyboard keys that key capture and the macro recorder recognise: each with its name key
// ("keyboard_key_" + name), Windows virtual-key code, set-1 scan code and extended flag, and the
// key action it stands for (a modifier bit for the eight modifiers, else a HID keyboard usage).
// Qt-free.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zova::input {

struct KeyboardKey {
  const char* name;  // without the "keyboard_key_" prefix
  std::uint16_t virtual_key;
  std::uint8_t scan;
  bool extended;
  std::uint8_t modifier;  // modifier bit; 0 for other keys
  std::uint8_t usage;     // HID keyboard usage; 0 for the modifiers
};

inline constexpr const char* kKeyboardKeyPrefix = "keyboard_key_";

// Rows 0 to 112, in order (the modifiers first).
std::span<const KeyboardKey> keyboard_keys();
// The first row with this scan code and extended flag.
std::optional<int> find_keyboard_key(std::uint32_t scan, bool extended);
// "keyboard_key_" + the row's name.
std::string keyboard_key_name(const KeyboardKey& key);

}  // namespace zova::input
