// The mouse's DPI rules and settings block, without a device.

#include "models/mouse/mouse_block.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "device/catalogue.h"

namespace zova::models {
namespace {

// On the plain sensor the display is base plus step times step size: step 31 shows 100 + 31 × 50 =
// 1650. The wide sensor adds 200 for each step above 48, so step 60 shows 2500 + 12 × 200 = 4900.
TEST(MouseDpi, DisplayAndEntryRules) {
  const DpiParams plain{50, 199, 100, 0x3389};
  const DpiParams wide{50, 199, 100, kWideStepSensor};
  struct Display {
    DpiParams params;
    int step;
    int shown;
  };
  for (const Display& c :
       {Display{plain, 31, 1650}, Display{plain, 0, 100}, Display{plain, 60, 3100},
        Display{wide, 48, 2500}, Display{wide, 49, 2700}, Display{wide, 60, 4900}}) {
    EXPECT_EQ(dpi_display(c.step, c.params), c.shown) << c.step;
  }
  struct Entry {
    DpiParams params;
    const char* text;
    int step;
  };
  // Plain entries round down to a whole step, (1699 - 100) / 50 = 31.98 giving 31. Text below the
  // base, empty text and text without a number all give step 0.
  for (const Entry& c :
       {Entry{plain, "1675", 31}, Entry{plain, "50", 0}, Entry{plain, "", 0},
        Entry{plain, "abc", 0}, Entry{plain, "1699", 31}, Entry{plain, "1700", 32},
        Entry{wide, "5000", 98}, Entry{wide, "5300", 49}, Entry{wide, "5100", 48}}) {
    const auto step = dpi_entry(c.text, c.params);
    ASSERT_TRUE(step.has_value()) << c.text;
    EXPECT_EQ(*step, c.step) << c.text;
  }
}

// With a step size of zero an entry yields no step at all, which differs from step 0, and the
// display falls back to the base.
TEST(MouseDpi, AStepOfZeroKeepsTheValue) {
  const DpiParams unread{0, 0, 100, 0};
  EXPECT_FALSE(dpi_entry("1600", unread).has_value());
  EXPECT_EQ(dpi_display(12, unread), 100);
}

TEST(MouseDpi, ParametersFromTheInformationBlock) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  // Two-byte values have their low byte first: 0x25, 0x33 reads as 0x3325, and 0x90, 0x01 below as
  // 0x0190 = 400.
  info[9] = 0x25;
  info[10] = 0x33;
  info[11] = 25;
  info[12] = 250;
  info[14] = 0x90;
  info[15] = 0x01;
  const DpiParams p = dpi_params(info);
  EXPECT_EQ(p.sensor, 0x3325);
  EXPECT_EQ(p.step, 25);
  EXPECT_EQ(p.steps, 250);
  EXPECT_EQ(p.base, 400);
}

MouseBlockInput input_with_mode(uint8_t mode) {
  MouseBlockInput in;
  // The mode is the index into these codes, so mode 3 sends 0x05. The values all differ, which
  // lets a wrong index show up in byte 1.
  in.mode_codes = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  in.light[light_record::kMode] = mode;
  in.light[light_record::kBrightness] = 3;
  in.light[light_record::kSpeed] = 1;
  in.light[light_record::kDirection] = 1;
  in.light[light_record::kRed] = 0x11;
  in.light[light_record::kGreen] = 0x22;
  in.light[light_record::kBlue] = 0x33;
  return in;
}

TEST(MouseBlock, LightBytesAndHostDrivenMode) {
  struct Case {
    uint8_t mode;
    uint8_t byte1;
  };
  // Mode 11 is driven by the host; mode 12 lies beyond the mouse's modes and goes as mode 0.
  for (const Case& c : {Case{3, 0x05}, Case{11, 0xFE}, Case{12, 0x02}}) {
    const MouseBlock b = build_mouse_block(input_with_mode(c.mode));
    EXPECT_EQ(b[1], c.byte1) << int(c.mode);
  }
  const MouseBlock b = build_mouse_block(input_with_mode(3));
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 3);  // 4 - speed
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 6, b.begin() + 9),
            (std::vector<uint8_t>{0x11, 0x22, 0x33}));
}

TEST(MouseBlock, MissingStagesAreZeroAndCorrectionComesFromTheFirstSelected) {
  MouseBlockInput in = input_with_mode(0);
  // Stages take nine bytes each from byte 14, so stage 1 starts at 23, and its x of 300 is 0x012C,
  // low byte first. Stages 2 to 4 are not given and leave bytes 32 to 58 zero.
  in.stages = {DpiStage{1, 0, 20, 20, 1, 2, 3}, DpiStage{1, 1, 300, 40, 4, 5, 6}};
  in.active_stage = 1;
  in.polling = 4;
  // The third field marks a record as selected. Both "b" and "c" are, and the earlier one must
  // win.
  in.corrections = {CorrectionRecord{9, 8, 0, "a"}, CorrectionRecord{7, 6, 1, "b"},
                    CorrectionRecord{5, 4, 1, "c"}};
  const MouseBlock b = build_mouse_block(in);
  EXPECT_EQ(b[11], 4);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 23, b.begin() + 32),
            (std::vector<uint8_t>{1, 1, 0x2C, 0x01, 40, 0, 4, 5, 6}));
  for (size_t i = 32; i < 59; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[64], 6);  // CorrectMinSq of "b"
  EXPECT_EQ(b[65], 7);  // CorrectPixThresh of "b"
  for (size_t i = 66; i < 71; ++i) EXPECT_EQ(b[i], 0) << i;
}

}  // namespace
}  // namespace zova::models
