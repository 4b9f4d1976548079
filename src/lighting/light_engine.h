#pragma once
// The effect engine of one lit device: it animates the device's light effect record into its
// light frame in small steps, counted in ticks of a monotonic clock. One engine per device; the
// device's light thread calls pass(), the notification thread key_event(), the user-interface
// thread the setters. Every operation holds the engine's effect lock, so key events and effect
// steps share the per-key arrays safely; the frame itself is made of whole atomic entries, read
// by the publisher without the lock. Nothing allocates while running.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lighting/light_clock.h"
#include "lighting/light_frame.h"
#include "lighting/light_tables.h"
#include "records/device_records.h"

namespace zova::lighting {

enum class DeviceKind { kKeyboard, kMouse, kMousePad, kHeadset };

// One step of a user light effect: what to show and for how long.
struct UserEffectStep {
  std::uint8_t mode = 0;  // 0 breathing, 1 static, 2 flash, 4 wave, 5 spectrum
  std::uint8_t brightness = 0;
  std::uint8_t speed = 0;
  std::uint8_t direction = 0;
  std::uint8_t multi_colour = 0;
  Rgb colour;
  std::int32_t duration_ms = 0;
};

// Mouse groups and pad/headset pairs: LED indices; an index beyond the frame is skipped.
inline constexpr int kGroupCount = 7;
inline constexpr int kRingBytes = 23;

class LightEngine {
 public:
  LightEngine(DeviceKind kind, LightFrame& frame, const Clock& clock, RandomSource& random);
  LightEngine(const LightEngine&) = delete;
  LightEngine& operator=(const LightEngine&) = delete;

  DeviceKind kind() const { return kind_; }

  // Takes a new record: the step position restarts, and when the mode changed (or is the
  // keyboard's custom mode, or `clear` asks for it) the effect state is cleared and seeded for
  // the new mode.
  void reload(const LightEffectRecord& record, bool clear = false);
  LightEffectRecord record() const;

  // The per-LED records of the overlay ("LightList"); their phases, hues and timers restart.
  void set_led_records(const std::vector<LightEffectRecord>& records);
  void set_user_steps(const std::vector<UserEffectStep>& steps);
  // The single colour of the keyboard's host colour mode.
  void set_host_colour(Rgb colour);

  // Music: the audio light record of the music mode (which visualisation, its colours).
  void set_audio_record(const AudioLightRecord& record);
  AudioLightRecord audio_record() const;
  // One delivery of band values (keyboard 25, mouse 9; a longer list is cut, a shorter one
  // padded with 0). The loudness feeds the beat of the ripple visualisations; the values stay
  // stored until the next music step consumes and clears them.
  void music_input(const std::int32_t* bands, int count);

  // One pass of the light thread: counts ticks, runs the mode's effect when the speed table says
  // so (or the user-effect playback), then the overlay step.
  void pass();
  // When the next pass has work (clock microseconds), so the thread can sleep until then: the
  // next tick while the overlay or the user-effect playback runs, else the tick that completes
  // the current effect step (16 ticks for a playback without steps).
  std::int64_t next_pass_due_us() const;
  // Runs the current mode's effect once, as pass() does when it is due.
  void effect_step();
  // Ticks per effect step of the current mode and speed; 0 for a mode without an effect.
  int ticks_per_step() const;

  // Keyboard: a key press (action 1) or release (2) of key index 0..169, for the reactive modes.
  void key_event(int key_index, int action);
  // Mouse: starts a pulse on every LED (pulse mode only).
  void start_pulse();

 private:
  bool has_effect(int mode) const;
  void clear_state();
  void seed_keyboard_state(int mode);
  void run_effect(const LightEffectRecord& r);

  // Common effects (every kind).
  void breathing(const LightEffectRecord& r, bool four_colours);
  void static_colour(const LightEffectRecord& r);
  void spectrum(const LightEffectRecord& r);
  void flash(const LightEffectRecord& r, bool four_colours, std::int64_t period_ms);
  void off();

  // Keyboard.
  void keyboard_effect(const LightEffectRecord& r);
  void keyboard_breathing(const LightEffectRecord& r);
  void keyboard_static(const LightEffectRecord& r);
  void column_wave(const LightEffectRecord& r, int per_column);
  void spiral(const LightEffectRecord& r);
  void glow(const LightEffectRecord& r);
  void ripple(const LightEffectRecord& r);
  void rain(const LightEffectRecord& r);
  void hue_cycle(const LightEffectRecord& r);
  void row_wave(const LightEffectRecord& r);
  void fountain(const LightEffectRecord& r);
  void showcase(const LightEffectRecord& r);
  void twinkle(const LightEffectRecord& r, int phase_step);
  void bouncing_ripple(const LightEffectRecord& r);
  void preset_colour(const LightEffectRecord& r);
  void rings(const LightEffectRecord& r);
  void custom_levels(const LightEffectRecord& r);
  void chase(const LightEffectRecord& r);
  void rain_down(const LightEffectRecord& r);
  void host_colour(const LightEffectRecord& r);
  void light_ripple_cells(const LightEffectRecord& r);
  void spread_ripple(bool line_only);
  void spread_planes(bool line_only, bool bounce);
  bool ripple_empty() const;
  void show_key_levels(const LightEffectRecord& r, int fade_profile);
  void start_glow(int key, int action);

  // Music visualisations (music_effects.cpp).
  void keyboard_music(const LightEffectRecord& r);
  void mouse_music(const LightEffectRecord& r);
  void music_beat(int loudness);
  void music_meter(const LightEffectRecord& r, int mode);
  void music_ripple(const LightEffectRecord& r);
  void music_rings(const LightEffectRecord& r);
  void music_peaks(const LightEffectRecord& r);
  void show_music_key(const LightEffectRecord& r, int key, bool lit, Rgb lit_colour);
  void mouse_strips(const LightEffectRecord& r);
  void mouse_grid(const LightEffectRecord& r);
  void mouse_columns(const LightEffectRecord& r);
  void mouse_ripple(const LightEffectRecord& r);
  int music_band_count() const;

  // Mouse, mouse pad and headset.
  void device_effect(const LightEffectRecord& r);
  void wave(const LightEffectRecord& r);
  void mouse_run(const LightEffectRecord& r);
  void mouse_pulse(const LightEffectRecord& r);
  void ring_run(const LightEffectRecord& r, bool pairs);
  void light_ring();
  void rotate_ring(int n, bool towards_higher);
  Rgb run_colour(const LightEffectRecord& r, int first_led, bool entry_lit);
  void set_group(int group, std::uint32_t packed);

  // User-effect playback and the overlay.
  void user_playback(int ticks);
  void overlay_step();

  std::uint32_t entry(Rgb c, std::uint8_t level) const;

  const DeviceKind kind_;
  LightFrame& frame_;
  const Clock& clock_;
  RandomSource& random_;
  mutable std::mutex lock_;

  LightEffectRecord record_{};
  bool reloaded_ = false;
  TickCounter ticks_;
  int tick_count_ = 0;

  // Effect state.
  std::uint8_t position_ = 0;         // step position
  std::uint8_t colour_position_ = 0;  // colour cycling of breathing and flash
  std::uint8_t colour_index_ = 0;     // four-colour list index
  bool blink_on_ = false;
  std::int64_t blink_changed_ms_ = 0;
  std::uint32_t steps_run_ = 0;
  std::array<std::uint8_t, kMaxEntries> level_{};
  std::array<std::uint8_t, kMaxEntries> hue_{};
  std::array<std::uint8_t, kMaxEntries> press_{};  // keyboard: 0 none, 1 held, 2 released
  std::array<std::uint8_t, kMaxEntries> phase_{};
  std::array<std::array<std::uint8_t, kMatrixColumns>, 4> ripple_{};
  std::uint8_t ripple_counter_ = 0;
  int showcase_stage_ = 0;
  int showcase_count_ = 0;
  Rgb host_colour_{};
  std::array<std::uint8_t, kRingBytes> ring_{};
  std::array<std::uint8_t, kMaxEntries> pulse_{};  // mouse: 0 idle, 1 rising, 2 falling

  // Music state: the stored band values, the beat sum, and the visualisations' own positions.
  AudioLightRecord audio_{};
  std::array<std::int32_t, 25> bands_{};
  int beat_sum_ = 0;
  std::uint8_t band_offset_ = 0;   // keyboard centre meter; mouse strip meter's selected band
  std::uint32_t music_calls_ = 0;  // mouse strip meter: the band moves every 10th call
  std::array<bool, kMatrixColumns> peak_armed_{};
  std::array<std::array<std::uint8_t, 7>, 4> mouse_planes_{};

  // User-effect playback.
  std::vector<UserEffectStep> user_steps_;
  std::size_t user_step_ = 0;
  std::int64_t user_step_began_ms_ = 0;
  int user_tick_count_ = 0;

  // Overlay state per LED record.
  std::vector<LightEffectRecord> led_records_;
  std::array<std::uint8_t, kMaxEntries> overlay_phase_{};
  std::array<std::uint8_t, kMaxEntries> overlay_breath_hue_{};
  std::array<std::uint8_t, kMaxEntries> overlay_counter_{};
  std::array<std::uint8_t, kMaxEntries> overlay_spectrum_hue_{};
  std::array<std::uint8_t, kMaxEntries> overlay_flash_hue_{};
  std::array<bool, kMaxEntries> overlay_blink_on_{};
  std::array<std::int64_t, kMaxEntries> overlay_flash_ms_{};
};

}  // namespace zova::lighting
