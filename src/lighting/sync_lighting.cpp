/*
 * Computes a single packed colour per effect step and fills every frame of the group with it,
 * which keeps the devices in lockstep. set_shared chooses the effect and resets its counters; pass
 * then gathers clock ticks until the speed's step length is reached and advances the effect once.
 * The mode table translates between a device kind's own mode numbers and the common effects. lock_
 * guards the effect state, while the frames are filled after it is released.
 */
#include "lighting/sync_lighting.h"

#include "lighting/light_math.h"

namespace zova::lighting {
namespace {

struct ModeRow {
  SyncEffect effect;
  int keyboard, mouse, pad;  // the pad's modes are the headset's too
};
// Each row is one effect under its different mode numbers: keyboard mode 5, mouse mode 2 and pad
// mode 2 are all breathing.
constexpr ModeRow kModes[] = {{SyncEffect::kSpectrum, 4, 1, 1},
                              {SyncEffect::kBreathing, 5, 2, 2},
                              {SyncEffect::kStatic, 6, 3, 3},
                              {SyncEffect::kFlash, 23, 4, 4},
                              {SyncEffect::kOff, 19, 10, 8}};

int mode_in_row(const ModeRow& row, DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kKeyboard:
      return row.keyboard;
    case DeviceKind::kMouse:
      return row.mouse;
    default:
      return row.pad;
  }
}

// Passing the end restarts at 0 and drops the overshoot: a step of 14 from kWheelCycle - 3 lands
// on 0, not on 11.
std::uint8_t wrap_colour(int position) {
  return position >= kWheelCycle ? 0 : static_cast<std::uint8_t>(position);
}

}  // namespace

SyncEffect sync_effect_of(DeviceKind kind, int mode) {
  for (const ModeRow& row : kModes)
    if (mode_in_row(row, kind) == mode) return row.effect;
  return SyncEffect::kNone;
}

int sync_effect_mode(DeviceKind kind, SyncEffect effect) {
  for (const ModeRow& row : kModes)
    if (row.effect == effect) return mode_in_row(row, kind);
  return -1;
}

void SyncLighting::set_shared(SyncEffect effect, const LightEffectRecord& shared) {
  std::lock_guard<std::mutex> guard(lock_);
  effect_ = effect;
  shared_ = shared;
  tick_count_ = 0;
  position_ = 0;
  colour_position_ = 0;
  blink_on_ = true;
  blink_changed_ms_ = clock_.now_ms();
}

SyncEffect SyncLighting::effect() const {
  std::lock_guard<std::mutex> guard(lock_);
  return effect_;
}

std::int64_t SyncLighting::next_tick_due_us() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ticks_.next_due_us();
}

std::uint32_t SyncLighting::current_entry() const {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

bool SyncLighting::pass(std::span<LightFrame* const> frames) {
  std::uint32_t packed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    tick_count_ += ticks_.advance(clock_.now_us());
    // False means the frames were left untouched. Ticks gathered so far stay in tick_count_ for
    // the next pass.
    if (effect_ == SyncEffect::kNone ||
        tick_count_ < common_ticks_per_step(shared_[light_record::kSpeed]))
      return false;
    tick_count_ = 0;
    packed = step_effect();
    current_ = packed;
  }
  for (LightFrame* frame : frames) {
    if (frame != nullptr) frame->fill(packed);
  }
  return true;
}

std::uint32_t SyncLighting::step_effect() {
  const LightEffectRecord& r = shared_;
  const std::uint8_t bright = brightness_level(r[light_record::kBrightness]);
  const bool multi = r[light_record::kMultiColour] != 0;
  const Rgb own{r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
  switch (effect_) {
    case SyncEffect::kSpectrum:
      colour_position_ = wrap_colour(colour_position_ + 1);
      return pack(wheel(colour_position_), bright);
    case SyncEffect::kBreathing:
      position_ = step(r[light_record::kDirection], 128, position_, 1);
      // The colour moves at positions 0 and 1, by 16 each time, and holds for the rest of the
      // breath.
      if (multi && position_ < 2) colour_position_ = wrap_colour(colour_position_ + 16);
      return pack(multi ? wheel(colour_position_) : own,
                  scale(bright, breathing_curve()[position_]));
    case SyncEffect::kStatic:
      return pack(own, bright);
    case SyncEffect::kFlash: {
      const std::int64_t now = clock_.now_ms();
      // The blink runs on milliseconds but is checked only once per effect step, so a toggle waits
      // for the first step after the interval. The colour advances on both toggles, 28 positions
      // from one lit phase to the next unless it wraps.
      if (now - blink_changed_ms_ >= 200 * common_ticks_per_step(r[light_record::kSpeed])) {
        blink_on_ = !blink_on_;
        blink_changed_ms_ = now;
        colour_position_ = wrap_colour(colour_position_ + 14);
      }
      if (!blink_on_) return 0;
      return pack(multi ? wheel(colour_position_) : own, bright);
    }
    case SyncEffect::kOff:
    case SyncEffect::kNone:
      break;
  }
  return 0;
}

}  // namespace zova::lighting
