#pragma once
// The arithmetic of our own controls, kept free of Qt so it is tested without a display:
// the rubber-band rectangle, the progress ring's sweep, the panning image window and the LED
// colour of a key button.

#include <cstdint>

namespace zova::widgets {

struct Point {
  int x = 0;
  int y = 0;
};

// left/top inclusive, right/bottom exclusive; empty when right <= left or bottom <= top.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The rectangle spanned by the drag start and the current point (smaller to larger per axis).
Rect SelectionRect(Point start, Point current);

// True when the two rectangles overlap in a non-empty area (touching partly is enough; an
// empty rectangle overlaps nothing).
bool Intersects(const Rect& a, const Rect& b);

// The ring's sweep in whole degrees: (value - minimum) / (maximum - minimum) * 360, truncated
// toward zero and clamped to 0..360. An empty or inverted range sweeps 0.
int RingSweep(int value, int minimum, int maximum);

// The image window for a control of w x h pixels: (0, 0, w, h).
Rect InitialImageWindow(int control_width, int control_height);

// Moves the image window by a pointer movement (dx, dy), each axis by itself: moving the pointer
// left (dx < 0) shows more of the right part, moving it right more of the left part. The window
// never leaves the image (it stops at the edges keeping its size) and a window at least as large
// as the image does not move on that axis.
Rect PanImageWindow(const Rect& window, int dx, int dy, int image_width, int image_height);

// The key button's light colour word, as the device pages fill it from a light-frame entry:
// R in bits 0-7, B in bits 8-15, G in bits 16-23. This is the button's own layout, not the frame's
// (the frame packs R | G << 8 | B << 16 | level << 24, records/device_records.h); this function
// packs it and LightPreviewRgb unpacks it, nothing else does either.
std::uint32_t PackKeyLightColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colour a key shows for a packed LED colour at a level: R, G and B each x level / 256,
// with the level clamped to 0..255.
Rgb LightPreviewRgb(std::uint32_t packed_color, int level);

}  // namespace zova::widgets
