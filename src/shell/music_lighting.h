#pragma once
// The main window's music lighting: shortly after start it names itself the receiver of the
// audio recorder and starts the screen sampler and the loopback capture; the sampler's timer runs
// only while the selected keyboard shows the screen colour, so an idle program grabs nothing and
// wakes no one; each spectrum it
// receives becomes band values for the selected keyboard and mouse, each screen colour block
// goes to the selected keyboard's host colour mode. It owns the music settings (AudioFile.json)
// and opens the music settings window.
//
// The recorder's results arrive on its threads and are posted to the main window as copy-data
// messages, so the devices are always fed on the user-interface thread.

#include <QImage>
#include <QObject>
#include <QTimer>
#include <filesystem>

#include "lighting/audio_recorder.h"
#include "lighting/music_analysis.h"
#include "shell/routing/shell_routing.h"
#include "store/music_settings.h"

namespace zova::shell {

class CMainWnd;

class CMusicLighting : public QObject,
                       public lighting::IMusicReceiver,
                       public lighting::IScreenSampler {
  Q_OBJECT
 public:
  // How often the screen is sampled while the selected keyboard shows the screen colour.
  static constexpr int kSamplePeriodMs = 100;

  CMusicLighting(CMainWnd& window, std::filesystem::path user_file,
                 const std::filesystem::path& default_file);
  ~CMusicLighting() override;

  // The events of the owner "music lighting": the start-up timer, copy-data blocks and the
  // music settings button; the music controls of a light editor go on to its device page.
  void route(const RouteEvent& ev);

  // IMusicReceiver: posts the block to the main window (any thread).
  void copy_data(int kind, const void* data, std::size_t size) override;
  // IScreenSampler
  void start_sampling() override;
  void stop_sampling() override;

  const store::MusicSettings& settings() const { return settings_; }
  // Stores the styles of the music settings window and writes the user copy.
  bool set_settings(const store::MusicSettings& settings);
  // One pass of the sampler (the timer calls it).
  void sample_screen();
  // Starts or stops the sampler's timer after the selected keyboard or its light mode changed:
  // it runs while the recorder asked for sampling and the selected keyboard shows the screen
  // colour.
  void follow_screen_colour_mode();
  bool sampler_running() const { return sampler_.isActive(); }

 private:
  void start_recorder();
  void take_spectrum(const QByteArray& block);
  void take_screen_colour(const QByteArray& block);
  QImage grab_screen() const;
  bool screen_colour_shown() const;

  CMainWnd& window_;
  std::filesystem::path user_file_;
  lighting::MusicBands bands_;
  lighting::SpectrumFrame spectrum_{};
  store::MusicSettings settings_;
  QTimer sampler_;
  bool sampling_asked_ = false;  // by the recorder
  bool grab_failure_told_ = false;
  bool started_ = false;
};

}  // namespace zova::shell
