/*
 * Turns one device's effect record into animated light-frame entries. Each pass() converts elapsed
 * time to ticks, runs the mode's effect once enough have gathered, or the user-effect playback for
 * modes without one, and lastly paints the per-LED overlay on top, except on a mouse. The setters
 * replace their inputs under the same mutex, while the private functions here take no lock and
 * rely on the caller holding it. Effects share step and hue counters, so a mode change clears
 * them.
 */
#include "lighting/light_engine.h"

#include <algorithm>

#include "lighting/light_math.h"

namespace zova::lighting {
namespace {

constexpr int kKeyboardCustomMode = 20;
constexpr int kKeyboardMusicMode = 29;
constexpr int kMouseMusicMode = 11;
// Flash periods are this unit times a tick count from the speed table: 3 ticks give 600 ms lit,
// then 600 ms dark.
constexpr std::int64_t kBlinkUnitMs = 200;
constexpr int kIdleTicks = 16;
// The keyboard's music step runs once more than one tick has passed, the mouse's after two.
constexpr int kMusicTicks = 2;

// Flash and four-colour flash advance the wheel by 16 per blink, wrapping at 192.
std::uint8_t advance_colour(std::uint8_t position, int by) {
  const int next = position + by;
  return next >= kWheelCycle ? 0 : static_cast<std::uint8_t>(next);
}

}  // namespace

LightEngine::LightEngine(DeviceKind kind, LightFrame& frame, const Clock& clock,
                         RandomSource& random)
    : kind_(kind), frame_(frame), clock_(clock), random_(random) {}

std::uint32_t LightEngine::entry(Rgb c, std::uint8_t level) const {
  return pack(c, level);
}

LightEffectRecord LightEngine::record() const {
  std::lock_guard<std::mutex> guard(lock_);
  return record_;
}

void LightEngine::reload(const LightEffectRecord& record, bool clear) {
  std::lock_guard<std::mutex> guard(lock_);
  const int mode = record[light_record::kMode];
  // Compared before record_ is overwritten, or the old mode would be lost. reloaded_ makes the
  // first reload clear even if its mode equals the one record_ started with.
  const bool changed = clear || !reloaded_ || mode != record_[light_record::kMode];
  record_ = record;
  reloaded_ = true;
  position_ = 0;
  tick_count_ = 0;
  // A same-mode change, such as a new brightness, stops here: step position and tick count have
  // restarted, but hues, blink state and key levels carry on.
  if (!changed && !(kind_ == DeviceKind::kKeyboard && mode == kKeyboardCustomMode)) return;
  clear_state();
  if (kind_ == DeviceKind::kKeyboard) {
    seed_keyboard_state(mode);
  } else {
    // The run effects need one lit ring position to travel; every kind seeds it here.
    ring_[0] = 1;
  }
}

// Needs the lock held. Flash starts lit with a full period ahead, because the blink time is set to
// now. Position and tick count are left to reload(); the overlay arrays, stored bands and host
// colour are not touched.
void LightEngine::clear_state() {
  colour_position_ = 0;
  colour_index_ = 0;
  blink_on_ = true;
  blink_changed_ms_ = clock_.now_ms();
  steps_run_ = 0;
  level_.fill(0);
  hue_.fill(0);
  press_.fill(0);
  phase_.fill(0);
  for (auto& plane : ripple_) plane.fill(0);
  ripple_counter_ = 0;
  showcase_stage_ = 0;
  showcase_count_ = 0;
  ring_.fill(0);
  pulse_.fill(0);
  band_offset_ = 0;
  music_calls_ = 0;
  peak_armed_.fill(false);
  for (auto& plane : mouse_planes_) plane.fill(0);
  user_step_ = 0;
  user_step_began_ms_ = clock_.now_ms();
  user_tick_count_ = 0;
}

void LightEngine::set_led_records(const std::vector<LightEffectRecord>& records) {
  std::lock_guard<std::mutex> guard(lock_);
  led_records_ = records;
  overlay_phase_.fill(0);
  overlay_breath_hue_.fill(0);
  overlay_counter_.fill(0);
  overlay_spectrum_hue_.fill(0);
  overlay_flash_hue_.fill(0);
  overlay_blink_on_.fill(false);
  overlay_flash_ms_.fill(clock_.now_ms());
}

void LightEngine::set_user_steps(const std::vector<UserEffectStep>& steps) {
  std::lock_guard<std::mutex> guard(lock_);
  user_steps_ = steps;
  user_step_ = 0;
  user_step_began_ms_ = clock_.now_ms();
  user_tick_count_ = 0;
}

void LightEngine::set_host_colour(Rgb colour) {
  std::lock_guard<std::mutex> guard(lock_);
  host_colour_ = colour;
}

// Modes in the gaps, such as 0 and 28 on a keyboard or 5 on a pad, count as having no effect, so
// pass() hands them to the user-effect playback.
bool LightEngine::has_effect(int mode) const {
  switch (kind_) {
    case DeviceKind::kKeyboard:
      return (mode >= 1 && mode <= 27) || mode == kKeyboardMusicMode || mode == 30;
    case DeviceKind::kMouse:
      return mode >= 0 && mode <= kMouseMusicMode;
    case DeviceKind::kMousePad:
    case DeviceKind::kHeadset:
      return (mode >= 0 && mode <= 4) || (mode >= 6 && mode <= 8);
  }
  return false;
}

// Takes no lock, since pass() and next_pass_due_us() call it while holding the mutex, which is not
// recursive.
int LightEngine::ticks_per_step() const {
  const int mode = record_[light_record::kMode];
  const int speed = record_[light_record::kSpeed];
  if (!has_effect(mode)) return 0;
  switch (kind_) {
    case DeviceKind::kKeyboard:
      if (mode == kKeyboardMusicMode) return kMusicTicks;
      if (mode == 26) return keyboard_ticks_per_step(5, speed);
      if (mode == 27) return keyboard_ticks_per_step(23, speed);
      return keyboard_ticks_per_step(mode, speed);
    case DeviceKind::kMouse:
      if (mode == kMouseMusicMode) return kMusicTicks;
      if (mode == 7) return mouse_ticks_per_step(2, speed);
      if (mode == 8) return mouse_ticks_per_step(4, speed);
      return mouse_ticks_per_step(mode, speed);
    case DeviceKind::kMousePad:
    case DeviceKind::kHeadset:
      return common_ticks_per_step(speed);
  }
  return 0;
}

void LightEngine::pass() {
  std::lock_guard<std::mutex> guard(lock_);
  const int ticks = ticks_.advance(clock_.now_us());
  const int mode = record_[light_record::kMode];
  if (has_effect(mode)) {
    const int due = ticks_per_step();
    tick_count_ += ticks;
    if (due > 0 && tick_count_ >= due) {
      run_effect(record_);
      // Leftover ticks are dropped: if a late pass brings 10 ticks and 4 are due, the effect runs
      // once, so a delay slows the animation instead of making it burst.
      tick_count_ = 0;
    }
  } else {
    user_playback(ticks);
  }
  // Must follow the effect, which may have just rewritten the whole frame and would otherwise hide
  // the overlay.
  if (kind_ != DeviceKind::kMouse) overlay_step();
}

std::int64_t LightEngine::next_pass_due_us() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ticks_.started()) return 0;
  const bool overlay = kind_ != DeviceKind::kMouse && !led_records_.empty();
  const bool playback = !has_effect(record_[light_record::kMode]);
  // A playback without steps keeps the frame dark: look again a quarter second later.
  if (!overlay && playback && user_steps_.empty()) return ticks_.next_due_us(kIdleTicks);
  const int due = ticks_per_step();
  if (overlay || playback || due == 0) return ticks_.next_due_us();
  // Waits for the ticks still lacking: with 8 due and 5 counted, 3 remain. The lower bound of 1
  // keeps the wait from being zero or negative.
  return ticks_.next_due_us(std::max(1, due - tick_count_));
}

void LightEngine::effect_step() {
  std::lock_guard<std::mutex> guard(lock_);
  if (has_effect(record_[light_record::kMode])) run_effect(record_);
}

void LightEngine::run_effect(const LightEffectRecord& r) {
  ++steps_run_;
  if (kind_ == DeviceKind::kKeyboard) {
    keyboard_effect(r);
  } else {
    device_effect(r);
  }
}

// ---------------------------------------------------------------- common effects

void LightEngine::breathing(const LightEffectRecord& r, bool four) {
  // One breath is 128 steps, and the colour changes only when the position wraps to 0. The user
  // wave shares position_ and can leave it as high as 191; the modulo brings it back into 0..127,
  // 150 becoming 23.
  position_ = static_cast<std::uint8_t>((position_ + 1) % 128);
  if (position_ == 0) {
    if (four) colour_index_ = static_cast<std::uint8_t>((colour_index_ + 1) % 4);
    if (r[light_record::kMultiColour] != 0) colour_position_ = advance_colour(colour_position_, 16);
  }
  Rgb colour{r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
  if (four) {
    colour = four_colours()[colour_index_];
  } else if (r[light_record::kMultiColour] != 0) {
    colour = wheel(colour_position_);
  }
  const std::uint8_t level =
      scale(brightness_level(r[light_record::kBrightness]), breathing_curve()[position_]);
  frame_.fill(entry(colour, level));
}

void LightEngine::static_colour(const LightEffectRecord& r) {
  const Rgb colour{r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
  frame_.fill(entry(colour, brightness_level(r[light_record::kBrightness])));
}

void LightEngine::spectrum(const LightEffectRecord& r) {
  colour_position_ = step(r[light_record::kDirection], kWheelCycle, colour_position_, 1);
  frame_.fill(entry(wheel(colour_position_), brightness_level(r[light_record::kBrightness])));
}

void LightEngine::flash(const LightEffectRecord& r, bool four, std::int64_t period_ms) {
  const std::int64_t now = clock_.now_ms();
  // Timed by the clock, so each call just checks whether the half-cycle is over. The hue moves 16
  // on both switches, so successive lit phases are 32 apart; the four-colour index moves only on
  // lighting up, so no colour of the list is skipped.
  if (now - blink_changed_ms_ >= period_ms) {
    blink_on_ = !blink_on_;
    blink_changed_ms_ = now;
    colour_position_ = advance_colour(colour_position_, 16);
    if (four && blink_on_) colour_index_ = static_cast<std::uint8_t>((colour_index_ + 1) % 4);
  }
  if (!blink_on_) {
    frame_.fill(0);
    return;
  }
  Rgb colour{r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
  if (four) {
    colour = four_colours()[colour_index_];
  } else if (r[light_record::kMultiColour] != 0) {
    colour = wheel(colour_position_);
  }
  frame_.fill(entry(colour, brightness_level(r[light_record::kBrightness])));
}

void LightEngine::off() {
  frame_.fill(0);
}

// ---------------------------------------------------------------- user-effect playback

void LightEngine::user_playback(int ticks) {
  if (user_steps_.empty()) {
    frame_.fill(0);
    return;
  }
  const std::int64_t now = clock_.now_ms();
  if (user_step_ >= user_steps_.size()) user_step_ = 0;
  // At most one step is advanced per pass, and the new start time is now, so lateness is not made
  // up. A single-step list wraps to itself and restarts its timer.
  if (now - user_step_began_ms_ >= user_steps_[user_step_].duration_ms) {
    user_step_ = (user_step_ + 1) % user_steps_.size();
    user_step_began_ms_ = now;
    user_tick_count_ = 0;
  }
  const UserEffectStep& s = user_steps_[user_step_];
  const int due =
      s.mode == 5 ? keyboard_ticks_per_step(1, s.speed) : common_ticks_per_step(s.speed);
  user_tick_count_ += ticks;
  if (user_tick_count_ < due) return;
  user_tick_count_ = 0;

  LightEffectRecord r;
  r[light_record::kMode] = s.mode;
  r[light_record::kBrightness] = s.brightness;
  r[light_record::kSpeed] = s.speed;
  r[light_record::kDirection] = s.direction;
  r[light_record::kMultiColour] = s.multi_colour;
  r[light_record::kRed] = s.colour.r;
  r[light_record::kGreen] = s.colour.g;
  r[light_record::kBlue] = s.colour.b;
  switch (s.mode) {
    case 0:
      breathing(r, false);
      break;
    case 1:
      static_colour(r);
      break;
    case 2:
      flash(r, false, kBlinkUnitMs * common_ticks_per_step(s.speed));
      break;
    case 4: {
      position_ = step(s.direction, kWheelCycle, position_, 1);
      const std::uint8_t bright = brightness_level(s.brightness);
      for (int i = 0; i < frame_.size(); ++i) {
        // Neighbours are 12 positions apart, so colours repeat every 16 LEDs and the single-colour
        // brightness wave every 8. Since 192 is twice 96, neither pattern jumps when position_
        // wraps. At position 190, LED 3 gets 226, which is 34 in both cycles.
        const int at = position_ + 12 * i;
        frame_.set(i, s.multi_colour != 0
                          ? entry(wheel(at % kWheelCycle), bright)
                          : entry(s.colour,
                                  scale(bright, wave_curve()[static_cast<std::size_t>(at % 96)])));
      }
      break;
    }
    case 5:
      spectrum(r);
      break;
    default:
      frame_.fill(0);
      break;
  }
}

// ---------------------------------------------------------------- overlay

void LightEngine::overlay_step() {
  const int n = std::min(static_cast<int>(led_records_.size()), frame_.size());
  if (n == 0) return;
  const std::int64_t now = clock_.now_ms();
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const LightEffectRecord& e = led_records_[u];
    const int type = e[light_record::kMode];  // an LED record's byte 0 is its overlay type
    // Types 0 and 3 also need this byte, so an all-zero record, whose type reads as 0, leaves its
    // LED to the effect. Types 1, 2 and 4 paint without it.
    const bool present = e[light_record::kPresent] != 0;
    const int speed = std::min<int>(e[light_record::kSpeed], 4);
    const std::uint8_t bright = brightness_level(e[light_record::kBrightness]);
    const bool multi = e[light_record::kMultiColour] != 0;
    const Rgb own{e[light_record::kRed], e[light_record::kGreen], e[light_record::kBlue]};
    if (type == 0 && present) {
      // Advances by 4 to 8 per pass, not per tick, so a breath takes 32 passes at speed 0 and 16
      // at speed 4; the hue moves one place per breath.
      const int next = overlay_phase_[u] + speed + 4;
      if (next > 127) {
        overlay_phase_[u] = 0;
        overlay_breath_hue_[u] = static_cast<std::uint8_t>(
            overlay_breath_hue_[u] + 1 >= kWheelCycle ? 0 : overlay_breath_hue_[u] + 1);
      } else {
        overlay_phase_[u] = static_cast<std::uint8_t>(next);
      }
      const Rgb colour = multi ? wheel(overlay_breath_hue_[u]) : own;
      frame_.set(i, entry(colour, scale(breathing_curve()[overlay_phase_[u]], bright)));
    }
    if (type == 1) frame_.set(i, entry(own, bright));
    if (type == 3 && present) {
      if (++overlay_counter_[u] >= common_ticks_per_step(speed)) {
        overlay_counter_[u] = 0;
        overlay_spectrum_hue_[u] = static_cast<std::uint8_t>(
            overlay_spectrum_hue_[u] + 1 >= kWheelCycle ? 0 : overlay_spectrum_hue_[u] + 1);
      }
      frame_.set(i, entry(wheel(overlay_spectrum_hue_[u]), bright));
    }
    // Runs for every type, and before the type 2 test so that a switch shows in the same pass. The
    // hue takes 14 stops, 0 to 182, because 196 wraps to 0.
    if (now - overlay_flash_ms_[u] >= kBlinkUnitMs * common_ticks_per_step(speed)) {
      overlay_flash_ms_[u] = now;
      overlay_blink_on_[u] = !overlay_blink_on_[u];
      const int hue = overlay_flash_hue_[u] + 14;
      overlay_flash_hue_[u] = static_cast<std::uint8_t>(hue >= kWheelCycle ? 0 : hue);
    }
    if (type == 2) {
      frame_.set(
          i, overlay_blink_on_[u] ? entry(multi ? wheel(overlay_flash_hue_[u]) : own, bright) : 0);
    }
    if (type == 4) frame_.set(i, 0);
  }
}

}  // namespace zova::lighting
