/*
 * Edits a private copy of the music settings and hands it over through the accept callback when
 * the user presses OK. Notify() turns control events into changes of settings_, and show_style()
 * and show_name() write the state back to the controls. The selected index decides which style the
 * sliders and the chart stand for. Style indexes count from 0 in the code, while the control names
 * count from 1.
 */
#include "shell/dialogs/music_wnd.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QPointer>

#include "ui/caption_buttons.h"
#include "ui/controls.h"
#include "ui/notify.h"
#include "widgets/audio_record.h"
#include "widgets/chart_view.h"

namespace zova::shell {
namespace {

QPointer<CMusicWnd> g_music;

constexpr const char* kTabStem = "audio_select_tab";
constexpr const char* kNameStem = "audio_edit_name";
constexpr const char* kSliders[3] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};
constexpr int kWidth = 560;
constexpr int kHeight = 420;

// Builds a control name from its stem: ("audio_edit_name", 2) gives "audio_edit_name2".
QString numbered(const char* stem, int n) {
  return QString::fromLatin1(stem) + QString::number(n);
}

// Maps a slider's position in kSliders to its field, so the array must stay in the order red,
// green, blue. The reference lets callers write the level as well as read it.
int& level(store::MusicStyle& style, int channel) {
  return channel == 0 ? style.red : channel == 1 ? style.green : style.blue;
}

}  // namespace

// The settings are taken by value, so closing with "closebtn" leaves the caller's styles as they
// were.
CMusicWnd::CMusicWnd(store::MusicSettings settings, Accept accept)
    : settings_(std::move(settings)), accept_(std::move(accept)) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
}

CMusicWnd::~CMusicWnd() = default;

CMusicWnd* CMusicWnd::Current() {
  return g_music.data();
}

void CMusicWnd::InitWindow() {
  for (int i = 0; i < store::kMusicStyleCount; ++i) {
    const auto& style = settings_.styles[static_cast<std::size_t>(i)];
    if (auto* edit = qobject_cast<QLineEdit*>(FindControl(numbered(kNameStem, i + 1))))
      edit->setText(QString::fromStdString(style.name));
    show_name(i);
  }
  // The ranges come before show_style() because a Qt slider clamps a value to the range it has at
  // that moment.
  for (const char* name : kSliders) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(FindControl(QString::fromLatin1(name))))
      ui::SetRange(slider, 0, store::kMusicLevelMax);
  }
  if (auto* tab =
          qobject_cast<QAbstractButton*>(FindControl(numbered(kTabStem, settings_.selected + 1))))
    ui::SetSelected(tab, true, false);
  show_style();
}

void CMusicWnd::show_style() {
  auto& style = settings_.styles[static_cast<std::size_t>(settings_.selected)];
  for (int c = 0; c < 3; ++c) {
    if (auto* slider =
            qobject_cast<QAbstractSlider*>(FindControl(QString::fromLatin1(kSliders[c]))))
      ui::SetValue(slider, level(style, c), false);
  }
  if (auto* chart =
          qobject_cast<widgets::CChartViewUI*>(FindControl(QStringLiteral("music_style_chart")))) {
    // The bars are rebuilt on each call; without clearing, three more would be added whenever a
    // slider moves.
    chart->RemoveAll();
    chart->AddItem(QStringLiteral("R"), style.red, QColor(0xFF, 0x3D, 0x5A));
    chart->AddItem(QStringLiteral("G"), style.green, QColor(0x3D, 0xC8, 0x6E));
    chart->AddItem(QStringLiteral("B"), style.blue, QColor(0x3D, 0x8B, 0xFF));
  }
}

void CMusicWnd::show_name(int style) {
  if (auto* tab = qobject_cast<QAbstractButton*>(FindControl(numbered(kTabStem, style + 1))))
    tab->setText(QString::fromStdString(settings_.styles[static_cast<std::size_t>(style)].name));
}

// Turns a control's name back into a style index: "audio_select_tab3" with the tab stem gives 2. A
// control outside the family gives -1, which callers must test before indexing.
int CMusicWnd::style_of(const QWidget* control, const char* stem) const {
  for (int i = 1; i <= store::kMusicStyleCount; ++i)
    if (ui::IsNamed(control, numbered(stem, i).toLatin1().constData())) return i - 1;
  return -1;
}

void CMusicWnd::show_spectrum(const std::int32_t* values, int count) {
  if (auto* meter =
          qobject_cast<widgets::CAudioRecordUI*>(FindControl(QStringLiteral("music_spectrum"))))
    meter->SetValues(values, count);
}

void CMusicWnd::Notify(ui::TNotifyUI& msg) {
  QWidget* s = msg.pSender;
  const QString& type = msg.sType;
  if (type == QLatin1String(ui::kNotifyClick)) {
    if (ui::IsNamed(s, "closebtn")) {
      Close(0);
    } else if (ui::IsNamed(s, "okbtn")) {
      if (accept_) accept_(settings_);
      Close(1);
    }
  } else if (type == QLatin1String(ui::kNotifySelectChanged)) {
    const int tab = style_of(s, kTabStem);
    // A tab that has just lost its selection may report a change too; acting on it would switch
    // back to the style being left.
    if (tab >= 0 && ui::IsSelected(s)) {
      settings_.selected = tab;
      show_style();
    }
  } else if (type == QLatin1String(ui::kNotifyValueChanged) ||
             type == QLatin1String(ui::kNotifyMoveValueChanged)) {
    auto& style = settings_.styles[static_cast<std::size_t>(settings_.selected)];
    for (int c = 0; c < 3; ++c) {
      if (!ui::IsNamed(s, kSliders[c])) continue;
      if (auto* slider = qobject_cast<QAbstractSlider*>(s)) level(style, c) = slider->value();
      // Redraws the chart with the new level; the style's other two levels are written back
      // unchanged.
      show_style();
    }
  } else if (type == QLatin1String(ui::kNotifyTextChanged) ||
             type == QLatin1String(ui::kNotifyKillFocus)) {
    const int n = style_of(s, kNameStem);
    auto* edit = qobject_cast<QLineEdit*>(s);
    if (n < 0 || !edit) return;
    // The default name is filled in when the focus leaves, not on each text change, so the user
    // can clear the field and type a new name.
    if (type == QLatin1String(ui::kNotifyKillFocus) && edit->text().isEmpty())
      edit->setText(QString::fromStdString(store::default_style_name(n)));
    settings_.styles[static_cast<std::size_t>(n)].name = edit->text().toStdString();
    show_name(n);
  }
}

bool show_music_settings(ui::WindowImplBase* owner, const store::MusicSettings& settings,
                         CMusicWnd::Accept accept, int dpi) {
  if (g_music) return false;
  CMusicWnd music(settings, std::move(accept));
  if (!music.Create(nullptr, QStringLiteral("MusicWnd"))) return false;
  g_music = &music;
  music.SetDPI(dpi);
  // Multiplying before dividing keeps the integer result exact: at 144 dpi, 560 x 420 becomes 840
  // x 630, while 144 / 96 alone would give 1.
  music.resize(kWidth * dpi / 96, kHeight * dpi / 96);
  if (owner && owner->isVisible()) {
    QRect r = music.frameGeometry();
    r.moveCenter(owner->frameGeometry().center());
    music.move(r.topLeft());
  } else {
    music.CenterWindow();
  }
  music.ShowModal();
  g_music = nullptr;
  return true;
}

}  // namespace zova::shell
