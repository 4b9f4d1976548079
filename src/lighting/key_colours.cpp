/*
 * Rearranges colours from key order into LED order, so that one write can carry a whole custom
 * group.
 */
#include "lighting/key_colours.h"

#include <algorithm>

#include "records/device_records.h"

namespace zova::lighting {

KeyColourPage build_key_colour_page(std::span<const std::uint32_t> frame,
                                    std::span<const std::uint8_t> led_map, int led_count) {
  KeyColourPage page;
  // 171 LEDs would need 513 bytes and are cut to 512; a negative count gives length 0.
  page.length = std::min<std::size_t>(3 * static_cast<std::size_t>(std::max(led_count, 0)),
                                      kKeyColourPageSize);
  const std::size_t keys = std::min(frame.size(), led_map.size());
  for (std::size_t i = 0; i < keys; ++i) {
    // If two keys share an LED, the higher key index wins.
    const std::size_t led = led_map[i];
    if (led >= kKeyColourLeds) continue;
    const FrameEntry e = unpack_frame_entry(frame[i]);
    page.bytes[3 * led] = e.red;
    page.bytes[3 * led + 1] = e.green;
    page.bytes[3 * led + 2] = e.blue;
  }
  return page;
}

}  // namespace zova::lighting
