#pragma once
// The keyboard's factory action of every key index (0-169): how each key index is recognised in
// the key map the keyboard reports.

#include <array>

#include "models/shared/key_map.h"

namespace zova::models {

inline constexpr int kKeyboardKeyIndices = 170;
// Key indices below this one can be reassigned.
inline constexpr int kKeyboardAssignableKeys = 126;

const std::array<KeyAction, kKeyboardKeyIndices>& keyboard_key_table();

}  // namespace zova::models
