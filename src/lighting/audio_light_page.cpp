/*
 * Connects the audio-lighting controls of the editor with the stored audio-light record.
 * HandleNotify sorts the editor's notifications: mode and check changes are gathered from the
 * controls by Read, while colour changes edit the stored record directly. Both ways end in Store,
 * which saves the record, reloads the lighting and calls ShowRecord to refresh the controls. The
 * record holds a foreground and a background colour, and its colour-select byte says which of them
 * the edits, palette and colour button stand for.
 */
#include "lighting/audio_light_page.h"

#include <QAbstractButton>
#include <QColor>
#include <string>

#include "lighting/control_name.h"
#include "lighting/editor_rules.h"
#include "ui/color_palette.h"
#include "ui/controls.h"
#include "ui/texts.h"

namespace zova::lighting {
namespace {

namespace al = audio_light;

constexpr int kRingsMode = 3;  // the rings take no colour: the colour groups are disabled
// In channel order: the index is also the offset from the side's red byte, so 1 is green and 2 is
// blue.
constexpr const char* kEdits[3] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};

std::uint32_t word_of(const QColor& c) {
  return colour_word(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue()));
}

bool foreground_side(const AudioLightRecord& r) {
  return r[al::kColourSelect] == 1;
}

// Position of the red byte of the selected side. Callers reach green and blue at +1 and +2, so the
// three bytes of each colour must stay adjacent and in this order.
std::size_t first_byte(const AudioLightRecord& r) {
  return foreground_side(r) ? al::kForegroundRed : al::kBackgroundRed;
}

}  // namespace

CAudioLightPage::CAudioLightPage(CLightControlUI* editor, CDeviceLighting& lighting)
    : editor_(editor), lighting_(lighting) {}

bool CAudioLightPage::ShowRecord() {
  if (!editor_) return false;
  const CLightControlUI& e = *editor_;
  QWidget* combo = e.Find("light_combo_audiomodeSelect");
  auto* multi = qobject_cast<QAbstractButton*>(e.Find("deng_7audiocolor_check"));
  auto* back = qobject_cast<QAbstractButton*>(e.Find("audio_BkColor_check"));
  auto* fore = qobject_cast<QAbstractButton*>(e.Find("audio_FgColor_check"));
  auto* palette = qobject_cast<ui::CColorPaletteUI*>(e.Find("deng_audioColor_Pallet"));
  QWidget* button = e.Find("deng_audiocolordp_btn");
  // All controls are looked up before the first one is changed, so an incomplete editor is left as
  // it was.
  if (!combo || !multi || !back || !fore || !palette || !button) return false;
  for (const char* name : kEdits)
    if (!e.Find(name)) return false;

  const AudioLightRecord r = lighting_.GetAudioLightInfo();
  ui::SelectItem(combo, r[al::kMode], false);
  const bool foreground = foreground_side(r);
  ui::SetSelected(foreground ? fore : back, true, false);
  ui::SetSelected(foreground ? back : fore, false, false);
  multi->setEnabled(foreground);
  // The multi-colour flag is shown only for the foreground; on the background side the disabled
  // check keeps the state it last had.
  if (foreground) ui::SetSelected(multi, r[al::kMultiColour] != 0, false);
  const std::size_t at = first_byte(r);
  for (std::size_t c = 0; c < 3; ++c) ui::SetText(e.Find(kEdits[c]), QString::number(r[at + c]));
  const QColor colour(r[at], r[at + 1], r[at + 2]);
  palette->SetSelectColor(colour);
  ui::SetBkColor(button, colour);
  const bool colours = r[al::kMode] != kRingsMode;
  for (const char* group : {"light_audiocolor_layout", "audiocolorpallet_layout"})
    if (QWidget* w = e.Find(group)) w->setEnabled(colours);
  return true;
}

std::optional<AudioLightRecord> CAudioLightPage::Read(bool with_colour_button) const {
  if (!editor_) return std::nullopt;
  const CLightControlUI& e = *editor_;
  QWidget* combo = e.Find("light_combo_audiomodeSelect");
  QWidget* multi = e.Find("deng_7audiocolor_check");
  QWidget* back = e.Find("audio_BkColor_check");
  QWidget* fore = e.Find("audio_FgColor_check");
  QWidget* button = e.Find("deng_audiocolordp_btn");
  if (!combo || !multi || !back || !fore || !button) return std::nullopt;
  const int mode = ui::GetCurSel(combo);
  // The mode is stored in one byte, and a negative index means nothing is selected; either way
  // there is no record to store.
  if (mode < 0 || mode > 255) return std::nullopt;

  // Starts from the stored record so that bytes without a control here, such as the other side's
  // colour, keep their values.
  AudioLightRecord r = lighting_.GetAudioLightInfo();
  r[al::kMode] = static_cast<std::uint8_t>(mode);
  r[al::kMultiColour] = ui::IsSelected(multi) ? 1 : 0;
  // The check that became selected decides the side; the other one still shows its old state.
  const bool foreground = foreground_side(r) ? !ui::IsSelected(back) : ui::IsSelected(fore);
  r[al::kColourSelect] = foreground ? 1 : 0;
  // Left out when the side has just changed: the button still shows the old side's colour, and
  // first_byte already points at the new side, whose own colour would be overwritten.
  if (with_colour_button) {
    const QColor c = button->property("zova_bkcolor").value<QColor>();
    if (c.isValid()) {
      const std::size_t at = first_byte(r);
      r[at] = static_cast<std::uint8_t>(c.red());
      r[at + 1] = static_cast<std::uint8_t>(c.green());
      r[at + 2] = static_cast<std::uint8_t>(c.blue());
    }
  }
  return r;
}

// The new record is set first so that saving and reloading work with it; ShowRecord comes last and
// brings the controls in line with what is stored.
void CAudioLightPage::Store(const AudioLightRecord& record) {
  lighting_.SetAudioLightInfo(record);
  lighting_.SaveProfile();
  lighting_.ReloadLighting();
  ShowRecord();
}

// Writes one colour to the selected side. Multi-colour is switched off by a real colour change on
// the foreground, or in any case when clear_multi_always is set. Choosing the foreground's current
// colour again in the palette therefore keeps it on, while clicking a swatch of that colour turns
// it off.
void CAudioLightPage::StoreColour(std::uint32_t word, bool clear_multi_always) {
  AudioLightRecord r = lighting_.GetAudioLightInfo();
  const std::size_t at = first_byte(r);
  // Has to be worked out before the bytes are overwritten.
  const bool changed =
      r[at] != red_of(word) || r[at + 1] != green_of(word) || r[at + 2] != blue_of(word);
  r[at] = red_of(word);
  r[at + 1] = green_of(word);
  r[at + 2] = blue_of(word);
  if (clear_multi_always || (foreground_side(r) && changed)) r[al::kMultiColour] = 0;
  Store(r);
}

// channel must be 0, 1 or 2, since it indexes both kEdits and the colour bytes. Channel 2 on the
// background side, for example, writes the byte two after kBackgroundRed.
void CAudioLightPage::OnColourEdit(int channel) {
  QWidget* edit = editor_ ? editor_->Find(kEdits[channel]) : nullptr;
  if (!edit) return;
  // The typed text stays as it is; the stored value is clamped.
  const std::uint8_t value = parse_colour_component(ui::GetText(edit).toStdString());
  AudioLightRecord r = lighting_.GetAudioLightInfo();
  r[first_byte(r) + static_cast<std::size_t>(channel)] = value;
  // Leaving a foreground edit switches multi-colour off even if the number is the same as before.
  if (foreground_side(r)) r[al::kMultiColour] = 0;
  Store(r);
}

// Returns true when the notification belongs to this page, even if a missing control or an invalid
// colour meant nothing was stored; false means it is not one of this page's.
bool CAudioLightPage::HandleNotify(const QString& type, const QString& name) {
  if ((type == QLatin1String("itemselect") && is(name, "light_combo_audiomodeSelect")) ||
      (type == QLatin1String("selectchanged") && is(name, "deng_7audiocolor_check"))) {
    if (const auto r = Read(true)) Store(*r);
  } else if (type == QLatin1String("selectchanged") &&
             (is(name, "audio_BkColor_check") || is(name, "audio_FgColor_check"))) {
    // Only the side is taken over here, not the button's colour; ShowRecord then shows the colour
    // stored for the new side.
    if (const auto r = Read(false)) Store(*r);
  } else if (type == QLatin1String("killfocus") &&
             (is(name, kEdits[0]) || is(name, kEdits[1]) || is(name, kEdits[2]))) {
    OnColourEdit(is(name, kEdits[0]) ? 0 : is(name, kEdits[1]) ? 1 : 2);
  } else if (type == QLatin1String("colorchanged") && is(name, "deng_audioColor_Pallet")) {
    auto* palette = qobject_cast<ui::CColorPaletteUI*>(
        editor_ ? editor_->Find("deng_audioColor_Pallet") : nullptr);
    const QColor c = palette ? palette->GetSelectColor() : QColor();
    // A missing palette gives an invalid QColor, which ends here without touching the record.
    if (c.isValid()) StoreColour(word_of(c), false);
  } else if (type == QLatin1String("click") && family_index(name, "audiocolor_option_") >= 0) {
    const std::string swatch =
        "audiocolor_option_" + std::to_string(family_index(name, "audiocolor_option_"));
    QWidget* w = editor_ ? editor_->Find(swatch.c_str()) : nullptr;
    const QColor c = w ? w->property("zova_bkcolor").value<QColor>() : QColor();
    if (c.isValid()) StoreColour(word_of(c), true);
  } else if (type == QLatin1String("click") && is(name, "deng_audiocolordp_btn")) {
    if (!picker_) return true;
    const AudioLightRecord r = lighting_.GetAudioLightInfo();
    const std::size_t at = first_byte(r);
    // The picker opens with the selected side's current colour. Only result 1 stores the choice;
    // with any other result the record stays as it is.
    const ColourChoice choice = picker_(colour_word(r[at], r[at + 1], r[at + 2]));
    if (choice.result == 1) StoreColour(choice.colour, false);
  } else if (type == QLatin1String("click") && is(name, "Close_bkColor_btn")) {
    AudioLightRecord r = lighting_.GetAudioLightInfo();
    // Sets the background to black whichever side is selected, and leaves the side and the
    // multi-colour flag alone.
    r[al::kBackgroundRed] = r[al::kBackgroundGreen] = r[al::kBackgroundBlue] = 0;
    Store(r);
  } else {
    return false;
  }
  return true;
}

}  // namespace zova::lighting
