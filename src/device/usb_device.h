#pragma once
// CVornixUSBDevice: the common base of the keyboard, mouse, mouse pad and headset objects. One
// object stands for one device and its page: it owns the command channel, the notification
// interfaces and their reader threads, the light frame and the light thread, the key and light
// button bindings, and the virtual operations the main window, the selector tab and the editors
// call. Controls are reached only through IDevicePage, so the object runs without a display.
//
// Threads: the light thread and one notification reader per open notification interface. They
// never touch the page directly: page work is posted to the user-interface thread. What they read
// and the user-interface thread sets (kind, role, page, light effect record, the flags) is atomic
// or locked. Every pass runs inside the object's thread gate, which stop_threads() closes.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "device/command_channel.h"
#include "device/device_page.h"
#include "lighting/light_clock.h"
#include "lighting/light_engine.h"
#include "lighting/light_frame.h"
#include "lighting/light_publish.h"
#include "platform/thread_gate.h"
#include "platform/worker.h"
#include "records/device_records.h"

namespace zova {

// The host-driven light mode of the mouse and the mouse pad, whose frames go to the device.
inline constexpr uint8_t kHostLightMode = 11;
// Largest light frame: one entry per LED, 170 LEDs at most (3 × 170 fits the 512-byte buffer).
inline constexpr size_t kMaxFrameEntries = 170;
inline constexpr size_t kFrameBufferSize = 512;
// Timer of the selector tab that runs re-synchronise.
inline constexpr int kResyncTimerId = 1002;
// Timer of the selector tab that publishes the light frame, and its period by cable and through
// the receiver.
inline constexpr int kLightFrameTimerId = 1000;
inline constexpr int kLightFramePeriodWiredMs = 10;
inline constexpr int kLightFramePeriodReceiverMs = 50;

// The effect engine's kind for a device kind; false for kinds without lights.
bool lit_device_kind(int kind, lighting::DeviceKind& out);

class CVornixUSBDevice {
 public:
  CVornixUSBDevice();
  virtual ~CVornixUSBDevice();
  CVornixUSBDevice(const CVornixUSBDevice&) = delete;
  CVornixUSBDevice& operator=(const CVornixUSBDevice&) = delete;

  // ---------------------------------------------------------------- virtual operations
  // Binds the "key_" + n and "light_" + n buttons of the page's "SelectPanel".
  virtual void build_page();
  // Restarts the light effect's step from the record (SetLightInfo); returns 0.
  virtual int ReloadLighting();
  // Effect steps of the light engine; the effect engine and the device classes fill them in.
  virtual void breathing_step() {}
  virtual void four_colour_breathing_step() {}
  virtual void static_step() {}
  virtual void spectrum_step() {}
  virtual void flash_step() {}
  virtual void four_colour_flash_step() {}
  virtual void off_step() {}
  // Preview on the light buttons and, in the modes that stream, the frame to the device. The
  // headset's light reports are not sent here: its light thread sends each change itself.
  virtual void publish_light_frame();
  // Counts what a publication would show differently: a frame entry taking a new value, host
  // light control, the light effect record, the LED count, the window's activation. Any thread.
  uint64_t frame_generation() const { return frame_generation_.load(); }
  // The publisher (the selector tab's timer) has published generation `seen` and wants to rest.
  // True when it may: no frame is streamed to the device (host light mode), and nothing changed
  // since or the preview is not shown (the headset's lights do not need the publisher). Then the
  // next change that matters (see set_tab_selected) restarts the tab's timer through the page,
  // once.
  bool rest_publisher(uint64_t seen);
  // The light frame's publishing period in the channel's present mode.
  int light_frame_period_ms() const {
    return channel_.is_24g_mode() ? kLightFramePeriodReceiverMs : kLightFramePeriodWiredMs;
  }
  // Entries are packed with pack_frame_entry (records/device_records.h).
  virtual void set_frame_entry(int index, uint32_t packed);
  virtual uint32_t get_frame_entry(int index) const;
  // Starts the light thread unless it runs (the device classes add their reads before it).
  virtual void device_opened();
  virtual void resynchronise() {}
  virtual void status_poll() {}
  // Whether the selector tab polls the status: devices that report their power, and classes
  // that show other status (the mouse pad's phone) without it.
  virtual bool status_polled() const { return power_status(); }
  // 1 when the device answers (linked).
  virtual int link_check() { return 1; }
  virtual int load_current_profile() { return 0; }
  virtual void apply_profile_to_page() {}
  virtual void check_macro_references() {}
  virtual void reset_to_factory_profile() {}
  virtual std::vector<int> list_used_macros() { return {}; }
  virtual int write_key_map(int /*page*/, const std::vector<KeySlot>& /*slots*/) { return 0; }
  virtual int write_current_key_map(int /*page*/) { return 0; }
  virtual int write_current_key_map2(int /*page*/) { return 0; }
  virtual int write_key_map2(int /*page*/, const std::vector<KeySlot>& /*slots*/) { return 0; }
  virtual int download_macros(const std::vector<int>& /*macro_indices*/) { return 0; }
  virtual int SendSettings(int /*slot*/, uint8_t /*byte0*/, int /*a*/, int /*b*/, int /*c*/) {
    return 0;
  }
  // True when the device class builds its whole settings block itself (SendSettings), so the
  // light operations send through it instead of writing the light bytes alone.
  virtual bool owns_settings_block() const { return false; }
  // The settings write of a light edit for such a class: SendSettings with the arguments its
  // pages pass (the mouse adds the screen size).
  virtual int send_light_settings(int slot, uint8_t byte0) {
    return SendSettings(slot, byte0, 0, 0, 0);
  }
  virtual void load_name_lists() {}
  virtual void set_spare_map(std::vector<uint8_t> map) { spare_map_ = std::move(map); }
  virtual void key_fade_step() {}
  virtual void reset_key_levels() {}
  virtual void rotate_ripple() {}
  // Clears and seeds the effect state for the record's mode.
  virtual void clear_effect_state();
  virtual void switch_view(int view);
  virtual int get_view() const { return view_; }
  virtual void compute_file_paths() {}
  virtual std::string get_profile_path() const { return {}; }
  virtual void save_profile() {}
  virtual void set_model_index(int index) { model_index_ = index; }
  virtual int get_model_index() const { return model_index_; }
  // Stores the light effect record; then the light record observer runs (posted to the
  // user-interface thread through the page).
  virtual void SetLightInfo(const LightEffectRecord& record);
  // The music mode's settings; the effect engine draws with them.
  virtual void set_audio_light_record(const AudioLightRecord& record);
  virtual AudioLightRecord get_audio_light_record() const;
  virtual void select_key(int key_index) { selected_key_ = key_index; }
  // The key editor's side of the device: the slot of key `key_index` (current and factory
  // record; an empty slot for a key the device does not have), and storing a slot the editor
  // built under that key (in memory and in the profile's key list, saved, labels redrawn).
  // Sending the key map is a separate step (write_current_key_map).
  virtual KeySlot key_slot(int /*key_index*/) const { return {}; }
  virtual void assign_key(int /*key_index*/, const KeySlot& /*slot*/) {}
  virtual void select_key2(int key_index) { selected_key2_ = key_index; }
  // Music lighting (user-interface thread): one delivery of band values for the music mode
  // (keyboard 25, mouse 9; more are not read), and the sampled screen colour (mean R, G, B, then
  // their spreads) that the keyboard's host colour mode shows. Kinds without music ignore them.
  virtual void audio_spectrum_input(const std::int32_t* bands, int count);
  virtual void screen_colour_input(const std::array<std::int32_t, 6>& block);

  // ---------------------------------------------------------------- set-up (user-interface thread)
  void set_page(IDevicePage* page) { page_.store(page); }
  // What follows the device's light effect record outside it (the shell samples the screen only
  // while the selected keyboard shows its colour). Set before the device opens; it runs on the
  // user-interface thread after each SetLightInfo, and not at all while the device has no page.
  void set_light_record_observer(std::function<void()> observer) {
    light_record_observer_ = std::move(observer);
  }
  IDevicePage* page() const { return page_.load(); }
  void set_device_name(std::string name) { device_name_ = std::move(name); }
  const std::string& device_name() const { return device_name_; }
  void set_kind_name(std::string name) { kind_name_ = std::move(name); }
  const std::string& kind_name() const { return kind_name_; }
  void set_light_list_name(std::string name) { light_list_name_ = std::move(name); }
  const std::string& light_list_name() const { return light_list_name_; }
  void set_profile_id(std::string id) { profile_id_ = std::move(id); }
  const std::string& profile_id() const { return profile_id_; }
  // Copies the claimed catalogue row and takes its type (9 → 1, 6 → 2) and role.
  void set_catalogue_record(const HidCatalogueRecord& record);
  const HidCatalogueRecord& catalogue_record() const { return catalogue_record_; }
  // The same from a bare type and role.
  void set_catalogue_identity(int type, int role);
  int kind() const { return kind_.load(); }
  // Sets the kind; a lit kind gets its effect engine (before the light thread starts).
  void set_kind(int kind);
  int role() const { return role_.load(); }
  void set_key_count(int count);
  int key_count() const { return key_count_; }
  // Resizes the frame (at most 170 entries) and clears every entry.
  void set_led_count(int count);
  int led_count() const { return led_count_.load(); }
  // The LED whose colour the page's "logo" button previews (a mouse with a lit logo); -1 none.
  void set_logo_led(int led) { logo_led_ = led; }
  int logo_led() const { return logo_led_; }
  bool has_logo_led() const { return logo_led_ >= 0 && logo_led_ < led_count(); }
  void set_power_status(bool on);
  bool power_status() const { return power_status_.load(); }
  // Ignored unless the device reports its power status.
  void set_window_hidden(bool hidden);
  bool window_hidden() const { return window_hidden_.load(); }
  // Stores the flag; switching it on for a keyboard sends StartHostLighting.
  void set_host_light_control(bool on);
  bool host_light_control() const { return host_light_control_.load(); }
  void set_window_active(bool active);
  bool window_active() const { return window_active_.load(); }
  // Whether the device's tab is the selected one (set by the tab). The preview shows only while
  // the tab is selected and the window active: otherwise a changed frame entry does not wake a
  // resting publisher, as nothing would show it; showing the preview again does.
  void set_tab_selected(bool selected);
  bool preview_shown() const { return window_active_.load() && tab_selected_.load(); }
  void set_selector_index(int index) { selector_index_ = index; }
  int selector_index() const { return selector_index_; }
  int selected_key() const { return selected_key_; }
  int selected_key2() const { return selected_key2_; }
  LightEffectRecord light_record() const;

  // The user folder of the kind ("<data>/AT42 ZOVA/<kind name>", created) and the shipped
  // default data folder.
  std::filesystem::path user_folder() const;
  std::filesystem::path default_data_folder() const;

  CCommandChannel& command_channel() { return channel_; }
  // Holder of the notification interfaces: wired_interface() is the device's own, its
  // receiver_interface() the receiver's; is_open() / is_24g_mode() tell whether each is open.
  CCommandChannel& notification_channel() { return notify_; }
  std::array<uint8_t, kDeviceInfoSize>& device_info() { return device_info_; }
  const std::array<uint8_t, kDeviceInfoSize>& device_info() const { return device_info_; }
  // Key and light buttons bound by build_page (page ids, -1 = none).
  const std::vector<int>& key_buttons() const { return key_buttons_; }
  const std::vector<int>& light_buttons() const { return light_buttons_; }
  int logo_button() const { return logo_button_; }
  // Key index → device position / LED index (filled by the device classes).
  std::vector<uint8_t>& position_map() { return position_map_; }
  std::vector<uint8_t>& led_map() { return led_map_; }

  // ---------------------------------------------------------------- threads
  static constexpr std::chrono::milliseconds kLightStopTimeout{1000};
  // The keyboard's and mouse's readers are stopped within 500 ms, the others' within 1000 ms.
  std::chrono::milliseconds reader_stop_timeout() const;
  void start_light_thread();
  void stop_light_thread();
  bool light_thread_running() const { return light_thread_.running(); }
  // Opens the notification interface of a catalogue row of role 0xFF: `type` 9 or 6 is the
  // receiver's, anything else the device's own. Starts its reader. False when it cannot open.
  bool open_notification_interface(int type, const std::string& path);
  void close_notification_interface(int type);
  bool reader_running(bool receiver) const;
  // Stops the light thread and both readers, closes the notification interfaces, then closes the
  // thread gate: it waits for a pass still running in a thread that was left behind, and no pass
  // runs again, so the device cannot be started again. The device classes call it first in their
  // destructors, before their own members go (the threads call their virtual operations).
  void stop_threads();
  // The last notification value a reader took (0 before the first).
  int last_notification() const { return last_notification_.load(); }

  // ---------------------------------------------------------------- light effects
  // The headset's light reports that changed since they last went out (all of them the first
  // time after a connection), as one batch; true when every one went out. A failed report goes
  // again with the next call. Its light thread posts them the same way without waiting
  // (post_headset_lights, collect_headset_lights); tests call this directly.
  bool send_headset_lights();
  // Hands the changed reports to the interface's writer as one batch, unless a batch is still
  // there; false when the channel is closed.
  bool post_headset_lights();
  // The outcome of the posted batch, true when every report went out (no batch: true); the
  // reports that went out count as the headset's. With `wait_ms` the batch is waited for at most
  // that long and then ended (what never reached the kernel is taken back); without, a batch the
  // writer still has stays there, and nullopt tells so.
  std::optional<bool> collect_headset_lights(std::optional<int> wait_ms);
  lighting::LightFrame& light_frame() { return frame_; }
  const lighting::LightFrame& light_frame() const { return frame_; }
  // The effect engine of a lit kind (null for other kinds); shared so a pass that runs on
  // another thread keeps it alive.
  std::shared_ptr<lighting::LightEngine> light_engine() const;

 protected:
  // One pass of the light thread while the device is open and not in synchronised lighting
  // (about once a millisecond).
  virtual void light_thread_pass();
  // Debug line written when the light thread ends, and when a reader ends.
  virtual const char* light_exit_line() const;
  virtual const char* reader_exit_line() const;
  // Kind-specific notification handlers; they run on the reader thread.
  // A key press (1) or release (2) of a device key code: the key index whose position (position
  // map) is the code goes to the reactive effects; a code no key has is ignored.
  virtual void on_key_event(int position, int action);
  virtual void on_keyboard_notification(int /*code*/) {}
  // The wired 0x403 starts the mouse's pulse effect.
  virtual void on_mouse_notification(int code, bool wired_0x403);
  virtual void on_pad_notification(int /*code*/) {}
  // Acts on one notification value (the usage table); `receiver` names the reader. Runs on the
  // reader thread.
  void dispatch_notification(int code, bool receiver);
  // Arms the re-synchronise timer on the user-interface thread.
  void request_sync(int delay_ms);

  CCommandChannel channel_;
  CCommandChannel notify_;
  std::array<uint8_t, kDeviceInfoSize> device_info_{};

 private:
  using LightTime = std::chrono::steady_clock::time_point;
  // What one turn of the light thread found: the channel closed, nothing that takes the frame,
  // or how long to wait before the next turn.
  struct LightThreadStep {
    bool idle = false;
    bool resting = false;
    std::chrono::milliseconds wait{1};
  };
  static void stop_worker(Worker& worker, std::chrono::milliseconds timeout);
  // One turn of the light thread inside its gate: the effect pass when `next_pass` has come
  // (then moved to the next one), and the headset's changed lights.
  LightThreadStep light_thread_step(LightTime& next_pass);
  // Sends the headset's changed lights when the frame changed since they last went out and a
  // publishing period has passed since the last sending (200 ms after a failed one); returns how
  // long the light thread may wait before it is due again (max when nothing is due).
  std::chrono::milliseconds stream_changed_lights();
  // The headset's channel closed: nothing of its lights counts as sent.
  void forget_sent_lights();
  // How long the light thread sleeps before its next pass: until the effects' next tick.
  std::chrono::milliseconds light_pass_wait() const;
  void reader_pass(bool receiver, const ManualResetEvent& stop);
  std::unique_ptr<Worker>& reader(bool receiver) {
    return receiver ? receiver_reader_ : wired_reader_;
  }

  std::atomic<IDevicePage*> page_{nullptr};
  std::string device_name_;
  std::string profile_id_;
  std::string light_list_name_;
  std::string kind_name_;
  std::atomic<int> kind_{kDeviceNone};
  std::atomic<int> role_{0};
  int key_count_ = 0;
  std::atomic<int> led_count_{0};
  int selector_index_ = -1;
  int selected_key_ = -1;
  int selected_key2_ = -1;
  int view_ = 1;
  int function_switch_ = -2;  // -2: not looked up yet
  int key_function_switch_ = -2;
  std::vector<int> key_buttons_;
  std::vector<int> light_buttons_;
  int logo_led_ = -1;
  int logo_button_ = -1;
  std::vector<uint8_t> position_map_;
  std::vector<uint8_t> led_map_;
  std::vector<uint8_t> spare_map_;
  lighting::LightFrame frame_;
  // The headset's light reports as they last went out (light thread); bit i of the mask says
  // report i went out. The frame generation they carry, and when the next may go.
  lighting::HeadsetReports last_headset_reports_{};
  uint32_t headset_reports_sent_ = 0;
  // The headset's batch with the writer: the reports and which of the twelve each one is.
  struct HeadsetBatch {
    std::unique_ptr<HidWriteBatch> batch;
    lighting::HeadsetReports reports{};
    std::array<size_t, lighting::kHeadsetReportCount> changed{};
    size_t count = 0;
    uint64_t generation = 0;
    LightTime posted{};
  };
  std::optional<HeadsetBatch> headset_batch_;
  std::optional<uint64_t> streamed_generation_;  // none: everything goes out again
  LightTime next_stream_{};
  lighting::XorShiftRandom random_;
  mutable std::mutex engine_mutex_;
  std::shared_ptr<lighting::LightEngine> engine_;
  std::atomic<uint64_t> frame_generation_{0};
  std::atomic<bool> publisher_resting_{false};
  // A change of what a publication shows or streams: wakes a resting publisher.
  void frame_changed();
  // A change of who takes the frame (preview, stream): also wakes a resting light thread.
  void viewers_changed();
  // A frame entry took a new value: wakes a resting publisher only while the preview shows, and
  // the light thread when the headset takes the change from another thread.
  void frame_entry_changed();
  // The streaming modes send the frame every period, changed or not.
  bool streams_frames() const;
  // The headset's light reports carry every change of the frame while the host controls them.
  bool streams_changed_frames() const;
  // Something takes the frame: without a shown preview or a stream the light thread rests.
  bool frame_wanted() const;
  // Set when a viewer of the frame appears, and after the stop: ends a light thread's rest.
  std::shared_ptr<ManualResetEvent> light_wake_ = std::make_shared<ManualResetEvent>();
  std::atomic<bool> host_light_control_{true};
  std::atomic<bool> window_active_{true};
  std::atomic<bool> tab_selected_{true};
  std::atomic<bool> power_status_{false};
  std::atomic<bool> window_hidden_{false};
  int model_index_ = 0;
  HidCatalogueRecord catalogue_record_;
  mutable std::mutex audio_light_mutex_;
  AudioLightRecord audio_light_{};
  std::atomic<int> last_notification_{0};
  mutable std::mutex light_record_mutex_;
  LightEffectRecord light_record_{};
  std::function<void()> light_record_observer_;

  std::shared_ptr<ThreadGate> gate_;
  Worker light_thread_;
  std::unique_ptr<Worker> wired_reader_;
  std::unique_ptr<Worker> receiver_reader_;
};

}  // namespace zova
