// What goes to the devices: the stream rule per kind and mode, the stream buffer, the headset's
// twelve output reports and the synchronised-lighting effect.

#include "lighting/light_publish.h"

#include <gtest/gtest.h>

#include "lighting/fake_time.h"
#include "lighting/light_math.h"
#include "lighting/sync_lighting.h"

namespace zova::test {
namespace {

using lighting::DeviceKind;
using lighting::LightFrame;
using lighting::SyncEffect;

// Expected lengths are three bytes per LED: 170 LEDs give 510. Modes that do not stream must give
// 0 whatever the counts are. The 400-LED row asks for 1200 bytes and must come back as 512, which
// also shows that a cabled keyboard goes by its LED count, since its frame size of 170 would give
// 510.
TEST(StreamRule, OnlyTheStreamingModesOfEachKindStream) {
  struct Case {
    DeviceKind kind;
    int mode;
    bool receiver;
    int leds, frame;
    std::size_t expected;
  };
  const Case cases[] = {
      {DeviceKind::kKeyboard, 29, false, 170, 170, 510},
      {DeviceKind::kKeyboard, 30, true, 170, 170, 510},
      {DeviceKind::kKeyboard, 4, false, 170, 170, 0},
      {DeviceKind::kKeyboard, 11, false, 170, 170, 0},
      {DeviceKind::kKeyboard, 30, false, 400, 170, 512},  // never beyond the buffer
      {DeviceKind::kMouse, 11, true, 15, 10, 30},         // frame size through the receiver
      {DeviceKind::kMouse, 11, false, 15, 10, 45},        // LED count by cable
      {DeviceKind::kMouse, 2, false, 15, 15, 0},
      {DeviceKind::kMousePad, 11, false, 15, 15, 45},
      {DeviceKind::kMousePad, 3, false, 15, 15, 0},
      {DeviceKind::kHeadset, 11, false, 13, 13, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lighting::stream_length(c.kind, c.mode, c.receiver, c.leds, c.frame), c.expected)
        << "kind " << static_cast<int>(c.kind) << " mode " << c.mode;
  }
}

TEST(StreamBuffer, KeyboardPlacesKeysAtTheirLedsAndSkipsKeysWithout) {
  LightFrame frame;
  frame.resize(170);
  frame.set(0, pack_frame_entry({200, 100, 50, 128}));
  frame.set(1, pack_frame_entry({255, 255, 255, 255}));
  frame.set(2, pack_frame_entry({255, 0, 0, 255}));
  // 255 marks a key without an LED, so key 1 has a colour but nowhere to put it. Key 0 goes to LED
  // 5, bytes 15 to 17, and key 2 to LED 169, bytes 507 to 509.
  std::vector<std::uint8_t> map(170, 255);
  map[0] = 5;
  map[2] = 169;
  lighting::StreamBuffer out;
  // The buffer starts out dirty so that the count of non-zero bytes below catches any byte
  // build_stream leaves untouched.
  out.fill(0xEE);
  lighting::build_stream(frame, DeviceKind::kKeyboard, map, out);
  EXPECT_EQ(out[15], 100);  // 200 × 128 / 256
  EXPECT_EQ(out[16], 50);
  EXPECT_EQ(out[17], 25);
  EXPECT_EQ(out[507], 254);
  EXPECT_EQ(out[508], 0);
  int non_zero = 0;
  // Each comparison adds 0 or 1. The four expected bytes are the three channels of key 0 and the
  // red of key 2, whose green and blue are 0.
  for (std::uint8_t b : out) non_zero += b != 0;
  EXPECT_EQ(non_zero, 4);  // key 1 has no LED; everything else is cleared
}

TEST(StreamBuffer, OtherKindsUseTheEntryIndex) {
  LightFrame frame;
  frame.resize(15);
  frame.set(14, pack_frame_entry({10, 20, 30, 255}));
  lighting::StreamBuffer out;
  // The map is empty because only keyboards look LEDs up in it. Entry 14 lands at byte 14 × 3 =
  // 42, and 10 × 255 / 256 truncates to 9.
  lighting::build_stream(frame, DeviceKind::kMouse, {}, out);
  EXPECT_EQ(out[42], 9);
  EXPECT_EQ(out[43], 19);
  EXPECT_EQ(out[44], 29);
}

TEST(HeadsetReports, AllLedsOneColourAtFullLevel) {
  LightFrame frame;
  frame.resize(13);
  frame.fill(pack_frame_entry({255, 128, 0, 255}));
  lighting::HeadsetReports reports;
  lighting::build_headset_reports(frame, reports);
  // R 255 × 255 / 256 = 254 capped at 247; G 127; B 0.
  const std::uint8_t order[12][3] = {{0x22, 0xAA, 247}, {0x22, 0xAD, 247}, {0x44, 0xAA, 247},
                                     {0x44, 0xAD, 247}, {0x22, 0xAB, 127}, {0x22, 0xAE, 127},
                                     {0x44, 0xAB, 127}, {0x44, 0xAE, 127}, {0x22, 0xAC, 0},
                                     {0x22, 0xAF, 0},   {0x44, 0xAC, 0},   {0x44, 0xAF, 0}};
  for (std::size_t i = 0; i < 12; ++i) {
    // The report starts zeroed and is compared as a whole, so the bytes after 9 must be zero too.
    lighting::HeadsetReport expected{};
    expected[0] = 0xFF;
    expected[1] = order[i][0];
    expected[2] = order[i][1];
    // With every LED the same colour, a carried byte 9 equals the report's own values, so this
    // test cannot tell where it came from. The next test uses a different colour per LED for that.
    for (std::size_t b = 3; b <= 9; ++b) expected[b] = order[i][2];  // 6-value: byte 9 carried
    EXPECT_EQ(reports[i], expected) << "report " << i;
  }
}

TEST(HeadsetReports, SixValueReportsCarryByteNineOfTheReportBefore) {
  LightFrame frame;
  frame.resize(13);
  for (int i = 0; i < 13; ++i) {
    // Red runs from 10 to 130 in steps of 10, with green one higher and blue two higher. A value
    // therefore identifies its LED and channel, and all stay below the cap of 247.
    const auto v = static_cast<std::uint8_t>(10 * (i + 1));
    frame.set(i, pack_frame_entry({v, static_cast<std::uint8_t>(v + 1),
                                   static_cast<std::uint8_t>(v + 2), 0xFF}));
  }
  lighting::HeadsetReports reports;
  lighting::build_headset_reports(frame, reports);
  // Report 0: R of LEDs 0..6 (10, 20 … 70 scaled by 255/256 → 9, 19 … 69).
  EXPECT_EQ(reports[0][3], 9);
  EXPECT_EQ(reports[0][9], 69);
  // Report 1: R of LEDs 7..12 in bytes 3..8, byte 9 still LED 6's R.
  EXPECT_EQ(reports[1][3], 79);
  EXPECT_EQ(reports[1][8], 129);
  EXPECT_EQ(reports[1][9], 69);
  // Report 5 (bank 0x22, G of LEDs 7..12): byte 9 is LED 6's G from report 4.
  EXPECT_EQ(reports[4][9], 70);
  // LED 6 has green 71, and 71 × 255 / 256 truncates to 70; its red would have shown as 69.
  EXPECT_EQ(reports[5][9], 70);
  for (const auto& report : reports)
    for (std::size_t b = 10; b < report.size(); ++b) EXPECT_EQ(report[b], 0);
}

TEST(HeadsetReports, ASmallerFrameSendsZeroForMissingLeds) {
  LightFrame frame;
  frame.resize(3);
  frame.fill(pack_frame_entry({100, 100, 100, 255}));
  lighting::HeadsetReports reports;
  lighting::build_headset_reports(frame, reports);
  // Bytes 3 to 5 hold LEDs 0 to 2, the only ones in the frame. Byte 6 is LED 3, and byte 3 of the
  // next report is LED 7; both lie past the frame's end and must read as 0.
  EXPECT_EQ(reports[0][5], 99);
  EXPECT_EQ(reports[0][6], 0);
  EXPECT_EQ(reports[1][3], 0);
}

// ------------------------------------------------------------------ synchronised lighting

LightEffectRecord shared(int brightness, int speed, int direction, int multi, lighting::Rgb c) {
  // The mode is not set here, because the effect is passed to set_shared separately.
  LightEffectRecord r;
  r[light_record::kBrightness] = static_cast<std::uint8_t>(brightness);
  r[light_record::kSpeed] = static_cast<std::uint8_t>(speed);
  r[light_record::kDirection] = static_cast<std::uint8_t>(direction);
  r[light_record::kMultiColour] = static_cast<std::uint8_t>(multi);
  r[light_record::kRed] = c.r;
  r[light_record::kGreen] = c.g;
  r[light_record::kBlue] = c.b;
  return r;
}

// Mode numbers are per kind: 4 is spectrum on a keyboard but flash on a mouse or mouse pad. A mode
// with no synchronised counterpart gives kNone, which is distinct from kOff.
TEST(SyncLighting, SyncEffectOfEachKindsModes) {
  using K = DeviceKind;
  EXPECT_EQ(lighting::sync_effect_of(K::kKeyboard, 23), SyncEffect::kFlash);
  EXPECT_EQ(lighting::sync_effect_of(K::kKeyboard, 4), SyncEffect::kSpectrum);
  EXPECT_EQ(lighting::sync_effect_of(K::kKeyboard, 1), SyncEffect::kNone);
  EXPECT_EQ(lighting::sync_effect_of(K::kMouse, 10), SyncEffect::kOff);
  EXPECT_EQ(lighting::sync_effect_of(K::kHeadset, 8), SyncEffect::kOff);
  EXPECT_EQ(lighting::sync_effect_of(K::kMouse, 4), SyncEffect::kFlash);
  EXPECT_EQ(lighting::sync_effect_of(K::kMousePad, 3), SyncEffect::kStatic);
  EXPECT_EQ(lighting::sync_effect_of(K::kMousePad, 4), SyncEffect::kFlash);
  EXPECT_EQ(lighting::sync_effect_of(K::kKeyboard, 5), SyncEffect::kBreathing);
  EXPECT_EQ(lighting::sync_effect_of(K::kKeyboard, 19), SyncEffect::kOff);
}

TEST(SyncLighting, SpectrumStepsEveryFlaggedFrameInLockstep) {
  FakeClock clock;
  lighting::SyncLighting sync(clock);
  sync.set_shared(SyncEffect::kSpectrum, shared(3, 2, 1, 1, {}));
  LightFrame headset;
  headset.resize(13);
  LightFrame keyboard;
  keyboard.resize(170);
  // The frames differ in size, so checking the last entry of each shows that one step fills both
  // completely.
  LightFrame* frames[] = {&headset, &keyboard};
  EXPECT_FALSE(sync.pass(frames));  // starts the count
  clock.advance_us(3 * lighting::kTickMicros);
  EXPECT_FALSE(sync.pass(frames));  // speed 2: 4 ticks per step
  // The pass after three ticks must not restart the count: this single tick completes the four.
  clock.advance_us(lighting::kTickMicros);
  EXPECT_TRUE(sync.pass(frames));
  const FrameEntry expected{255, 3, 0, 195};  // wheel 1 at brightness 3
  EXPECT_EQ(headset.entry(12), expected);
  EXPECT_EQ(keyboard.entry(169), expected);
}

TEST(SyncLighting, OnlyAHeadsetFlaggedStillAnimates) {
  FakeClock clock;
  lighting::SyncLighting sync(clock);
  sync.set_shared(SyncEffect::kBreathing, shared(4, 4, 1, 0, {0, 0, 200}));
  LightFrame headset;
  headset.resize(13);
  LightFrame* frames[] = {&headset};
  // The first pass only starts the count, so the first pass in the loop shows position 1 and the
  // twentieth position 20.
  sync.pass(frames);
  std::vector<std::uint8_t> levels;
  for (int i = 0; i < 20; ++i) {
    clock.advance_us(lighting::kTickMicros);
    sync.pass(frames);
    levels.push_back(headset.entry(0).level);
  }
  EXPECT_EQ(levels[0], 0);    // position 1: curve 1 × 255 / 256
  // 33 × 255 / 256 truncates to 32. Only the level breathes; the blue checked below stays at 200.
  EXPECT_EQ(levels[19], 32);  // position 20: curve 33
  EXPECT_EQ(headset.entry(5).blue, 200);
}

TEST(SyncLighting, FlashAdvancesTheWheelBy14PerBlink) {
  FakeClock clock;
  lighting::SyncLighting sync(clock);
  sync.set_shared(SyncEffect::kFlash, shared(4, 4, 1, 1, {}));
  LightFrame pad;
  pad.resize(15);
  LightFrame* frames[] = {&pad};
  sync.pass(frames);
  clock.advance_ms(200);
  sync.pass(frames);
  // The whole packed entry is zero, colour as well as level.
  EXPECT_EQ(pad.get(0), 0u);  // the first blink turns it off
  clock.advance_ms(200);
  sync.pass(frames);
  // The wheel stands at 28 = 2 × 14 because the blink that turned the light off advanced it too.
  // The colour comes from the wheel, not from the empty one in the shared record, since
  // multi-colour is on.
  EXPECT_EQ(pad.entry(0),
            (FrameEntry{lighting::wheel(28).r, lighting::wheel(28).g, lighting::wheel(28).b, 255}));
}

}  // namespace
}  // namespace zova::test
