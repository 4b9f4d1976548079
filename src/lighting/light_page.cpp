/*
 * Turns notifications from the light editor into changes of a device's light effect record, and
 * copies one device's effect to the other devices of a group. HandleNotify matches the
 * notification type and control name, reads the new value back from the editor and hands Commit a
 * small function that alters a copy of the record. Notifications it does not recognise go on to
 * the audio light page. SameMode takes the other route: it translates the source mode into a
 * common effect and has JoinCommonEffect write it to the pages that support it. The editor pointer
 * can be null, while the lighting object is held by reference and must outlive the page.
 */
#include "lighting/light_page.h"

#include <algorithm>
#include <array>

#include "device/catalogue.h"
#include "lighting/control_name.h"
#include "lighting/editor_rules.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

// Serves as the slider maximum for both brightness and speed, giving levels 0..4, the range the
// engine's level and speed tables cover.
constexpr int kMaxLevel = 4;

// Choosing one colour also clears the multi-colour byte, so the two settings stay exclusive in the
// record.
void set_colour(LightEffectRecord& r, std::uint32_t word) {
  r[lr::kRed] = red_of(word);
  r[lr::kGreen] = green_of(word);
  r[lr::kBlue] = blue_of(word);
  r[lr::kMultiColour] = 0;
}

// Sort rank of a device kind: its position in the array, so a mouse pad gives 2. A kind not listed
// gives 4 and sorts last.
int kind_order(int kind) {
  constexpr std::array<int, 4> order = {kDeviceKeyboard, kDeviceMouse, kDeviceMousePad,
                                        kDeviceHeadset};
  const auto it = std::find(order.begin(), order.end(), kind);
  return static_cast<int>(it - order.begin());
}

}  // namespace

CLightPage::CLightPage(CLightControlUI* editor, CDeviceLighting& lighting)
    : lighting_(lighting), audio_(editor, lighting) {
  SetEditor(editor);
}

void CLightPage::SetEditor(CLightControlUI* editor) {
  editor_ = editor;
  audio_.SetEditor(editor);
  if (editor_) editor_->SetKind(lighting_.kind());
}

// Leaves the group so that it keeps no pointer to a destroyed page. If the group went first, its
// destructor has already set group_ to null.
CLightPage::~CLightPage() {
  if (group_) group_->Remove(this);
}

// The mode list is filled before the record is shown, because filling replaces the items among
// which ShowRecord selects the mode.
void CLightPage::ShowDevice() {
  if (!editor_) return;
  const ModeList& modes = lighting_.modes();
  editor_->FillModeList(modes.names, modes.visible, kMaxLevel, kMaxLevel);
  editor_->SelectCustomGroup(lighting_.custom_group());
  editor_->ShowRecord(lighting_.GetLightInfo());
  audio_.ShowRecord();
}

// Works on a copy, so the device sees the change only at SetLightInfo. Saving, reloading and
// sending come after it and therefore use the new record.
void CLightPage::Commit(const Change& change, bool leave_sync) {
  if (leave_sync) lighting_.set_sync(false);
  LightEffectRecord r = lighting_.GetLightInfo();
  change(r);
  lighting_.SetLightInfo(r);
  lighting_.SaveProfile();
  lighting_.ReloadLighting();
  lighting_.SendSettings(0, 0);
}

// True means the notification was recognised, even if nothing was stored, for example when a combo
// has no selection.
bool CLightPage::HandleNotify(const QString& type, const QString& name) {
  if (!editor_) return false;
  CLightControlUI& e = *editor_;
  const bool keyboard = lighting_.kind() == kDeviceKeyboard;
  if (type == QLatin1String("itemselect") && is(name, "light_combo_modeSelect")) {
    const int mode = e.GetSelectedMode();
    // A missing combo reads as -1, which the cast to a byte would otherwise store as 255.
    if (mode < 0) return true;
    e.SwitchLayout(mode);
    Commit([mode](LightEffectRecord& r) { r[lr::kMode] = static_cast<std::uint8_t>(mode); });
    if (keyboard && mode == kCustomColourMode) lighting_.LoadCustomGroup();
  } else if (type == QLatin1String("valuechanged") && is(name, "deng_light_slider")) {
    const int level = e.GetBrightness();
    Commit(
        [level](LightEffectRecord& r) { r[lr::kBrightness] = static_cast<std::uint8_t>(level); });
  } else if (type == QLatin1String("valuechanged") && is(name, "deng_speed_slider")) {
    const int level = e.GetSpeed();
    Commit([level](LightEffectRecord& r) { r[lr::kSpeed] = static_cast<std::uint8_t>(level); });
  } else if (type == QLatin1String("selectchanged") &&
             (is(name, "deng_FXL_check") || is(name, "deng_FXR_check"))) {
    // The two checks form a group: only the one that became selected says the direction.
    const bool left = is(name, "deng_FXL_check");
    // Going from left to right, a notification from deng_FXL_check has left = true while
    // GetDirectionLeft() is false, so it is dropped; the one from deng_FXR_check matches and
    // stores 0.
    if (e.GetDirectionLeft() != left) return true;
    Commit([left](LightEffectRecord& r) { r[lr::kDirection] = left ? 1 : 0; });
  } else if (type == QLatin1String("selectchanged") && is(name, "deng_7color_check")) {
    const bool on = e.GetMultiColour();
    Commit([on](LightEffectRecord& r) { r[lr::kMultiColour] = on ? 1 : 0; });
  } else if (type == QLatin1String("killfocus") &&
             (is(name, "deng_edit_R") || is(name, "deng_edit_G") || is(name, "deng_edit_B"))) {
    // The channel is the last letter of the control name: deng_edit_G gives 'G'.
    OnColourEdit(name.back().toUpper().toLatin1());
  } else if (type == QLatin1String("colorchanged") && is(name, "deng_Color_Pallet")) {
    OnColourWord(e.GetPaletteColour(), false);
  } else if (type == QLatin1String("click") && family_index(name, "color_option_") >= 0) {
    OnColourWord(e.GetSwatchColour(family_index(name, "color_option_")), true);
  } else if (type == QLatin1String("itemselect") && is(name, "light_combo_ZZCCmodeSelect")) {
    if (!keyboard) return true;
    const int preset = e.GetPresetColour();
    if (preset < 0) return true;
    Commit([preset](
               LightEffectRecord& r) { r[lr::kPresetColour] = static_cast<std::uint8_t>(preset); },
           false);
  } else if (type == QLatin1String("itemselect") && is(name, "light_combo_custommodeSelect")) {
    if (keyboard) OnCustomGroup(e.GetSelectedCustomGroup());
  } else if (type == QLatin1String("click") &&
             (is(name, "custom_bright_color_btn") || is(name, "custom_off_color_btn"))) {
    if (keyboard) lighting_.FillCustomColours(is(name, "custom_bright_color_btn"));
  } else if (type == QLatin1String("click") && is(name, "deng_colordp_btn")) {
    if (!picker_) return true;
    const LightEffectRecord r = lighting_.GetLightInfo();
    const ColourChoice choice = picker_(colour_word(r[lr::kRed], r[lr::kGreen], r[lr::kBlue]));
    if (choice.result == 1) {
      // OnColourWord moves the palette only for swatches, so a picked colour is set here.
      e.SetPaletteColour(choice.colour);
      OnColourWord(choice.colour, false);
    }
  } else if (type == QLatin1String("click") && is(name, "deng_same_mode")) {
    if (group_) group_->SameMode(*this);
  } else {
    return audio_.HandleNotify(type, name);
  }
  return true;
}

void CLightPage::OnColourEdit(char channel) {
  CLightControlUI& e = *editor_;
  const QString text = e.GetColourText(channel);
  const std::uint8_t value = parse_colour_component(text.toStdString());
  // Rewrites the edit only when its text differs from the plain decimal form of the parsed value.
  if (text != QString::number(value)) e.SetColourText(channel, QString::number(value));
  const std::size_t byte = channel == 'R' ? lr::kRed : channel == 'G' ? lr::kGreen : lr::kBlue;
  Commit([byte, value](LightEffectRecord& r) {
    r[byte] = value;
    r[lr::kMultiColour] = 0;
  });
  // Only one component was edited; the other two come from the stored record to form the full
  // colour for the palette and button.
  const LightEffectRecord r = lighting_.GetLightInfo();
  const std::uint32_t word = colour_word(r[lr::kRed], r[lr::kGreen], r[lr::kBlue]);
  e.SetMultiColour(false);
  e.SetPaletteColour(word);
  e.SetColourButton(word);
}

void CLightPage::OnColourWord(std::uint32_t word, bool from_swatch) {
  CLightControlUI& e = *editor_;
  e.SetColourTexts(word);
  e.SetMultiColour(false);
  e.SetColourButton(word);
  if (from_swatch) e.SetPaletteColour(word);
  // A swatch keeps the device in synchronised lighting; the palette does not.
  Commit([word](LightEffectRecord& r) { set_colour(r, word); }, !from_swatch);
}

void CLightPage::OnCustomGroup(int group) {
  // The group is stored in one byte, and a missing combo reads as -1.
  if (group < 0 || group > 255) return;
  lighting_.SelectCustomGroup(group);
  LightEffectRecord r = lighting_.GetLightInfo();
  r[lr::kCustomGroup] = static_cast<std::uint8_t>(group);
  lighting_.SetLightInfo(r);
  lighting_.SaveProfile();
  lighting_.SendSettings(0, 0);
  lighting_.LoadCustomGroup();
}

void CLightPage::OnKeysChosen(const std::vector<int>& keys) {
  lighting_.SetKeyColours(keys);
}

// The mode is this device's own number for the effect. Bytes from kBrightness through kBlue are
// taken from the shared record, and the rest keep this device's values.
void CLightPage::JoinCommonEffect(int mode, const LightEffectRecord& shared) {
  LightEffectRecord r = lighting_.GetLightInfo();
  r[lr::kMode] = static_cast<std::uint8_t>(mode);
  for (std::size_t b = lr::kBrightness; b <= lr::kBlue; ++b) r[b] = shared[b];
  lighting_.set_sync(true);
  if (editor_) editor_->ShowRecord(r);
  lighting_.SetLightInfo(r);
  lighting_.SaveProfile();
  lighting_.ReloadLighting();
  lighting_.SendSettings(0, 0);
}

// ---------------------------------------------------------------- synchronised lighting

LightingGroup::~LightingGroup() {
  // Pages that outlive the group must not call Remove on it from their destructors.
  for (CLightPage* page : pages_) page->set_group(nullptr);
}

void LightingGroup::Add(CLightPage* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  page->set_group(this);
}

void LightingGroup::Remove(CLightPage* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
}

bool LightingGroup::SameMode(const CLightPage& from) {
  // A copy, since the source page may itself be in the group and have its record rewritten in the
  // loop below.
  const LightEffectRecord shared = from.lighting().GetLightInfo();
  const CommonEffect effect = common_effect_of(from.lighting().kind(), shared[lr::kMode]);
  if (effect == CommonEffect::kNone) return false;
  std::vector<CLightPage*> ordered = pages_;
  // Sorts a copy, leaving the order of joining intact. Being stable, it keeps pages of one kind in
  // that order: headset, mouse A, keyboard, mouse B becomes keyboard, mouse A, mouse B, headset.
  std::stable_sort(ordered.begin(), ordered.end(), [](CLightPage* a, CLightPage* b) {
    return kind_order(a->lighting().kind()) < kind_order(b->lighting().kind());
  });
  for (CLightPage* page : ordered) {
    const int mode = mode_of_common_effect(page->lighting().kind(), effect);
    // A negative mode means the device has no counterpart of the effect; it keeps its record and
    // its synchronised state.
    if (mode >= 0) page->JoinCommonEffect(mode, shared);
  }
  return true;
}

}  // namespace zova::lighting
