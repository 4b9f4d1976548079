/*
 * Holds stateless arithmetic that works on plain numbers: a drag selection is built by
 * SelectionRect and tested with Intersects, an image window starts in InitialImageWindow and is
 * moved by PanImageWindow, and LightPreviewRgb reads the word in the byte order PackKeyLightColor
 * writes.
 */
#include "widgets/control_math.h"

#include <algorithm>

namespace zova::widgets {

Rect SelectionRect(Point start, Point current) {
  return Rect{std::min(start.x, current.x), std::min(start.y, current.y),
              std::max(start.x, current.x), std::max(start.y, current.y)};
}

bool Intersects(const Rect& a, const Rect& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  const Rect i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return !i.IsEmpty();
}

int RingSweep(int value, int minimum, int maximum) {
  if (maximum <= minimum) return 0;
  // Widening to double before subtracting keeps extreme int ranges from overflowing. One step of
  // 0..7 gives 51.43 degrees, cut to 51.
  const double fraction =
      (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
  const double degrees = fraction * 360.0;
  if (degrees <= 0) return 0;
  if (degrees >= 360) return 360;
  return static_cast<int>(degrees);  // truncation toward zero
}

Rect InitialImageWindow(int control_width, int control_height) {
  return Rect{0, 0, std::max(0, control_width), std::max(0, control_height)};
}

namespace {

// One axis of the pan: [lo, hi) inside [0, extent).
void PanAxis(int& lo, int& hi, int delta, int extent) {
  // With a window of 0..100 on an extent of 130, a delta of -50 moves it by only 30, to 30..130.
  if (delta < 0) {
    if (hi < extent) {
      const int shift = std::min(-delta, extent - hi);
      lo += shift;
      hi += shift;
    }
  } else if (lo > 0) {
    const int shift = std::min(delta, lo);
    lo -= shift;
    hi -= shift;
  }
}

}  // namespace

Rect PanImageWindow(const Rect& window, int dx, int dy, int image_width, int image_height) {
  Rect r = window;
  PanAxis(r.left, r.right, dx, image_width);
  PanAxis(r.top, r.bottom, dy, image_height);
  return r;
}

std::uint32_t PackKeyLightColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(blue) << 8) |
         (static_cast<std::uint32_t>(green) << 16);
}

Rgb LightPreviewRgb(std::uint32_t packed, int level) {
  // Dividing by 256 means even the top level dims slightly: 255 * 255 / 256 gives 254.
  const int l = std::clamp(level, 0, 255);
  auto scale = [l](std::uint32_t c) {
    return static_cast<std::uint8_t>((c & 0xFFu) * static_cast<std::uint32_t>(l) / 256);
  };
  return Rgb{scale(packed), scale(packed >> 16), scale(packed >> 8)};
}

}  // namespace zova::widgets
