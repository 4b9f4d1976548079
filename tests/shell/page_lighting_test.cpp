// The light editor on the device pages of the real main window: what each page shows from its
// profile, the edits routed from the editor's controls, the profile they are saved to, and
// synchronised lighting across the pages.

#include <gtest/gtest.h>
#include <json/json.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "device/catalogue.h"
#include "lighting/colour_select_wnd.h"
#include "lighting/light_control_ui.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd_fixture.h"
#include "store/json_file.h"
#include "ui/color_palette.h"
#include "ui/resources.h"

namespace zova::shell {
namespace {

namespace lr = light_record;

class PageLightingTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare({});
    Start();
    // The headset's page is made when it arrives.
    demo_->apply("+headset");
    ASSERT_TRUE(wait_until([&] { return Page(kDeviceHeadset) != nullptr; }, 5000));
  }
  CDevicePageUI* Page(int kind) const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kind) return tab->page();
    }
    return nullptr;
  }
  template <typename T = QWidget>
  T* Control(int kind, const char* name) const {
    CDevicePageUI* page = Page(kind);
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  // The notification the window sends when the user acts on the control.
  void Notify(int kind, const char* name, const char* type) {
    QWidget* control = Control(kind, name);
    ASSERT_NE(control, nullptr) << name;
    window_->SendNotify(control, QString::fromLatin1(type));
  }
  LightEffectRecord Record(int kind) const { return Page(kind)->device()->light_record(); }
  // "LightInfo" of the page's saved profile document.
  Json::Value SavedLightInfo(int kind) const {
    const auto& path = Page(kind)->light_page()->lighting().profile().ProfilePath();
    return store::read_json_file(path)["Device"][0]["LightInfo"];
  }
  void SelectMode(int kind, int mode) {
    auto* combo = Control<QComboBox>(kind, "light_combo_modeSelect");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(mode);
    Notify(kind, "light_combo_modeSelect", "itemselect");
  }
  // Clicks the mouse page's colour button `control`; once the picker is up, chooses `picked` and
  // leaves with `button`. Returns whether the picker was answered; `opened_with` is the colour it
  // opened with.
  bool PickColour(const char* control, std::uint32_t picked, const char* button,
                  std::uint32_t& opened_with) {
    bool answered = false;
    std::function<void()> answer = [&] {
      lighting::CColorSelectWnd* picker = lighting::CColorSelectWnd::Current();
      if (!picker) {
        QTimer::singleShot(20, answer);
        return;
      }
      opened_with = picker->Colour();
      picker->SetColour(picked);
      QTest::mouseClick(picker->FindControl<QPushButton>(QString::fromLatin1(button)),
                        Qt::LeftButton);
      answered = true;
    };
    QTimer::singleShot(20, answer);
    Notify(kDeviceMouse, control, "click");  // returns when the picker closed
    return answered;
  }
};

TEST_F(PageLightingTest, EveryPageShowsItsModesAndTheProfilesRecord) {
  const std::pair<int, int> kinds[] = {
      {kDeviceKeyboard, 31}, {kDeviceMouse, 12}, {kDeviceMousePad, 9}, {kDeviceHeadset, 9}};
  for (const auto& [kind, modes] : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_NE(Page(kind), nullptr);
    ASSERT_NE(Page(kind)->light_page(), nullptr);
    auto* combo = Control<QComboBox>(kind, "light_combo_modeSelect");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), modes);
    // The factory profiles: brightness 4, speed 2, direction 0, multi-colour, red.
    EXPECT_EQ(combo->currentIndex(), Record(kind)[lr::kMode]);
    EXPECT_EQ(Control<QSlider>(kind, "deng_light_slider")->value(), 4);
    EXPECT_EQ(Control<QSlider>(kind, "deng_speed_slider")->value(), 2);
    EXPECT_TRUE(Control<QAbstractButton>(kind, "deng_FXR_check")->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>(kind, "deng_FXL_check")->isChecked());
    EXPECT_TRUE(Control<QAbstractButton>(kind, "deng_7color_check")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(kind, "deng_edit_R")->text(), QStringLiteral("255"));
  }
  EXPECT_EQ(Record(kDeviceKeyboard)[lr::kMode], 1);
}

TEST_F(PageLightingTest, ColourEditsAreClampedShownAndSaved) {
  auto* edit = Control<QLineEdit>(kDeviceMouse, "deng_edit_G");
  ASSERT_NE(edit, nullptr);
  const struct {
    const char* typed;
    const char* shown;
    int stored;
  } cases[] = {
      {"300", "255", 255}, {"", "0", 0}, {"-5", "0", 0}, {"abc", "0", 0}, {"77", "77", 77}};
  for (const auto& c : cases) {
    edit->setText(QString::fromLatin1(c.typed));
    Notify(kDeviceMouse, "deng_edit_G", "killfocus");
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(Record(kDeviceMouse)[lr::kGreen], c.stored) << c.typed;
    EXPECT_EQ(SavedLightInfo(kDeviceMouse)["Green"].asInt(), c.stored) << c.typed;
  }
  // A typed colour turns multi-colour off.
  EXPECT_EQ(Record(kDeviceMouse)[lr::kMultiColour], 0);
  EXPECT_FALSE(Control<QAbstractButton>(kDeviceMouse, "deng_7color_check")->isChecked());
  EXPECT_EQ(Record(kDeviceMouse)[lr::kRed], 255);  // the other channels stay
}

// The colour button beside R, G and B opens the colour picker with the device's colour; OK takes
// the picked colour, the close button keeps the old one.
TEST_F(PageLightingTest, ColourButtonOpensThePickerAndTakesItsChoice) {
  const struct {
    const char* button;
    std::uint32_t picked;
    std::uint8_t red, green, blue;
  } cases[] = {{"okbtn", 0xFF123456u, 0x12, 0x34, 0x56},
               {"closebtn", 0xFF00FF00u, 0x12, 0x34, 0x56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::uint32_t opened_with = 0;
    ASSERT_TRUE(PickColour("deng_colordp_btn", c.picked, c.button, opened_with));
    EXPECT_EQ(lighting::CColorSelectWnd::Current(), nullptr);
    if (std::string_view(c.button) == "closebtn") {
      EXPECT_EQ(opened_with, 0xFF123456u);  // the colour the first case picked
    }
    EXPECT_EQ(Record(kDeviceMouse)[lr::kRed], c.red);
    EXPECT_EQ(Record(kDeviceMouse)[lr::kGreen], c.green);
    EXPECT_EQ(Record(kDeviceMouse)[lr::kBlue], c.blue);
    EXPECT_EQ(SavedLightInfo(kDeviceMouse)["Blue"].asInt(), c.blue);
    EXPECT_EQ(Control<QLineEdit>(kDeviceMouse, "deng_edit_R")->text(), QString::number(c.red));
  }
}

// The music colour button opens the same picker with the colour of the side being edited (the
// factory profile edits the black background); OK stores the choice on that side, the close
// button keeps the old colour.
TEST_F(PageLightingTest, MusicColourButtonOpensThePickerForTheEditedSide) {
  const struct {
    const char* button;
    std::uint32_t picked;
    std::uint32_t opened_with;
    std::uint8_t red, green, blue;
  } cases[] = {{"okbtn", 0xFF123456u, 0xFF000000u, 0x12, 0x34, 0x56},
               {"closebtn", 0xFF00FF00u, 0xFF123456u, 0x12, 0x34, 0x56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::uint32_t opened_with = 0;
    ASSERT_TRUE(PickColour("deng_audiocolordp_btn", c.picked, c.button, opened_with));
    EXPECT_EQ(lighting::CColorSelectWnd::Current(), nullptr);
    EXPECT_EQ(opened_with, c.opened_with);
    const AudioLightRecord r = Page(kDeviceMouse)->device()->get_audio_light_record();
    EXPECT_EQ(r[audio_light::kBackgroundRed], c.red);
    EXPECT_EQ(r[audio_light::kBackgroundGreen], c.green);
    EXPECT_EQ(r[audio_light::kBackgroundBlue], c.blue);
    EXPECT_EQ(r[audio_light::kForegroundRed], 255);  // the other side stays
    EXPECT_EQ(r[audio_light::kMultiColour], 1);      // a background colour keeps multi-colour
    const auto& path = Page(kDeviceMouse)->light_page()->lighting().profile().ProfilePath();
    const Json::Value saved = store::read_json_file(path)["Device"][0]["AudioLightInfo"];
    EXPECT_EQ(saved["BkColorG"].asInt(), c.green);
    EXPECT_EQ(Control<QLineEdit>(kDeviceMouse, "deng_audioedit_B")->text(),
              QString::number(c.blue));
    EXPECT_EQ(
        Control(kDeviceMouse, "deng_audiocolordp_btn")->property("zova_bkcolor").value<QColor>(),
        QColor(c.red, c.green, c.blue));
  }
}

TEST_F(PageLightingTest, PaletteColourAfterMultiColourTurnsItOff) {
  ASSERT_EQ(Record(kDeviceKeyboard)[lr::kMultiColour], 1);
  auto* palette = Control<ui::CColorPaletteUI>(kDeviceKeyboard, "deng_Color_Pallet");
  ASSERT_NE(palette, nullptr);
  palette->SetSelectColor(QColor(10, 20, 30));
  Notify(kDeviceKeyboard, "deng_Color_Pallet", "colorchanged");
  const LightEffectRecord r = Record(kDeviceKeyboard);
  EXPECT_EQ(r[lr::kMultiColour], 0);
  EXPECT_FALSE(Control<QAbstractButton>(kDeviceKeyboard, "deng_7color_check")->isChecked());
  // The palette's colour as it reads back (its field quantises hue and saturation).
  const QColor shown = palette->GetSelectColor();
  EXPECT_EQ(r[lr::kRed], shown.red());
  EXPECT_EQ(r[lr::kBlue], shown.blue());
  EXPECT_EQ(Control<QLineEdit>(kDeviceKeyboard, "deng_edit_B")->text(),
            QString::number(shown.blue()));
  EXPECT_EQ(SavedLightInfo(kDeviceKeyboard)["MultiColor"].asInt(), 0);
}

TEST_F(PageLightingTest, ModeSwitchResetsAndEnablesTheGroupsOfTheMode) {
  SelectMode(kDeviceKeyboard, 17);  // brightness only, preset colour shown, speed hidden
  CDevicePageUI* page = Page(kDeviceKeyboard);
  auto shown = [&](const char* name) { return Control(kDeviceKeyboard, name)->isVisibleTo(page); };
  auto enabled = [&](const char* name) { return Control(kDeviceKeyboard, name)->isEnabled(); };
  EXPECT_EQ(Record(kDeviceKeyboard)[lr::kMode], 17);
  EXPECT_EQ(SavedLightInfo(kDeviceKeyboard)["SelectItem"].asInt(), 17);
  EXPECT_FALSE(shown("deng_speed_layout"));
  EXPECT_TRUE(shown("light_combo_ZZCCmodeSelectLayout"));
  EXPECT_FALSE(enabled("light_color_layout"));
  EXPECT_TRUE(enabled("deng_light_layout"));
  EXPECT_FALSE(enabled("deng_fx_layout"));
  SelectMode(kDeviceKeyboard, 3);  // the reset shows speed again, hides the preset colour
  EXPECT_TRUE(shown("deng_speed_layout"));
  EXPECT_FALSE(shown("light_combo_ZZCCmodeSelectLayout"));
  EXPECT_TRUE(enabled("light_color_layout"));
  EXPECT_TRUE(enabled("deng_fx_layout"));
  auto text = [](const char* key) { return ui::CResourceManager::Instance().Text(key); };
  EXPECT_EQ(Control<QAbstractButton>(kDeviceKeyboard, "deng_FXL_check")->text(),
            text("light_set_clockwise_text"));
  SelectMode(kDeviceKeyboard, 5);  // back to the keyboard's own pair
  EXPECT_EQ(Control<QAbstractButton>(kDeviceKeyboard, "deng_FXR_check")->text(),
            text("light_set_left_to_right_text"));
  SelectMode(kDeviceKeyboard, 20);
  EXPECT_TRUE(shown("lightcustom_layout"));
  EXPECT_FALSE(shown("deng_same_mode"));  // never on the keyboard
}

TEST_F(PageLightingTest, TheScreenIsSampledOnlyWhileTheSelectedKeyboardShowsItsColour) {
  const auto& tabs = window_->tabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i]->page()->kind() == kDeviceKeyboard)
      window_->show_tab(static_cast<int>(i), true, true);
  }
  ASSERT_EQ(window_->selected_keyboard(), Page(kDeviceKeyboard)->device());
  const CMusicLighting& music = window_->music();
  // Mode 30 is the keyboard's screen colour; the recorder asks for sampling shortly after start.
  SelectMode(kDeviceKeyboard, 30);
  EXPECT_TRUE(wait_until([&] { return music.sampler_running(); }, 5000));
  SelectMode(kDeviceKeyboard, 1);
  pump(50);
  EXPECT_FALSE(music.sampler_running());
  SelectMode(kDeviceKeyboard, 30);
  pump(50);
  EXPECT_TRUE(music.sampler_running());
  // Another mode put into the device by a profile load stops it as well.
  LightEffectRecord record = Record(kDeviceKeyboard);
  record[lr::kMode] = 5;
  Page(kDeviceKeyboard)->device()->SetLightInfo(record);
  pump(50);
  EXPECT_FALSE(music.sampler_running());
}

TEST_F(PageLightingTest, SameModeFromKeyboardFlashPutsEveryDeviceInFlash) {
  SelectMode(kDeviceKeyboard, 7);
  Notify(kDeviceKeyboard, "deng_same_mode", "click");  // mode 7 has no common effect
  EXPECT_EQ(Record(kDeviceMouse)[lr::kMode], 0);
  EXPECT_FALSE(Page(kDeviceMouse)->device()->command_channel().synchronised_lighting());

  SelectMode(kDeviceKeyboard, 23);
  auto* speed = Control<QSlider>(kDeviceKeyboard, "deng_speed_slider");
  speed->setValue(4);
  Notify(kDeviceKeyboard, "deng_speed_slider", "valuechanged");
  Notify(kDeviceKeyboard, "deng_same_mode", "click");
  for (int kind : {kDeviceMouse, kDeviceMousePad, kDeviceHeadset}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Record(kind)[lr::kMode], 4);
    EXPECT_EQ(Record(kind)[lr::kSpeed], 4);  // the keyboard's parameters
    EXPECT_TRUE(Page(kind)->device()->command_channel().synchronised_lighting());
    EXPECT_EQ(Control<QComboBox>(kind, "light_combo_modeSelect")->currentIndex(), 4);
    EXPECT_EQ(SavedLightInfo(kind)["SelectItem"].asInt(), 4);
  }
  EXPECT_EQ(Record(kDeviceKeyboard)[lr::kMode], 23);
  EXPECT_TRUE(Page(kDeviceKeyboard)->device()->command_channel().synchronised_lighting());
  // The next edit of a device takes it out of the group.
  auto* light = Control<QSlider>(kDeviceMouse, "deng_light_slider");
  light->setValue(1);
  Notify(kDeviceMouse, "deng_light_slider", "valuechanged");
  EXPECT_FALSE(Page(kDeviceMouse)->device()->command_channel().synchronised_lighting());
  EXPECT_TRUE(Page(kDeviceMousePad)->device()->command_channel().synchronised_lighting());
}

TEST_F(PageLightingTest, LightEditorFitsItsPanel) {
  ASSERT_TRUE(wait_until(
      [&] {
        window_->select_kind(DemoControl::shown_kind_row("show-headset"));
        return Page(kDeviceHeadset)->light_view_shown();
      },
      5000));
  auto* scroll = Control<QScrollArea>(kDeviceHeadset, "light_control_scroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(wait_until([&] { return scroll->isVisible(); }, 5000));
  pump(100);
  // The music page of the colour area is the widest; it is not the shown one.
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

TEST_F(PageLightingTest, KeyClicksColourKeysOnlyInTheCustomMode) {
  demo_->apply("+keyboard");
  CDevicePageUI* page = Page(kDeviceKeyboard);
  ASSERT_TRUE(wait_until(
      [&] {
        window_->select_kind(DemoControl::shown_kind_row("show-keyboard"));
        return page->light_view_shown();
      },
      5000));
  auto* red = Control<QLineEdit>(kDeviceKeyboard, "deng_edit_R");
  red->setText(QStringLiteral("40"));
  Notify(kDeviceKeyboard, "deng_edit_R", "killfocus");
  SelectMode(kDeviceKeyboard, 7);
  page->device()->set_frame_entry(3, 0);
  Notify(kDeviceKeyboard, "key_3", "click");
  EXPECT_EQ(page->device()->get_frame_entry(3), 0u);
  SelectMode(kDeviceKeyboard, 20);
  Notify(kDeviceKeyboard, "key_3", "click");
  const FrameEntry e = unpack_frame_entry(page->device()->get_frame_entry(3));
  EXPECT_EQ(e.red, 40);
  EXPECT_EQ(e.green, 0);  // the factory profile's red with the typed red component
  // The colours are the profile's group.
  const auto doc = store::read_json_file(page->light_page()->lighting().profile().ProfilePath());
  EXPECT_EQ(doc["Device"][0]["CustomLightMode"]["LightColorInfo"][0][3]["Red"].asInt(), 40);
}

TEST_F(PageLightingTest, PadAndHeadsetPagesOfferSameModeWhereTheModeAllows) {
  for (int kind : {kDeviceMousePad, kDeviceHeadset}) {
    SCOPED_TRACE(kind);
    SelectMode(kind, 2);
    EXPECT_TRUE(Control(kind, "deng_same_mode")->isVisibleTo(Page(kind)));
    SelectMode(kind, 0);
    EXPECT_FALSE(Control(kind, "deng_same_mode")->isVisibleTo(Page(kind)));
  }
}

}  // namespace
}  // namespace zova::shell
