#include "shell/music_lighting.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstring>

#include "device/catalogue.h"
#include "records/device_records.h"
#include "shell/device_page_ui.h"
#include "shell/dialogs/music_wnd.h"
#include "shell/main_wnd.h"
#include "ui/message_ids.h"

namespace zova::shell {
namespace {

constexpr int kMouseRow = 0;
constexpr int kKeyboardRow = 1;
constexpr int kScreenColourMode = 30;

// One open channel is enough; null entries are skipped and an empty list gives false.
bool any_open(const std::vector<CVornixUSBDevice*>& devices) {
  for (CVornixUSBDevice* d : devices)
    if (d && d->command_channel().is_open()) return true;
  return false;
}

}  // namespace

CMusicLighting::CMusicLighting(CMainWnd& window, std::filesystem::path user_file,
                               const std::filesystem::path& default_file)
    : window_(window), user_file_(std::move(user_file)) {
  settings_ = store::load_music_settings(user_file_, default_file);
  sampler_.setInterval(kSamplePeriodMs);
  connect(&sampler_, &QTimer::timeout, this, &CMusicLighting::sample_screen);
}

CMusicLighting::~CMusicLighting() {
  // If it was not started, the recorder was never given a pointer to this object.
  if (!started_) return;
  auto& recorder = lighting::CAudioRecorImpl::instance();
  const auto guard = lighting::CAudioRecorImpl::kGuard;
  // No result reaches this object once the receiver is cleared.
  recorder.command(guard, lighting::kRecorderSetReceiver, 0);
  recorder.command(guard, lighting::kRecorderStopSampler, 0);
  recorder.command(guard, lighting::kRecorderStopCapture, 0);
  // The sampler pointer goes last, because the stop command above still calls stop_sampling
  // through it.
  recorder.set_screen_sampler(nullptr);
}

void CMusicLighting::start_recorder() {
  // Later timer events end here, so the commands are given once.
  if (started_) return;
  started_ = true;
  auto& recorder = lighting::CAudioRecorImpl::instance();
  const auto guard = lighting::CAudioRecorImpl::kGuard;
  // Must precede the start command, which calls start_sampling on the sampler named here.
  recorder.set_screen_sampler(this);
  // The inner cast matters: with several bases, the IMusicReceiver part may have another address
  // than `this`, and the integer must carry that part's address.
  recorder.command(guard, lighting::kRecorderSetReceiver,
                   reinterpret_cast<std::uintptr_t>(static_cast<lighting::IMusicReceiver*>(this)));
  recorder.command(guard, lighting::kRecorderStartSampler, 0);
  recorder.command(guard, lighting::kRecorderStartCapture, 0);
}

void CMusicLighting::route(const RouteEvent& ev) {
  if (ev.type == QLatin1String("timer")) {
    start_recorder();
  } else if (ev.type == QLatin1String("copydata")) {
    if (ev.wParam == lighting::kRecorderSpectrum) take_spectrum(ev.data);
    if (ev.wParam == lighting::kRecorderScreenColour) take_screen_colour(ev.data);
  } else if (ev.name.compare(QLatin1String("music_setting_btn"), Qt::CaseInsensitive) == 0) {
    // The window calls set_settings through the lambda, so its result tells whether the file was
    // written.
    show_music_settings(
        &window_, settings_,
        [this](const store::MusicSettings& chosen) { return set_settings(chosen); },
        window_.routing().display_dpi());
  } else {
    // The music controls of a light editor: the page that holds the editor acts on them.
    for (QWidget* w = ev.sender; w; w = w->parentWidget()) {
      if (auto* page = qobject_cast<CDevicePageUI*>(w)) {
        page->route_light_event(ev);
        return;
      }
    }
  }
}

void CMusicLighting::copy_data(int kind, const void* data, std::size_t size) {
  // The stopping and starting notices carry nothing the window uses.
  if (!data || size == 0) return;
  // QByteArray copies the bytes, so the recorder may reuse its buffer as soon as this call
  // returns.
  window_.PostMessage(ui::kMsgCopyData, static_cast<std::uintptr_t>(kind), 0,
                      QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

void CMusicLighting::take_spectrum(const QByteArray& block) {
  // A short block is dropped whole and the previous spectrum stays; of a longer one only the
  // frame's size is read.
  if (static_cast<std::size_t>(block.size()) < sizeof(spectrum_)) return;
  std::memcpy(spectrum_.data(), block.constData(), sizeof(spectrum_));
  // The open test covers every device of a row, while the bands go to the selected one alone.
  const auto delivery = bands_.take(spectrum_, any_open(window_.devices(kKeyboardRow)),
                                    any_open(window_.devices(kMouseRow)));
  if (delivery.keyboard) {
    if (CVornixUSBDevice* keyboard = window_.selected_keyboard())
      keyboard->audio_spectrum_input(delivery.keyboard_bands.data(), lighting::kKeyboardBands);
  }
  if (delivery.mouse) {
    if (CVornixUSBDevice* mouse = window_.selected_mouse())
      mouse->audio_spectrum_input(delivery.mouse_bands.data(), lighting::kMouseBands);
  }
  // The settings window gets the full spectrum even when neither device is due a delivery.
  if (auto* music = CMusicWnd::Current())
    music->show_spectrum(spectrum_.data(), static_cast<int>(spectrum_.size()));
}

void CMusicLighting::take_screen_colour(const QByteArray& block) {
  lighting::ScreenColourBlock colour{};
  if (static_cast<std::size_t>(block.size()) < sizeof(colour)) return;
  std::memcpy(colour.data(), block.constData(), sizeof(colour));
  if (CVornixUSBDevice* keyboard = window_.selected_keyboard())
    keyboard->screen_colour_input(colour);
}

void CMusicLighting::start_sampling() {
  // Runs on the thread that gave the command: the user-interface thread.
  sampling_asked_ = true;
  follow_screen_colour_mode();
}

void CMusicLighting::stop_sampling() {
  sampling_asked_ = false;
  follow_screen_colour_mode();
}

bool CMusicLighting::screen_colour_shown() const {
  const CVornixUSBDevice* keyboard = window_.selected_keyboard();
  return keyboard && keyboard->light_record()[light_record::kMode] == kScreenColourMode;
}

void CMusicLighting::follow_screen_colour_mode() {
  const bool wanted = sampling_asked_ && screen_colour_shown();
  if (wanted && !sampler_.isActive()) sampler_.start();
  if (!wanted) sampler_.stop();
}

QImage CMusicLighting::grab_screen() const {
  // The monitor nearest to the main window.
  QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  // Window id 0 means the whole screen.
  return screen->grabWindow(0).toImage();
}

void CMusicLighting::sample_screen() {
  // Grabbing the screen is costly: only while the selected keyboard shows it.
  if (!screen_colour_shown()) return;
  const QImage image = grab_screen().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0) {
    // The session does not let us see the screen (Wayland, no display): the last colour stays.
    if (!grab_failure_told_) {
      grab_failure_told_ = true;
      window_.routing().ShowMessage(QStringLiteral("message_text_screen_grab_failed"));
    }
    return;
  }
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
  lighting::CAudioRecorImpl::instance().deliver_screen_colour(
      lighting::sample_screen_colour(pixels, image.width(), image.height()));
}

// The new settings apply in memory even when saving fails; false speaks only of the file.
bool CMusicLighting::set_settings(const store::MusicSettings& settings) {
  settings_ = settings;
  return store::save_music_settings(user_file_, settings_);
}

}  // namespace zova::shell
