// The mouse's, mouse pad's and headset's own effects: waves over LED groups, the run ring and the
// mouse's pulse. Every LED index is checked against the frame, so a group naming an LED the frame
// does not have (the mouse's LED 15) is skipped.

#include <algorithm>

#include "lighting/light_engine.h"
#include "lighting/light_math.h"

namespace zova::lighting {
namespace {

// Fills the rows of groups with fewer than three LEDs; set_group tests for it before it writes.
constexpr int kNoLed = -1;
// The first LED of a row has a second role: mouse_run has the group's present colour read back
// from it, so it has to be an LED that the frame holds. Row order is the order in which waves and
// runs travel.
constexpr int kMouseGroups[kGroupCount][3] = {{0, 15, 13},     {1, 12, kNoLed}, {2, 11, kNoLed},
                                              {3, 10, kNoLed}, {4, 9, kNoLed},  {5, 8, kNoLed},
                                              {6, 14, 7}};
// The two LEDs of a row add up to 15 (1 and 14, 7 and 8) and get the same packed value from
// ring_run.
constexpr int kPairs[kGroupCount][2] = {{1, 14}, {2, 13}, {3, 12}, {4, 11},
                                        {5, 10}, {6, 9},  {7, 8}};
// The mouse and the mouse pad light ring positions 0..8; the headset every position of its frame.
constexpr int kRingLitPositions = 9;
// The pair run turns only this many ring bytes, so a mark is back in its place after 8 turns,
// which takes 16 steps because the ring turns on even steps only.
constexpr int kPairRingBytes = 8;

Rgb record_colour(const LightEffectRecord& r) {
  return {r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
}

}  // namespace

// Modes 0 to 4 mean the same on every kind and return from the first switch. Higher numbers depend
// on the kind, so the kind is tested before they are read: 8 is a flash on the mouse but off on
// the others. A mode without a case leaves the frame as it was.
void LightEngine::device_effect(const LightEffectRecord& r) {
  const int mode = r[light_record::kMode];
  // Evaluated only where it is called, so modes that do not flash skip the speed lookup.
  const auto blink_ms = [&] { return 200 * common_ticks_per_step(r[light_record::kSpeed]); };
  switch (mode) {
    case 0:
      wave(r);
      return;
    case 1:
      spectrum(r);
      return;
    case 2:
      breathing(r, false);
      return;
    case 3:
      static_colour(r);
      return;
    case 4:
      flash(r, false, blink_ms());
      return;
    default:
      break;
  }
  if (kind_ == DeviceKind::kMouse) {
    switch (mode) {
      // Both modes share one run, but mouse_run reads the mode again and hands it to fade_step.
      case 5:
      case 9:
        mouse_run(r);
        break;
      case 6:
        mouse_pulse(r);
        break;
      case 7:
        breathing(r, true);
        break;
      case 8:
        flash(r, true, blink_ms());
        break;
      case 10:
        off();
        break;
      case 11:
        mouse_music(r);
        break;
      default:
        break;
    }
    return;
  }
  switch (mode) {
    case 6:
      ring_run(r, false);
      break;
    case 7:
      ring_run(r, true);
      break;
    case 8:
      off();
      break;
    default:
      break;
  }
}

// The group indexes the table unchecked and must be below kGroupCount. Group 0 writes LEDs 0, 15
// and 13; group 1 writes 1 and 12 and passes over the filler.
void LightEngine::set_group(int group, std::uint32_t packed) {
  for (int led : kMouseGroups[group]) {
    if (led != kNoLed) frame_.set(led, packed);  // the frame ignores LEDs it does not have
  }
}

// The phase in position_ moves once per step and unit i reads the curve at a fixed distance from
// it, which makes the pattern travel. A unit is a whole group on the mouse and a single LED
// elsewhere.
void LightEngine::wave(const LightEffectRecord& r) {
  const int dir = r[light_record::kDirection];
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  const bool multi = r[light_record::kMultiColour] != 0;
  const bool headset = kind_ == DeviceKind::kHeadset;
  const int units = kind_ == DeviceKind::kMouse ? kGroupCount : frame_.size();
  const int per_unit = headset ? 16 : 7;
  if (multi) {
    position_ = step(dir, kWheelCycle, position_, 1);
  } else {
    // The single-colour wave counts to 96, the period used to index wave_curve, while the
    // multi-colour one counts round the colour wheel.
    position_ = step(dir, 96, position_, headset ? 3 : 1);
  }
  for (int i = 0; i < units; ++i) {
    std::uint32_t packed;
    if (multi) {
      packed = entry(wheel((position_ + 1 + per_unit * i) % kWheelCycle), b);
    } else {
      // The sum may pass the end of the curve and is wrapped below: on a headset, position 90 and
      // LED 2 give 110, which reads entry 14.
      const int at = headset ? position_ + 10 * i : position_ + 1 + 7 * i;
      packed = entry(record_colour(r), scale(b, wave_curve()[static_cast<std::size_t>(at % 96)]));
    }
    if (kind_ == DeviceKind::kMouse) {
      set_group(i, packed);
    } else {
      frame_.set(i, packed);
    }
  }
}

// Raises the level under each marked ring byte to full and lowers none; the runs fade the levels
// afterwards, which leaves a tail behind a moving mark.
void LightEngine::light_ring() {
  const int lit =
      kind_ == DeviceKind::kHeadset ? std::min(frame_.size(), kRingBytes) : kRingLitPositions;
  for (int p = 0; p < lit; ++p) {
    if (ring_[static_cast<std::size_t>(p)] != 0) level_[static_cast<std::size_t>(p)] = 255;
  }
}

// Turns the first n ring bytes by one place. The byte pushed out at one end comes in at the other,
// so no mark is lost. n must be at least 1 and no larger than the ring.
void LightEngine::rotate_ring(int n, bool towards_higher) {
  const auto first = ring_.begin();
  const auto last = ring_.begin() + n;
  if (towards_higher) {
    std::rotate(first, last - 1, last);
  } else {
    std::rotate(first, first + 1, last);
  }
}

// The run colour of a group or LED: the record colour, or in multi-colour the next candidate of
// the wheel unless the run's entry is lit, when the unit keeps the colour its first LED has.
Rgb LightEngine::run_colour(const LightEffectRecord& r, int first_led, bool entry_lit) {
  if (r[light_record::kMultiColour] == 0) return record_colour(r);
  // Moves on with each multi-colour call, so units drawn in one step get candidates 12 apart even
  // when an earlier one kept its old colour.
  position_ = static_cast<std::uint8_t>(position_ + 12);
  if (entry_lit) {
    // This reads what the previous step drew, so callers must ask for the colour before they
    // overwrite the unit.
    const FrameEntry e = frame_.entry(first_led);
    return {e.red, e.green, e.blue};
  }
  return wheel(position_ % kWheelCycle);
}

void LightEngine::mouse_run(const LightEffectRecord& r) {
  const int dir = r[light_record::kDirection];
  const int mode = r[light_record::kMode];
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  position_ = step(dir, kWheelCycle, position_, 1);
  light_ring();
  rotate_ring(kRingBytes, dir != 0);
  // Marks enter at group 0 when the direction is non-zero and at the last group otherwise. The
  // level is sampled before the loop because the loop fades it.
  const bool entry_lit = level_[dir != 0 ? 0 : kGroupCount - 1] != 0;
  for (int i = 0; i < kGroupCount; ++i) {
    auto& level = level_[static_cast<std::size_t>(i)];
    level = fade_step(level, mode);
    const Rgb colour = run_colour(r, kMouseGroups[i][0], entry_lit);
    set_group(i, entry(colour, scale(b, level)));
  }
}

void LightEngine::ring_run(const LightEffectRecord& r, bool pairs) {
  const int dir = r[light_record::kDirection];
  const int mode = r[light_record::kMode];
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  position_ = step(dir, kWheelCycle, position_, 1);
  // Marks light and move on even steps only, while fading and drawing happen on each step, so a
  // tail fades smoothly between moves.
  if (steps_run_ % 2 == 0) {
    light_ring();
    if (pairs) {
      rotate_ring(kPairRingBytes, dir == 0);
    } else {
      rotate_ring(kRingBytes, dir != 0);
    }
  }
  const int size = frame_.size();
  // Without LEDs the entry index below could become -1 and be used on level_.
  if (size == 0) return;
  const int entry_led = dir != 0 ? 0 : size - 1;
  if (pairs) {
    const bool entry_lit = frame_.entry(entry_led).level != 0;
    for (int i = 0; i < kGroupCount; ++i) {
      auto& level = level_[static_cast<std::size_t>(i)];
      level = fade_step(level, mode);
      const std::uint32_t packed = entry(run_colour(r, kPairs[i][0], entry_lit), scale(b, level));
      for (int led : kPairs[i]) frame_.set(led, packed);
    }
    return;
  }
  const bool entry_lit = level_[static_cast<std::size_t>(entry_led)] != 0;
  for (int i = 0; i < size; ++i) {
    auto& level = level_[static_cast<std::size_t>(i)];
    level = fade_step(level, mode);
    frame_.set(i, entry(run_colour(r, i, entry_lit), scale(b, level)));
  }
}

// Each LED runs its own small cycle in pulse_: 1 rises, 2 falls, 0 rests. Steps of 15 divide 255
// evenly, so a full fall takes 17 steps.
void LightEngine::mouse_pulse(const LightEffectRecord& r) {
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  const bool multi = r[light_record::kMultiColour] != 0;
  const int n = frame_.size();
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (pulse_[u] == 1) {
      level_[u] = static_cast<std::uint8_t>(std::min(255, level_[u] + 15));
      if (level_[u] == 255) pulse_[u] = 2;
    } else if (pulse_[u] == 2) {
      level_[u] = static_cast<std::uint8_t>(std::max(0, level_[u] - 15));
      if (level_[u] == 0) pulse_[u] = 0;
    }
    frame_.set(i, entry(multi ? wheel(hue_[u]) : record_colour(r), scale(b, level_[u])));
  }
}

// Does nothing unless a mouse is in mode 6. The lock is held across both the mode test and the
// writes.
void LightEngine::start_pulse() {
  std::lock_guard<std::mutex> guard(lock_);
  if (kind_ != DeviceKind::kMouse || record_[light_record::kMode] != 6) return;
  for (int i = 0; i < frame_.size(); ++i) {
    const auto u = static_cast<std::size_t>(i);
    pulse_[u] = 1;
    // With the level already at 255, the next step saturates at once and turns the state to 2, so
    // the LED starts at full and fades.
    level_[u] = 255;
    hue_[u] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
  }
}

}  // namespace zova::lighting
