#pragma once
// X11 key codes (evdev codes + 8, as the X server and Qt's native scan code give them) to the
// set-1 scan codes and extended flag that the low-level keyboard records carry. Qt-free.

#include <cstdint>
#include <optional>

namespace zova::input {

struct ScanCode {
  std::uint8_t scan = 0;
  bool extended = false;
  bool operator==(const ScanCode&) const = default;
};

std::optional<ScanCode> scan_code_of_x11_keycode(std::uint32_t keycode);

}  // namespace zova::input
