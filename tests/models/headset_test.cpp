// The headset object with its page and the chip's configuration layer: equaliser presets, band
// gains and named user presets, microphone and monitoring, the voice changer, start-up, and what
// survives a restart.

#include <gtest/gtest.h>

#include <fstream>

#include "models/headset_fixture.h"

namespace zova::models::test {
namespace {

using namespace headset_field;
using Gains = CVornixRI6533Device::Gains;

// Plays the user on a page without a display and compares three places: the page's controls, the
// headset object's fields and the property calls recorded by its configuration layer.
// user_option() and user_slider() change the control first and then route the event, so a handler
// finds the new state on the page. A further start() acts as a restart: it builds a new object and
// a new layer over the same user folder. From then on lib_ points to the newest layer, while page_
// stays the same object throughout.
std::string eq_option(int n) {
  return "6533_eq_option_" + std::to_string(n);
}

// Bands count from 0 here but from 1 in the chip's property names: slider 2 on the page is
// EQ_Slider3 on the chip.
std::string band_slider(int b) {
  return "6533_eq_hz_slider_" + std::to_string(b);
}

// A slider that was never set reads as -1, which is also a valid gain (preset 7 has it in band 6),
// so only the comparison of all ten bands tells much.
Gains page_gains(const FakePage& page) {
  Gains g{};
  for (int b = 0; b < kEqBands; ++b) g[static_cast<size_t>(b)] = page.slider_value(band_slider(b));
  return g;
}

// Only option n of the equaliser options is selected.
void expect_only_eq_option(const FakePage& page, int n) {
  // Options count from 1, unlike the bands, and the user preset's option is in the range too.
  for (int i = 1; i <= kEqPresetCount; ++i)
    EXPECT_EQ(page.option_selected(eq_option(i)), i == n) << "option " << i;
}

TEST_F(HeadsetTest, PresetSevenSwitchesTheEqualiserOnAndSendsItsGains) {
  CVornixRI6533Device& d = start();
  // Start-up writes properties of its own; without clearing them the counts of exactly one write
  // below would not hold.
  lib_->calls.clear();
  page_.user_option(d, eq_option(7), true);

  const Gains expected = {14, 10, 4, 0, -4, -3, -1, 1, 2, 3};
  const auto enable = lib_->writes("Enable_EQ_GFX");
  ASSERT_EQ(enable.size(), 1u);
  EXPECT_EQ(as_int(enable[0].a), 1);
  EXPECT_EQ(enable[0].device, d.speaker());
  for (int b = 0; b < kEqBands; ++b) {
    // The array index is one below the property's number: expected[0] = 14 goes to EQ_Slider1,
    // expected[9] = 3 to EQ_Slider10.
    const auto w = lib_->writes("EQ_Slider" + std::to_string(b + 1));
    ASSERT_EQ(w.size(), 1u) << b;
    EXPECT_EQ(as_int(w[0].a), expected[static_cast<size_t>(b)]) << b;
    EXPECT_EQ(w[0].device, d.speaker());
  }
  EXPECT_EQ(page_gains(page_), expected);
  EXPECT_EQ(d.field(kEqType), 7);
  expect_only_eq_option(page_, 7);
  // The layout with the user preset controls is enabled only for preset 13, so a factory preset
  // must leave it disabled.
  EXPECT_FALSE(page_.control_enabled("custom_eq_option_layout"));

  // Saved: the next start shows preset 7 again.
  CVornixRI6533Device& again = start();
  EXPECT_EQ(again.field(kEqType), 7);
  EXPECT_EQ(again.shown_gains(), expected);
}

TEST_F(HeadsetTest, MovingABandSwitchesToTheUserPresetAndSurvivesARestart) {
  CVornixRI6533Device& d = start();
  page_.user_option(d, eq_option(7), true);
  // Set in the map directly, so no event is routed; it merely gives the combo a selection that the
  // slider move has to clear.
  page_.combo_indices["custom_eq_name_combo"] = 0;
  // Preset 7 has 4 in band 2. The move to 9 must carry the other nine gains over into the user
  // preset.
  page_.user_slider(d, band_slider(2), 9);

  EXPECT_EQ(d.field(kEqType), 13);
  EXPECT_EQ(d.field(kUserPreset), -1);
  expect_only_eq_option(page_, 13);
  EXPECT_EQ(page_.combo_index("custom_eq_name_combo"), -1);
  EXPECT_TRUE(page_.control_enabled("custom_eq_option_layout"));
  // value() reads the property back from the layer instead of looking at recorded calls, so this
  // is what the chip holds now.
  EXPECT_EQ(lib_->value(d.speaker(), "EQ_Slider3"), "9");

  const Gains moved = {14, 10, 9, 0, -4, -3, -1, 1, 2, 3};
  CVornixRI6533Device& again = start();
  EXPECT_EQ(again.field(kEqType), 13);
  EXPECT_EQ(again.shown_gains(), moved);
  EXPECT_EQ(page_gains(page_), moved);
  expect_only_eq_option(page_, 13);

  // Choosing preset 13 again brings the same gains back to the chip.
  page_.user_option(again, eq_option(1), true);
  // Preset 1 has put its own gains in place meanwhile (2 in band 2), so the 9 can only come back
  // from the stored user gains.
  page_.user_option(again, eq_option(13), true);
  EXPECT_EQ(page_gains(page_), moved);
  EXPECT_EQ(lib_->value(again.speaker(), "EQ_Slider3"), "9");
}

TEST_F(HeadsetTest, UserPresetNamesAreUniqueInAnyCaseAndAtMostTwenty) {
  CVornixRI6533Device& d = start();
  struct Case {
    const char* name;
    bool saved;
  };
  // The order matters, as each saved name stays for the next case: "rock" is refused only because
  // "Rock" is already there.
  const Case cases[] = {{"Rock", true}, {"rock", false}, {"ROCK", false}, {"Jazz", true}};
  for (const Case& c : cases) {
    // An empty message list is the sign of a successful save, so messages of the previous case
    // must go first.
    page_.messages.clear();
    page_.set_edit_text("custom_eq_name_edit", c.name);
    d.handle_page_event("click", "hs_EQ_btn_save");
    EXPECT_EQ(page_.messages.empty(), c.saved) << c.name;
    if (!c.saved) {
      EXPECT_EQ(page_.messages, std::vector<std::string>{"message_text_5"}) << c.name;
    }
  }
  // The first spelling is kept; a refused name neither replaces nor renames the entry.
  EXPECT_EQ(d.user_preset_names(), (std::vector<std::string>{"Rock", "Jazz"}));
  EXPECT_EQ(page_.combo_items["custom_eq_name_combo"], d.user_preset_names());
  // A newly saved preset becomes the selected one: Jazz is the second name, index 1.
  EXPECT_EQ(page_.combo_index("custom_eq_name_combo"), 1);

  // Two names exist already, so counting from 2 to 19 adds 18 more and fills the list to exactly
  // 20.
  for (int i = 2; i < kMaxUserPresets; ++i) {
    page_.set_edit_text("custom_eq_name_edit", "p" + std::to_string(i));
    EXPECT_TRUE(d.save_user_preset()) << i;
  }
  page_.messages.clear();
  page_.set_edit_text("custom_eq_name_edit", "one too many");
  EXPECT_FALSE(d.save_user_preset());
  // A full list gives the same message as a duplicate name; this name is new, so here it can only
  // be the limit.
  EXPECT_EQ(page_.messages, std::vector<std::string>{"message_text_5"});
  EXPECT_EQ(d.user_preset_names().size(), 20u);

  // The names are in the profile: they are there after a restart.
  CVornixRI6533Device& again = start();
  EXPECT_EQ(again.user_preset_names().size(), 20u);
  EXPECT_EQ(again.user_preset_names()[0], "Rock");
}

TEST_F(HeadsetTest, SavingWithoutANameNeedsASelectedPreset) {
  CVornixRI6533Device& d = start();
  page_.set_edit_text("custom_eq_name_edit", "");
  // With an empty name a save means overwriting the selected preset, and nothing is selected yet.
  EXPECT_FALSE(d.save_user_preset());
  EXPECT_EQ(page_.messages, std::vector<std::string>{"message_text_5"});

  page_.set_edit_text("custom_eq_name_edit", "Mine");
  ASSERT_TRUE(d.save_user_preset());
  page_.user_slider(d, band_slider(0), -7);
  page_.set_edit_text("custom_eq_name_edit", "");
  // The first band moved left preset 5 for 13 without a selection: select the preset again.
  page_.set_combo_index("custom_eq_name_combo", 0);
  // set_combo_index() only changes the control, so the selection event has to be routed by hand.
  d.handle_page_event("itemselect", "custom_eq_name_combo");
  page_.user_slider(d, band_slider(9), 6);
  EXPECT_EQ(d.field(kUserPreset), 0);  // already preset 13: the selection stays
  // The name field is still empty, so this overwrites preset 0, which the profile then shows with
  // 6 in band 9.
  EXPECT_TRUE(d.save_user_preset());
  EXPECT_EQ(d.profile().GetUserPresetGains(0)[9], 6);
}

TEST_F(HeadsetTest, DeletingAPresetShowsTheOneThenSelected) {
  CVornixRI6533Device& d = start();
  const Gains gains[] = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                         {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}};
  const char* names[] = {"A", "B", "C"};
  // Each round sets all ten bands and saves under a new name, giving A, B and C the indices 0, 1
  // and 2. A non-empty name adds a preset; it does not overwrite the one saved before, so A still
  // has its gains of 1 at the end.
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < kEqBands; ++b)
      page_.user_slider(d, band_slider(b), gains[i][static_cast<size_t>(b)]);
    page_.set_edit_text("custom_eq_name_edit", names[i]);
    ASSERT_TRUE(d.save_user_preset());
  }
  page_.set_combo_index("custom_eq_name_combo", 1);
  d.handle_page_event("itemselect", "custom_eq_name_combo");
  EXPECT_EQ(page_gains(page_), gains[1]);

  d.handle_page_event("click", "hs_EQ_btn_delete");
  EXPECT_EQ(d.user_preset_names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(page_.combo_items["custom_eq_name_combo"], d.user_preset_names());
  // The index stays at 1 after B is removed, but it now means C. Names and gains must move down
  // together, or C's name would show B's gains.
  EXPECT_EQ(page_.combo_index("custom_eq_name_combo"), 1);
  EXPECT_EQ(d.field(kUserPreset), 1);
  EXPECT_EQ(page_gains(page_), gains[2]);  // C's gains moved down with its name
  // The deletion must reach the chip as well as the page: it now holds C's gain of 3.
  EXPECT_EQ(lib_->value(d.speaker(), "EQ_Slider1"), "3");

  d.handle_page_event("click", "hs_EQ_btn_delete");  // C goes, A is selected
  // C was the last entry, so index 1 no longer exists and the selection falls back to 0.
  EXPECT_EQ(page_gains(page_), gains[0]);
  d.handle_page_event("click", "hs_EQ_btn_delete");  // the last one: back to preset 1
  // With no preset left to select, the equaliser leaves type 13 altogether, which also disables
  // the user preset controls.
  EXPECT_TRUE(d.user_preset_names().empty());
  EXPECT_EQ(d.field(kEqType), 1);
  expect_only_eq_option(page_, 1);
  EXPECT_FALSE(page_.control_enabled("custom_eq_option_layout"));
  EXPECT_EQ(page_gains(page_), (Gains{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));

  CVornixRI6533Device& again = start();
  EXPECT_TRUE(again.user_preset_names().empty());
  EXPECT_EQ(again.field(kEqType), 1);
}

TEST_F(HeadsetTest, MicrophoneAndMonitoringLevelsAreSentAsFractions) {
  CVornixRI6533Device& d = start();
  lib_->calls.clear();
  page_.user_slider(d, "6533_MicIn_slider", 50);
  auto w = lib_->writes("VolumeScalarControl");
  ASSERT_EQ(w.size(), 1u);
  // The slider's 0 to 100 becomes a fraction for the chip: 50 is sent as 50 / 100 = 0.5, while the
  // field keeps the 50.
  EXPECT_EQ(as_float(w[0].a), 0.5f);
  // has_b is checked because a call without a second buffer is recorded with b = 0, just like one
  // that carries a 0.
  EXPECT_TRUE(w[0].has_b);
  EXPECT_EQ(w[0].b, -1);
  EXPECT_EQ(w[0].device, d.microphone());
  EXPECT_EQ(d.field(kMicLevel), 50);
  // The level is written through VolumeScalarControl but is read back as a percentage through
  // VolumeControl.
  EXPECT_EQ(lib_->value(d.microphone(), "VolumeControl"), "50");

  page_.user_slider(d, "6533_MicMoniter_slider", 25);
  w = lib_->writes("AAVolumeScalarControl");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(as_float(w[0].a), 0.25f);
  EXPECT_EQ(w[0].b, 0);
  EXPECT_EQ(d.field(kMonitorLevel), 25);

  CVornixRI6533Device& again = start();
  EXPECT_EQ(again.field(kMicLevel), 50);
  EXPECT_EQ(page_.slider_value("6533_MicIn_slider"), 50);
  EXPECT_EQ(page_.slider_value("6533_MicMoniter_slider"), 25);
}

TEST_F(HeadsetTest, MuteSwitchesFlipTheStoredState) {
  CVornixRI6533Device& d = start();
  // The starting state comes from the profile, so it is read here and the expectations are written
  // relative to it.
  const bool mic_on = d.field(kMicOn) != 0;
  page_.user_option(d, "6533_MicIn_option", !mic_on);
  EXPECT_EQ(d.field(kMicOn) != 0, !mic_on);
  EXPECT_EQ(page_.option_selected("6533_MicIn_option"), !mic_on);
  // The chip stores mute, the opposite of the switch: a microphone that was on is now off and its
  // MuteControl reads 1.
  EXPECT_EQ(lib_->value(d.microphone(), "MuteControl"), mic_on ? "1" : "0");

  const bool monitor_on = d.field(kMonitorOn) != 0;
  page_.user_option(d, "6533_MicMoniter_option", !monitor_on);
  EXPECT_EQ(d.field(kMonitorOn) != 0, !monitor_on);
  EXPECT_EQ(lib_->value(d.microphone(), "AAMuteControl"), monitor_on ? "1" : "0");
}

// An audio system that has every control and refuses every value.
class RefusingSink : public OsConfAudioSink {
 public:
  // Returning false means the value was refused; the headset has to treat that like a write the
  // chip itself rejects.
  bool microphone_level(float) override { return false; }
  bool microphone_mute(bool) override { return false; }
  bool monitoring(bool, float) override { return false; }
};

TEST_F(HeadsetTest, AFailedWriteRestoresTheControlAndKeepsTheSettings) {
  // The chip refuses the writes, or the desktop's audio system refuses the values.
  for (const bool by_sink : {false, true}) {
    SCOPED_TRACE(by_sink ? "refused by the audio system" : "refused by the chip");
    CVornixRI6533Device& d = start();
    // Taken after start-up, so that the comparison at the end covers the whole settings and not
    // just the four controls tried here.
    const HeadsetSettings before = d.settings();
    if (by_sink) {
      // The refusal is set up only after start(), so start-up itself still succeeds; the next
      // round gets a new layer without it.
      lib_->set_audio_sink(std::make_unique<RefusingSink>());
    } else {
      lib_->set_writes_fail(true);
    }
    // The comparison with 0 yields the opposite of the stored state, so the user really does flip
    // the switch.
    page_.user_option(d, "6533_MicIn_option", before.values[kMicOn] == 0);
    // user_option() has already put the refused state on the control; finding the stored state
    // means the handler set it back.
    EXPECT_EQ(page_.option_selected("6533_MicIn_option"), before.values[kMicOn] != 0);
    page_.user_option(d, "6533_MicMoniter_option", before.values[kMonitorOn] == 0);
    EXPECT_EQ(page_.option_selected("6533_MicMoniter_option"), before.values[kMonitorOn] != 0);
    page_.user_slider(d, "6533_MicIn_slider", 13);
    EXPECT_EQ(page_.slider_value("6533_MicIn_slider"), before.values[kMicLevel]);
    page_.user_slider(d, "6533_MicMoniter_slider", 13);
    EXPECT_EQ(page_.slider_value("6533_MicMoniter_slider"), before.values[kMonitorLevel]);
    EXPECT_EQ(d.settings(), before);
  }
}

TEST_F(HeadsetTest, VoiceChangerTypeAndSwitch) {
  CVornixRI6533Device& d = start();
  page_.user_option(d, "magic_option_3", true);
  auto w = lib_->writes("MagicVoice_Selection");
  ASSERT_FALSE(w.empty());
  // Voice types count from 1 on the page and in the field, from 0 on the chip: option 3 is sent as
  // 2. The last write is taken because start-up writes were not cleared.
  EXPECT_EQ(as_int(w.back().a), 2);
  EXPECT_EQ(w.back().device, d.microphone());
  EXPECT_EQ(d.field(kMagicType), 3);
  EXPECT_TRUE(page_.option_selected("magic_option_3"));
  EXPECT_FALSE(page_.option_selected("magic_option_1"));

  // A type option losing its selection is no event of its own.
  lib_->calls.clear();
  // When one option of the group is chosen, another loses its selection; acting on that event too
  // would send a type the user did not choose.
  page_.user_option(d, "magic_option_1", false);
  EXPECT_TRUE(lib_->writes("MagicVoice_Selection").empty());

  page_.user_option(d, "magic_enable_option", true);
  EXPECT_EQ(lib_->value(d.microphone(), "Enable_MAGICVOICE"), "1");
  EXPECT_EQ(lib_->value(d.microphone(), "Enable_MICECHO"), "0");
  EXPECT_EQ(d.field(kMagicEnable), 1);

  CVornixRI6533Device& again = start();
  EXPECT_EQ(again.field(kMagicType), 3);
  EXPECT_EQ(again.field(kMagicEnable), 1);
  EXPECT_TRUE(page_.option_selected("magic_enable_option"));
}

TEST_F(HeadsetTest, StartUpPicksEndpointsAndInitialisesTheEffects) {
  CVornixRI6533Device& d = start();
  EXPECT_EQ(d.speaker().type, kConfTypeSpeaker);
  EXPECT_EQ(d.microphone().type, kConfTypeMicrophone);
  // The argument true asks for the microphone's feature words, and the first of them carries the
  // voice changer.
  EXPECT_EQ(d.capabilities(true)[0], kConfMagicVoiceFeature);
  // Properties a fresh chip does not hold are written 0; what it holds is left alone.
  EXPECT_EQ(lib_->value(d.speaker(), "VirtualSurroundEffectControl"), "0");
  EXPECT_EQ(lib_->value(d.microphone(), "Enable_ENC_LFX"), "0");
  EXPECT_EQ(lib_->value(d.speaker(), "EQ_Slider10"), "0");
  EXPECT_EQ(lib_->value(d.microphone(), "VolumeControl"), "100");
  // A fresh chip already holds a volume of 100, so start-up must not write it, or it would
  // overwrite the level in use.
  EXPECT_TRUE(lib_->writes("VolumeControl").empty());
  const auto surround = lib_->writes("VirtualSurroundEffectControl");
  ASSERT_EQ(surround.size(), 1u);
  EXPECT_EQ(surround[0].b, 4);
  EXPECT_TRUE(page_.messages.empty());
}

TEST_F(HeadsetTest, TheSpeakerIsChosenByTypePreference) {
  struct Case {
    std::vector<ConfDeviceRecord> renders;
    std::int32_t speaker_id;
  };
  // A record begins with id and type, and its last number is 0 for an inactive endpoint. Type 1
  // wins over 4 and 12, and type 12 over 4 and 7. The winners stand last in their lists, so a
  // choice by position would fail.
  const Case cases[] = {
      {{{5, 4, 0, 1}, {6, 12, 0, 1}, {7, 1, 0, 1}}, 7},
      {{{5, 4, 0, 1}, {6, 7, 0, 1}, {7, 12, 0, 1}}, 7},
      {{{5, 1, 0, 0}, {6, 4, 0, 1}}, 6},  // the inactive type 1 is passed over
  };
  for (const Case& c : cases) {
    ConfChipDescription chip;
    // Seven numbers make a complete feature list; a list of three is reported as an error.
    for (const auto& r : c.renders) chip.endpoints.push_back({kConfRender, r, "0,0,0,0,0,0,0"});
    chip.endpoints.push_back({kConfCapture, {9, kConfTypeMicrophone, 0, 1}, "0,0,0,0,0,0,0"});
    CVornixRI6533Device& d = start(chip);
    EXPECT_EQ(d.speaker().id, c.speaker_id);
    EXPECT_EQ(d.microphone().id, 9);
  }
}

TEST_F(HeadsetTest, TheVoiceChangerIsReadOnlyWhenTheMicrophoneHasIt) {
  struct Case {
    std::int32_t first_word;
    int magic_enable;
  };
  for (const Case c : {Case{kConfMagicVoiceFeature, 1}, Case{0x10000, 0}}) {
    // The chip's voice changer is on from an earlier run.
    std::filesystem::create_directories(root_ / "data" / "AT42 ZOVA" / "HD");
    // The state file must exist before the library is made, since the library takes its stored
    // properties from that path.
    std::ofstream(root_ / "data" / "AT42 ZOVA" / "HD" / "osConfLib.json")
        << R"({"endpoints": {"2": {"Enable_MAGICVOICE": 1}}})";
    ConfChipDescription chip = headset_chip();
    // Only the first feature word differs between the rounds; the stored switch is 1 in both, so
    // the second must give 0 because the feature is missing.
    chip.endpoints[1].features = std::to_string(c.first_word) + ",0,0,0,0,0,0";
    // Built by hand because start() would go on to load the profile; without that step the field
    // shows what load_library() itself took from the chip.
    auto device = std::make_unique<CVornixRI6533Device>();
    // The kind name decides the user folder, which has to be the HD folder the state file was
    // written to.
    device->set_kind_name("HD");
    device->load_library(
        std::make_unique<OsConfLib>(chip, device->user_folder() / "osConfLib.json"));
    EXPECT_EQ(device->field(kMagicEnable), c.magic_enable) << std::hex << c.first_word;
  }
}

TEST_F(HeadsetTest, AShortFeatureListIsReported) {
  ConfChipDescription chip = headset_chip();
  chip.endpoints[1].features = "1,2,3";
  CVornixRI6533Device& d = start(chip);
  EXPECT_EQ(page_.messages, std::vector<std::string>{"UpdateAPOAvailable failed!"});
  // A short list is dropped as a whole: none of its three numbers turns up in the capabilities.
  EXPECT_EQ(d.capabilities(true), (std::array<std::int32_t, 3>{0, 0, 0}));
}

TEST_F(HeadsetTest, WithoutTheLibraryThePageKeepsTheStoredValues) {
  auto device = std::make_unique<CVornixRI6533Device>();
  device->set_kind_name("HD");
  device->set_page(&page_);
  device->set_profile_id("profile1");
  // A null library leaves the object without a chip, yet the profile must still load and show on
  // the page.
  device->load_library(nullptr);
  ASSERT_EQ(device->load_current_profile(), 0);
  device->apply_profile_to_page();
  EXPECT_EQ(page_.slider_value("6533_MicIn_slider"), 80);  // the factory profile's level
  // Equaliser choices are kept in the profile and need no answer from the chip, so they still take
  // effect here.
  page_.user_option(*device, eq_option(7), true);
  EXPECT_EQ(device->field(kEqType), 7);
  EXPECT_EQ(page_gains(page_), (Gains{14, 10, 4, 0, -4, -3, -1, 1, 2, 3}));
  // A level needs the chip: without it the slider goes back.
  page_.user_slider(*device, "6533_MicIn_slider", 30);
  EXPECT_EQ(device->field(kMicLevel), 80);
  EXPECT_EQ(page_.slider_value("6533_MicIn_slider"), 80);
}

TEST_F(HeadsetTest, SavingKeepsWhatTheLightEditorSavedMeanwhile) {
  CVornixRI6533Device& d = start();
  const std::filesystem::path path = d.get_profile_path();
  // The light editor keeps its own copy of the profile and saves a new effect.
  CBasicProfiledata light;
  light.SetProfilePath(path);
  light.LoadProfile(path);
  LightEffectRecord record = light.GetLightInfo();
  // One above the loaded mode, so the new record is sure to differ from the one the headset object
  // read at start-up.
  record[light_record::kMode] = static_cast<uint8_t>(record[light_record::kMode] + 1);
  light.SetLightInfo(record);
  // The headset object loaded its profile before this save, so its copy in memory still has the
  // old effect.
  ASSERT_TRUE(light.SaveProfile());

  // The slider makes the headset object save the profile; writing its whole copy back would undo
  // the light editor's change.
  page_.user_slider(d, "6533_MicIn_slider", 40);
  // A separate reader loads the file anew, so both changes are checked as stored and not as
  // remembered by either object.
  CRi6533Profiledata check;
  check.SetProfilePath(path);
  check.LoadProfile(path);
  EXPECT_EQ(check.GetLightInfo(), record);
  EXPECT_EQ(check.GetHeadsetSettings().values[kMicLevel], 40);
}

TEST_F(HeadsetTest, OtherEventsAreNotTheHeadsets) {
  CVornixRI6533Device& d = start();
  // The return value says whether the headset took the event; false leaves it to others.
  EXPECT_FALSE(d.handle_page_event("click", "deng_same_mode"));
  // Both numbers lie one past the end: the options stop at 13 and the band sliders, counted from
  // 0, at 9.
  EXPECT_FALSE(d.handle_page_event("selectchanged", "6533_eq_option_14"));
  EXPECT_FALSE(d.handle_page_event("valuechanged", "6533_eq_hz_slider_10"));
  // There is no user preset to delete, but the button is still the headset's, so the event counts
  // as handled.
  EXPECT_TRUE(d.handle_page_event("click", "HS_EQ_BTN_DELETE"));  // case ignored
}

}  // namespace
}  // namespace zova::models::test
