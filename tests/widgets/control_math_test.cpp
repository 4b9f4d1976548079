#include "widgets/control_math.h"

#include <gtest/gtest.h>

namespace zova::widgets {
namespace {

TEST(SelectionRect, SpansStartAndCurrentInEitherDirection) {
  EXPECT_EQ(SelectionRect({10, 20}, {30, 5}), (Rect{10, 5, 30, 20}));
  EXPECT_EQ(SelectionRect({30, 5}, {10, 20}), (Rect{10, 5, 30, 20}));
  EXPECT_TRUE(SelectionRect({7, 7}, {7, 7}).IsEmpty());   // back to the start point
  EXPECT_TRUE(SelectionRect({7, 7}, {7, 40}).IsEmpty());  // no width
}

TEST(Intersects, PartialOverlapCountsTouchingEdgesDoNot) {
  const Rect key{100, 100, 140, 140};
  EXPECT_TRUE(Intersects({0, 0, 101, 101}, key));      // one pixel inside
  EXPECT_TRUE(Intersects({120, 120, 400, 400}, key));  // partly
  EXPECT_TRUE(Intersects({0, 0, 400, 400}, key));      // around it
  EXPECT_FALSE(Intersects({0, 0, 100, 100}, key));     // ends where the key starts
  EXPECT_FALSE(Intersects({140, 100, 200, 140}, key));
  EXPECT_FALSE(Intersects({120, 120, 120, 120}, key));  // empty selection inside the key
  EXPECT_FALSE(Intersects({0, 0, 400, 400}, {10, 10, 10, 30}));
}

TEST(RingSweep, ZeroHalfFullAndClamped) {
  EXPECT_EQ(RingSweep(0, 0, 100), 0);
  EXPECT_EQ(RingSweep(50, 0, 100), 180);
  EXPECT_EQ(RingSweep(100, 0, 100), 360);
  EXPECT_EQ(RingSweep(1, 0, 7), 51);         // 51.43 truncated
  EXPECT_EQ(RingSweep(150, 100, 200), 180);  // measured from the minimum
  EXPECT_EQ(RingSweep(100, 100, 200), 0);
  EXPECT_EQ(RingSweep(250, 0, 100), 360);
  EXPECT_EQ(RingSweep(-5, 0, 100), 0);
  EXPECT_EQ(RingSweep(5, 10, 10), 0);  // empty range
  EXPECT_EQ(RingSweep(5, 20, 10), 0);  // inverted range
}

TEST(PanImageWindow, StopsAtEveryEdgeKeepingItsSize) {
  const int iw = 400, ih = 300;
  struct Case {
    Rect window;
    int dx, dy;
    Rect expected;
  } cases[] = {
      {{0, 0, 100, 80}, -30, 0, {30, 0, 130, 80}},       // pointer left: shows more right
      {{0, 0, 100, 80}, 0, -30, {0, 30, 100, 110}},      // pointer up: shows more below
      {{290, 0, 390, 80}, -30, 0, {300, 0, 400, 80}},    // stops at the right edge
      {{300, 0, 400, 80}, -30, 0, {300, 0, 400, 80}},    // already there
      {{0, 210, 100, 290}, 0, -50, {0, 220, 100, 300}},  // stops at the bottom edge
      {{50, 50, 150, 130}, 30, 20, {20, 30, 120, 110}},  // pointer right and down
      {{20, 10, 120, 90}, 50, 50, {0, 0, 100, 80}},      // stops at the left and top edges
      {{0, 0, 100, 80}, 10, 10, {0, 0, 100, 80}},        // already there
      {{10, 10, 110, 90}, -5, 5, {15, 5, 115, 85}},      // each axis by itself
  };
  for (const Case& c : cases) {
    const Rect r = PanImageWindow(c.window, c.dx, c.dy, iw, ih);
    EXPECT_EQ(r, c.expected) << c.dx << "," << c.dy;
    EXPECT_EQ(r.Width(), c.window.Width());
    EXPECT_EQ(r.Height(), c.window.Height());
  }
}

TEST(PanImageWindow, AWindowAsLargeAsTheImageNeverMoves) {
  const Rect window = InitialImageWindow(200, 150);
  EXPECT_EQ(window, (Rect{0, 0, 200, 150}));
  for (int d : {-100, -1, 1, 100}) {
    EXPECT_EQ(PanImageWindow(window, d, d, 120, 150), window);
    EXPECT_EQ(PanImageWindow(window, d, d, 200, 90), window);
  }
}

TEST(LightColor, PackingAndLevel) {
  // Frame entry (R, G, B): byte 0 in bits 0-7, byte 2 in bits 8-15, byte 1 in bits 16-23.
  EXPECT_EQ(PackKeyLightColor(0x11, 0x22, 0x33), 0x223311u);
  EXPECT_EQ(LightPreviewRgb(PackKeyLightColor(0x11, 0x22, 0x33), 256), (Rgb{0x10, 0x21, 0x32}));
  EXPECT_EQ(LightPreviewRgb(PackKeyLightColor(255, 128, 0), 128), (Rgb{127, 64, 0}));
  EXPECT_EQ(LightPreviewRgb(PackKeyLightColor(255, 255, 255), 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(LightPreviewRgb(PackKeyLightColor(255, 255, 255), -3), (Rgb{0, 0, 0}));
  EXPECT_EQ(LightPreviewRgb(PackKeyLightColor(200, 100, 50), 1000),
            LightPreviewRgb(PackKeyLightColor(200, 100, 50), 255));
  EXPECT_EQ(LightPreviewRgb(255, 200), (Rgb{199, 0, 0}));  // the button's defaults
}

}  // namespace
}  // namespace zova::widgets
