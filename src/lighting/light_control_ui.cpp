/*
 * Moves lighting settings between an effect record and the widgets of the light editor. Widgets
 * are reached by name through Find, and the setters and getters built on it tolerate a missing
 * one. ShowRecord writes a whole record into the controls, while the getters read single values
 * back. What is visible or enabled comes from light_layout, fed with the device kind, the mode and
 * the same-mode permission, and SwitchLayout applies the result. Kind and slider ranges should be
 * set before a record is shown.
 */
#include "lighting/light_control_ui.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QListView>
#include <QSize>
#include <QStackedWidget>

#include "device/catalogue.h"
#include "lighting/editor_rules.h"
#include "ui/builder.h"
#include "ui/color_palette.h"
#include "ui/controls.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

// The word is read as 0xAARRGGBB with its alpha kept, so a top byte of 0 gives a fully transparent
// colour.
QColor to_qcolor(std::uint32_t word) {
  return QColor::fromRgba(word);
}

// Any channel other than 'R' or 'G' ends up at the blue field.
const char* edit_name(char channel) {
  switch (channel) {
    case 'R':
      return "deng_edit_R";
    case 'G':
      return "deng_edit_G";
    default:
      return "deng_edit_B";
  }
}

}  // namespace

CLightControlUI::CLightControlUI(QWidget* parent) : QWidget(parent) {}

// Remembers each widget found, so repeated calls skip the search of the widget tree. A cached
// entry that reads as null is searched for again, and a miss is not stored, so a widget added
// later can still be found. Returns null when there is no such widget.
QWidget* CLightControlUI::Find(const char* name) const {
  const QString key = QString::fromLatin1(name);
  auto it = cache_.find(key);
  if (it != cache_.end() && it.value()) return it.value();
  QWidget* w = ui::WindowImplBase::FindSubControlByName(this, key);
  if (w) cache_.insert(key, w);
  return w;
}

void CLightControlUI::showEvent(QShowEvent* event) {
  FinishLayout();
  QWidget::showEvent(event);
}

// Runs its work once, from the first show or the first ShowRecord, whichever comes first. The
// child widgets must exist by then: a swatch added afterwards would not get its background here.
void CLightControlUI::FinishLayout() {
  if (layout_finished_) return;
  layout_finished_ = true;
  // The colour area's pages differ in width (the music page is the widest): only the shown one
  // sizes the editor, which would otherwise scroll sideways in its panel.
  ui::SizeToShownPage(qobject_cast<QStackedWidget*>(Find("light_color_tablayout")));
  // The swatches carry their colour in the layout ("swatch"); it becomes their background.
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString colour = w->property("swatch").toString();
    if (!colour.isEmpty()) ui::SetBkColor(w, QColor::fromString(colour));
  }
}

// Only stores the kind; the widgets follow at the next SwitchLayout, so call this before
// ShowRecord or SetSameModePermission.
void CLightControlUI::SetKind(int kind) {
  kind_ = kind;
}

void CLightControlUI::SetSameModePermission(bool allowed) {
  same_mode_allowed_ = allowed;
  SwitchLayout(GetSelectedMode());
}

// Rebuilds the mode list and sets the slider limits. Unavailable modes are hidden rather than left
// out, so row numbers still match the mode numbers that SetSelectedMode and GetSelectedMode use.
void CLightControlUI::FillModeList(const std::vector<std::string>& names,
                                   const std::vector<bool>& visible, int max_brightness,
                                   int max_speed) {
  if (auto* combo = qobject_cast<QComboBox*>(Find("light_combo_modeSelect"))) {
    ui::RemoveAllItems(combo);
    auto* view = qobject_cast<QListView*>(combo->view());
    for (size_t i = 0; i < names.size(); ++i) {
      const QString name = QString::fromStdString(names[i]);
      const int row = ui::AddItem(combo, name, name);
      combo->setItemData(row, QSize(0, kItemHeight), Qt::SizeHintRole);
      // A mode without an entry in visible is shown: with three names and visible = {true, false},
      // row 1 is hidden and row 2 stays.
      if (view) view->setRowHidden(row, i < visible.size() && !visible[i]);
    }
  }
  ui::SetRange(qobject_cast<QAbstractSlider*>(Find("deng_light_slider")), 0, max_brightness);
  ui::SetRange(qobject_cast<QAbstractSlider*>(Find("deng_speed_slider")), 0, max_speed);
}

void CLightControlUI::ShowRecord(const LightEffectRecord& r) {
  FinishLayout();
  SetSelectedMode(r[lr::kMode]);
  // Uses the record's mode rather than the combo's selection, so the layout is right even if the
  // combo has no such row.
  SwitchLayout(r[lr::kMode]);
  SetBrightness(r[lr::kBrightness]);
  SetSpeed(r[lr::kSpeed]);
  // One word feeds the text fields, the palette and the button, so the three show the same colour.
  const std::uint32_t word = colour_word(r[lr::kRed], r[lr::kGreen], r[lr::kBlue]);
  SetColourTexts(word);
  SetPaletteColour(word);
  SetColourButton(word);
  SetMultiColour(r[lr::kMultiColour] != 0);
  SetPresetColour(r[lr::kPresetColour]);
  SetDirectionLeft(r[lr::kDirection] != 0);
  // Applied again once the values are in, so the layout for the record's mode has the last word
  // over anything the setters set off.
  SwitchLayout(r[lr::kMode]);
}

void CLightControlUI::Enable(const char* name, bool on) {
  if (QWidget* w = Find(name)) w->setEnabled(on);
}

void CLightControlUI::Show(const char* name, bool on) {
  if (QWidget* w = Find(name)) w->setVisible(on);
}

// Applies the decisions of light_layout without adding mode rules of its own. It depends on kind_
// and same_mode_allowed_, so it has to run again after either changes.
void CLightControlUI::SwitchLayout(int mode) {
  const LightLayout l = light_layout(kind_, mode, same_mode_allowed_);
  Show("lightcustom_layout", l.custom_shown);
  Show("deng_same_mode", l.same_mode_shown);
  Show("deng_speed_layout", l.speed_shown);
  Show("light_combo_ZZCCmodeSelectLayout", l.preset_shown);
  Show("light_combo_AudiomodeSelectLayout", l.audio_shown);
  ui::SelectItem(Find("light_color_tablayout"), l.colour_tab_page, false);
  // Other device kinds leave the enabled state of this page as it was.
  if (kind_ == kDeviceKeyboard) Enable("light_color_layout", l.colour_page_enabled);
  // The length is passed along, so the text needs no terminating zero.
  ui::SetText(Find("deng_FXL_check"), QString::fromUtf8(l.left_text.data(), l.left_text.size()));
  ui::SetText(Find("deng_FXR_check"), QString::fromUtf8(l.right_text.data(), l.right_text.size()));
  Enable("lighteffect_layout", true);
  Enable("deng_color_layout", l.colour);
  Enable("colorpallet_layout", l.colour);
  Enable("deng_7color_check", l.multi);
  Enable("deng_light_layout", l.brightness);
  Enable("deng_speed_layout", l.speed);
  Enable("deng_fx_layout", l.direction);
}

// ---------------------------------------------------------------- getters

int CLightControlUI::GetSelectedMode() const {
  QWidget* combo = Find("light_combo_modeSelect");
  // -1 means the combo is missing, so check the result before using it as an index.
  return combo ? ui::GetCurSel(combo) : -1;
}

int CLightControlUI::GetSelectedCustomGroup() const {
  QWidget* combo = Find("light_combo_custommodeSelect");
  return combo ? ui::GetCurSel(combo) : -1;
}

int CLightControlUI::GetPresetColour() const {
  QWidget* combo = Find("light_combo_ZZCCmodeSelect");
  return combo ? ui::GetCurSel(combo) : -1;
}

int CLightControlUI::GetBrightness() const {
  auto* slider = qobject_cast<QAbstractSlider*>(Find("deng_light_slider"));
  return slider ? slider->value() : 0;
}

int CLightControlUI::GetSpeed() const {
  auto* slider = qobject_cast<QAbstractSlider*>(Find("deng_speed_slider"));
  return slider ? slider->value() : 0;
}

// Returns the text as typed, without parsing or a range check; it is empty when the field is
// missing.
QString CLightControlUI::GetColourText(char channel) const {
  QWidget* edit = Find(edit_name(channel));
  return edit ? ui::GetText(edit) : QString();
}

// Falls back to opaque black when the palette is missing or its selected colour is invalid.
std::uint32_t CLightControlUI::GetPaletteColour() const {
  auto* palette = qobject_cast<ui::CColorPaletteUI*>(Find("deng_Color_Pallet"));
  if (!palette) return 0xFF000000u;
  const QColor c = palette->GetSelectColor();
  return c.isValid()
             ? colour_word(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                           static_cast<std::uint8_t>(c.blue()))
             : 0xFF000000u;
}

bool CLightControlUI::GetMultiColour() const {
  return ui::IsSelected(Find("deng_7color_check"));
}

// Reads the left box alone, which is enough as long as SetDirectionLeft keeps the two boxes
// opposite.
bool CLightControlUI::GetDirectionLeft() const {
  return ui::IsSelected(Find("deng_FXL_check"));
}

// Swatches are numbered by name, so n = 3 reads color_option_3. A result of 0 covers both a
// missing swatch and one without a valid background colour.
std::uint32_t CLightControlUI::GetSwatchColour(int n) const {
  const std::string name = "color_option_" + std::to_string(n);
  QWidget* swatch = Find(name.c_str());
  if (!swatch) return 0;
  const QColor c = swatch->property("zova_bkcolor").value<QColor>();
  if (!c.isValid()) return 0;
  return colour_word(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue()));
}

// ---------------------------------------------------------------- setters

void CLightControlUI::SetSelectedMode(int mode) {
  ui::SelectItem(Find("light_combo_modeSelect"), mode, false);
}

void CLightControlUI::SelectCustomGroup(int group) {
  ui::SelectItem(Find("light_combo_custommodeSelect"), group, false);
}

void CLightControlUI::SetPresetColour(int index) {
  ui::SelectItem(Find("light_combo_ZZCCmodeSelect"), index, false);
}

// A Qt slider keeps its value within its range, so FillModeList has to set the maximum first:
// level 5 with a maximum of 4 would end as 4. The same goes for SetSpeed.
void CLightControlUI::SetBrightness(int level) {
  ui::SetValue(qobject_cast<QAbstractSlider*>(Find("deng_light_slider")), level);
}

void CLightControlUI::SetSpeed(int level) {
  ui::SetValue(qobject_cast<QAbstractSlider*>(Find("deng_speed_slider")), level);
}

void CLightControlUI::SetColourText(char channel, const QString& text) {
  ui::SetText(Find(edit_name(channel)), text);
}

void CLightControlUI::SetColourTexts(std::uint32_t word) {
  SetColourText('R', QString::number(red_of(word)));
  SetColourText('G', QString::number(green_of(word)));
  SetColourText('B', QString::number(blue_of(word)));
}

void CLightControlUI::SetPaletteColour(std::uint32_t word) {
  if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Find("deng_Color_Pallet")))
    palette->SetSelectColor(to_qcolor(word));
}

void CLightControlUI::SetColourButton(std::uint32_t word) {
  ui::SetBkColor(Find("deng_colordp_btn"), to_qcolor(word));
}

void CLightControlUI::SetMultiColour(bool on) {
  ui::SetSelected(qobject_cast<QAbstractButton*>(Find("deng_7color_check")), on, false);
}

void CLightControlUI::SetDirectionLeft(bool left) {
  // The wanted box is ticked before the other is cleared. In an exclusive group Qt refuses to
  // untick the checked button, so the reverse order could leave the old direction ticked until the
  // new one is set.
  ui::SetSelected(qobject_cast<QAbstractButton*>(Find(left ? "deng_FXL_check" : "deng_FXR_check")),
                  true, false);
  ui::SetSelected(qobject_cast<QAbstractButton*>(Find(left ? "deng_FXR_check" : "deng_FXL_check")),
                  false, false);
}

// Has to run before a layout that uses this class name is built. Each control is created with the
// given parent, and Qt deletes it together with that parent.
void RegisterLightControl() {
  ui::CControlFactory::Instance().RegistControl(
      QString::fromLatin1(CLightControlUI::kClassName),
      [](QWidget* parent) -> QWidget* { return new CLightControlUI(parent); });
}

}  // namespace zova::lighting
