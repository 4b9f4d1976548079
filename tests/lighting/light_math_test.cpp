// The step rule, the fade ladders, the colour wheel and the level curves, against values worked
// out by hand from the effect rules.

#include "lighting/light_math.h"

#include <gtest/gtest.h>

#include "lighting/light_clock.h"
#include "lighting/light_tables.h"

namespace zova::test {
namespace {

using lighting::Rgb;

// Direction 1 adds and direction 0 subtracts. A wrap drops the remainder: 94 + 3 = 97 goes to 0
// and not to 1, and 2 - 3 goes to 93 and not to 95. With a limit of 96 and an increment of 3,
// positions therefore stay on multiples of 3. Landing exactly on 0 from above is not a wrap.
TEST(StepRule, MovesAndWrapsBothWays) {
  struct Case {
    int direction, limit, value, increment, expected;
  };
  const Case cases[] = {
      {0, 192, 0, 1, 191},  // below 0 wraps to limit - increment
      {1, 192, 191, 1, 0},  // reaching the limit wraps to 0
      {1, 192, 5, 1, 6},   {0, 192, 5, 1, 4},  {1, 96, 94, 3, 0},  // 97 ≥ 96
      {0, 96, 2, 3, 93},                                           // 2 - 3 wraps: 96 - 3
      {0, 128, 1, 1, 0},   {1, 52, 50, 1, 51},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lighting::step(c.direction, c.limit, static_cast<std::uint8_t>(c.value), c.increment),
              c.expected)
        << "direction " << c.direction << " limit " << c.limit << " value " << c.value;
  }
}

// The wheel has six segments of 32 positions. In each, one component rises from 1 to 255 or falls
// from 248 to 0 while the others hold. Positions from 192 up are taken modulo 192.
TEST(ColourWheel, PositionsOfEachSegment) {
  struct Case {
    int position;
    Rgb colour;
  };
  const Case cases[] = {
      {0, {255, 1, 0}},     {31, {255, 255, 0}}, {32, {248, 255, 0}},  {63, {0, 255, 0}},
      {64, {0, 255, 1}},    {96, {0, 248, 255}}, {128, {1, 0, 255}},   {159, {255, 0, 255}},
      {160, {255, 0, 248}}, {191, {255, 0, 0}},  {224, {248, 255, 0}},  // 224 repeats 32
      {255, {0, 255, 0}},                                               // 255 repeats 63
  };
  for (const Case& c : cases) EXPECT_EQ(lighting::wheel(c.position), c.colour) << c.position;
}

TEST(FadeLadder, EachProfileStepsDown) {
  struct Case {
    int profile, level, expected;
  };
  // The rows sit on the edges of the level bands, where an off-by-one in a threshold would show.
  // In the default ladder 128 loses 40 while 127 loses 30, and 17 loses 8 while 16 loses 1. A
  // level of 0 stays at 0.
  const Case cases[] = {
      // default ladder
      {8, 255, 215},
      {8, 128, 88},
      {8, 127, 97},
      {8, 64, 34},
      {8, 63, 53},
      {8, 32, 22},
      {8, 31, 23},
      {8, 17, 9},
      {8, 16, 15},
      {8, 1, 0},
      {8, 0, 0},
      // profile 0: a quicker middle
      {0, 63, 48},
      {0, 32, 17},
      {0, 64, 34},
      {0, 31, 23},
      // profile 11: mouse and headset music
      {11, 255, 210},
      {11, 144, 99},
      {11, 143, 103},
      {11, 112, 77},
      {11, 96, 66},
      {11, 80, 55},
      {11, 64, 44},
      {11, 32, 22},
      {11, 17, 12},
      {11, 16, 15},
      {11, 1, 0},
      // profile 29: keyboard music
      {29, 255, 215},
      {29, 143, 108},
      {29, 64, 54},
      {29, 32, 27},
      {29, 17, 15},
      {29, 16, 15},
      {29, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lighting::fade_step(static_cast<std::uint8_t>(c.level), c.profile), c.expected)
        << "profile " << c.profile << " level " << c.level;
  }
}

TEST(FadeLadder, NoProfileEverRaisesALevel) {
  for (int profile : {0, 5, 11, 29}) {
    // All 256 levels are tried because a subtraction below zero in a byte would wrap to a high
    // level and make a dark LED flash.
    for (int level = 0; level < 256; ++level) {
      EXPECT_LE(lighting::fade_step(static_cast<std::uint8_t>(level), profile), level)
          << "profile " << profile << " level " << level;
    }
  }
}

TEST(Curves, ShapesAndJoins) {
  // The peak is held for two positions, 63 and 64, where the rising and the falling half meet.
  const auto& breathing = lighting::breathing_curve();
  EXPECT_EQ(breathing[0], 0);
  EXPECT_EQ(breathing[11], 12);
  EXPECT_EQ(breathing[63], 255);
  EXPECT_EQ(breathing[64], 255);
  EXPECT_EQ(breathing[127], 0);
  // Both ends are 22, so the wave neither goes fully dark nor jumps when position 95 wraps to 0.
  const auto& wave = lighting::wave_curve();
  EXPECT_EQ(wave[0], 22);
  EXPECT_EQ(wave[1], 24);
  EXPECT_EQ(wave[47], 255);
  EXPECT_EQ(wave[48], 255);
  EXPECT_EQ(wave[95], 22);
  const auto& twinkle = lighting::twinkle_curve();
  EXPECT_EQ(twinkle[24], 255);
  EXPECT_EQ(twinkle[25], 248);
  EXPECT_EQ(twinkle[71], 22);  // the breathing fall ends at 22 ...
  EXPECT_EQ(twinkle[72], 20);  // ... and the soft tail begins
  EXPECT_EQ(twinkle[85], 2);
  EXPECT_EQ(twinkle[86], 2);
  EXPECT_EQ(twinkle[88], 0);
  EXPECT_EQ(twinkle[191], 0);
}

TEST(SpeedTables, TicksPerStep) {
  // The arguments are the mode and the speed. A higher speed means fewer ticks, and some modes
  // have their own scale: mode 16 needs only 3 ticks at speed 0, while mode 18 still needs 3 at
  // speed 4.
  EXPECT_EQ(lighting::keyboard_ticks_per_step(1, 0), 10);
  EXPECT_EQ(lighting::keyboard_ticks_per_step(1, 4), 1);
  EXPECT_EQ(lighting::keyboard_ticks_per_step(16, 0), 3);
  EXPECT_EQ(lighting::keyboard_ticks_per_step(18, 4), 3);
  EXPECT_EQ(lighting::mouse_ticks_per_step(5, 0), 16);
  EXPECT_EQ(lighting::mouse_ticks_per_step(5, 4), 2);
  EXPECT_EQ(lighting::mouse_ticks_per_step(6, 1), 6);
  EXPECT_EQ(lighting::common_ticks_per_step(2), 4);
  EXPECT_EQ(lighting::common_ticks_per_step(9), 1);  // beyond 4 reads as 4
}

TEST(TickCounter, CountsWholeTicksOf15625Microseconds) {
  // Each call returns only the ticks completed since the previous ones, measured from the first
  // call, so partial ticks are not lost between calls. The second tick is due at 5,000,000 + 2 ×
  // 15,625 = 5,031,250.
  lighting::TickCounter ticks;
  EXPECT_EQ(ticks.advance(5'000'000), 0);  // starts the count
  EXPECT_EQ(ticks.advance(5'015'624), 0);
  EXPECT_EQ(ticks.advance(5'015'625), 1);
  EXPECT_EQ(ticks.next_due_us(), 5'031'250);
  EXPECT_EQ(ticks.advance(5'031'000), 0);
  EXPECT_EQ(ticks.advance(6'000'000), 63);  // 64 ticks in a second, one counted already
}

}  // namespace
}  // namespace zova::test
