// The keyboard's effects: modes 1..30 over the 170-entry frame indexed by key index, the ripple
// planes and the key-reactive effects.

#include <algorithm>

#include "lighting/keyboard_layout.h"
#include "lighting/light_engine.h"
#include "lighting/light_math.h"

namespace zova::lighting {
namespace {

// Both upward planes of the fountain start at the bottom of this column.
constexpr int kFountainColumn = 9;
constexpr int kShowcaseRippleKey = 71;
constexpr int kShowcaseLastKey = 124;
constexpr int kShowcaseKeysPerStep = 6;
constexpr int kShowcasePathSteps = 31;
// One bit per matrix row, row 0 lowest; keeps stray higher bits out of the spread.
constexpr std::uint8_t kRowMask = (1u << kMatrixRows) - 1;

Rgb record_colour(const LightEffectRecord& r) {
  return {r[light_record::kRed], r[light_record::kGreen], r[light_record::kBlue]};
}

bool multi(const LightEffectRecord& r) {
  return r[light_record::kMultiColour] != 0;
}

std::uint8_t bright(const LightEffectRecord& r) {
  return brightness_level(r[light_record::kBrightness]);
}

// Plane directions: 0 up-left, 1 up-right, 2 down-left, 3 down-right; the line uses planes 0 and
// 1 as left and right without moving rows.
struct Delta {
  // Rows are counted from the top, so a row change of -1 moves up.
  int dc;
  int dr;
};
Delta plane_delta(std::size_t plane, bool line) {
  const int dc = plane % 2 == 0 ? -1 : 1;
  if (line) return {dc, 0};
  return {dc, plane < 2 ? -1 : 1};
}
// The inverse of plane_delta for diagonal moves: right and up (1, -1) gives 1 + 0 = plane 1. A
// bouncing bit needs it to find its new plane.
std::size_t plane_of(int dc, int dr) {
  return static_cast<std::size_t>((dc < 0 ? 0 : 1) + (dr < 0 ? 0 : 2));
}

// Visits the matrix column by column and leaves out cells whose value is not below
// kMatrixKeyLimit, so fn receives usable keys only.
template <typename Fn>
void for_each_matrix_key(Fn fn) {
  for (int c = 0; c < kMatrixColumns; ++c) {
    for (int r = 0; r < kMatrixRows; ++r) {
      const std::uint8_t key = matrix_key(c, r);
      if (key < kMatrixKeyLimit) fn(key, c, r);
    }
  }
}

std::uint8_t hue_plus(std::uint8_t hue, int by) {
  return static_cast<std::uint8_t>((hue + by) % kWheelCycle);
}

}  // namespace

// Gives a mode the state its first step relies on, then blanks the frame. Mode 20 leaves early
// because its colours exist only in the frame and would be lost.
void LightEngine::seed_keyboard_state(int mode) {
  const KeyboardLayout& layout = keyboard_layout();
  switch (mode) {
    case 13:
      // One bit in the bottom row of each upward plane: one climbs to the left, the other to the
      // right.
      ripple_[0][kFountainColumn] = 1u << (kMatrixRows - 1);
      ripple_[1][kFountainColumn] = 1u << (kMatrixRows - 1);
      break;
    case 16:
      // Plane 3 moves down-right, so the ripple starts in the top row of column 1.
      ripple_[3][1] = 1;
      break;
    case 15:
    case 22:
      for_each_matrix_key([&](std::uint8_t key, int c, int r) {
        const auto& column = layout.column_phase[static_cast<std::size_t>(c)];
        phase_[key] = column[static_cast<std::size_t>(r)];
        // Entry 6 of a column's table is the hue shared by its keys; the entries before it are the
        // phases per row.
        hue_[key] = column[6];
      });
      break;
    case 20:
      return;  // the custom group's colours are already in the frame
    default:
      // Steps of 33 give neighbouring keys clearly different hues, which the multi-colour modes
      // then show or shift.
      for (std::size_t i = 0; i < hue_.size(); ++i)
        hue_[i] = static_cast<std::uint8_t>((33 * i) % kWheelCycle);
      break;
  }
  frame_.fill(0);
}

// Runs one step of the current mode. Several handlers serve two modes and read the mode again to
// select a fade profile or a ripple shape. A number without a case leaves the frame as it was.
void LightEngine::keyboard_effect(const LightEffectRecord& r) {
  const int mode = r[light_record::kMode];
  switch (mode) {
    case 1:
      column_wave(r, 7);
      break;
    case 2:
      column_wave(r, 2);
      break;
    case 3:
      spiral(r);
      break;
    case 4:
      spectrum(r);
      break;
    case 5:
      keyboard_breathing(r);
      break;
    case 6:
      keyboard_static(r);
      break;
    // The drawing is the same; the difference lies in key_event, where mode 25 also starts the
    // neighbouring keys.
    case 7:
    case 25:
      glow(r);
      break;
    case 8:
    case 9:
      ripple(r);
      break;
    case 10:
      rain(r);
      break;
    case 11:
      hue_cycle(r);
      break;
    case 12:
      row_wave(r);
      break;
    case 13:
      fountain(r);
      break;
    case 14:
      showcase(r);
      break;
    case 15:
      // The phase moves by 2, so a key passes through its curve twice as fast as in mode 22.
      twinkle(r, 2);
      break;
    case 16:
      bouncing_ripple(r);
      break;
    case 17:
      preset_colour(r);
      break;
    case 18:
      rings(r);
      break;
    case 19:
      off();
      break;
    case 20:
      custom_levels(r);
      break;
    case 21:
      chase(r);
      break;
    case 22:
      twinkle(r, 1);
      break;
    case 23:
      flash(r, false, 200 * common_ticks_per_step(r[light_record::kSpeed]));
      break;
    case 24:
      rain_down(r);
      break;
    case 26:
      breathing(r, true);
      break;
    case 27:
      flash(r, true, 200 * common_ticks_per_step(r[light_record::kSpeed]));
      break;
    case 29:
      keyboard_music(r);
      break;
    case 30:
      host_colour(r);
      break;
    default:
      break;
  }
}

// per_column is the distance between neighbouring columns on the colour wheel. In single colour it
// also picks the curve: 7 takes the broad wave, other values the narrow band.
void LightEngine::column_wave(const LightEffectRecord& r, int per_column) {
  const int dir = r[light_record::kDirection];
  const std::uint8_t b = bright(r);
  if (multi(r)) {
    position_ = step(dir, kWheelCycle, position_, 1);
    for_each_matrix_key([&](std::uint8_t key, int c, int) {
      frame_.set(key, entry(wheel((position_ + 1 + per_column * c) % kWheelCycle), b));
    });
    return;
  }
  const Rgb colour = record_colour(r);
  // The broad wave wraps at 96: position 90 and column 1 give 90 + 1 + 7 = 98, which reads entry
  // 2.
  if (per_column == 7) {
    position_ = step(dir, 96, position_, 1);
    for_each_matrix_key([&](std::uint8_t key, int c, int) {
      frame_.set(
          key,
          entry(colour,
                scale(b, wave_curve()[static_cast<std::size_t>((position_ + 1 + 7 * c) % 96)])));
    });
    return;
  }
  // The fine wave's single colour: a narrow bright band travelling along the twinkle curve.
  position_ = step(dir, kWheelCycle, position_, 1);
  for_each_matrix_key([&](std::uint8_t key, int c, int) {
    // The band has its own spacing of 8 per column and does not use per_column.
    const auto at = static_cast<std::size_t>((position_ + 1 + 8 * c) % kWheelCycle);
    frame_.set(key, entry(colour, scale(b, twinkle_curve()[at])));
  });
}

void LightEngine::spiral(const LightEffectRecord& r) {
  position_ = step(1, kWheelCycle, position_, 1);
  const std::uint8_t b = bright(r);
  const auto& order = keyboard_layout().spiral;
  // Keys are taken in spiral order and place n reads 5n ahead of the phase, so the pattern runs
  // along the spiral. With position 20, place 20 gives 120, which is entry 24 of the 96-entry
  // wave.
  for (std::size_t n = 0; n < order.size(); ++n) {
    const int at = position_ + 5 * static_cast<int>(n);
    frame_.set(order[n], multi(r)
                             ? entry(wheel(at % kWheelCycle), b)
                             : entry(record_colour(r),
                                     scale(b, wave_curve()[static_cast<std::size_t>(at % 96)])));
  }
}

void LightEngine::keyboard_breathing(const LightEffectRecord& r) {
  position_ = static_cast<std::uint8_t>((position_ + 1) % 128);
  const std::uint8_t level = scale(bright(r), breathing_curve()[position_]);
  // The whole frame is filled first, so in multi-colour the keys outside the matrix still breathe
  // in the record's colour.
  frame_.fill(entry(record_colour(r), level));
  if (!multi(r)) return;
  for_each_matrix_key(
      [&](std::uint8_t key, int c, int) { frame_.set(key, entry(wheel(7 * c), level)); });
}

void LightEngine::keyboard_static(const LightEffectRecord& r) {
  const std::uint8_t b = bright(r);
  if (!multi(r)) {
    frame_.fill(entry(record_colour(r), b));
    return;
  }
  const auto& rings_table = keyboard_layout().rings;
  for (int k = 0; k < kRingCount; ++k) {
    // Each ring lies 12 wheel places below the one before: ring 0 takes 138 and ring 11 takes 6.
    // Ring 12 would give -6, so from there on 150 is used.
    int at = 150 - 12 * (k + 1);
    if (at < 0) at = 150;
    for (std::uint8_t key : rings_table[static_cast<std::size_t>(k)]) {
      if (key != kNoKey) frame_.set(key, entry(wheel(at), b));
    }
  }
}

// The common last stage of the level-based effects: fades each level, then draws it. Levels raised
// earlier in the step have thus been through one fade when they appear. A negative profile draws
// without fading, for callers that move the levels themselves.
void LightEngine::show_key_levels(const LightEffectRecord& r, int fade_profile) {
  const std::uint8_t b = bright(r);
  const Rgb colour = record_colour(r);
  const bool many = multi(r);
  const int n = frame_.size();
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (fade_profile >= 0) level_[u] = fade_step(level_[u], fade_profile);
    frame_.set(i, entry(many ? wheel(hue_[u]) : colour, scale(b, level_[u])));
  }
}

// press_ holds the last key action: 1 raises the level by 15 per step, 2 lowers it by 5, and 0 is
// at rest. From 255 the fall takes 51 steps, after which the key returns to rest.
void LightEngine::glow(const LightEffectRecord& r) {
  for (std::size_t i = 0; i < level_.size(); ++i) {
    if (press_[i] == 1) {
      level_[i] = static_cast<std::uint8_t>(std::min(255, level_[i] + 15));
    } else if (press_[i] == 2) {
      level_[i] = static_cast<std::uint8_t>(std::max(0, level_[i] - 5));
      if (level_[i] == 0) press_[i] = 0;
    }
  }
  show_key_levels(r, -1);
}

// Only reads the planes and does not move them. The effects call it before the spread, so a new
// ripple first lights the cell where it began.
void LightEngine::light_ripple_cells(const LightEffectRecord& r) {
  for (const auto& plane : ripple_) {
    for (int c = 0; c < kMatrixColumns; ++c) {
      const std::uint8_t bits = plane[static_cast<std::size_t>(c)];
      for (int row = 0; bits != 0 && row < kMatrixRows; ++row) {
        if ((bits & (1u << row)) == 0) continue;
        const std::uint8_t key = matrix_key(c, row);
        // A cell without a key lights nothing, but its bit stays in the plane and the ripple
        // passes through the gap.
        if (key >= kMaxEntries) continue;
        level_[key] = 255;
        if (multi(r)) hue_[key] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
      }
    }
  }
}

// Moves every bit one place along its plane's direction; bits leaving the grid drop (or, for the
// bouncing ripple, turn back into the mirrored plane).
void LightEngine::spread_ripple(bool line_only) {
  spread_planes(line_only, false);
}

// Moves are collected in a second grid; changing ripple_ in place would let a bit moved to the
// right be met again and moved twice in one pass.
void LightEngine::spread_planes(bool line_only, bool bounce) {
  std::array<std::array<std::uint8_t, kMatrixColumns>, 4> next{};
  for (std::size_t p = 0; p < ripple_.size(); ++p) {
    const Delta d = plane_delta(p, line_only);
    for (int c = 0; c < kMatrixColumns; ++c) {
      const std::uint8_t bits = ripple_[p][static_cast<std::size_t>(c)] & kRowMask;
      for (int row = 0; bits != 0 && row < kMatrixRows; ++row) {
        if ((bits & (1u << row)) == 0) continue;
        int dc = d.dc, dr = d.dr;
        int nc = c + dc, nr = row + dr;
        if (bounce) {
          // The bit turns before it leaves: from column 0 going left, -1 is refused, the direction
          // becomes 1 and the bit lands in column 1.
          if (nc < 0 || nc >= kMatrixColumns) dc = -dc, nc = c + dc;
          if (nr < 0 || nr >= kMatrixRows) dr = -dr, nr = row + dr;
        }
        if (nc < 0 || nc >= kMatrixColumns || nr < 0 || nr >= kMatrixRows) continue;
        // A line keeps its plane, because plane_of would read its row change of 0 as downward and
        // file it under plane 2 or 3.
        const std::size_t to = line_only ? p : plane_of(dc, dr);
        // Bits that meet in one cell of a plane merge into one.
        next[to][static_cast<std::size_t>(nc)] |= static_cast<std::uint8_t>(1u << nr);
      }
    }
  }
  ripple_ = next;
  ++ripple_counter_;
}

bool LightEngine::ripple_empty() const {
  for (const auto& plane : ripple_)
    for (std::uint8_t bits : plane)
      if (bits != 0) return false;
  return true;
}

void LightEngine::ripple(const LightEffectRecord& r) {
  light_ripple_cells(r);
  spread_ripple(r[light_record::kMode] == 9);
  // All hues advance together, so a lit key keeps changing colour while it fades.
  for (auto& h : hue_) h = hue_plus(h, 7);
  show_key_levels(r, r[light_record::kMode]);
}

void LightEngine::rain(const LightEffectRecord& r) {
  const auto& order = keyboard_layout().random_order;
  // Draws are independent and may repeat, so a step lights at most six keys. A key drawn again
  // goes back to full with a new hue.
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t key =
        order[static_cast<std::size_t>(random_.below(static_cast<int>(order.size())))];
    level_[key] = 255;
    hue_[key] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
  }
  show_key_levels(r, r[light_record::kMode]);
}

void LightEngine::hue_cycle(const LightEffectRecord& r) {
  const std::uint8_t b = bright(r);
  const int n = frame_.size();
  for (int i = 0; i < n; ++i) {
    auto& h = hue_[static_cast<std::size_t>(i)];
    // Every key moves by one, so the differences between keys set by seed_keyboard_state stay the
    // same.
    h = hue_plus(h, 1);
    frame_.set(i, entry(wheel(h), b));
  }
}

void LightEngine::row_wave(const LightEffectRecord& r) {
  position_ = step(r[light_record::kDirection], kWheelCycle, position_, 1);
  const std::uint8_t b = bright(r);
  for_each_matrix_key([&](std::uint8_t key, int, int row) {
    // Rows lie 24 wheel places apart, and keys in one row share a colour.
    frame_.set(key, entry(wheel((position_ + 1 + 24 * row) % kWheelCycle), b));
  });
}

void LightEngine::fountain(const LightEffectRecord& r) {
  light_ripple_cells(r);
  // The bits move on even steps only but light their keys on each step, which holds a cell at full
  // for longer.
  if (steps_run_ % 2 == 0) spread_ripple(false);
  // A new pair starts once the last bit has left the grid, so the fountain repeats without key
  // presses.
  if (ripple_empty()) {
    ripple_[0][kFountainColumn] = 1u << (kMatrixRows - 1);
    ripple_[1][kFountainColumn] = 1u << (kMatrixRows - 1);
  }
  show_key_levels(r, r[light_record::kMode]);
}

void LightEngine::bouncing_ripple(const LightEffectRecord& r) {
  light_ripple_cells(r);
  spread_planes(false, true);
  // Bouncing keeps bits on the grid, so this only helps when the planes held none to begin with.
  if (ripple_empty()) ripple_[3][1] = 1;
  show_key_levels(r, r[light_record::kMode]);
}

// Plays three stages in turn: the chase order in batches of six keys, two paths side by side, then
// a ripple from one key. showcase_count_ counts steps in the first two stages and is a flag in the
// third, so each change of stage resets it.
void LightEngine::showcase(const LightEffectRecord& r) {
  const KeyboardLayout& layout = keyboard_layout();
  auto light = [&](std::uint8_t key) {
    if (key >= kMaxEntries) return;
    level_[key] = 255;
    if (multi(r)) hue_[key] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
  };
  switch (showcase_stage_) {
    case 0: {
      const auto first = static_cast<std::size_t>(showcase_count_ * kShowcaseKeysPerStep);
      // The second test covers a last batch of fewer than six keys.
      for (std::size_t i = first; i < first + kShowcaseKeysPerStep && i < layout.chase.size(); ++i)
        light(layout.chase[i]);
      // The count is raised before the comparison: for an order of 20 keys, the fourth batch gives
      // 24 and ends the stage.
      if (++showcase_count_ * kShowcaseKeysPerStep >= static_cast<int>(layout.chase.size())) {
        showcase_stage_ = 1;
        showcase_count_ = 0;
      }
      break;
    }
    case 1: {
      // The stage may last longer than a path, in which case the index wraps and the path starts
      // over.
      const auto at = static_cast<std::size_t>(showcase_count_ % kShowcasePathLength);
      light(layout.showcase_paths[0][at]);
      light(layout.showcase_paths[1][at]);
      if (++showcase_count_ >= kShowcasePathSteps) {
        showcase_stage_ = 2;
        showcase_count_ = 0;
        const MatrixCell cell = layout.cell_of_key[kShowcaseRippleKey];
        // The same bit goes into all four planes, so the ripple leaves the key along every
        // diagonal.
        for (auto& plane : ripple_)
          plane[static_cast<std::size_t>(cell.column)] = static_cast<std::uint8_t>(1u << cell.row);
      }
      break;
    }
    default: {
      light_ripple_cells(r);
      spread_ripple(false);
      // Has to come after the ripple cells are lit and before show_key_levels fades them, since it
      // looks for exactly 255.
      if (level_[kShowcaseLastKey] == 255) showcase_count_ = 1;  // the last key has lit
      const bool dark =
          std::all_of(level_.begin(), level_.end(), [](std::uint8_t l) { return l <= 40; });
      // Restart once the last key has lit and faded, or once the ripple has died out.
      if ((showcase_count_ == 1 && level_[kShowcaseLastKey] <= 40) || (ripple_empty() && dark)) {
        showcase_stage_ = 0;
        showcase_count_ = 0;
      }
      break;
    }
  }
  show_key_levels(r, r[light_record::kMode]);
}

// A key takes a new random hue only when its phase wraps, so it keeps one colour for a whole pass
// of the curve.
void LightEngine::twinkle(const LightEffectRecord& r, int phase_step) {
  const std::uint8_t b = bright(r);
  const Rgb colour = record_colour(r);
  const bool many = multi(r);
  const int n = frame_.size();
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const int next = phase_[u] + phase_step;
    if (next >= kWheelCycle) {
      phase_[u] = 0;
      hue_[u] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
    } else {
      phase_[u] = static_cast<std::uint8_t>(next);
    }
    frame_.set(i, entry(many ? wheel(hue_[u]) : colour, scale(b, twinkle_curve()[phase_[u]])));
  }
}

void LightEngine::preset_colour(const LightEffectRecord& r) {
  // Wheel place for preset 0 and for values without a case.
  int at = 174;
  switch (r[light_record::kPresetColour]) {
    case 1:
      at = 25;
      break;
    case 2:
      at = 70;
      break;
    case 3:
      at = 95;
      break;
    default:
      break;
  }
  frame_.fill(entry(wheel(at), bright(r)));
}

void LightEngine::rings(const LightEffectRecord& r) {
  position_ = step(r[light_record::kDirection], kWheelCycle, position_, 1);
  const std::uint8_t b = bright(r);
  const auto& table = keyboard_layout().rings;
  for (int k = 0; k < kRingCount; ++k) {
    // Neighbouring rings lie 7 wheel places apart; the moving phase carries the colours inwards or
    // outwards.
    const Rgb colour = wheel((position_ + 7 * (k + 1)) % kWheelCycle);
    for (std::uint8_t key : table[static_cast<std::size_t>(k)]) {
      if (key != kNoKey) frame_.set(key, entry(colour, b));
    }
  }
}

void LightEngine::custom_levels(const LightEffectRecord& r) {
  const std::uint8_t b = bright(r);
  for (int key = 0; key < kMatrixKeyLimit; ++key) {
    // Only the level is replaced, so a change of brightness takes effect at the next step and the
    // group's colours survive.
    FrameEntry e = frame_.entry(key);
    e.level = b;
    frame_.set(key, pack_frame_entry(e));
  }
}

void LightEngine::chase(const LightEffectRecord& r) {
  const auto& order = keyboard_layout().chase;
  // position_ is a place in the chase order here, not a hue, so its cycle is the length of that
  // order.
  position_ = step(r[light_record::kDirection], static_cast<int>(order.size()), position_, 1);
  level_[order[position_]] = 254;
  show_key_levels(r, r[light_record::kMode]);
}

// Lights one row per step and lets the earlier rows age. In single colour the ageing shows as a
// fading level; in multi-colour the brightness stays constant and the hue climbs from 0 instead.
void LightEngine::rain_down(const LightEffectRecord& r) {
  position_ = step(r[light_record::kDirection], kRowOrderRows, position_, 1);
  for (std::uint8_t key : keyboard_layout().row_order[position_]) {
    if (key == kNoKey) continue;
    level_[key] = 255;
    hue_[key] = 0;
  }
  const std::uint8_t b = bright(r);
  const Rgb colour = record_colour(r);
  const int n = frame_.size();
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // From 255 the level reaches 0 after 51 steps, while the hue needs 85 steps to get from 0 to
    // 255 and then stays there.
    if (level_[u] > 0) level_[u] = static_cast<std::uint8_t>(std::max(0, level_[u] - 5));
    if (hue_[u] < 255) hue_[u] = static_cast<std::uint8_t>(std::min(255, hue_[u] + 3));
    frame_.set(i, multi(r) ? entry(wheel(hue_[u]), b) : entry(colour, scale(b, level_[u])));
  }
}

void LightEngine::host_colour(const LightEffectRecord& r) {
  frame_.fill(entry(host_colour_, bright(r)));
}

// The caller must hold the lock and pass an index below kMaxEntries. Both actions set the level to
// full, so with action 2 the fade starts from 255.
void LightEngine::start_glow(int key, int action) {
  const auto u = static_cast<std::size_t>(key);
  level_[u] = 255;
  hue_[u] = static_cast<std::uint8_t>(random_.below(kWheelCycle));
  press_[u] = static_cast<std::uint8_t>(action);
}

// Turns a key action into effect state for the next steps and draws nothing itself. Bad indices
// and actions are refused before the lock is taken; modes that do not react to keys ignore the
// call.
void LightEngine::key_event(int key_index, int action) {
  if (key_index < 0 || key_index >= kMaxEntries || (action != 1 && action != 2)) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (kind_ != DeviceKind::kKeyboard) return;
  const int mode = record_[light_record::kMode];
  const MatrixCell cell = keyboard_layout().cell_of_key[static_cast<std::size_t>(key_index)];
  switch (mode) {
    case 7:
      start_glow(key_index, action);
      break;
    case 25:
      start_glow(key_index, action);
      // A negative column marks a key without a place in the matrix: it glows alone, since it has
      // no neighbours to find.
      if (cell.column < 0) break;
      for (int dc = -1; dc <= 1; ++dc) {
        for (int dr = -1; dr <= 1; ++dr) {
          const std::uint8_t near = matrix_key(cell.column + dc, cell.row + dr);
          // The key itself was started above. The limit drops neighbours for which matrix_key
          // gives no usable index.
          if ((dc != 0 || dr != 0) && near < kMaxEntries) start_glow(near, action);
        }
      }
      break;
    case 8:
    case 9: {
      // Only action 1 starts a ripple, so one press and release does not start two.
      if (action != 1 || cell.column < 0) break;
      const auto bit = static_cast<std::uint8_t>(1u << cell.row);
      // Mode 8 spreads along four diagonals; mode 9 uses planes 0 and 1 as left and right.
      const std::size_t planes = mode == 8 ? 4 : 2;
      // The bit is added to the column, so ripples already passing through it carry on.
      for (std::size_t p = 0; p < planes; ++p)
        ripple_[p][static_cast<std::size_t>(cell.column)] |= bit;
      break;
    }
    default:
      break;
  }
}

}  // namespace zova::lighting
