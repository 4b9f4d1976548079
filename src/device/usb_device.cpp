#include "device/usb_device.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "lighting/light_publish.h"
#include "platform/debug_sink.h"
#include "platform/name_compare.h"
#include "platform/paths.h"

namespace zova {

namespace {

constexpr auto kPassWait = std::chrono::milliseconds(1);
constexpr auto kFailedFramePause = std::chrono::milliseconds(200);
constexpr auto kSyncPollWait = std::chrono::milliseconds(16);
// A batch of the headset's light reports is ended when the writer still has it after this long:
// a short bound keeps a stalled write from holding up the frames behind it.
constexpr auto kHeadsetFrameTimeout = std::chrono::milliseconds(100);
// Nothing to stream: the light thread's wait is set by its passes alone.
constexpr auto kNoStreamDue = std::chrono::milliseconds::max();
// The light thread sleeps at most as long as the slowest effect step (ten ticks of 15.625 ms at
// speed 0; sixteen for the mouse's slowest row), rounded up.
constexpr int64_t kLongestPassWaitMs = 250;
// A light thread whose frame nobody takes, or whose channel is closed, looks again at least this
// often; a new viewer (a shown preview, a stream) or the device's opening wakes it at once.
constexpr auto kRestCheck = std::chrono::milliseconds(1000);
// The button of a device picture that shows the logo's light.
constexpr const char* kLogoButtonName = "logo";

// The device whose light thread this is (null on other threads): a frame change made by the light
// thread's own pass needs no wake-up.
thread_local const CVornixUSBDevice* light_thread_of = nullptr;

// How long to wait for `due`, in whole milliseconds rounded up (at least one).
std::chrono::milliseconds wait_until(std::chrono::steady_clock::time_point due) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

const lighting::SteadyClock& light_clock() {
  static const lighting::SteadyClock clock;
  return clock;
}

}  // namespace

bool lit_device_kind(int kind, lighting::DeviceKind& out) {
  switch (kind) {
    case kDeviceKeyboard:
      out = lighting::DeviceKind::kKeyboard;
      return true;
    case kDeviceMouse:
      out = lighting::DeviceKind::kMouse;
      return true;
    case kDeviceMousePad:
      out = lighting::DeviceKind::kMousePad;
      return true;
    case kDeviceHeadset:
      out = lighting::DeviceKind::kHeadset;
      return true;
    default:
      return false;
  }
}

CVornixUSBDevice::CVornixUSBDevice()
    : random_(static_cast<uint32_t>(light_clock().now_us())),
      gate_(std::make_shared<ThreadGate>()) {
  // Whatever writes the frame (this object, its effect engine, synchronised lighting) wakes a
  // resting publisher.
  frame_.set_change_listener([this] { frame_entry_changed(); });
}

CVornixUSBDevice::~CVornixUSBDevice() {
  stop_threads();
}

// ------------------------------------------------------------------ set-up

void CVornixUSBDevice::set_catalogue_identity(int type, int role) {
  role_.store(role);
  if (type == kDeviceKeyboardReceiver) {
    set_kind(kDeviceKeyboard);
  } else if (type == kDeviceMouseReceiver) {
    set_kind(kDeviceMouse);
  } else {
    set_kind(type);
  }
}

void CVornixUSBDevice::set_kind(int kind) {
  const int before = kind_.exchange(kind);
  std::lock_guard<std::mutex> guard(engine_mutex_);
  if (before == kind && engine_) return;
  lighting::DeviceKind lit{};
  if (!lit_device_kind(kind, lit)) {
    engine_.reset();
    return;
  }
  engine_ = std::make_shared<lighting::LightEngine>(lit, frame_, light_clock(), random_);
  engine_->reload(light_record());
  engine_->set_audio_record(get_audio_light_record());
}

void CVornixUSBDevice::set_audio_light_record(const AudioLightRecord& record) {
  {
    std::lock_guard<std::mutex> guard(audio_light_mutex_);
    audio_light_ = record;
  }
  if (auto engine = light_engine()) engine->set_audio_record(record);
}

AudioLightRecord CVornixUSBDevice::get_audio_light_record() const {
  std::lock_guard<std::mutex> guard(audio_light_mutex_);
  return audio_light_;
}

void CVornixUSBDevice::audio_spectrum_input(const std::int32_t* bands, int count) {
  if (auto engine = light_engine()) engine->music_input(bands, count);
}

void CVornixUSBDevice::screen_colour_input(const std::array<std::int32_t, 6>& block) {
  if (kind() != kDeviceKeyboard) return;
  auto channel = [&](std::size_t i) {
    return static_cast<std::uint8_t>(std::clamp(block[i], 0, 255));
  };
  if (auto engine = light_engine()) engine->set_host_colour({channel(0), channel(1), channel(2)});
}

std::shared_ptr<lighting::LightEngine> CVornixUSBDevice::light_engine() const {
  std::lock_guard<std::mutex> guard(engine_mutex_);
  return engine_;
}

void CVornixUSBDevice::set_catalogue_record(const HidCatalogueRecord& record) {
  catalogue_record_ = record;
  set_catalogue_identity(record.type, record.role);
}

void CVornixUSBDevice::set_key_count(int count) {
  key_count_ = std::max(0, count);
}

void CVornixUSBDevice::set_led_count(int count) {
  const int clamped = std::clamp(count, 0, static_cast<int>(kMaxFrameEntries));
  led_count_.store(clamped);
  frame_.resize(clamped);
}

void CVornixUSBDevice::set_power_status(bool on) {
  power_status_.store(on);
  if (IDevicePage* page = page_.load()) page->show_power_layout(on);
}

void CVornixUSBDevice::set_window_hidden(bool hidden) {
  if (!power_status_.load()) return;
  window_hidden_.store(hidden);
}

void CVornixUSBDevice::set_host_light_control(bool on) {
  host_light_control_.store(on);
  if (on && kind() == kDeviceKeyboard && !device_name_.empty()) channel_.StartHostLighting();
  viewers_changed();
}

void CVornixUSBDevice::set_window_active(bool active) {
  if (window_active_.exchange(active) != active) viewers_changed();
}

void CVornixUSBDevice::set_tab_selected(bool selected) {
  if (tab_selected_.exchange(selected) != selected) viewers_changed();
}

void CVornixUSBDevice::SetLightInfo(const LightEffectRecord& record) {
  {
    std::lock_guard<std::mutex> guard(light_record_mutex_);
    light_record_ = record;
  }
  viewers_changed();  // the mode decides what streams
  if (IDevicePage* page = page_.load(); page && light_record_observer_) {
    page->post_to_ui(light_record_observer_);
  }
}

int CVornixUSBDevice::ReloadLighting() {
  if (auto engine = light_engine()) engine->reload(light_record());
  return 0;
}

void CVornixUSBDevice::clear_effect_state() {
  if (auto engine = light_engine()) engine->reload(light_record(), true);
}

void CVornixUSBDevice::device_opened() {
  if (!light_thread_running()) {
    start_light_thread();
  } else {
    light_wake_->set();  // it rests while the channel is closed
  }
}

void CVornixUSBDevice::on_key_event(int position, int action) {
  const auto engine = light_engine();
  if (!engine) return;
  // The position map is filled once by the device class before its readers start.
  const size_t keys = std::min(position_map_.size(), kMaxFrameEntries);
  for (size_t i = 0; i < keys; ++i) {
    if (position_map_[i] != position) continue;
    engine->key_event(static_cast<int>(i), action);
    return;
  }
}

void CVornixUSBDevice::on_mouse_notification(int /*code*/, bool wired_0x403) {
  if (!wired_0x403) return;
  if (auto engine = light_engine()) engine->start_pulse();
}

LightEffectRecord CVornixUSBDevice::light_record() const {
  std::lock_guard<std::mutex> guard(light_record_mutex_);
  return light_record_;
}

std::filesystem::path CVornixUSBDevice::user_folder() const {
  return user_data_dir(kind_name_);
}

std::filesystem::path CVornixUSBDevice::default_data_folder() const {
  return default_data_dir();
}

// ------------------------------------------------------------------ page

void CVornixUSBDevice::build_page() {
  key_buttons_.clear();
  light_buttons_.clear();
  logo_button_ = -1;
  if (device_name_.empty()) {
    // A placeholder page: nothing behind it, nothing bound, nothing sent.
    key_count_ = 0;
    set_led_count(0);
    return;
  }
  key_buttons_.assign(static_cast<size_t>(key_count_), -1);
  light_buttons_.assign(static_cast<size_t>(led_count()), -1);
  std::vector<IDevicePage::Button> buttons;
  IDevicePage* page = page_.load();
  if (page == nullptr || !page->select_panel_buttons(buttons)) return;
  for (const auto& button : buttons) {
    if (EqualsNoCase(button.name, kLogoButtonName)) {
      // Without a logo LED the button keeps the picture's own look.
      logo_button_ = button.id;
      if (has_logo_led()) page->set_button_colour(button.id, 0xFF, 0xFF, 0xFF, 0xFF);
      continue;
    }
    const int key = ParseFamilyIndex(button.name, "key_").value_or(-1);
    if (key >= 0 && key < key_count_) {
      key_buttons_[static_cast<size_t>(key)] = button.id;
      continue;
    }
    const int led = ParseFamilyIndex(button.name, "light_").value_or(-1);
    if (led >= 0 && led < led_count()) {
      light_buttons_[static_cast<size_t>(led)] = button.id;
      page->set_button_colour(button.id, 0xFF, 0xFF, 0xFF, 0xFF);
    }
  }
}

void CVornixUSBDevice::switch_view(int view) {
  view_ = view;
  IDevicePage* page = page_.load();
  if (page == nullptr) return;
  if (function_switch_ == -2) {
    function_switch_ = page->find_tab_layout("device_function_switch");
    key_function_switch_ = page->find_tab_layout("device_key_function_switch");
  }
  auto set_key_function = [this, page](int index) {
    if (key_function_switch_ >= 0) page->select_tab_page(key_function_switch_, index);
    if (function_switch_ >= 0) page->select_tab_page(function_switch_, 0);
  };
  auto set_function = [this, page](int index) {
    if (function_switch_ >= 0) page->select_tab_page(function_switch_, index);
  };
  switch (view) {
    case 2:
    case 6:
      set_key_function(1);
      break;
    case 7:
      set_key_function(2);
      break;
    case 3:
    case 8:
      set_function(1);
      break;
    case 5:
      set_function(2);
      break;
    case 4:
      if (kind() == kDeviceKeyboard || kind() == kDeviceMouse) {
        set_function(3);
      } else {
        set_key_function(2);
      }
      break;
    default:
      set_key_function(0);
      break;
  }
  frame_changed();  // the keyboard lights its keys in the light view only
}

// ------------------------------------------------------------------ light frame

void CVornixUSBDevice::set_frame_entry(int index, uint32_t packed) {
  frame_.set(index, packed);
}

void CVornixUSBDevice::frame_changed() {
  frame_generation_.fetch_add(1);
  if (!publisher_resting_.exchange(false)) return;
  if (IDevicePage* page = page_.load()) page->post_to_ui([page] { page->wake_light_publisher(); });
}

void CVornixUSBDevice::viewers_changed() {
  frame_changed();
  light_wake_->set();
}

void CVornixUSBDevice::frame_entry_changed() {
  if (preview_shown()) {
    frame_changed();
  } else {
    frame_generation_.fetch_add(1);
  }
  // The light thread streams what its own pass changed right after the pass; a change from
  // another thread wakes it.
  if (light_thread_of != this && streams_changed_frames()) light_wake_->set();
}

bool CVornixUSBDevice::streams_frames() const {
  lighting::DeviceKind lit{};
  return !device_name_.empty() && host_light_control_.load() && lit_device_kind(kind(), lit) &&
         lit != lighting::DeviceKind::kHeadset &&
         lighting::stream_length(lit, light_record()[light_record::kMode], channel_.is_24g_mode(),
                                 led_count(), frame_.size()) > 0;
}

bool CVornixUSBDevice::streams_changed_frames() const {
  lighting::DeviceKind lit{};
  return !device_name_.empty() && host_light_control_.load() && lit_device_kind(kind(), lit) &&
         lit == lighting::DeviceKind::kHeadset;
}

bool CVornixUSBDevice::frame_wanted() const {
  return preview_shown() || streams_frames() || streams_changed_frames();
}

bool CVornixUSBDevice::rest_publisher(uint64_t seen) {
  publisher_resting_.store(true);
  // Asked after the flag is set, so a change that starts streaming either is seen here or finds
  // the publisher resting and wakes it. A streamed frame goes out every period, changed or not.
  // A change to a shown preview that came before the flag was set found no one resting.
  if (streams_frames() || (preview_shown() && frame_generation_.load() != seen)) {
    publisher_resting_.store(false);
    return false;
  }
  return true;
}

uint32_t CVornixUSBDevice::get_frame_entry(int index) const {
  return frame_.get(index);
}

void CVornixUSBDevice::publish_light_frame() {
  if (device_name_.empty() || !host_light_control_.load()) return;
  const int leds = led_count();
  // Preview: every bound light button whose preview is visible.
  if (IDevicePage* page = page_.load()) {
    for (int i = 0; i < leds && i < static_cast<int>(light_buttons_.size()); ++i) {
      const int id = light_buttons_[static_cast<size_t>(i)];
      if (id < 0 || !page->button_preview_visible(id)) continue;
      const FrameEntry e = unpack_frame_entry(get_frame_entry(i));
      page->set_button_colour(id, e.red, e.green, e.blue, e.level);
    }
    // A lit logo previews its LED like the light buttons.
    if (logo_button_ >= 0 && has_logo_led() && page->button_preview_visible(logo_button_)) {
      const FrameEntry e = frame_.entry(logo_led_);
      page->set_button_colour(logo_button_, e.red, e.green, e.blue, e.level);
    }
    // The keyboard previews on its key buttons, and only while its light view is shown.
    if (kind() == kDeviceKeyboard) {
      const bool shown = page->light_view_shown();
      for (size_t i = 0; i < key_buttons_.size(); ++i) {
        const int id = key_buttons_[i];
        if (id < 0 || !page->button_preview_visible(id)) continue;
        if (!shown) {
          page->hide_button_preview(id);
          continue;
        }
        const FrameEntry e = frame_.entry(static_cast<int>(i));
        page->set_button_colour(id, e.red, e.green, e.blue, e.level);
      }
    }
  }
  lighting::DeviceKind lit{};
  // The headset's light reports go out from its light thread (stream_changed_lights).
  if (!lit_device_kind(kind(), lit) || lit == lighting::DeviceKind::kHeadset) return;
  const size_t count = lighting::stream_length(lit, light_record()[light_record::kMode],
                                               channel_.is_24g_mode(), leds, frame_.size());
  if (count == 0) return;
  lighting::StreamBuffer buffer;
  lighting::build_stream(frame_, lit, led_map_, buffer);
  if (channel_.WriteLightFrame(buffer.data(), count) != kResultOk) {
    std::this_thread::sleep_for(kFailedFramePause);
  }
}

std::chrono::milliseconds CVornixUSBDevice::stream_changed_lights() {
  if (!streams_changed_frames()) return kNoStreamDue;
  const LightTime now = std::chrono::steady_clock::now();
  if (headset_batch_) {
    // The batch with the writer first: its outcome decides what goes next.
    const LightTime overdue = headset_batch_->posted + kHeadsetFrameTimeout;
    const uint64_t posted_generation = headset_batch_->generation;
    const std::optional<bool> sent =
        collect_headset_lights(now >= overdue ? std::optional<int>(0) : std::nullopt);
    if (!sent) return wait_until(overdue);
    if (*sent) {
      streamed_generation_ = posted_generation;
    } else {
      next_stream_ = now + kFailedFramePause;
    }
  }
  // Read before the reports are built: a change while they go out is streamed next time.
  const uint64_t generation = frame_generation_.load();
  if (generation == streamed_generation_) return kNoStreamDue;
  if (now < next_stream_) return wait_until(next_stream_);
  if (!post_headset_lights()) {
    next_stream_ = now + kFailedFramePause;
    return wait_until(next_stream_);
  }
  next_stream_ = now + std::chrono::milliseconds(light_frame_period_ms());
  if (!headset_batch_) {  // nothing had changed in the reports
    streamed_generation_ = generation;
    return kNoStreamDue;
  }
  headset_batch_->generation = generation;
  // Not waited for: the thread looks at the outcome on its next turn, at the latest when the
  // batch would be overdue.
  return wait_until(now + kHeadsetFrameTimeout);
}

void CVornixUSBDevice::forget_sent_lights() {
  // A reconnected headset gets every report again, whether or not the frame changed meanwhile.
  if (headset_batch_) {
    size_t sent = 0;
    headset_batch_->batch->end(0, sent);
    headset_batch_.reset();
  }
  headset_reports_sent_ = 0;
  streamed_generation_.reset();
}

bool CVornixUSBDevice::send_headset_lights() {
  if (!post_headset_lights()) return false;
  return collect_headset_lights(static_cast<int>(kHeadsetFrameTimeout.count())).value_or(false);
}

bool CVornixUSBDevice::post_headset_lights() {
  if (!channel_.is_open()) {
    forget_sent_lights();
    return false;
  }
  if (headset_batch_) return true;
  HeadsetBatch next;
  lighting::build_headset_reports(frame_, next.reports);
  // The headset keeps its registers: a report that did not change since it last went out is not
  // sent again, so a still frame costs nothing. The changed ones go out as one batch.
  std::array<std::span<const uint8_t>, lighting::kHeadsetReportCount> batch;
  for (size_t i = 0; i < next.reports.size(); ++i) {
    const bool known = (headset_reports_sent_ >> i & 1u) != 0;
    if (known && next.reports[i] == last_headset_reports_[i]) continue;
    next.changed[next.count] = i;
    batch[next.count++] = next.reports[i];
  }
  if (next.count == 0) return true;
  {
    std::lock_guard<std::mutex> light(channel_.light_lock());
    std::lock_guard<std::mutex> io(channel_.io_lock());
    next.batch =
        channel_.wired_interface().post_output_reports(std::span(batch.data(), next.count));
  }
  if (!next.batch) return false;
  next.posted = std::chrono::steady_clock::now();
  headset_batch_ = std::move(next);
  return true;
}

std::optional<bool> CVornixUSBDevice::collect_headset_lights(std::optional<int> wait_ms) {
  if (!headset_batch_) return true;
  HeadsetBatch& b = *headset_batch_;
  if (!wait_ms && !b.batch->finished()) return std::nullopt;
  size_t sent = 0;
  b.batch->end(wait_ms.value_or(0), sent);
  for (size_t k = 0; k < sent; ++k) {
    last_headset_reports_[b.changed[k]] = b.reports[b.changed[k]];
    headset_reports_sent_ |= 1u << b.changed[k];
  }
  // The report that failed is sent again with the next attempt, whatever it holds then.
  if (sent < b.count) headset_reports_sent_ &= ~(1u << b.changed[sent]);
  const bool all = sent == b.count;
  headset_batch_.reset();
  return all;
}

// ------------------------------------------------------------------ threads

const char* CVornixUSBDevice::light_exit_line() const {
  return kind() == kDeviceKeyboard ? "KB灯光线程设定退出" : "MS灯光线程设定退出";
}

const char* CVornixUSBDevice::reader_exit_line() const {
  const int k = kind();
  return k == kDeviceKeyboard || k == kDeviceMouse ? "MS 设备同步线程设定退出"
                                                   : "MS设备同步线程设定退出";
}

std::chrono::milliseconds CVornixUSBDevice::reader_stop_timeout() const {
  const int k = kind();
  return k == kDeviceKeyboard || k == kDeviceMouse ? std::chrono::milliseconds(500)
                                                   : std::chrono::milliseconds(1000);
}

void CVornixUSBDevice::stop_worker(Worker& worker, std::chrono::milliseconds timeout) {
  if (!worker.running()) return;
  if (worker.stop(timeout)) {
    debug_line("线程退出：：对象处于激发状态");
  } else {
    // Not ended in time: it is left to end at its next pass (it may hold a lock, so it is not
    // killed); stop_threads() closes the thread gate on it before the object goes.
    debug_line("线程退出：：对象处于非激发状态，超时");
  }
}

void CVornixUSBDevice::start_light_thread() {
  stop_light_thread();
  const std::string exit_line = light_exit_line();
  light_thread_.start(
      [this, gate = gate_, wake = light_wake_, exit_line](const ManualResetEvent& stop) {
        light_thread_of = this;
        LightTime next_pass{};  // the first pass runs at once
        std::chrono::milliseconds wait = kPassWait;
        for (;;) {
          // The stop sets the wake event too; so do a new viewer and, for the headset, a frame
          // change from another thread, which then goes out without waiting for the next pass.
          wake->wait_for(wait);
          if (stop.is_set()) break;
          LightThreadStep step;
          {
            const ThreadGate::Pass pass = gate->enter();
            if (!pass) break;
            step = light_thread_step(next_pass);
          }
          // A closed channel or a frame nobody takes: the opening, a new viewer or the stop
          // ends the rest, and the next step is due at once.
          if (step.idle || step.resting) wake->wait_for(kRestCheck);
          wait = step.idle || step.resting ? std::chrono::milliseconds(0) : step.wait;
        }
        debug_line(exit_line);
      });
}

CVornixUSBDevice::LightThreadStep CVornixUSBDevice::light_thread_step(LightTime& next_pass) {
  // Cleared before the viewers are asked: a viewer that comes after sets it again.
  light_wake_->reset();
  LightThreadStep step;
  if (!channel_.is_open()) {
    step.idle = true;
    forget_sent_lights();
    return step;
  }
  if (channel_.synchronised_lighting()) {
    // Another thread drives the frame: look again each tick.
    step.wait = std::min(kSyncPollWait, stream_changed_lights());
    return step;
  }
  if (!frame_wanted()) {  // no preview shows it and nothing streams it
    step.resting = true;
    return step;
  }
  // A pass runs only when it is due, however early a wake-up came: every pass advances the
  // overlay's phases.
  if (std::chrono::steady_clock::now() >= next_pass) {
    light_thread_pass();
    next_pass = std::chrono::steady_clock::now() + light_pass_wait();
  }
  step.wait = std::min(wait_until(next_pass), stream_changed_lights());
  return step;
}

void CVornixUSBDevice::light_thread_pass() {
  if (auto engine = light_engine()) engine->pass();
}

std::chrono::milliseconds CVornixUSBDevice::light_pass_wait() const {
  const auto engine = light_engine();
  if (!engine) return kPassWait;
  // Whole milliseconds, rounded up, so a pass never comes before its tick is due.
  const int64_t due_in = engine->next_pass_due_us() - light_clock().now_us();
  const int64_t ms = std::clamp<int64_t>((due_in + 999) / 1000, 1, kLongestPassWaitMs);
  return std::chrono::milliseconds(ms);
}

void CVornixUSBDevice::stop_light_thread() {
  // A resting thread waits on its wake event: it is set after the stop, so the thread sees both.
  light_thread_.request_stop();
  light_wake_->set();
  stop_worker(light_thread_, kLightStopTimeout);
}

bool CVornixUSBDevice::reader_running(bool receiver) const {
  const auto& worker = receiver ? receiver_reader_ : wired_reader_;
  return worker != nullptr && worker->running();
}

bool CVornixUSBDevice::open_notification_interface(int type, const std::string& path) {
  const bool receiver = is_receiver_type(static_cast<uint16_t>(type));
  auto is_open = [&] { return receiver ? notify_.is_24g_mode() : notify_.is_open(); };
  auto set_open = [&](bool open) {
    if (receiver) {
      notify_.set_24g_mode(open);
    } else {
      notify_.set_open(open);
    }
  };
  if ((kind() == kDeviceMousePad || kind() == kDeviceHeadset) && is_open()) return true;
  if (reader_running(receiver)) close_notification_interface(type);

  CHidDevice& device = receiver ? notify_.receiver_interface() : notify_.wired_interface();
  std::mutex& lock = receiver ? notify_.spare_lock() : notify_.io_lock();
  bool opened;
  {
    std::lock_guard<std::mutex> guard(lock);
    device.close();
    opened = device.open(path, true, true, true, false);
    if (opened) set_open(true);
  }
  auto& worker = reader(receiver);
  worker = std::make_unique<Worker>();
  worker->start([this, gate = gate_, receiver,
                 exit_line = std::string(reader_exit_line())](const ManualResetEvent& stop) {
    while (!stop.wait_for(kPassWait)) {
      const ThreadGate::Pass pass = gate->enter();
      if (!pass) break;
      reader_pass(receiver, stop);
    }
    debug_line(exit_line);
  });
  return opened;
}

// One pass of a reader: when its interface is open, wait for one notification (no time-out: a
// close of the interface ends the wait) and act on it.
void CVornixUSBDevice::reader_pass(bool receiver, const ManualResetEvent& stop) {
  const bool open = receiver ? notify_.is_24g_mode() : notify_.is_open();
  if (!open || stop.is_set()) return;
  CHidDevice& device = receiver ? notify_.receiver_interface() : notify_.wired_interface();
  std::array<uint8_t, 256> report{};
  const size_t length =
      std::clamp<size_t>(device.caps().input_report_byte_length, 2, report.size());
  uint32_t received = 0;
  if (device.read_report(report.data(), static_cast<uint32_t>(length), &received, kHidInfinite) !=
      1) {
    return;
  }
  if (received == 0 || !device.unpack_input(report.data(), received)) return;
  // The first usage of the first data item of this report.
  int code = 0;
  for (const HidDataItem& item : device.input_items()) {
    if (item.report_id != report[0] || !item.is_set) continue;
    if (item.is_button) {
      code = item.usages.empty() ? 0 : item.usages.front();
    } else {
      code = static_cast<int>(item.raw_value);
    }
    break;
  }
  debug_line("接收到自动添加设备的同步信息要求  TEST");
  dispatch_notification(code, receiver);
}

void CVornixUSBDevice::dispatch_notification(int code, bool receiver) {
  last_notification_.store(code);
  const int k = kind();
  const bool keyboard = k == kDeviceKeyboard;
  const bool mouse = k == kDeviceMouse;
  const int sync_delay = keyboard || mouse ? 50 : 500;
  if (code == 0x401 || (code == 0x402 && (keyboard || mouse))) {
    debug_line("接收到自动添加设备的同步信息要求");
    request_sync(sync_delay);
    return;
  }
  if (code <= 0x402) return;
  if (keyboard) {
    if (code >= 0x500 && code <= 0x5FF) {
      on_key_event(code - 0x500, 1);
    } else if (code >= 0x600 && code <= 0x6FF) {
      on_key_event(code - 0x600, 2);
    } else {
      on_keyboard_notification(code);
    }
  } else if (mouse) {
    on_mouse_notification(code, code == 0x403 && !receiver);
  } else if (k == kDeviceMousePad) {
    on_pad_notification(code);
  }
}

void CVornixUSBDevice::request_sync(int delay_ms) {
  IDevicePage* page = page_.load();
  if (page == nullptr) return;
  page->post_to_ui([page, delay_ms] { page->start_tab_timer(kResyncTimerId, delay_ms); });
}

void CVornixUSBDevice::close_notification_interface(int type) {
  const bool receiver = is_receiver_type(static_cast<uint16_t>(type));
  CHidDevice& device = receiver ? notify_.receiver_interface() : notify_.wired_interface();
  std::mutex& lock = receiver ? notify_.spare_lock() : notify_.io_lock();
  // The reader waits without time-out: tell it to stop, wake its read, then join it, and only
  // then close for good (closing after the join would make every close wait out the time-out).
  if (receiver) {
    notify_.set_24g_mode(false);
  } else {
    notify_.set_open(false);
  }
  device.close();
  auto& worker = reader(receiver);
  if (worker) {
    stop_worker(*worker, reader_stop_timeout());
    worker.reset();
  }
  std::lock_guard<std::mutex> guard(lock);
  device.close();
}

void CVornixUSBDevice::stop_threads() {
  stop_light_thread();
  close_notification_interface(kDeviceNone);
  close_notification_interface(kDeviceKeyboardReceiver);
  gate_->close();
}

}  // namespace zova
