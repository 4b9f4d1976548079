#pragma once
// CMusicWnd (class "MusicWnd", layout "music.xml"): the music settings window. Tabs
// "audio_select_tab1".."audio_select_tab4" pick one of four colour styles; sliders
// "audio_r_slider", "audio_g_slider", "audio_b_slider" (0..9) edit its levels and the edits
// "audio_edit_name1".."audio_edit_name4" its name (an empty name becomes "第一组".."第四组" when
// the edit loses focus). "okbtn" hands the styles to the owner and closes. Modal; one at a time.
// The window also shows the live spectrum ("music_spectrum", AudioRecord) and the selected
// style's levels ("music_style_chart", ChartView).

#include <functional>

#include "store/music_settings.h"
#include "ui/window.h"

namespace zova::shell {

class CMusicWnd : public ui::WindowImplBase {
 public:
  using Accept = std::function<bool(const store::MusicSettings&)>;
  CMusicWnd(store::MusicSettings settings, Accept accept);
  ~CMusicWnd() override;
  QString GetSkinFile() const override { return QStringLiteral("music.xml"); }
  QString GetWindowClassName() const override { return QStringLiteral("MusicWnd"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;

  // The window that is open, or nullptr.
  static CMusicWnd* Current();
  const store::MusicSettings& settings() const { return settings_; }
  // Shows a spectrum frame (up to 500 values) on the meter.
  void show_spectrum(const std::int32_t* values, int count);

 private:
  void show_style();
  // The tab of a style carries its name.
  void show_name(int style);
  int style_of(const QWidget* control, const char* stem) const;

  store::MusicSettings settings_;
  Accept accept_;
};

// Opens the window modally over `owner` unless one is open; true when it opened one.
bool show_music_settings(ui::WindowImplBase* owner, const store::MusicSettings& settings,
                         CMusicWnd::Accept accept, int dpi = 96);

}  // namespace zova::shell
