// The music controls of the light editor on the offscreen platform: showing the audio light
// record and each control's change reaching the device, the profile document and the editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "lighting/light_page.h"
#include "store/json_file.h"
#include "store_test_util.h"
#include "ui/color_palette.h"
#include "ui/controls.h"

namespace zova::lighting {
namespace {

// Without the variable the paths are relative to the working directory, so the tests then have to
// be run from the source root.
std::filesystem::path source_dir() {
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return root ? root : ".";
}

// Audio light record bytes: mode, background R G B, foreground R G B, multi-colour, selector.
AudioLightRecord record(std::array<std::uint8_t, 9> bytes) {
  return AudioLightRecord{bytes};
}

// Builds the controls by hand instead of loading a layout. The page is given just the editor and
// the lighting object, so the object names set in SetUp are what ties a control to its role. Tests
// change a widget, call notify as the UI would, and then look at the device, the saved document or
// the widgets.
class AudioLightPageTest : public ::testing::Test {
 public:  // the change table below acts on the controls
  void SetUp() override {
    combo_ = add<QComboBox>("light_combo_audiomodeSelect");
    // The combo needs real items, because an empty QComboBox stays at index -1 whatever index is
    // set. Indices 0 to 6 cover the modes used below.
    for (int i = 0; i < 7; ++i) combo_->addItem(QString::number(i));
    multi_ = add<QCheckBox>("deng_7audiocolor_check");
    back_ = add<QCheckBox>("audio_BkColor_check");
    fore_ = add<QCheckBox>("audio_FgColor_check");
    // Indexing the literal picks one letter, so edits 0, 1 and 2 are named with R, G and B, in the
    // order of the colour bytes in the record.
    for (int c = 0; c < 3; ++c)
      edits_[c] = add<QLineEdit>(std::string("deng_audioedit_") + "RGB"[c]);
    palette_ = add<ui::CColorPaletteUI>("deng_audioColor_Pallet");
    button_ = add<QPushButton>("deng_audiocolordp_btn");
    swatch_ = add<QPushButton>("audiocolor_option_3");
    // The swatch test expects exactly this colour to arrive in the record as 1, 2, 3.
    ui::SetBkColor(swatch_, QColor(1, 2, 3));
    add<QPushButton>("Close_bkColor_btn");
    colour_group_ = add<QWidget>("light_audiocolor_layout");
    palette_group_ = add<QWidget>("audiocolorpallet_layout");

    device_.set_kind(kDeviceKeyboard);
    lighting_ = std::make_unique<CDeviceLighting>(device_);
    // The document is in the temporary directory and does not exist yet, so the values come from
    // the shipped default, while later saves go to the temporary copy.
    lighting_->LoadProfile(document(), source_dir() / "DefaultData" / "keyboard.Json");
    // Made last, so that the controls and the loaded profile are in place when the page is
    // constructed.
    page_ = std::make_unique<CLightPage>(&editor_, *lighting_);
  }

  template <typename W>
  W* add(const std::string& name) {
    // The editor is the Qt parent and deletes the widget, so the fixture's pointers own nothing.
    auto* w = new W(&editor_);
    w->setObjectName(QString::fromStdString(name));
    // A QPushButton is not checkable by default and would ignore setChecked.
    if constexpr (std::is_base_of_v<QAbstractButton, W>) w->setCheckable(true);
    return w;
  }
  std::filesystem::path document() const { return dir_ / "profile.Json"; }
  // Puts `r` on the device and shows it, as a loaded profile would.
  void start_with(const AudioLightRecord& r) {
    // This leaves the document on disk alone; the picker test relies on that when it checks that a
    // closed picker saved nothing.
    lighting_->SetAudioLightInfo(r);
    page_->ShowDevice();
  }
  bool notify(const char* type, const char* name) {
    return page_->HandleNotify(QString::fromLatin1(type), QString::fromLatin1(name));
  }
  QString text(int c) const { return edits_[c]->text(); }
  // The record saved in the profile document.
  AudioLightRecord saved() const {
    // Read from disk each time, so a change that stayed in memory does not pass for a saved one.
    const Json::Value info = store::read_json_file(document())["Device"][0]["AudioLightInfo"];
    AudioLightRecord r;
    const char* keys[9] = {"AudioMode", "BkColorR", "BkColorG",    "BkColorB",      "FgColorR",
                           "FgColorG",  "FgColorB", "7ColorFlags", "ColorTypeFlags"};
    // The keys stand in the order of the record bytes, so one index serves both. A missing key
    // reads as null and gives 0.
    for (std::size_t i = 0; i < 9; ++i) r[i] = static_cast<std::uint8_t>(info[keys[i]].asInt());
    return r;
  }

  testing::TempDir dir_;
  // Declared before the page, so it is destroyed after it and the page never outlives its
  // controls.
  CLightControlUI editor_;
  QComboBox* combo_ = nullptr;
  QCheckBox* multi_ = nullptr;
  QCheckBox* back_ = nullptr;
  QCheckBox* fore_ = nullptr;
  std::array<QLineEdit*, 3> edits_{};
  ui::CColorPaletteUI* palette_ = nullptr;
  QPushButton* button_ = nullptr;
  QPushButton* swatch_ = nullptr;
  QWidget* colour_group_ = nullptr;
  QWidget* palette_group_ = nullptr;
  // Members are destroyed in reverse order: the page goes first, then the lighting object that it
  // refers to, then the device that the lighting object refers to.
  CVornixUSBDevice device_;
  std::unique_ptr<CDeviceLighting> lighting_;
  std::unique_ptr<CLightPage> page_;
};

// The last byte is 1, so the foreground bytes 10, 20, 30 are shown and the background bytes 40,
// 50, 60 must not appear in any control.
TEST_F(AudioLightPageTest, ForegroundRecordShowsForegroundColourAndMultiColourCheck) {
  start_with(record({2, 40, 50, 60, 10, 20, 30, 1, 1}));
  EXPECT_EQ(combo_->currentIndex(), 2);
  EXPECT_TRUE(fore_->isChecked());
  EXPECT_FALSE(back_->isChecked());
  EXPECT_TRUE(multi_->isEnabled());
  EXPECT_TRUE(multi_->isChecked());
  EXPECT_EQ(text(0), "10");
  EXPECT_EQ(text(1), "20");
  EXPECT_EQ(text(2), "30");
  // rgb() compares the 8-bit components; QColor's own comparison also looks at the colour model
  // and the finer stored values.
  EXPECT_EQ(palette_->GetSelectColor().rgb(), QColor(10, 20, 30).rgb());
  EXPECT_EQ(button_->property("zova_bkcolor").value<QColor>(), QColor(10, 20, 30));
  EXPECT_TRUE(colour_group_->isEnabled());
  EXPECT_TRUE(palette_group_->isEnabled());
}

// The selector 0 shows the background. Its colour is still filled in although mode 3 disables both
// groups, and the multi-colour check is disabled even though its byte is 1.
TEST_F(AudioLightPageTest, BackgroundRecordInRingsModeDisablesColourGroups) {
  start_with(record({3, 40, 50, 60, 10, 20, 30, 1, 0}));
  EXPECT_EQ(combo_->currentIndex(), 3);
  EXPECT_TRUE(back_->isChecked());
  EXPECT_FALSE(fore_->isChecked());
  EXPECT_FALSE(multi_->isEnabled());
  EXPECT_EQ(text(0), "40");
  EXPECT_EQ(text(2), "60");
  EXPECT_EQ(palette_->GetSelectColor().rgb(), QColor(40, 50, 60).rgb());
  EXPECT_FALSE(colour_group_->isEnabled());
  EXPECT_FALSE(palette_group_->isEnabled());
}

// Each change lands on the device and in the saved profile alike.
struct Change {
  const char* what;
  AudioLightRecord before;
  std::function<void(AudioLightPageTest&)> act;  // the user's edit before the notification
  const char* type;
  const char* name;
  AudioLightRecord after;
};

class AudioLightChangeTest : public AudioLightPageTest,
                             public ::testing::WithParamInterface<Change> {};

// The record is set first, the edit then changes just the widgets, and the notification has to
// carry it over. Comparing all nine bytes also proves that the side not being edited kept its
// colour.
TEST_P(AudioLightChangeTest, ReachesDeviceAndProfile) {
  const Change& c = GetParam();
  start_with(c.before);
  c.act(*this);
  EXPECT_TRUE(notify(c.type, c.name));
  EXPECT_EQ(device_.get_audio_light_record(), c.after);
  EXPECT_EQ(saved(), c.after);
}

// For clicks that need no edit beforehand: the notification alone is the user's action.
const auto kNoEdit = [](AudioLightPageTest&) {};

INSTANTIATE_TEST_SUITE_P(
    Controls, AudioLightChangeTest,
    ::testing::Values(
        // The combo is read with the colour button, whose colour goes to the edited side.
        Change{"mode", record({0, 1, 1, 1, 9, 9, 9, 0, 1}),
               [](AudioLightPageTest& fx) {
                 // Both controls are changed but a single notification is sent for the combo. With
                 // selector 1 the colour replaces foreground 9, 9, 9, and background 1, 1, 1
                 // stays.
                 fx.combo_->setCurrentIndex(5);
                 ui::SetBkColor(fx.button_, QColor(70, 80, 90));
               },
               "itemselect", "light_combo_audiomodeSelect", record({5, 1, 1, 1, 70, 80, 90, 0, 1})},
        Change{"multi", record({1, 1, 1, 1, 9, 9, 9, 0, 1}),
               [](AudioLightPageTest& fx) { fx.multi_->setChecked(true); }, "selectchanged",
               "deng_7audiocolor_check", record({1, 1, 1, 1, 9, 9, 9, 1, 1})},
        // Foreground chosen while the background check still shows selected.
        Change{"to foreground", record({1, 1, 2, 3, 4, 5, 6, 0, 0}),
               [](AudioLightPageTest& fx) { fx.fore_->setChecked(true); }, "selectchanged",
               "audio_FgColor_check", record({1, 1, 2, 3, 4, 5, 6, 0, 1})},
        Change{"to background", record({1, 1, 2, 3, 4, 5, 6, 1, 1}),
               [](AudioLightPageTest& fx) { fx.back_->setChecked(true); }, "selectchanged",
               "audio_BkColor_check", record({1, 1, 2, 3, 4, 5, 6, 1, 0})},
        // Edits: above 255 is 255, empty is 0; a foreground edit clears the multi-colour flag.
        Change{"red over 255", record({1, 1, 2, 3, 4, 5, 6, 1, 1}),
               [](AudioLightPageTest& fx) { fx.edits_[0]->setText("300"); }, "killfocus",
               "deng_audioedit_R", record({1, 1, 2, 3, 255, 5, 6, 0, 1})},
        Change{"empty background green", record({1, 1, 2, 3, 4, 5, 6, 1, 0}),
               [](AudioLightPageTest& fx) { fx.edits_[1]->setText(""); }, "killfocus",
               "deng_audioedit_G", record({1, 1, 0, 3, 4, 5, 6, 1, 0})},
        // The swatch always clears the flag, the palette only for a changed foreground.
        Change{"swatch on background", record({1, 7, 7, 7, 4, 5, 6, 1, 0}), kNoEdit, "click",
               "audiocolor_option_3", record({1, 1, 2, 3, 4, 5, 6, 0, 0})},
        Change{"palette on background", record({1, 7, 7, 7, 4, 5, 6, 1, 0}),
               [](AudioLightPageTest& fx) { fx.palette_->SetSelectColor(QColor(11, 12, 13)); },
               "colorchanged", "deng_audioColor_Pallet", record({1, 11, 12, 13, 4, 5, 6, 1, 0})},
        Change{"palette on foreground", record({1, 7, 7, 7, 4, 5, 6, 1, 1}),
               [](AudioLightPageTest& fx) { fx.palette_->SetSelectColor(QColor(11, 12, 13)); },
               "colorchanged", "deng_audioColor_Pallet", record({1, 7, 7, 7, 11, 12, 13, 0, 1})},
        Change{"black background", record({4, 7, 8, 9, 4, 5, 6, 1, 1}), kNoEdit, "click",
               "Close_bkColor_btn", record({4, 0, 0, 0, 4, 5, 6, 1, 1})}),
    [](const ::testing::TestParamInfo<Change>& param_info) {
      // GoogleTest accepts letters, digits and underscores in a parameter name, so "red over 255"
      // becomes "red_over_255". The names must also stay unique after the replacement.
      std::string name = param_info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The colour button asks the picker with the edited side's colour; a choice goes to that side
// (on the foreground it drops multi-colour), a closed picker changes nothing.
TEST_F(AudioLightPageTest, ColourButtonTakesThePickersChoiceForTheEditedSide) {
  // A result of 1 is a confirmed choice and 0 a closed picker. The colours passed to and from the
  // picker have alpha in the top byte, so foreground 4, 5, 6 is asked for as 0xFF040506.
  const struct {
    const char* what;
    AudioLightRecord before;
    int result;
    std::uint32_t asked_with;
    AudioLightRecord after;
  } cases[] = {
      {"foreground", record({1, 1, 2, 3, 4, 5, 6, 1, 1}), 1, 0xFF040506u,
       record({1, 1, 2, 3, 0x70, 0x80, 0x90, 0, 1})},
      {"background", record({1, 1, 2, 3, 4, 5, 6, 1, 0}), 1, 0xFF010203u,
       record({1, 0x70, 0x80, 0x90, 4, 5, 6, 1, 0})},
      {"closed", record({1, 1, 2, 3, 4, 5, 6, 1, 1}), 0, 0xFF040506u,
       record({1, 1, 2, 3, 4, 5, 6, 1, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t asked_with = 0;
    // Set anew in each pass, because the lambda refers to locals of this loop body.
    page_->set_colour_picker([&](std::uint32_t colour) {
      asked_with = colour;
      // The closed case returns a colour too, so the page has to look at the result before using
      // it.
      return ColourChoice{c.result, 0xFF708090u};
    });
    start_with(c.before);
    EXPECT_TRUE(notify("click", "deng_audiocolordp_btn"));
    EXPECT_EQ(asked_with, c.asked_with);
    EXPECT_EQ(device_.get_audio_light_record(), c.after);
    // Index of the red byte of the edited side: 4 for the foreground, 1 for the background. Green
    // and blue follow it.
    const std::size_t at = c.after[audio_light::kColourSelect] == 1 ? 4 : 1;
    EXPECT_EQ(text(0), QString::number(c.after[at]));
    EXPECT_EQ(button_->property("zova_bkcolor").value<QColor>(),
              QColor(c.after[at], c.after[at + 1], c.after[at + 2]));
  }
  // The last choice saved was the background's: the closed picker wrote nothing.
  EXPECT_EQ(saved(), cases[1].after);
}

// Starts on the background with red typed as 300, then switches sides; the edits must follow the
// selector and not keep the typed text.
TEST_F(AudioLightPageTest, EditTextStaysAndSwitchedSideIsShown) {
  start_with(record({1, 1, 2, 3, 4, 5, 6, 0, 0}));
  edits_[0]->setText("300");
  notify("killfocus", "deng_audioedit_R");
  // The value is limited to one byte on its way to the device, so 300 arrives as 255.
  EXPECT_EQ(device_.get_audio_light_record()[audio_light::kBackgroundRed], 255);
  // Switching to the foreground shows its colour in the edits.
  fore_->setChecked(true);
  notify("selectchanged", "audio_FgColor_check");
  EXPECT_EQ(text(0), "4");
  EXPECT_EQ(text(1), "5");
  EXPECT_EQ(text(2), "6");
  // The test checked the foreground but never unchecked the background, so the switch itself has
  // to do that.
  EXPECT_FALSE(back_->isChecked());
}

// A second device and lighting object share nothing with the first but the document, so the black
// background 0, 0, 0 can only have come through the file. The foreground 4, 5, 6 shows that the
// rest of the record was saved with it.
TEST_F(AudioLightPageTest, SavedRecordComesBackWithTheProfile) {
  start_with(record({1, 1, 2, 3, 4, 5, 6, 0, 0}));
  notify("click", "Close_bkColor_btn");
  CVornixUSBDevice other;
  other.set_kind(kDeviceKeyboard);
  CDeviceLighting reread(other);
  reread.LoadProfile(document(), source_dir() / "DefaultData" / "keyboard.Json");
  EXPECT_EQ(other.get_audio_light_record(), record({1, 0, 0, 0, 4, 5, 6, 0, 0}));
}

}  // namespace
}  // namespace zova::lighting

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt needs the application object before any widget is made, and the fixture has widgets as
  // members. It comes after InitGoogleTest, which removes its own flags from argv.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
