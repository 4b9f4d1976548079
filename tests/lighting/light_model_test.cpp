// The light model without a display: the mode list document, the settings-block light bytes,
// the editor's enabling table, colour text, synchronised-lighting modes and key colour pages.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "device/catalogue.h"
#include "lighting/editor_rules.h"
#include "lighting/key_colours.h"
#include "lighting/mode_list.h"
#include "lighting/settings_block.h"
#include "store/json_file.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

std::filesystem::path shipped_mode_list() {
  // The document is read from the source tree named by the environment variable. Without it the
  // path is relative, so the test has to run from the root of the tree.
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "DefaultData" / kModeListFile;
}

// Codes equal to the mode index, as the shipped lists have them.
std::vector<int> identity_codes(int n) {
  std::vector<int> codes(static_cast<size_t>(n));
  std::iota(codes.begin(), codes.end(), 0);
  return codes;
}

// ---------------------------------------------------------------- mode list document

TEST(ModeList, ShippedListsFollowTheModeTablesPerKind) {
  // Each model index selects its own list, and the hidden modes stay in that list with `visible`
  // off. Removing them instead would shift every later index away from its mode number.
  struct Case {
    int model;
    size_t modes;
    std::vector<int> hidden;  // modes the combo does not offer
  };
  const Case cases[] = {{0, 31, {0, 28, 30}}, {1, 12, {5}}, {2, 9, {5, 7}}, {3, 9, {5, 7}}};
  for (const Case& c : cases) {
    ModeList list;
    ASSERT_TRUE(load_mode_list(shipped_mode_list(), c.model, list)) << c.model;
    // The sizes are asserted before the loop, which indexes `names` and `visible` up to c.modes.
    ASSERT_EQ(list.names.size(), c.modes);
    ASSERT_EQ(list.visible.size(), c.modes);
    EXPECT_EQ(list.codes, identity_codes(static_cast<int>(c.modes))) << c.model;
    for (size_t m = 0; m < c.modes; ++m) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), m) != c.hidden.end();
      EXPECT_EQ(list.visible[m], !hidden) << c.model << " mode " << m;
      EXPECT_FALSE(list.names[m].empty());
    }
  }
}

TEST(ModeList, AMissingEntryOrDocumentKeepsThePreviousLists) {
  ModeList list;
  // A document that cannot be read gives false and leaves the lists as they were, which here means
  // empty.
  EXPECT_FALSE(load_mode_list("/nonexistent/default_light.json", 0, list));
  EXPECT_TRUE(list.names.empty());  // first read: stays empty
  Json::Value doc = store::parse_json(
      R"({"DefaultLightName": [[{"LightName": "a", "visible": true, "value": 7},
                                {"LightName": 3, "visible": "yes"}]],
          "AreaLightName": [[{"LightName": "left"}]]})");
  // The second entry has a number as its name, text as its visibility and no value. It still takes
  // its place, with an empty name, hidden and with code 0, so the entries after such a one would
  // keep their mode index.
  ASSERT_TRUE(read_mode_list(doc, 0, list));
  EXPECT_EQ(list.names, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(list.visible, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.codes, (std::vector<int>{7, 0}));
  EXPECT_EQ(list.area_names, (std::vector<std::string>{"left"}));
  // None of the failing reads below may touch the list: an index past the end, a negative index,
  // an element that is not an array, and a null document. The final comparison with this copy
  // covers all four.
  const ModeList before = list;
  EXPECT_FALSE(read_mode_list(doc, 1, list));
  EXPECT_FALSE(read_mode_list(doc, -1, list));
  EXPECT_FALSE(read_mode_list(store::parse_json(R"({"DefaultLightName": [5]})"), 0, list));
  EXPECT_FALSE(read_mode_list(Json::Value(), 0, list));
  EXPECT_EQ(list, before);
}

// ---------------------------------------------------------------- settings block light bytes

LightEffectRecord record(uint8_t mode) {
  // Most fields get a value of their own, so a byte written to the wrong place shows up in the
  // comparisons. Direction and multi-colour are both 1.
  LightEffectRecord r;
  r[lr::kMode] = mode;
  r[lr::kBrightness] = 3;
  r[lr::kSpeed] = 1;
  r[lr::kDirection] = 1;
  r[lr::kMultiColour] = 1;
  r[lr::kRed] = 10;
  r[lr::kGreen] = 20;
  r[lr::kBlue] = 30;
  r[lr::kPresetColour] = 2;
  r[lr::kCustomGroup] = 7;
  return r;
}

TEST(SettingsBlock, ModeByteTable) {
  // The first code is 9 and not 0, so a fallback to the code of mode 0 can be told from a plain
  // zero. The last entry, 99, must never come out, because mouse modes above 11 are refused even
  // when the list has them.
  std::vector<int> mouse_codes = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99};  // 13 entries
  std::vector<int> kb_remapped = identity_codes(31);
  // This row shows that the keyboard rule looks at the code as well: mode 3 is an ordinary mode,
  // yet its code 30 makes the byte 0xFE.
  kb_remapped[3] = 30;  // a list whose mode 3 is the host-driven code
  struct Case {
    int kind;
    std::vector<int> codes;
    uint8_t mode;
    uint8_t expected;
  } cases[] = {
      {kDeviceKeyboard, identity_codes(31), 29, 0xFE},
      {kDeviceKeyboard, identity_codes(31), 30, 0xFE},
      {kDeviceKeyboard, identity_codes(31), 28, 28},
      {kDeviceKeyboard, kb_remapped, 3, 0xFE},
      {kDeviceKeyboard, identity_codes(31), 31, 0},   // beyond the list: code of mode 0
      {kDeviceKeyboard, identity_codes(31), 255, 0},  // never read past the list
      {kDeviceMouse, identity_codes(12), 11, 0xFE},
      {kDeviceMouse, identity_codes(12), 10, 10},
      {kDeviceMouse, mouse_codes, 12, 9},  // above 11: code of mode 0 even though listed
      {kDeviceMouse, mouse_codes, 11, 0xFE},
      {kDeviceMousePad, identity_codes(9), 8, 8},
      {kDeviceMousePad, {5, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 5},  // above 8: code of mode 0
      {kDeviceHeadset, identity_codes(9), 11, 0},
      {kDeviceKeyboard, {}, 4, 0},
  };
  // The rows cover three outcomes: 0xFE for the host-driven modes, the listed code for ordinary
  // ones, and the code of mode 0 for a mode out of range. With an empty list there is no such code
  // and the result is 0.
  for (const Case& c : cases) {
    EXPECT_EQ(device_mode_byte(c.kind, c.codes, c.mode), c.expected)
        << "kind " << c.kind << " mode " << int(c.mode);
  }
}

TEST(SettingsBlock, KeyboardAndMouseBytes) {
  std::array<uint8_t, 34> kb;
  // The 0xAA filling marks the bytes that the call must leave alone. Comparing the whole block
  // checks both the written bytes and the untouched ones.
  kb.fill(0xAA);
  ASSERT_TRUE(write_light_bytes(kDeviceKeyboard, record(5), identity_codes(31), 0, kb));
  std::array<uint8_t, 34> want;
  want.fill(0xAA);
  // The fourth argument lands in byte 0 and the mode byte follows. The record's speed of 1 goes
  // out as 3, so the speed byte is not a plain copy.
  const uint8_t head[] = {0, 5, 3, 3, 1, 1, 10, 20, 30};
  std::copy(std::begin(head), std::end(head), want.begin());
  // Beyond the first nine bytes only 16, 18 and 25 change; 18 takes the preset colour and 25 the
  // custom group.
  want[16] = 0;
  want[18] = 2;
  want[25] = 7;
  EXPECT_EQ(kb, want);

  std::array<uint8_t, 71> mouse;
  mouse.fill(0xAA);
  ASSERT_TRUE(write_light_bytes(kDeviceMouse, record(11), identity_codes(12), 4, mouse));
  // Mode 11 is host-driven on the mouse, so its byte is 0xFE. The mouse block gets ten bytes in a
  // row, and neither the preset colour nor the custom group is written.
  const uint8_t mouse_head[] = {4, 0xFE, 3, 3, 1, 1, 10, 20, 30, 0};
  EXPECT_TRUE(std::equal(std::begin(mouse_head), std::end(mouse_head), mouse.begin()));
  EXPECT_TRUE(std::all_of(mouse.begin() + 10, mouse.end(), [](uint8_t b) { return b == 0xAA; }));
}

TEST(SettingsBlock, PadAndHeadsetKeepBytesZeroAndFour) {
  for (int kind : {kDeviceMousePad, kDeviceHeadset}) {
    // Bytes 0 and 4 still hold 0xAA afterwards, so the group argument and the direction are not
    // sent for these two kinds.
    std::array<uint8_t, 21> block;
    block.fill(0xAA);
    LightEffectRecord r = record(2);
    r[lr::kSpeed] = 9;  // out of range from a file: sent as the slowest, never wrapped
    ASSERT_TRUE(write_light_bytes(kind, r, identity_codes(9), 0, block));
    const uint8_t want[] = {0xAA, 2, 3, 0, 0xAA, 1, 10, 20, 30};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), block.begin())) << kind;
    EXPECT_TRUE(std::all_of(block.begin() + 9, block.end(), [](uint8_t b) { return b == 0xAA; }));
  }
}

TEST(SettingsBlock, ShapesAndShortBlocks) {
  EXPECT_EQ(settings_block_shape(kDeviceKeyboard).size, 34u);
  EXPECT_EQ(settings_block_shape(kDeviceKeyboard).stride, 33u);
  EXPECT_EQ(settings_block_shape(kDeviceMouse).stride, 128u);
  EXPECT_EQ(settings_block_shape(kDeviceHeadset).size, 21u);
  EXPECT_EQ(settings_block_shape(kDeviceHeadset).stride, 64u);
  // One byte less than the keyboard's 34 must be refused before anything is written, so the block
  // stays all zero. An unknown kind is refused too, however large the block.
  std::array<uint8_t, 33> short_block{};
  EXPECT_FALSE(write_light_bytes(kDeviceKeyboard, record(5), identity_codes(31), 0, short_block));
  EXPECT_TRUE(std::all_of(short_block.begin(), short_block.end(), [](uint8_t b) { return !b; }));
  std::array<uint8_t, 80> any{};
  EXPECT_FALSE(write_light_bytes(0, record(5), identity_codes(31), 0, any));
}

// ---------------------------------------------------------------- editor rules

TEST(EditorRules, EnablingTable) {
  // `groups` lists the enabled control groups by letter: colour, multi-colour, brightness, speed
  // and direction. A letter that is missing is checked as well, as a group that must be disabled.
  // The columns after it say which extra controls are shown, whether the colour page is enabled
  // and which tab is open.
  struct Case {
    int kind, mode;
    bool permission;
    const char* groups;  // C M B S D as enabled
    bool speed_shown, preset, audio, custom, same_mode, colour_page;
    int tab;
    const char* left;
  } cases[] = {
      {kDeviceKeyboard, 1, false, "CMBSD", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 24, false, "CMBSD", 1, 0, 0, 0, 0, 1, 0, "light_set_clockwise_text"},
      {kDeviceKeyboard, 11, false, "BS", 1, 0, 0, 0, 0, 0, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 23, false, "CMBS", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 16, false, "CMB", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 12, false, "BSD", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceKeyboard, 17, false, "B", 0, 1, 0, 0, 0, 0, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 18, false, "BD", 1, 0, 0, 0, 0, 0, 0, "light_set_outside_to_inside_text"},
      {kDeviceKeyboard, 19, true, "", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 20, false, "CB", 0, 0, 0, 1, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 21, false, "CMBSD", 1, 0, 0, 0, 0, 1, 0, "light_set_up_to_down_text"},
      {kDeviceKeyboard, 27, false, "BS", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 29, false, "CMBD", 0, 0, 1, 0, 0, 1, 1, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 30, false, "B", 1, 0, 0, 0, 0, 0, 0, "light_set_right_to_left_text"},
      {kDeviceKeyboard, 28, false, "", 1, 0, 0, 0, 0, 1, 0, "light_set_right_to_left_text"},
      {kDeviceMouse, 9, false, "CMBSD", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMouse, 8, false, "BS", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMouse, 3, false, "CB", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMouse, 11, false, "CMBD", 0, 0, 1, 0, 0, 1, 1, "light_set_down_to_up_text"},
      {kDeviceMouse, 5, true, "", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMousePad, 0, true, "CMBSD", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMousePad, 1, false, "BS", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
      {kDeviceMousePad, 1, true, "BS", 1, 0, 0, 0, 1, 1, 0, "light_set_down_to_up_text"},
      {kDeviceHeadset, 4, true, "CMBS", 1, 0, 0, 0, 1, 1, 0, "light_set_down_to_up_text"},
      {kDeviceHeadset, 8, true, "", 1, 0, 0, 0, 1, 1, 0, "light_set_down_to_up_text"},
      {kDeviceHeadset, 6, true, "", 1, 0, 0, 0, 0, 1, 0, "light_set_down_to_up_text"},
  };
  for (const Case& c : cases) {
    // The permission only has an effect in some modes. For pad mode 1 it shows the same-mode
    // control and leaves the groups as they are, while pad mode 0 and keyboard mode 19 do not show
    // that control even with it.
    const LightLayout l = light_layout(c.kind, c.mode, c.permission);
    const std::string g = c.groups;
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.mode);
    EXPECT_EQ(l.colour, g.find('C') != std::string::npos);
    EXPECT_EQ(l.multi, g.find('M') != std::string::npos);
    EXPECT_EQ(l.brightness, g.find('B') != std::string::npos);
    EXPECT_EQ(l.speed, g.find('S') != std::string::npos);
    EXPECT_EQ(l.direction, g.find('D') != std::string::npos);
    // Shown and enabled are separate: keyboard mode 16 shows the speed control disabled, whereas
    // modes 17, 20 and 29 hide it.
    EXPECT_EQ(l.speed_shown, c.speed_shown);
    EXPECT_EQ(l.preset_shown, c.preset);
    EXPECT_EQ(l.audio_shown, c.audio);
    EXPECT_EQ(l.custom_shown, c.custom);
    EXPECT_EQ(l.same_mode_shown, c.same_mode);
    EXPECT_EQ(l.colour_page_enabled, c.colour_page);
    EXPECT_EQ(l.colour_tab_page, c.tab);
    EXPECT_EQ(l.left_text, c.left);
  }
}

TEST(EditorRules, DirectionTextPairs) {
  // The right text is the opposite of the left one for the same mode. Keyboard mode 21 has
  // up-to-down on the left, so down-to-up belongs on the right, while pad mode 0 has the two the
  // other way round.
  EXPECT_EQ(light_layout(kDeviceKeyboard, 3, false).right_text, "light_set_anticlockwise_text");
  EXPECT_EQ(light_layout(kDeviceKeyboard, 18, false).right_text,
            "light_set_inside_to_outside_text");
  EXPECT_EQ(light_layout(kDeviceKeyboard, 21, false).right_text, "light_set_down_to_up_text");
  EXPECT_EQ(light_layout(kDeviceKeyboard, 5, false).right_text, "light_set_left_to_right_text");
  EXPECT_EQ(light_layout(kDeviceMousePad, 0, false).right_text, "light_set_up_to_down_text");
}

TEST(EditorRules, ColourTextIsClampedToAByte) {
  // Parsing skips leading space, accepts a sign and stops at the first character that is not a
  // digit, so "12ab" gives 12. Text without a number gives 0. The eleven-digit value is too large
  // for a 32-bit int and must still end at 255.
  const std::pair<const char*, int> cases[] = {
      {"300", 255}, {"255", 255}, {"256", 255}, {"0", 0},  {"", 0},
      {"-5", 0},    {"abc", 0},   {"12", 12},   {" 7", 7}, {"99999999999", 255},
      {"+9", 9},    {"12ab", 12}, {"-0", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_colour_component(text), value) << text;
}

TEST(EditorRules, ColourWord) {
  // The word holds red, green and blue from the high to the low byte under a top byte of 0xFF,
  // which the three readers below leave out of their results.
  EXPECT_EQ(colour_word(255, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(colour_word(1, 2, 3), 0xFF010203u);
  EXPECT_EQ(red_of(0xFF102030u), 0x10);
  EXPECT_EQ(green_of(0xFF102030u), 0x20);
  EXPECT_EQ(blue_of(0xFF102030u), 0x30);
}

TEST(EditorRules, SynchronisedLightingModes) {
  // The common effect is the link between kinds: keyboard mode 23 maps to flash, and flash maps to
  // mode 4 on the other three. A mode without a counterpart, such as keyboard mode 7, gives kNone,
  // and kNone gives -1, so a caller has to check for it before using the mode.
  EXPECT_EQ(common_effect_of(kDeviceKeyboard, 23), CommonEffect::kFlash);
  for (int kind : {kDeviceMouse, kDeviceMousePad, kDeviceHeadset})
    EXPECT_EQ(mode_of_common_effect(kind, CommonEffect::kFlash), 4) << kind;
  EXPECT_EQ(mode_of_common_effect(kDeviceKeyboard, CommonEffect::kFlash), 23);
  EXPECT_EQ(common_effect_of(kDeviceKeyboard, 7), CommonEffect::kNone);
  EXPECT_EQ(common_effect_of(kDeviceMouse, 10), CommonEffect::kOff);
  EXPECT_EQ(mode_of_common_effect(kDeviceMousePad, CommonEffect::kOff), 8);
  EXPECT_EQ(mode_of_common_effect(kDeviceKeyboard, CommonEffect::kSpectrum), 4);
  EXPECT_EQ(common_effect_of(kDeviceHeadset, 3), CommonEffect::kStatic);
  EXPECT_EQ(mode_of_common_effect(kDeviceMouse, CommonEffect::kBreathing), 2);
  EXPECT_EQ(mode_of_common_effect(kDeviceKeyboard, CommonEffect::kNone), -1);
  EXPECT_EQ(common_effect_of(0, 4), CommonEffect::kNone);
}

// ---------------------------------------------------------------- key colour pages

TEST(KeyColours, KeysGoToTheirLedsAndNothingPastThePage) {
  // The frame is indexed by key and `leds` gives the LED for each key. LED n takes bytes 3n to 3n
  // + 2, so key 0 on LED 5 fills bytes 15 to 17. Only the colour is copied; the level of 255 does
  // not appear in the page.
  std::vector<uint32_t> frame(170, pack_frame_entry({9, 9, 9, 255}));
  frame[0] = pack_frame_entry({0x11, 0x22, 0x33, 255});
  std::vector<uint8_t> leds(170, 255);  // no LED
  leds[0] = 5;
  leds[1] = 169;  // last LED that fits: bytes 507..509
  // LED 170 would need bytes 510 to 512, one past the end of the 512-byte page, so the key is
  // skipped whole and not cut short.
  leds[2] = 170;  // beyond the page: skipped
  const KeyColourPage page = build_key_colour_page(frame, leds, 170);
  EXPECT_EQ(page.length, 510u);
  std::array<uint8_t, 512> want{};
  want[15] = 0x11, want[16] = 0x22, want[17] = 0x33;
  want[507] = want[508] = want[509] = 9;
  EXPECT_EQ(page.bytes, want);
  // The length is three bytes per LED, limited to the page: 400 LEDs would need 1200 bytes and
  // give 512. A negative count gives 0, and an empty LED map still gives the length for its count.
  EXPECT_EQ(build_key_colour_page(frame, leds, 400).length, 512u);
  EXPECT_EQ(build_key_colour_page(frame, {}, 15).length, 45u);
  EXPECT_EQ(build_key_colour_page(frame, leds, -3).length, 0u);
}

TEST(KeyColours, GroupOffsetsNeverWrap) {
  // Each group takes 512 bytes. From group 128 on the offset no longer fits in 16 bits, so it has
  // to be computed in a wider type: 255 × 512 = 130,560.
  EXPECT_EQ(key_colour_offset(2), 1024u);
  EXPECT_EQ(key_colour_offset(128), 65536u);
  EXPECT_EQ(key_colour_offset(255), 130560u);
}

}  // namespace
}  // namespace zova::lighting
