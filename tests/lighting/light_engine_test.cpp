// The effect engine against a hand-moved clock and scripted random numbers: frames checked
// against values worked out from the effect rules and the constant tables.

#include "lighting/light_engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "lighting/fake_time.h"
#include "lighting/keyboard_layout.h"
#include "lighting/light_math.h"
#include "lighting/light_publish.h"

namespace zova::test {
namespace {

using lighting::DeviceKind;
using lighting::LightEngine;
using lighting::LightFrame;
using lighting::Rgb;

// The casts keep the low eight bits of each argument, so callers pass values from 0 to 255. The
// defaults give full level (brightness 4 shows as 255) and the shortest step time (speed 4), so a
// test spells out only the bytes it is about. The preset colour and the kPresent flag have no
// parameter; tests that depend on them write those bytes into the returned record.
LightEffectRecord make_record(int mode, int brightness = 4, int speed = 4, int direction = 1,
                              int multi = 0, Rgb colour = {255, 128, 0}) {
  LightEffectRecord r;
  r[light_record::kMode] = static_cast<std::uint8_t>(mode);
  r[light_record::kBrightness] = static_cast<std::uint8_t>(brightness);
  r[light_record::kSpeed] = static_cast<std::uint8_t>(speed);
  r[light_record::kDirection] = static_cast<std::uint8_t>(direction);
  r[light_record::kMultiColour] = static_cast<std::uint8_t>(multi);
  r[light_record::kRed] = colour.r;
  r[light_record::kGreen] = colour.g;
  r[light_record::kBlue] = colour.b;
  return r;
}

// `level` is the value expected in the frame after brightness and curve scaling, not the
// brightness setting from 0 to 4. It is an int so that tests can pass plain numbers, and the cast
// is needed because braces reject a narrowing conversion from int.
FrameEntry fe(Rgb c, int level) {
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(level)};
}

// Members are built in the order they are declared, and the engine is handed the frame, the clock
// and the random source, so it has to stay last; it is then also destroyed first. The tests share
// these objects with it, moving the clock and reading the frame between steps. `randoms` must hold
// at least one value, because ScriptedRandom takes its index modulo the size.
struct Rig {
  explicit Rig(DeviceKind kind, int frame_size, std::vector<std::uint32_t> randoms = {0})
      : random(std::move(randoms)), engine(kind, frame, clock, random) {
    // The engine already exists at this point and was constructed with an empty frame; the entries
    // are in place before a test calls reload or takes a step.
    frame.resize(frame_size);
  }
  FakeClock clock;
  ScriptedRandom random;
  LightFrame frame;
  LightEngine engine;
};

// ------------------------------------------------------------------ common effects

TEST(CommonEffects, SpectrumCountsDownWithDirectionZero) {
  // Direction 0 moves down, so the first step from position 0 wraps to 192 - 1 = 191 instead of
  // going negative.
  Rig rig(DeviceKind::kMouse, 15);
  rig.engine.reload(make_record(1, 4, 4, /*direction*/ 0));
  // Position 0 after the reload; the first steps show 191 then 190.
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(7), fe({255, 0, 0}, 255));  // wheel 191
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(7), fe({255, 0, 2}, 255));  // wheel 190
  // A separate rig starts again from position 0 with direction 1, where the first step goes up to
  // 1.
  Rig up(DeviceKind::kMouse, 15);
  up.engine.reload(make_record(1, 4, 4, 1));
  up.engine.effect_step();
  EXPECT_EQ(up.frame.entry(0), fe({255, 3, 0}, 255));  // wheel 1
}

TEST(CommonEffects, BreathingFollowsTheCurveAtTheBrightnessLevel) {
  // Calling effect_step directly takes exactly one step per call, with no clock or tick count
  // involved, so the loop count is the curve position. The division by 256 rounds down, which is
  // why a full 255 on the curve shows as one less than the brightness level.
  Rig rig(DeviceKind::kMousePad, 15);
  rig.engine.reload(make_record(2, /*brightness*/ 2));
  for (int i = 0; i < 20; ++i) rig.engine.effect_step();
  // position 20: curve 33; brightness 2 = level 135 → 135 × 33 / 256 = 17
  EXPECT_EQ(rig.frame.entry(14), fe({255, 128, 0}, 17));
  // 20 + 43 = 63 is the first of the two peak positions of the curve, where it holds 255.
  for (int i = 0; i < 43; ++i) rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(0).level, 134);  // position 63: 135 × 255 / 256
}

TEST(CommonEffects, MultiColourBreathingMovesTheWheelEachCycle) {
  // One breath is 128 steps, and the hue changes only when the position wraps. After one full
  // cycle the wheel stands at 16, and 63 further steps reach the peak, where 255 × 255 / 256 =
  // 254. Checking at the peak matters because at position 0 the level is 0.
  Rig rig(DeviceKind::kHeadset, 13);
  rig.engine.reload(make_record(2, 4, 4, 1, /*multi*/ 1));
  for (int i = 0; i < 128; ++i) rig.engine.effect_step();  // back to position 0
  for (int i = 0; i < 63; ++i) rig.engine.effect_step();   // position 63
  EXPECT_EQ(rig.frame.entry(3), fe(lighting::wheel(16), 254));
}

TEST(CommonEffects, KeyboardFlashTogglesEvery200msAtSpeed4And1600msAtSpeed0) {
  // The toggle is timed by the clock and not by the number of steps, so each rig takes one step
  // just before the period ends and one exactly at its end. Off means the whole entry is cleared,
  // colour included, hence the comparison with an empty FrameEntry.
  for (const auto& [speed, period] : {std::pair{4, 200}, std::pair{0, 1600}}) {
    Rig rig(DeviceKind::kKeyboard, 170);
    rig.engine.reload(make_record(23, 4, speed));
    rig.engine.effect_step();
    EXPECT_EQ(rig.frame.entry(0).level, 255) << "on right after the switch";
    rig.clock.advance_ms(period - 1);
    rig.engine.effect_step();
    EXPECT_EQ(rig.frame.entry(0).level, 255) << "speed " << speed << ": still on";
    rig.clock.advance_ms(1);
    rig.engine.effect_step();
    EXPECT_EQ(rig.frame.entry(0), FrameEntry{}) << "speed " << speed << ": off after " << period;
    // The next period counts from the step that switched the keys off, so one more full period
    // lights them again.
    rig.clock.advance_ms(period);
    rig.engine.effect_step();
    EXPECT_EQ(rig.frame.entry(0).level, 255) << "speed " << speed << ": on again";
  }
}

TEST(CommonEffects, FlashDrivenByTheLightThreadKeepsItsPeriod) {
  // Driven by passes every millisecond, the flips come no sooner than the period and at most
  // one effect step (one tick at speed 4) later.
  Rig rig(DeviceKind::kKeyboard, 170);
  // At speed 4 an effect step is due on every tick of 15.625 ms, so a flip can only show on the
  // first tick at or after the 200 ms mark.
  rig.engine.reload(make_record(23, 4, 4));
  std::vector<std::int64_t> flips;
  // Entry 50 is still dark at 0 ms, which differs from this 255 and would count as a flip, as
  // would the first lighting at 16 ms. The `ms > 20` condition below drops both.
  std::uint8_t last = 255;
  for (int ms = 0; ms < 1000; ++ms) {
    rig.engine.pass();
    const std::uint8_t level = rig.frame.entry(50).level;
    if (ms > 20 && level != last) flips.push_back(ms);  // the first step lights it at 16 ms
    last = level;
    rig.clock.advance_ms(1);
  }
  // Even with the longest allowed gap, the fourth flip comes by 16 + 4 × 216 = 880 ms, inside the
  // 1000 ms run. Without this check an empty list would pass the loop below unnoticed.
  ASSERT_GE(flips.size(), 4u);
  for (std::size_t i = 1; i < flips.size(); ++i) {
    EXPECT_GE(flips[i] - flips[i - 1], 200);
    // One tick of 15.625 ms is rounded up to 16 because the passes come on whole milliseconds.
    EXPECT_LE(flips[i] - flips[i - 1], 200 + 16);
  }
}

TEST(CommonEffects, SpeedSetsTheTicksBetweenSteps) {
  // Keyboard mode 4 at speed 0: one step every 10 ticks of 15.625 ms.
  Rig rig(DeviceKind::kKeyboard, 170);
  // Mode 4 moves along the wheel, so each step changes the packed word of entry 0 and a change of
  // that word can stand for a step. Ten ticks take 156.25 ms, so the sixth step falls at 937.5 ms
  // and a seventh would need 1093.75 ms.
  rig.engine.reload(make_record(4, 4, 0, 1));
  int steps = 0;
  std::uint32_t last = rig.frame.get(0);
  // The range includes 1000 so that the last pass lands exactly on tick 64.
  for (int ms = 0; ms <= 1000; ++ms) {
    rig.engine.pass();
    if (rig.frame.get(0) != last) ++steps, last = rig.frame.get(0);
    rig.clock.advance_ms(1);
  }
  EXPECT_EQ(steps, 6);  // 64 ticks in the second → 6 whole steps of 10 ticks
}

TEST(CommonEffects, TheThreadSleepsUntilTheStepIsDue) {
  Rig rig(DeviceKind::kKeyboard, 170);
  rig.engine.reload(make_record(4, 4, /*speed*/ 0));
  EXPECT_EQ(rig.engine.next_pass_due_us(), 0);  // before the first pass: at once
  // The first pass only fixes the origin of the tick count; the first step is due ten ticks after
  // it.
  rig.engine.pass();
  const std::int64_t start = rig.clock.now_us();
  EXPECT_EQ(rig.engine.next_pass_due_us(), start + 10 * lighting::kTickMicros);
  // Three ticks pass without a step. The due time must stay at the original start plus ten: if it
  // were reckoned from the latest pass, frequent wake-ups would keep pushing the step away.
  rig.clock.advance_us(3 * lighting::kTickMicros);
  rig.engine.pass();
  EXPECT_EQ(rig.engine.next_pass_due_us(), start + 10 * lighting::kTickMicros);
  // With LED records the overlay runs on every tick.
  std::vector<LightEffectRecord> leds(3);
  leds[0] = make_record(1);
  // A list with elements is enough to shorten the sleep, though make_record does not set kPresent.
  // Three ticks are already counted, so the next one due is the fourth. The new due time holds at
  // once, without another pass.
  rig.engine.set_led_records(leds);
  EXPECT_EQ(rig.engine.next_pass_due_us(), start + 4 * lighting::kTickMicros);
  // So does the user-effect playback; without steps it looks again 16 ticks later.
  Rig playback(DeviceKind::kMousePad, 15);
  playback.engine.reload(make_record(5, 4, 0));
  playback.engine.pass();
  const std::int64_t began = playback.clock.now_us();
  EXPECT_EQ(playback.engine.next_pass_due_us(), began + 16 * lighting::kTickMicros);
  // Setting steps shortens the wait from 16 ticks to one immediately, so a sleeping caller has to
  // ask for the due time again after this call.
  playback.engine.set_user_steps({{1, 4, 4, 0, 0, {1, 2, 3}, 100}});
  EXPECT_EQ(playback.engine.next_pass_due_us(), began + lighting::kTickMicros);
}

// ------------------------------------------------------------------ brightness 0

TEST(Brightness, ZeroIsDarkInEveryModeAndStreamsZero) {
  // Each case is a device kind with its frame size and an inclusive range of modes to run.
  struct Case {
    DeviceKind kind;
    int frame, first_mode, last_mode;
  };
  const Case cases[] = {{DeviceKind::kKeyboard, 170, 1, 30},
                        {DeviceKind::kMouse, 15, 0, 10},
                        {DeviceKind::kMousePad, 15, 0, 8},
                        {DeviceKind::kHeadset, 13, 0, 8}};
  for (const Case& c : cases) {
    for (int mode = c.first_mode; mode <= c.last_mode; ++mode) {
      for (int multi : {0, 1}) {
        // The random script holds several non-zero values, so modes that draw keys or hues do not
        // all settle on position 0.
        Rig rig(c.kind, c.frame, {3, 77, 140, 9, 61});
        rig.engine.set_host_colour({10, 20, 30});
        rig.engine.reload(make_record(mode, /*brightness*/ 0, 4, 1, multi));
        // The 250 ms between steps is longer than the 200 ms flash period at speed 4, so flashing
        // modes go through both phases. A key press and a pulse every fifth step keep the modes
        // that react to events busy; without them those modes would be dark for lack of input and
        // prove nothing about brightness.
        for (int i = 0; i < 40; ++i) {
          if (i % 5 == 0) rig.engine.key_event(51, 1), rig.engine.start_pulse();
          rig.engine.effect_step();
          rig.clock.advance_ms(250);
        }
        lighting::StreamBuffer buffer;
        // The identity map sends frame entry i to LED i, so every entry of the device reaches the
        // stream.
        std::vector<std::uint8_t> identity(170);
        for (std::size_t i = 0; i < identity.size(); ++i)
          identity[i] = static_cast<std::uint8_t>(i);
        lighting::build_stream(rig.frame, c.kind, identity, buffer);
        // Only the level has to be 0 here, as an entry may keep its colour. The stream is held to
        // more: each of its bytes must be 0.
        for (int i = 0; i < c.frame; ++i) {
          ASSERT_EQ(rig.frame.entry(i).level, 0)
              << "mode " << mode << " multi " << multi << " entry " << i;
        }
        for (std::uint8_t byte : buffer) ASSERT_EQ(byte, 0) << "mode " << mode;
      }
    }
  }
}

// ------------------------------------------------------------------ keyboard modes

TEST(KeyboardModes, StaticMultiColourPaintsRingsOfTheWheel) {
  // Neighbouring rings differ by 12 wheel positions, 138 for ring 0 and 126 for ring 1, and a ring
  // covers the whole column through all six rows.
  Rig rig(DeviceKind::kKeyboard, 170);
  rig.engine.reload(make_record(6, 4, 4, 1, 1));
  rig.engine.effect_step();
  // Ring 0 is the centre key 51's column: wheel 150 − 12 = 138 = (38, 0, 255).
  for (int key : {7, 30, 51, 72, 92, 109})
    EXPECT_EQ(rig.frame.entry(key), fe({38, 0, 255}, 255)) << key;
  // Ring 1: wheel 126 (cyan→blue, falling value 30 = 2) on key 50's column.
  EXPECT_EQ(rig.frame.entry(50), fe({0, 2, 255}, 255));
}

TEST(KeyboardModes, PresetColourPicksItsWheelPosition) {
  const std::pair<int, Rgb> cases[] = {{1, lighting::wheel(25)},
                                       {2, {0, 255, 18}},
                                       {3, {0, 255, 255}},
                                       {0, lighting::wheel(174)},
                                       {9, lighting::wheel(174)}};
  // Presets 0 and 9 both end at wheel 174, so a value without a colour of its own falls back to
  // that position. The colour bytes from make_record (255, 128, 0) play no part in this mode.
  for (const auto& [preset, colour] : cases) {
    Rig rig(DeviceKind::kKeyboard, 170);
    LightEffectRecord r = make_record(17);
    r[light_record::kPresetColour] = static_cast<std::uint8_t>(preset);
    rig.engine.reload(r);
    rig.engine.effect_step();
    EXPECT_EQ(rig.frame.entry(100), fe(colour, 255)) << "preset " << preset;
  }
}

TEST(KeyboardModes, HueCycleStartsStaggeredBy33PerKey) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // Key k starts at 33 × k modulo 192 and the first step adds 1 to each key, so neighbouring keys
  // show clearly different hues from the first frame.
  rig.engine.reload(make_record(11));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(0), fe(lighting::wheel(1), 255));
  EXPECT_EQ(rig.frame.entry(1), fe({220, 255, 0}, 255));               // 33 + 1 = 34
  EXPECT_EQ(rig.frame.entry(6), fe(lighting::wheel(199 % 192), 255));  // 198 wraps to 6, + 1
}

TEST(KeyboardModes, RippleSpreadsDiagonallyFromThePressedKey) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // A pressed key is lit at 255 and faded within the same step, so the full level is never seen:
  // 255 - 40 = 215, shown as 215 × 255 / 256 = 214. The spread begins one step later, when the
  // pressed key has dropped to 175, shown as 174.
  rig.engine.reload(make_record(8));
  rig.engine.key_event(51, 1);  // column 10, row 2
  rig.engine.effect_step();
  const Rgb c{255, 128, 0};
  EXPECT_EQ(rig.frame.entry(51), fe(c, 214));  // lit at 255, faded to 215, shown × 255 / 256
  rig.engine.effect_step();
  // The four diagonal neighbours (9,1) (11,1) (9,3) (11,3) light; key 51 fades once more.
  for (int key : {29, 31, 71, 73}) EXPECT_EQ(rig.frame.entry(key), fe(c, 214)) << key;
  EXPECT_EQ(rig.frame.entry(51), fe(c, 174));
  // The direct neighbours above, below and to each side stay dark, which tells the diagonal spread
  // from a square one.
  for (int key : {30, 50, 52, 72}) EXPECT_EQ(rig.frame.entry(key).level, 0) << key;
}

TEST(KeyboardModes, LineTravelsAlongTheRowOnly) {
  Rig rig(DeviceKind::kKeyboard, 170);
  rig.engine.reload(make_record(9));
  // The press needs two steps to reach the keys on either side: the first lights key 51 itself,
  // the second lights 50 and 52. The keys in the rows above and below must stay dark.
  rig.engine.key_event(51, 1);
  rig.engine.key_event(51, 2);  // a release starts nothing
  rig.engine.effect_step();
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(50).level, 214);
  EXPECT_EQ(rig.frame.entry(52).level, 214);
  for (int key : {29, 31, 71, 73, 30, 72}) EXPECT_EQ(rig.frame.entry(key).level, 0) << key;
}

TEST(KeyboardModes, GlowRisesWhileHeldAndFallsAfterRelease) {
  Rig rig(DeviceKind::kKeyboard, 170, {100});
  // With multi-colour on, the hue comes from the random source, so the scripted 100 shows as wheel
  // 100. The level rises while the key is held and drops by 5 per step after the release.
  rig.engine.reload(make_record(7, 4, 4, 1, 1));
  rig.engine.key_event(5, 1);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(5), fe(lighting::wheel(100), 254));  // held: capped at 255
  rig.engine.key_event(5, 2);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(5).level, 249);  // 255 − 5 = 250 shown × 255 / 256
  // 250 - 49 × 5 = 5, shown as 4 after rounding down. The next step reaches 0, so a full fall from
  // 255 takes 51 steps.
  for (int i = 0; i < 49; ++i) rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(5).level, 4);  // 5 left
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(5).level, 0);
  EXPECT_EQ(rig.frame.entry(6).level, 0);
}

TEST(KeyboardModes, GlowWithNeighboursLightsTheSurroundingKeys) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // Mode 25 lights the 3 × 3 block around the pressed key, all nine keys at the same level. Key 28
  // is two columns away in the row above and marks the edge of the block.
  rig.engine.reload(make_record(25));
  rig.engine.key_event(51, 1);
  rig.engine.effect_step();
  for (int key : {29, 30, 31, 50, 51, 52, 71, 72, 73})
    EXPECT_EQ(rig.frame.entry(key).level, 254) << key;
  EXPECT_EQ(rig.frame.entry(28).level, 0);
}

TEST(KeyboardModes, KeyEventsOutsideTheKeysOrInOtherModesChangeNothing) {
  Rig rig(DeviceKind::kKeyboard, 170);
  rig.engine.reload(make_record(7));
  // 170 is one past the last key and -1 lies before the first, while 3 is neither a press (1) nor
  // a release (2). All three must be dropped before they can index the key state.
  rig.engine.key_event(170, 1);
  rig.engine.key_event(-1, 1);
  rig.engine.key_event(5, 3);
  rig.engine.effect_step();
  for (int i = 0; i < 170; ++i) ASSERT_EQ(rig.frame.entry(i).level, 0) << i;
  Rig quiet(DeviceKind::kKeyboard, 170);
  quiet.engine.reload(make_record(12));
  quiet.engine.effect_step();
  const std::uint32_t before = quiet.frame.get(51);
  quiet.engine.key_event(51, 1);  // the row wave ignores key events
  EXPECT_EQ(quiet.frame.get(51), before);
}

TEST(KeyboardModes, RainLightsSixKeysAndFadesThem) {
  // None of the twelve script values repeats. The count of six depends on six different keys,
  // since a key drawn twice would be counted once.
  Rig rig(DeviceKind::kKeyboard, 170, {0, 10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60});
  rig.engine.reload(make_record(10));
  rig.engine.effect_step();
  int lit = 0;
  for (int i = 0; i < 170; ++i) {
    const std::uint8_t level = rig.frame.entry(i).level;
    if (level == 0) continue;
    EXPECT_EQ(level, 214) << i;  // 255 faded to 215
    EXPECT_LT(i, 126) << "rain walks the matrix keys only";
    ++lit;
  }
  EXPECT_EQ(lit, 6);
}

TEST(KeyboardModes, RowWaveAndRingsFollowTheirPositions) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // Rows are 24 wheel positions apart, so row 2 shows 2 + 48 = 50 and row 5 shows 2 + 120 = 122.
  rig.engine.reload(make_record(12));
  rig.engine.effect_step();                                        // start 1: row r shows 2 + 24r
  EXPECT_EQ(rig.frame.entry(15), fe(lighting::wheel(2), 255));     // row 0
  EXPECT_EQ(rig.frame.entry(43), fe(lighting::wheel(50), 255));    // row 2
  EXPECT_EQ(rig.frame.entry(124), fe(lighting::wheel(122), 255));  // row 5
  Rig rings(DeviceKind::kKeyboard, 170);
  // Going down, the start position wraps from 0 to 191. Ring 0 then shows 191 + 7 = 198, which
  // wraps to 6, and ring 1 shows 205, which wraps to 13.
  rings.engine.reload(make_record(18, 4, 4, 0));
  rings.engine.effect_step();  // start 191: ring k shows 191 + 7(k + 1) mod 192
  EXPECT_EQ(rings.frame.entry(51), fe(lighting::wheel(6), 255));
  EXPECT_EQ(rings.frame.entry(50), fe(lighting::wheel(13), 255));
}

TEST(KeyboardModes, TwinkleRestartsAtTheEndOfTheCurveWithANewHue) {
  Rig rig(DeviceKind::kKeyboard, 170, {57});
  // The phase moves by 2 per step, so 88 steps cover the 176 positions from 16 to 192, and
  // reaching 192 restarts the key at phase 0.
  rig.engine.reload(make_record(15, 4, 4, 1, 1));
  // Key 0 sits in column 2, row 0: it starts at phase 16 and reaches 192 after 88 steps.
  for (int i = 0; i < 87; ++i) rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(0).level, 0);  // phase 190: dark end of the curve
  rig.engine.effect_step();
  // The new hue is already in the entry at the restart, while the level is still 0, so the colour
  // change cannot be seen as a jump.
  EXPECT_EQ(rig.frame.entry(0), fe(lighting::wheel(57), 0));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(0), fe(lighting::wheel(57), 7));  // phase 2: curve 8 × 255 / 256
}

TEST(KeyboardModes, RainDownLightsOneRowOfTheOrderPerStep) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // The first step moves the row position from 0 to 1, so row 1 of the order is the first to
  // light. Its keys start at 255 and lose 5 within the same step.
  rig.engine.reload(make_record(24));
  rig.engine.effect_step();  // row position 1
  int lit = 0;
  for (std::uint8_t key : lighting::keyboard_layout().row_order[1]) {
    // Rows may hold kNoKey in places without a key; that value must not be used as a frame index.
    if (key == lighting::kNoKey) continue;
    EXPECT_EQ(rig.frame.entry(key), fe({255, 128, 0}, 249)) << int(key);  // 255 − 5, × 255 / 256
    ++lit;
  }
  // This rules out a row made up only of kNoKey, for which the loop would check nothing.
  EXPECT_GT(lit, 0);
}

TEST(KeyboardModes, CustomModeSetsOnlyTheLevelOfTheMatrixKeys) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // The colours go into the frame before the reload, so they must survive both the reload and the
  // step. Brightness 2 gives key 3 the level 135; key 130 lies past the 126 matrix keys and keeps
  // its level of 0.
  rig.frame.set(3, pack_frame_entry({1, 2, 3, 0}));
  rig.frame.set(130, pack_frame_entry({4, 5, 6, 0}));
  rig.engine.reload(make_record(20, 2));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(3), (FrameEntry{1, 2, 3, 135}));
  EXPECT_EQ(rig.frame.entry(130), (FrameEntry{4, 5, 6, 0}));
}

TEST(KeyboardModes, HostColourModeShowsTheSetColour) {
  Rig rig(DeviceKind::kKeyboard, 170);
  // The host colour is set first and has to outlive the reload. Mode 30 shows it in place of the
  // record's own colour, at level 195 for brightness 3, up to the last entry.
  rig.engine.set_host_colour({9, 8, 7});
  rig.engine.reload(make_record(30, 3));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(169), fe({9, 8, 7}, 195));
}

TEST(KeyboardModes, EveryModeWithAnEffectLightsKeysOverALongRun) {
  // Long runs of every mode with key presses (the sanitizer builds watch every array): the modes
  // with an effect light something, off, music without sound (its background is black) and the
  // modes without steps stay dark.
  for (int mode = 0; mode <= 31; ++mode) {
    Rig rig(DeviceKind::kKeyboard, 170, {5, 99, 13, 150, 77});
    rig.engine.set_host_colour({1, 2, 3});
    // Direction follows odd and even modes and every third mode runs in multi-colour, which varies
    // the options without a loop for each.
    rig.engine.reload(make_record(mode, 4, 4, mode % 2, mode % 3 == 0));
    bool lit = false;
    for (int i = 0; i < 600; ++i) {
      // Multiplying by 13 scatters the presses over all 170 entries, including those past the
      // matrix, and the event alternates between press and release as i grows by 7.
      if (i % 7 == 0) rig.engine.key_event((i * 13) % 170, 1 + i % 2);
      rig.engine.effect_step();
      rig.clock.advance_ms(20);
      // The search stops at the first lit key, so a later dark key cannot set `lit` back to false.
      // For modes other than 29 a level is enough: custom mode writes levels over a black frame
      // here and still counts as lit.
      for (int k = 0; k < 170 && !lit; ++k) {
        const FrameEntry e = rig.frame.entry(k);
        // Music shows its (black) background at the brightness level: only a colour counts.
        lit = e.level != 0 && (mode != 29 || (e.red | e.green | e.blue) != 0);
      }
    }
    const bool dark_mode = mode == 0 || mode == 19 || mode == 28 || mode == 29 || mode == 31;
    EXPECT_EQ(lit, !dark_mode) << "mode " << mode;
  }
}

// ------------------------------------------------------------------ mouse, pad and headset

TEST(DeviceModes, MouseWavePaintsItsSevenGroups) {
  Rig rig(DeviceKind::kMouse, 15);
  // The 15 LEDs fall into seven groups that share a hue. Group 0 shows wheel 2, and group 6, which
  // has three LEDs, shows 2 + 7 × 6 = 44.
  rig.engine.reload(make_record(0, 4, 4, 1, 1));
  rig.engine.effect_step();  // position 1: group i shows 2 + 7i
  for (int led : {0, 13}) EXPECT_EQ(rig.frame.entry(led), fe({255, 5, 0}, 255)) << led;
  for (int led : {6, 14, 7}) EXPECT_EQ(rig.frame.entry(led), fe({104, 255, 0}, 255)) << led;
  EXPECT_EQ(rig.frame.size(), 15);
}

TEST(DeviceModes, MouseRunCarriesTheSeededRingPosition) {
  Rig rig(DeviceKind::kMouse, 15);
  // No key or pulse is needed here: the reload seeds the ring, so the first step already lights
  // group 0. Group 0 holds LEDs 0 and 13, group 1 holds LEDs 1 and 12.
  rig.engine.reload(make_record(5));
  rig.engine.effect_step();
  const Rgb c{255, 128, 0};
  EXPECT_EQ(rig.frame.entry(0), fe(c, 214));  // group 0 lit, faded once
  EXPECT_EQ(rig.frame.entry(13), fe(c, 214));
  EXPECT_EQ(rig.frame.entry(1).level, 0);
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(1), fe(c, 214));  // the ring moved on to group 1
  EXPECT_EQ(rig.frame.entry(12), fe(c, 214));
  EXPECT_EQ(rig.frame.entry(0), fe(c, 174));  // group 0 fades: 215 − 40
}

TEST(DeviceModes, MousePulseStartsOnlyInPulseMode) {
  Rig rig(DeviceKind::kMouse, 15, {40});
  rig.engine.reload(make_record(6, 4, 4, 1, 1));
  // The pulse starts at full level, so the first step still shows 255 × 255 / 256 = 254 and only
  // turns the state to falling. Each later step takes off 15, and 240 / 15 = 16 steps bring it to
  // 0.
  rig.engine.start_pulse();
  rig.engine.effect_step();  // state 1 at 255 turns to falling
  EXPECT_EQ(rig.frame.entry(3), fe(lighting::wheel(40), 254));
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(3).level, 239);  // 255 − 15 = 240
  for (int i = 0; i < 16; ++i) rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(3).level, 0);  // 240 falls to 0 in 16 steps
}

TEST(DeviceModes, PadAndHeadsetRunsLightFromTheirSeededRing) {
  for (DeviceKind kind : {DeviceKind::kMousePad, DeviceKind::kHeadset}) {
    for (int mode : {6, 7}) {
      Rig rig(kind, kind == DeviceKind::kHeadset ? 13 : 15);
      rig.engine.reload(make_record(mode));
      bool lit = false;
      // The result is gathered over four steps, so a lit LED in any of them is enough, with no
      // event to start the run.
      for (int i = 0; i < 4; ++i) {
        rig.engine.effect_step();
        for (int led = 0; led < rig.frame.size(); ++led)
          lit = lit || rig.frame.entry(led).level != 0;
      }
      EXPECT_TRUE(lit) << "mode " << mode;
    }
  }
}

TEST(DeviceModes, HeadsetWaveUses16WheelPositionsPerLed) {
  Rig rig(DeviceKind::kHeadset, 13);
  rig.engine.reload(make_record(0, 4, 4, 1, 1));
  // LED i shows 2 + 16 × i. LED 12 is a full turn of 192 further on and so repeats the hue of LED
  // 0.
  rig.engine.effect_step();
  EXPECT_EQ(rig.frame.entry(0), fe(lighting::wheel(2), 255));
  EXPECT_EQ(rig.frame.entry(12), fe(lighting::wheel((2 + 192) % 192), 255));  // 2 + 192
  EXPECT_EQ(rig.frame.entry(3), fe(lighting::wheel(50), 255));
  Rig single(DeviceKind::kHeadset, 13);
  // Without multi-colour the wave moves through the level curve by 3 per step, not along the wheel
  // by 1. LED 2 reads the curve at 3 + 20 = 23, and 109 × 255 / 256 rounds down to 108.
  single.engine.reload(make_record(0, 4, 4, 1, 0));
  single.engine.effect_step();                  // position 3; LED i: wave curve at 3 + 10i
  EXPECT_EQ(single.frame.entry(0).level, 29);   // curve[3] = 30
  EXPECT_EQ(single.frame.entry(2).level, 108);  // curve[23] = 109
}

// ------------------------------------------------------------------ overlay and playback

TEST(Overlay, LedRecordsOverrideTheirEntries) {
  Rig rig(DeviceKind::kMousePad, 15);
  // Every LED gets (1, 1, 1) from the pad's static effect, so an entry that shows anything else
  // was written by the overlay. LED records number their modes on their own: 1 is static, 2 flash
  // and 4 off.
  rig.engine.reload(make_record(3, 4, 4, 1, 0, {1, 1, 1}));
  std::vector<LightEffectRecord> leds(15);            // absent elements: all zero
  leds[2] = make_record(1, 3, 0, 0, 0, {0, 200, 0});  // static
  leds[2][light_record::kPresent] = 1;
  leds[4] = make_record(4);  // off
  leds[4][light_record::kPresent] = 1;
  leds[6] = make_record(2, 4, 4, 0, 0, {9, 9, 9});  // flash, 200 ms at speed 4
  leds[6][light_record::kPresent] = 1;
  rig.engine.set_led_records(leds);
  // This pass takes no step. The next one, a whole tick later, runs the effect first and then lays
  // the records over it.
  rig.engine.pass();  // starts the tick count
  rig.clock.advance_us(lighting::kTickMicros);
  rig.engine.pass();
  EXPECT_EQ(rig.frame.entry(2), fe({0, 200, 0}, 195));
  EXPECT_EQ(rig.frame.entry(4), FrameEntry{});
  EXPECT_EQ(rig.frame.entry(6), FrameEntry{});        // flash starts in its off phase
  EXPECT_EQ(rig.frame.entry(5), fe({1, 1, 1}, 255));  // absent: the effect stays
  // 200 ms complete one flash period at speed 4, which switches LED 6 from its off phase to on.
  rig.clock.advance_ms(200);
  rig.engine.pass();
  EXPECT_EQ(rig.frame.entry(6), fe({9, 9, 9}, 255));
}

TEST(UserPlayback, WithoutStepsEverythingIsDark) {
  Rig rig(DeviceKind::kMousePad, 15);
  rig.engine.reload(make_record(9));
  // The frame is filled with ones first, so the zero found afterwards must have been written by
  // the pass. It takes just one pass, before any tick has gone by.
  rig.frame.fill(0xFFFFFFFFu);
  rig.engine.pass();
  EXPECT_EQ(rig.frame.get(14), 0u);
}

TEST(UserPlayback, StepsPlayForTheirDurationInALoop) {
  Rig rig(DeviceKind::kMousePad, 15);
  rig.engine.reload(make_record(5));  // a pad mode without its own effect
  lighting::UserEffectStep red{1, 4, 4, 0, 0, {255, 0, 0}, 100};
  lighting::UserEffectStep blue{1, 2, 4, 0, 0, {0, 0, 255}, 50};
  rig.engine.set_user_steps({red, blue});
  rig.engine.pass();  // starts the tick count
  // `ms` is added to the clock, not set as a time: the calls with 20, 90 and 50 look at 20, 110
  // and 160 ms.
  auto at = [&](int ms) {
    rig.clock.advance_ms(ms);
    rig.engine.pass();
    return rig.frame.entry(0);
  };
  EXPECT_EQ(at(20), fe({255, 0, 0}, 255));
  // One loop lasts 100 + 50 = 150 ms, so 110 ms falls in the blue step, which has brightness 2 and
  // thus level 135, and 160 ms is 10 ms into the second round.
  EXPECT_EQ(at(90), fe({0, 0, 255}, 135));  // 110 ms: the second step
  EXPECT_EQ(at(50), fe({255, 0, 0}, 255));  // 160 ms: back to the first
}

// ------------------------------------------------------------------ threads

TEST(Concurrency, KeyEventsFromAnotherThreadShareTheKeyState) {
  // This test uses the real clock and random source, because the hand-moved ones have no
  // protection for use by several threads. As in Rig, they and the frame are declared before the
  // engine that uses them.
  lighting::SteadyClock steady;
  lighting::XorShiftRandom random(7);
  LightFrame frame;
  frame.resize(170);
  LightEngine engine(DeviceKind::kKeyboard, frame, steady, random);
  engine.reload(make_record(8));
  std::atomic<bool> done{false};
  std::atomic<int> pressed{0};
  std::thread presses([&] {
    for (int i = 0; !done.load(); ++i) {
      // The presses stay on the 126 matrix keys. Mode 8 spreads from each of them, so the pressing
      // thread and the stepping thread work on the same key state throughout.
      engine.key_event(i % 126, 1);
      ++pressed;
    }
  });
  // Every entry is written whole: the record colour with some level, never a mix.
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      for (int i = 0; i < 170; ++i) {
        const FrameEntry e = frame.entry(i);
        // Dark entries are skipped. A lit one must carry exactly the record's colour, because the
        // mode runs in a single colour.
        if (e.level != 0 && (e.red != 255 || e.green != 128 || e.blue != 0)) ++torn;
      }
    }
  });
  // Steps run while the presses arrive: until 2000 presses were made, then 500 more.
  int lit = 0;
  while (pressed.load() < 2000) engine.effect_step();
  for (int i = 0; i < 500; ++i) {
    engine.effect_step();
    for (int k = 0; k < 126; ++k) lit += frame.entry(k).level != 0;
  }
  // The flag must be set before the joins, as both threads loop until they see it. The results are
  // checked after the joins, when nothing is writing to the counters any more.
  done = true;
  presses.join();
  reader.join();
  EXPECT_GT(lit, 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace zova::test
