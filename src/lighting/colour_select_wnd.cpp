/*
 * Runs the modal colour picker and gives its result to the caller. A colour from the palette, a
 * preset or the edits becomes current_, then goes through ApplyCurrentColour() to the preview and
 * to a selected collected swatch. The preview's background is what OK returns. Swatch colours live
 * in the widgets themselves and are read back from there when saved. pick_colour() must create the
 * window before setting its colour, because the setters look up the controls.
 */
#include "lighting/colour_select_wnd.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include "lighting/editor_rules.h"
#include "platform/debug_sink.h"
#include "ui/caption_buttons.h"
#include "ui/color_palette.h"
#include "ui/controls.h"
#include "ui/texts.h"

namespace zova::lighting {
namespace {

// A QPointer clears itself when the window is destroyed, so the next pick_colour() finds it null
// without any reset here.
QPointer<CColorSelectWnd> g_open;

constexpr const char* kPreset = "color_option_";
constexpr const char* kCollected = "collect_color_option_";
constexpr const char* kSevenColourImage = "common/base1.png";
constexpr std::uint32_t kEmptySwatch = 0xFFFFFFFFu;

// Gives the number behind the prefix, or -1: "color_option_7" gives 7, while "color_option_20" and
// a bare "color_option_" give -1. Since the prefix must stand at the start,
// "collect_color_option_3" is not mistaken for a preset.
int IndexOf(const QWidget* w, const char* prefix) {
  if (!w) return -1;
  const QString name = w->objectName();
  const QLatin1String p(prefix);
  if (!name.startsWith(p, Qt::CaseInsensitive) || name.size() == p.size()) return -1;
  bool ok = false;
  const int n = name.mid(p.size()).toInt(&ok);
  return ok && n >= 0 && n < kSwatchCount ? n : -1;
}

std::uint32_t WordOf(const QColor& c) {
  return colour_word(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue()));
}

// The colour is read from the widget's property; a missing widget or one with no valid colour
// counts as white, the empty swatch.
std::uint32_t BackgroundOf(const QWidget* w) {
  const QColor c = w ? w->property("zova_bkcolor").value<QColor>() : QColor();
  return c.isValid() ? WordOf(c) : kEmptySwatch;
}

void SetBackground(QWidget* w, std::uint32_t word) {
  ui::SetBkColor(w, QColor::fromRgba(word));
}

// The DPI the window may take; others write a debug line and take 96.
int CheckedDpi(int dpi) {
  for (int allowed : {48, 72, 96, 120, 144, 168, 192})
    if (dpi == allowed) return dpi;
  debug_line("SET_WND DPI SET ERROR");
  return 96;
}

}  // namespace

CColorSelectWnd::CColorSelectWnd(ColourOptionStore store) : store_(std::move(store)) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // The system close closes this window only, as the other secondary windows.
  setAttribute(Qt::WA_QuitOnClose, false);
}

CColorSelectWnd::~CColorSelectWnd() = default;

CColorSelectWnd* CColorSelectWnd::Current() {
  return g_open.data();
}

QWidget* CColorSelectWnd::Swatch(const char* prefix, int n) const {
  return FindControl(QString::fromLatin1(prefix) + QString::number(n));
}

void CColorSelectWnd::InitWindow() {
  g_open = this;
  // The preset swatches show their layout colours.
  for (int i = 0; i < kSwatchCount; ++i) {
    // A swatch the layout lacks is skipped here, as in the other swatch loops.
    QWidget* s = Swatch(kPreset, i);
    const QString colour = s ? s->property("swatch").toString() : QString();
    if (!colour.isEmpty()) ui::SetBkColor(s, QColor::fromString(colour));
  }
  const ColourOptions options = store_.Load();
  SetColour(current_);
  SetSevenColour(seven_colour_);
  // The stored number is only remembered for the next save; no preset is selected or applied by
  // it.
  if (options.preset_selection) preset_selection_ = *options.preset_selection;
  for (int i = 0; i < kSwatchCount; ++i) {
    QWidget* s = Swatch(kCollected, i);
    if (!s || !options.collected[i]) continue;
    const CollectedSwatch& stored = *options.collected[i];
    // White comes first, so a stored entry not marked "1" shows as empty whatever colour was saved
    // with it.
    SetBackground(s, kEmptySwatch);
    ui::SetUserData(s, QString::fromStdString(stored.user_data));
    if (stored.user_data == "1") {
      SetBackground(s, stored.colour);
      s->setProperty("borderwidth", 0);
    }
  }
  // The stored choice is not restored, so no collected swatch can be overwritten until the user
  // selects one.
  collected_selection_ = -1;
}

void CColorSelectWnd::SetColour(std::uint32_t colour) {
  QWidget* preview = FindControl(QStringLiteral("color_show_btn"));
  // Removes the seven-colour image from the preview. seven_colour_ itself is left alone, which is
  // why InitWindow() calls SetSevenColour() after this.
  ui::SetBkImage(preview, QString());
  SetBackground(preview, colour);
  if (auto* palette = FindControl<ui::CColorPaletteUI>(QStringLiteral("Pallet")))
    palette->SetSelectColor(QColor::fromRgba(colour));
  current_ = colour;
  ShowComponents(colour);
}

void CColorSelectWnd::ShowComponents(std::uint32_t colour) {
  ui::SetText(FindControl(QStringLiteral("color_edit_r")), QString::number(red_of(colour)));
  ui::SetText(FindControl(QStringLiteral("color_edit_g")), QString::number(green_of(colour)));
  ui::SetText(FindControl(QStringLiteral("color_edit_b")), QString::number(blue_of(colour)));
}

void CColorSelectWnd::SetSevenColour(bool on) {
  seven_colour_ = on;
  ui::SetSelected(FindControl<QAbstractButton>(QStringLiteral("7color")), on, false);
  ui::SetBkImage(FindControl(QStringLiteral("color_show_btn")),
                 on ? QString::fromLatin1(kSevenColourImage) : QString());
}

// Puts current_ into the preview and, when a collected swatch is selected, stores it there and
// saves at once. Callers set current_ first.
void CColorSelectWnd::ApplyCurrentColour() {
  QWidget* collected =
      collected_selection_ >= 0 ? Swatch(kCollected, collected_selection_) : nullptr;
  // The index alone is not enough: it keeps its value after the swatch loses its selection, and a
  // later colour would then overwrite that swatch.
  if (collected && ui::IsSelected(collected)) {
    SetBackground(collected, current_);
    ui::SetUserData(collected, QStringLiteral("1"));
    collected->setProperty("borderwidth", 0);
    SaveCollected();
  }
  SetBackground(FindControl(QStringLiteral("color_show_btn")), current_);
  SetSevenColour(false);
}

// Losing focus in one edit rereads the three of them, so the colour is built from what they show
// together.
void CColorSelectWnd::OnEditsDone() {
  std::uint8_t rgb[3];
  const char* names[3] = {"color_edit_r", "color_edit_g", "color_edit_b"};
  for (int i = 0; i < 3; ++i) {
    QWidget* edit = FindControl(QString::fromLatin1(names[i]));
    const QString text = edit ? ui::GetText(edit) : QString();
    rgb[i] = parse_colour_component(text.toStdString());
    // Rewritten when the parsed number prints differently from the typed text, so the edit shows
    // the value in use.
    if (edit && text != QString::number(rgb[i])) ui::SetText(edit, QString::number(rgb[i]));
  }
  current_ = colour_word(rgb[0], rgb[1], rgb[2]);
  if (auto* palette = FindControl<ui::CColorPaletteUI>(QStringLiteral("Pallet")))
    palette->SetSelectColor(QColor::fromRgba(current_));
  ApplyCurrentColour();
}

void CColorSelectWnd::SavePresets() {
  std::array<std::optional<std::uint32_t>, kSwatchCount> colours;
  // A missing swatch stays unset, and the store then keeps that entry's earlier colour.
  for (int i = 0; i < kSwatchCount; ++i)
    if (QWidget* s = Swatch(kPreset, i)) colours[i] = BackgroundOf(s);
  store_.SavePresets(colours, preset_selection_);
}

void CColorSelectWnd::SaveCollected() {
  std::array<std::optional<CollectedSwatch>, kSwatchCount> swatches;
  for (int i = 0; i < kSwatchCount; ++i) {
    QWidget* s = Swatch(kCollected, i);
    if (s) swatches[i] = CollectedSwatch{BackgroundOf(s), ui::GetUserData(s).toStdString()};
  }
  store_.SaveCollected(swatches, collected_selection_);
}

// The result is set before closing because HandleMessage() turns a result that is still negative
// into 0 on the close message.
void CColorSelectWnd::Finish(int result) {
  result_ = result;
  Close(result);
}

// Sorts the notifications by type and sender. Selection changes count when the sender is now
// selected, so the swatch being left is ignored. The "7color" click is tested before the general
// clicks, which end with the window's size buttons.
void CColorSelectWnd::Notify(ui::TNotifyUI& msg) {
  QWidget* s = msg.pSender;
  const QString& type = msg.sType;
  if (type == QLatin1String(ui::kNotifySelectChanged) && ui::IsSelected(s)) {
    if (const int n = IndexOf(s, kPreset); n >= 0) {
      preset_selection_ = n;
      SavePresets();
      // The preset's own background becomes the current colour, which ApplyCurrentColour() may
      // also copy into a selected collected swatch.
      current_ = BackgroundOf(s);
      if (auto* palette = FindControl<ui::CColorPaletteUI>(QStringLiteral("Pallet")))
        palette->SetSelectColor(QColor::fromRgba(current_));
      ApplyCurrentColour();
      ShowComponents(current_);
    } else if (const int c = IndexOf(s, kCollected); c >= 0) {
      collected_selection_ = c;
      // An unmarked swatch merely becomes the target for the next colour chosen. A marked one is
      // shown in the preview, palette and edits, without ApplyCurrentColour(), which would
      // overwrite it with the old current_.
      if (ui::GetUserData(s).compare(QLatin1String("1"), Qt::CaseInsensitive) == 0) {
        SaveCollected();
        const std::uint32_t colour = BackgroundOf(s);
        SetBackground(FindControl(QStringLiteral("color_show_btn")), colour);
        SetSevenColour(false);
        if (auto* palette = FindControl<ui::CColorPaletteUI>(QStringLiteral("Pallet")))
          palette->SetSelectColor(QColor::fromRgba(colour));
        ShowComponents(colour);
      }
    }
  } else if (type == QLatin1String(ui::kNotifyColorChanged) && ui::IsNamed(s, "Pallet")) {
    current_ = WordOf(static_cast<ui::CColorPaletteUI*>(s)->GetSelectColor());
    ApplyCurrentColour();
    ShowComponents(current_);
  } else if (type == QLatin1String(ui::kNotifyKillFocus) &&
             (ui::IsNamed(s, "color_edit_r") || ui::IsNamed(s, "color_edit_g") ||
              ui::IsNamed(s, "color_edit_b"))) {
    OnEditsDone();
  } else if (type == QLatin1String(ui::kNotifyClick) && ui::IsNamed(s, "7color")) {
    SetSevenColour(ui::IsSelected(s));
  } else if (type == QLatin1String(ui::kNotifyClick)) {
    if (ui::IsNamed(s, "okbtn")) {
      if (FindControl(QStringLiteral("Pallet"))) {
        // Taken from the preview because choosing a filled collected swatch changes the preview
        // but not current_.
        current_ = BackgroundOf(FindControl(QStringLiteral("color_show_btn")));
        Finish(1);
      } else {
        Finish(2);
      }
    } else if (ui::IsNamed(s, "closebtn") || ui::IsNamed(s, "laterbtn")) {
      Finish(0);
    } else {
      ui::HandleSizeButton(this, s);
    }
  }
}

std::intptr_t CColorSelectWnd::HandleMessage(const ui::TMessage& msg, bool& handled) {
  handled = false;
  // Closing by another way than Finish() counts as a cancel, while a result already set is kept.
  // handled stays false, so the message is not claimed here.
  if (msg.id == ui::kMsgClose && result_ < 0) result_ = 0;
  return 0;
}

ColourChoice pick_colour(ui::WindowImplBase* main_window, std::uint32_t colour,
                         const std::filesystem::path& user_folder,
                         const std::filesystem::path& default_data_folder) {
  // While one picker is open, a second request returns at once as a cancel with the opener's
  // colour.
  if (g_open) return {0, colour};
  CColorSelectWnd wnd(
      ColourOptionStore(user_folder / kColourOptionFile, default_data_folder / kColourOptionFile));
  if (!wnd.Create(nullptr, QStringLiteral("PalletDialog"))) return {0, colour};
  const int dpi = CheckedDpi(main_window ? main_window->GetDPI() : 96);
  wnd.SetDPI(dpi);
  // The layout size is given for 96 DPI: at 144 it becomes 800 * 144 / 96 = 1200 by 572 * 144 / 96
  // = 858. Multiplying before dividing keeps the integer result from losing the scale.
  wnd.resize(800 * dpi / 96, 572 * dpi / 96);
  wnd.SetColour(colour);
  if (auto* seven = wnd.FindControl<QAbstractButton>(QStringLiteral("7color"))) {
    // Disabled and deselected as well as hidden below, so the choice is off even if the layout has
    // no "7color_layout".
    seven->setEnabled(false);
    ui::SetSelected(seven, false, false);
  }
  if (QWidget* layout = wnd.FindControl(QStringLiteral("7color_layout"))) layout->setVisible(false);
  wnd.CenterWindow();
  wnd.ShowModal();
  const int result = wnd.Result() < 0 ? 0 : wnd.Result();
  // The picked colour is returned for result 1; a cancel or an OK without a palette gives back the
  // opener's colour.
  return {result, result == 1 ? wnd.Colour() : colour};
}

}  // namespace zova::lighting
