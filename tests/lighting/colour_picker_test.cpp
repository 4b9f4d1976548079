// The colour picker window on the offscreen platform and its colour option document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "lighting/colour_options.h"
#include "lighting/colour_select_wnd.h"
#include "lighting/editor_rules.h"
#include "store/json_file.h"
#include "store_test_util.h"
#include "ui/builder.h"
#include "ui/color_palette.h"
#include "ui/resources.h"

namespace zova::lighting {

// Serves the tests for the default document and main for the skin; without the variable both are
// looked up from the working directory.
std::filesystem::path source_dir() {
  const char* root = std::getenv("ZOVA_SOURCE_DIR");
  return root ? root : ".";
}

namespace {

std::filesystem::path shipped_default() {
  return source_dir() / "DefaultData" / kColourOptionFile;
}

// Text is eight hexadecimal digits with alpha first. Writing gives capitals, reading takes either
// case, and a wrong digit, an empty text or ten digits give no value instead of a partly read
// colour.
TEST(ColourOptions, ColourTextRoundTrip) {
  EXPECT_EQ(colour_text(0xFFFF0000u), "FFFF0000");
  EXPECT_EQ(colour_text(0xFF0A0B0Cu), "FF0A0B0C");
  EXPECT_EQ(parse_colour_text("FFFF0000"), 0xFFFF0000u);
  EXPECT_EQ(parse_colour_text("ff00ff00"), 0xFF00FF00u);
  EXPECT_FALSE(parse_colour_text("FFZZ0000"));
  EXPECT_FALSE(parse_colour_text(""));
  EXPECT_FALSE(parse_colour_text("1FFFF00000"));
}

// The directory "user" does not exist yet either, so loading has to create it before it can copy
// the default. Comparing the parsed documents leaves formatting out of the test.
TEST(ColourOptions, MissingUserCopyIsMadeFromTheDefault) {
  testing::TempDir dir;
  ColourOptionStore store(dir / "user" / kColourOptionFile, shipped_default());
  const ColourOptions options = store.Load();
  EXPECT_EQ(options.preset_selection, 4);
  ASSERT_TRUE(options.collected[0].has_value());
  EXPECT_EQ(options.collected[0]->colour, 0xFFFFFFFFu);
  EXPECT_EQ(options.collected[0]->user_data, "");
  EXPECT_EQ(store::read_json_file(store.user_file()), store::read_json_file(shipped_default()));
}

// The unreadable text is kept beside the document under the added suffix ".broken", while Load
// answers from the default, whose preset is 4.
TEST(ColourOptions, CorruptUserCopyFallsBackAndIsKept) {
  testing::TempDir dir;
  testing::write_text(dir / kColourOptionFile, "{ \"coloroptioninfo\": [ broken");
  ColourOptionStore store(dir / kColourOptionFile, shipped_default());
  EXPECT_EQ(store.Load().preset_selection, 4);
  EXPECT_EQ(testing::read_text(dir / (std::string(kColourOptionFile) + ".broken")),
            "{ \"coloroptioninfo\": [ broken");
  // Both missing: nothing stored, nothing written.
  ColourOptionStore none(dir / "a" / "x.config", dir / "missing.config");
  const ColourOptions empty = none.Load();
  EXPECT_FALSE(empty.preset_selection);
  EXPECT_FALSE(empty.collected[0]);
}

TEST(ColourOptions, SavesKeepTheRestOfTheDocument) {
  testing::TempDir dir;
  ColourOptionStore store(dir / kColourOptionFile, shipped_default());
  // Entries without a value mean "leave as stored". Here just swatch 3 is given, and below just
  // preset 0, so preset 1 must still have its default colour.
  std::array<std::optional<CollectedSwatch>, kSwatchCount> collected;
  collected[3] = CollectedSwatch{0xFF102030u, "1"};
  // No Load comes before this, so the save has to start from the default document by itself. The
  // second save must then keep what this one wrote.
  ASSERT_TRUE(store.SaveCollected(collected, 3));
  std::array<std::optional<std::uint32_t>, kSwatchCount> presets;
  presets[0] = 0xFF00FF00u;
  ASSERT_TRUE(store.SavePresets(presets, 7));
  const Json::Value doc = store::read_json_file(dir / kColourOptionFile)["coloroptioninfo"];
  EXPECT_EQ(doc["palletDialogcoloroption_selectitem"].asInt(), 7);
  EXPECT_EQ(doc["palletDialogcoloroption"][0]["color"].asString(), "FF00FF00");
  EXPECT_EQ(doc["palletDialogcoloroption"][1]["color"].asString(), "FFFF4000");  // kept
  EXPECT_EQ(doc["palletDialogcollectcoloroption"][3]["color"].asString(), "FF102030");
  EXPECT_EQ(doc["palletDialogcollectcoloroption"][3]["UserData"].asString(), "1");
  EXPECT_EQ(doc["palletDialogcollectcoloroption_selectitem"].asInt(), 3);
  // Reading back through the store checks that its own parser accepts what it wrote.
  const ColourOptions back = store.Load();
  EXPECT_EQ(back.collected[3]->colour, 0xFF102030u);
  EXPECT_EQ(back.collected[3]->user_data, "1");
}

// ---------------------------------------------------------------- the window

class PickerTest : public ::testing::Test {
 protected:
  // Opens with components 0x11, 0x22 and 0x33, which the edits show as 17, 34 and 51.
  void SetUp() override { Open(0xFF112233u); }
  void TearDown() override {
    // The fixture owns the window through a plain pointer, so it is closed and then deleted here.
    if (wnd_) wnd_->Close(0);
    delete wnd_;
  }
  void Open(std::uint32_t colour) {
    // Also used in the middle of a test to reopen the picker. The new window gets a new store on
    // the same file, so whatever it remembers must have been saved.
    delete wnd_;
    wnd_ = new CColorSelectWnd(ColourOptionStore(dir_ / kColourOptionFile, shipped_default()));
    // The controls have to exist before a colour is set. A failed assertion returns from Open
    // only, not from the test that called it.
    ASSERT_TRUE(wnd_->Create(nullptr, QStringLiteral("PalletDialog")));
    wnd_->SetColour(colour);
  }
  template <typename T = QWidget>
  T* Control(const QString& name) const {
    return wnd_->FindControl<T>(name);
  }
  // Reports an event for the named control directly to the window, so tests need no real mouse or
  // focus changes.
  void Notify(const QString& name, const char* type) {
    QWidget* w = Control(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    wnd_->SendNotify(w, QString::fromLatin1(type));
  }
  void Choose(const QString& swatch) {
    auto* b = Control<QAbstractButton>(swatch);
    ASSERT_NE(b, nullptr);
    // The check state is set first, since the notification tells the window about a choice already
    // made.
    b->setChecked(true);
    Notify(swatch, "selectchanged");
  }
  Json::Value Saved() const {
    return store::read_json_file(dir_ / kColourOptionFile)["coloroptioninfo"];
  }

  testing::TempDir dir_;
  CColorSelectWnd* wnd_ = nullptr;
};

TEST_F(PickerTest, OpensWithTheOpenersColourAndTheStoredPreset) {
  EXPECT_EQ(wnd_->Colour(), 0xFF112233u);
  EXPECT_EQ(Control<QLineEdit>("color_edit_r")->text(), QStringLiteral("17"));
  EXPECT_EQ(Control<QLineEdit>("color_edit_b")->text(), QStringLiteral("51"));
  EXPECT_EQ(wnd_->PresetSelection(), 4);
  // -1 means that no collected swatch is chosen.
  EXPECT_EQ(wnd_->CollectedSelection(), -1);
}

// The edits build on each other: green 300 becomes 255 and turns 0xFF112233 into 0xFF11FF33, then
// the empty blue counts as 0 and gives 0xFF11FF00. The edit text is corrected along with the
// colour.
TEST_F(PickerTest, TypedComponentsAreClampedAndTheOthersKept) {
  Control<QLineEdit>("color_edit_g")->setText(QStringLiteral("300"));
  Notify("color_edit_g", "killfocus");
  EXPECT_EQ(Control<QLineEdit>("color_edit_g")->text(), QStringLiteral("255"));
  EXPECT_EQ(wnd_->Colour(), 0xFF11FF33u);
  Control<QLineEdit>("color_edit_b")->setText(QString());
  Notify("color_edit_b", "killfocus");
  EXPECT_EQ(Control<QLineEdit>("color_edit_b")->text(), QStringLiteral("0"));
  EXPECT_EQ(wnd_->Colour(), 0xFF11FF00u);
}

TEST_F(PickerTest, PresetChoiceIsRemembered) {
  Choose(QStringLiteral("color_option_11"));
  EXPECT_EQ(wnd_->Colour(), 0xFF0000FFu);  // the layout's twelfth swatch: blue
  EXPECT_EQ(Control<QLineEdit>("color_edit_b")->text(), QStringLiteral("255"));
  EXPECT_EQ(Saved()["palletDialogcoloroption_selectitem"].asInt(), 11);
  // Black differs from the chosen blue, so the remembered selection cannot be derived from the
  // opening colour.
  Open(0xFF000000u);
  EXPECT_EQ(wnd_->PresetSelection(), 11);
}

// Choosing an empty swatch makes it the target: the next palette change is stored in it at once,
// before OK is pressed. After reopening, the same swatch is filled and choosing it sets the
// colour.
TEST_F(PickerTest, AnEmptyCollectedSwatchKeepsThePaletteColourForNextTime) {
  Choose(QStringLiteral("collect_color_option_2"));
  EXPECT_EQ(wnd_->Colour(), 0xFF112233u);  // an empty swatch changes nothing
  auto* palette = Control<ui::CColorPaletteUI>(QStringLiteral("Pallet"));
  palette->SetSelectColor(QColor(255, 0, 0));
  Notify(QStringLiteral("Pallet"), "colorchanged");
  // Taken from the window, as the palette need not return the exact colour it was given. Red alone
  // is checked against the request, and the later steps compare with this value.
  const std::uint32_t picked = wnd_->Colour();
  EXPECT_EQ(red_of(picked), 255);
  const Json::Value saved = Saved()["palletDialogcollectcoloroption"][2];
  EXPECT_EQ(saved["UserData"].asString(), "1");
  EXPECT_EQ(saved["color"].asString(), colour_text(picked));
  // Offered at the next opening, and OK after choosing it returns it.
  Open(0xFF000000u);
  Choose(QStringLiteral("collect_color_option_2"));
  EXPECT_EQ(Control<QLineEdit>("color_edit_r")->text(), QStringLiteral("255"));
  Notify(QStringLiteral("okbtn"), "click");
  EXPECT_EQ(wnd_->Result(), 1);
  EXPECT_EQ(wnd_->Colour(), picked);
}

// The result tells the opener whether to use the colour: 0 after closing, 1 after OK.
TEST_F(PickerTest, CloseReturnsZero) {
  Notify(QStringLiteral("closebtn"), "click");
  EXPECT_EQ(wnd_->Result(), 0);
}

}  // namespace
}  // namespace zova::lighting

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  auto& resources = zova::ui::CResourceManager::Instance();
  // The path must be set before the skin is loaded, and the skin before the tests, whose windows
  // are built from it. If loading fails the program ends with status 1 and no test runs.
  resources.SetResourcePath(
      QString::fromStdString((zova::lighting::source_dir() / "skin").string()));
  if (!resources.LoadResource(QStringLiteral("res.xml"))) return 1;
  return RUN_ALL_TESTS();
}
