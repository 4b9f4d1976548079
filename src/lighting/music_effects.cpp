// The music visualisations: keyboard mode 29 and mouse mode 11. They draw the band values of the
// last delivery (then clear them) as meters, rings or beat ripples, in the audio light record's
// colours: lit keys the foreground (or, in multi-colour, a colour wheel position), dark keys the
// background.

#include <algorithm>

#include "lighting/keyboard_layout.h"
#include "lighting/light_engine.h"
#include "lighting/light_math.h"
#include "lighting/music_analysis.h"

namespace zova::lighting {
namespace {

constexpr int kKeyboardMusicMode = 29;
constexpr int kMouseMusicMode = 11;
constexpr int kRippleAudioMode = 2;
constexpr int kMouseRippleAudioMode = 5;
// With every band at 2000 a keyboard delivery adds 25 to the running sum, so the third one (75)
// makes a beat.
constexpr int kKeyboardBeatAt = 71;
// Nine bands at 2000 add 9 per delivery: seven of them give 63, one short, and the eighth makes
// the beat.
constexpr int kMouseBeatAt = 64;
constexpr int kBeatKey = 51;
constexpr int kKeyboardMusicFade = 29;
constexpr int kMouseMusicFade = 11;
constexpr int kQuickFade = 0;
constexpr int kDefaultFade = 1;
// A neighbour below this level counts as dark; a key at or below kShownLevel shows the
// background.
constexpr int kDarkLevel = 10;
constexpr int kPeakDarkLevel = 5;
constexpr int kShownLevel = 9;
// What band_quiet returns for silence; dividing by it turns a t into a share of a meter's length.
constexpr int kQuietFull = 600;
constexpr int kBottomRow = kMatrixRows - 1;
// One past the last LED index, 15. It pads the tables below and has to be skipped before level_ or
// hue_ is indexed.
constexpr std::uint8_t kNoLed = 16;
constexpr std::uint8_t kRowBits = 0x07;

// The mouse's LED layouts, bottom to top / top to bottom as the visualisations walk them.
constexpr std::uint8_t kStrips[2][8] = {{6, 5, 4, 3, 2, 1, 0, 15}, {13, 12, 11, 10, 9, 8, 7, 14}};
constexpr std::uint8_t kGrid[5][4] = {
    {14, 15, kNoLed, kNoLed}, {3, 10, kNoLed, kNoLed}, {2, 11, 4, 9}, {1, 12, 5, 8}, {0, 13, 6, 7}};
constexpr std::uint8_t kColumns[7][3] = {{6, 7, 14},      {5, 8, kNoLed},  {4, 9, kNoLed},
                                         {3, 10, kNoLed}, {2, 11, kNoLed}, {1, 12, kNoLed},
                                         {0, 13, 15}};
constexpr std::uint8_t kRippleFadeOrder[16] = {0, 1, 2, 3,  4,  5,  6,  14,
                                               7, 8, 9, 10, 11, 12, 13, 15};

// C++ division truncates towards zero, so a negative quotient with a remainder needs one less:
// -300 / 600 is 0 there and -1 here. The mouse strips depend on this, because their place 0 lights
// only when the height is below 0.
int floor_div(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Rgb foreground(const AudioLightRecord& a) {
  return {a[audio_light::kForegroundRed], a[audio_light::kForegroundGreen],
          a[audio_light::kForegroundBlue]};
}
Rgb background(const AudioLightRecord& a) {
  return {a[audio_light::kBackgroundRed], a[audio_light::kBackgroundGreen],
          a[audio_light::kBackgroundBlue]};
}
bool many_colours(const AudioLightRecord& a) {
  return a[audio_light::kMultiColour] != 0;
}

// Rows a column meter leaves dark above its bar: rows r >= height are lit.
int meter_height(std::int32_t value) {
  // Silence (t = 600) gives 7, past the bottom row; a value of 2000 (t = 0) gives 1. Without the
  // loud rule louder values carry on to 0 and below, so the result must be clamped before it
  // serves as a row.
  return floor_div((band_quiet(value, false) + 100) * 6, kQuietFull);
}

// Mean t (loud rule) over band values.
int mean_quiet(const std::int32_t* bands, int count) {
  // Silence counts as 600, so the mean falls as the music gets louder; the meters subtract their
  // share of it from their length.
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += band_quiet(bands[i], true);
  return sum / count;
}

// One bar of a meter: it starts at (column, row) and runs `length` matrix places in (dc, dr);
// its first `lit` places are covered.
struct Lane {
  int column;
  int row;
  int dc;
  int dr;
  int length;
  int lit;
  int colour_step;  // wheel colour = colour position + colour_step * (column + 1)
};

// Sums of consecutive band groups, each divided by 3.
template <std::size_t N>
std::array<std::int32_t, N> group_values(const std::array<std::int32_t, 25>& bands,
                                         const int (&sizes)[N]) {
  // The divisor is 3 whatever the group size: at equal band levels a group of seven reads 7/3 of
  // one band and a group of two 2/3. Bands are read without a bounds check, so the sizes may add
  // up to 25 at most; the two lists used below add up to 24 and 21.
  std::array<std::int32_t, N> out{};
  std::size_t at = 0;
  for (std::size_t g = 0; g < N; ++g) {
    std::int32_t sum = 0;
    for (int i = 0; i < sizes[g]; ++i) sum += bands[at++];
    out[g] = sum / 3;
  }
  return out;
}

}  // namespace

// 0 marks a kind without music lighting; music_input then returns before it touches the bands.
int LightEngine::music_band_count() const {
  switch (kind_) {
    case DeviceKind::kKeyboard:
      return kKeyboardBands;
    case DeviceKind::kMouse:
      return kMouseBands;
    default:
      return 0;
  }
}

void LightEngine::set_audio_record(const AudioLightRecord& record) {
  std::lock_guard<std::mutex> guard(lock_);
  audio_ = record;
}

AudioLightRecord LightEngine::audio_record() const {
  std::lock_guard<std::mutex> guard(lock_);
  return audio_;
}

// Bands beyond `count` become 0, and a null pointer or a negative count reads as silence. The
// loudness is taken over the kind's full band count, so missing bands pull it down.
void LightEngine::music_input(const std::int32_t* bands, int count) {
  std::lock_guard<std::mutex> guard(lock_);
  const int n = music_band_count();
  if (n == 0) return;
  bands_.fill(0);
  const int take = bands ? std::clamp(count, 0, n) : 0;
  std::copy(bands, bands + take, bands_.begin());
  music_beat(band_loudness(bands_.data(), n));
}

// Runs with lock_ already held by music_input; std::mutex is not recursive, so locking here would
// deadlock. Loudness adds up across deliveries until it reaches the threshold, and the excess is
// dropped, not carried over. A beat only seeds bits in the planes; music_ripple and mouse_ripple
// draw and spread them.
void LightEngine::music_beat(int loudness) {
  const int mode = record_[light_record::kMode];
  const int audio_mode = audio_[audio_light::kMode];
  if (kind_ == DeviceKind::kKeyboard && mode == kKeyboardMusicMode &&
      audio_mode == kRippleAudioMode) {
    beat_sum_ += loudness;
    if (beat_sum_ < kKeyboardBeatAt) return;
    beat_sum_ = 0;
    // A plane has one byte per column and one bit per row. The seed is OR-ed in so that ripples
    // still under way are kept.
    const MatrixCell cell = keyboard_layout().cell_of_key[kBeatKey];
    for (auto& plane : ripple_)
      plane[static_cast<std::size_t>(cell.column)] |= static_cast<std::uint8_t>(1u << cell.row);
  } else if (kind_ == DeviceKind::kMouse && mode == kMouseMusicMode &&
             audio_mode == kMouseRippleAudioMode) {
    beat_sum_ += loudness;
    if (beat_sum_ < kMouseBeatAt) return;
    beat_sum_ = 0;
    // LED 7 (column 0) and LED 13 (column 6), both in row 1.
    for (auto& plane : mouse_planes_) {
      plane[0] |= 0x02;
      plane[6] |= 0x02;
    }
  }
}

// ---------------------------------------------------------------- keyboard

void LightEngine::keyboard_music(const LightEffectRecord& r) {
  colour_position_ = step(r[light_record::kDirection], kWheelCycle, colour_position_, 1);
  const int audio_mode = audio_[audio_light::kMode];
  switch (audio_mode) {
    case 0:
    case 1:
    case 5:
    case 6:
      music_meter(r, audio_mode);
      break;
    case 2:
      music_ripple(r);
      break;
    case 3:
      music_rings(r);
      break;
    case 4:
      music_peaks(r);
      break;
    default:
      break;
  }
  // A delivery is drawn once. Frames before the next delivery see silence, and that is what lets
  // the meters decay.
  bands_.fill(0);
}

// Callers fade the level first, because the level read here picks the colour. From 10 up the lit
// colour is dimmed by the level; at 9 and below the background appears at the full set brightness.
void LightEngine::show_music_key(const LightEffectRecord& r, int key, bool lit, Rgb lit_colour) {
  const auto u = static_cast<std::size_t>(key);
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  if (lit) level_[u] = 255;
  if (level_[u] > kShownLevel) {
    frame_.set(key, entry(lit_colour, scale(b, level_[u])));
  } else {
    frame_.set(key, entry(background(audio_), b));
  }
}

void LightEngine::music_meter(const LightEffectRecord& r, int mode) {
  std::array<Lane, 2 * kMatrixRows + kMatrixColumns> lanes{};
  std::size_t count = 0;
  switch (mode) {
    case 0:
      for (int c = 0; c < kMatrixColumns; ++c) {
        // Silence gives a height of 7, and 6 - 7 is clamped to no lit place; 2000 gives height 1
        // and five lit places.
        const int h = meter_height(bands_[static_cast<std::size_t>(c)]);
        lanes[count++] = {c, kBottomRow, 0, -1, kMatrixRows, std::clamp(6 - h, 0, 6), 10};
      }
      break;
    case 1:
      // The left half reads bands three apart from row to row, and the offset shifts them by one
      // each frame; the right half stays on bands 11 and up. At t = 0 both sides subtract 1200 /
      // 600 = 2, which lights 7 of 9 and 11 of 14 places. Silence subtracts 14 and lights none.
      band_offset_ = step(r[light_record::kDirection], kKeyboardBands, band_offset_, 1);
      for (int row = 0; row < kMatrixRows; ++row) {
        const auto left_band = static_cast<std::size_t>((band_offset_ + 3 * (row + 1)) % 25);
        const int left = (12 * band_quiet(bands_[left_band], true) + 1200) / kQuietFull;
        const int right =
            (12 * band_quiet(bands_[static_cast<std::size_t>(11 + row)], true) + 1200) / kQuietFull;
        lanes[count++] = {8, row, -1, 0, 9, std::clamp(9 - left, 0, 9), 7};
        lanes[count++] = {9, row, 1, 0, 14, std::clamp(13 - right, 0, 14), 7};
      }
      break;
    case 5: {
      constexpr int kSizes[6] = {2, 3, 3, 4, 5, 7};
      const auto groups = group_values(bands_, kSizes);
      for (int row = 0; row < kMatrixRows; ++row) {
        const int t = band_quiet(groups[static_cast<std::size_t>(5 - row)], true);
        // At t = 0 this is 23 - 3 = 20, so 21 places light; silence gives 23 - 26 = -3, clamped to
        // none. The bottom row shows group 0.
        const int last = 23 - (23 * t + 2300) / kQuietFull;
        lanes[count++] = {0, row, 1, 0, kMatrixColumns, std::clamp(last + 1, 0, 23), 3};
      }
      break;
    }
    default: {
      constexpr int kSizes[6] = {2, 2, 3, 4, 5, 5};
      const auto groups = group_values(bands_, kSizes);
      for (int row = 0; row < kMatrixRows; ++row) {
        // Odd rows grow from the left, even rows from the right. At t = 300 n is 6900 / 600 = 11,
        // which lights 13 places in an odd row and 12 in an even one.
        const int n = 23 * band_quiet(groups[static_cast<std::size_t>(row)], true) / kQuietFull;
        if (row % 2 == 1) {
          lanes[count++] = {0, row, 1, 0, kMatrixColumns, std::clamp(24 - n, 0, 23), 3};
        } else {
          lanes[count++] = {22, row, -1, 0, kMatrixColumns, std::clamp(23 - n, 0, 23), 3};
        }
      }
      break;
    }
  }
  const bool many = many_colours(audio_);
  for (std::size_t l = 0; l < count; ++l) {
    const Lane& lane = lanes[l];
    int before = kNoKey;  // the key on the side the bar comes from
    for (int i = 0; i < lane.length; ++i) {
      const int c = lane.column + i * lane.dc;
      const std::uint8_t key = matrix_key(c, lane.row + i * lane.dr);
      if (key >= kMatrixKeyLimit) {
        before = kNoKey;
        continue;
      }
      const bool lit = i < lane.lit;
      // An unlit key holds its level until the neighbour nearer the bar's start has dropped below
      // 10, so a bar dies away from its start outwards. That neighbour was updated earlier in this
      // loop, so the walk has to follow the lane. A gap in the matrix resets `before`, and the key
      // beyond it fades at once.
      if (!lit && (before == kNoKey || level_[static_cast<std::size_t>(before)] < kDarkLevel))
        level_[key] = fade_step(level_[key], kKeyboardMusicFade);
      const Rgb colour =
          many ? wheel(colour_position_ + lane.colour_step * (c + 1)) : foreground(audio_);
      show_music_key(r, key, lit, colour);
      before = key;
    }
  }
}

void LightEngine::music_ripple(const LightEffectRecord& r) {
  std::array<bool, kMaxEntries> lit{};
  // The planes are read before spread_ripple changes them, so a fresh beat shows at its seed key
  // first.
  for (const auto& plane : ripple_) {
    for (int c = 0; c < kMatrixColumns; ++c) {
      for (int row = 0; row < kMatrixRows; ++row) {
        if ((plane[static_cast<std::size_t>(c)] & (1u << row)) == 0) continue;
        const std::uint8_t key = matrix_key(c, row);
        if (key < kMaxEntries) lit[key] = true;
      }
    }
  }
  spread_ripple(false);
  const bool many = many_colours(audio_);
  for (int key = 0; key < kMatrixKeyLimit; ++key) {
    const auto u = static_cast<std::size_t>(key);
    // Hues move on by 9 whether or not the key is lit, which keeps the differences between keys
    // constant.
    hue_[u] = static_cast<std::uint8_t>((hue_[u] + 9) % kWheelCycle);
    if (!lit[u]) level_[u] = fade_step(level_[u], kKeyboardMusicFade);
    show_music_key(r, key, lit[u], many ? wheel(hue_[u]) : foreground(audio_));
  }
}

void LightEngine::music_rings(const LightEffectRecord& r) {
  // This number falls as the music gets louder: silence gives 20 and lights no ring, a mean t of
  // 300 gives 10 and lights the first ten. It is also the colour step, on top of the one in
  // keyboard_music, so the wheel turns faster in quiet passages.
  const int loudness = mean_quiet(bands_.data(), kKeyboardBands) * 20 / kQuietFull;
  colour_position_ = step(r[light_record::kDirection], kWheelCycle, colour_position_, loudness);
  const auto& rings_table = keyboard_layout().rings;
  for (int k = 0; k < kRingCount; ++k) {
    const bool lit = k < 20 - loudness;
    // Rings take wheel colours whether or not multi-colour is set.
    const Rgb colour = wheel(colour_position_ + 9 * (k + 1));
    for (std::uint8_t key : rings_table[static_cast<std::size_t>(k)]) {
      if (key >= kMaxEntries) continue;
      if (!lit) level_[key] = fade_step(level_[key], kDefaultFade);
      show_music_key(r, key, lit, colour);
    }
  }
}

void LightEngine::music_peaks(const LightEffectRecord& r) {
  const bool many = many_colours(audio_);
  for (int c = 0; c < kMatrixColumns; ++c) {
    const auto column = static_cast<std::size_t>(c);
    const std::uint8_t bottom = matrix_key(c, kBottomRow);
    // An armed column takes no new dot until its bottom key is dark, so a dot in the bottom row
    // fades out before the next one. A column without a bottom key is released in every frame.
    if (peak_armed_[column] && (bottom >= kMatrixKeyLimit || level_[bottom] < kDarkLevel))
      peak_armed_[column] = false;
    int dot = kNoKey;
    const int top = meter_height(bands_[static_cast<std::size_t>(c + 1)]);
    // The dot sits at the meter's top, or on the next key below where the matrix has a gap. A
    // value of 2000 starts the search at row 1; silence gives 7, the loop does not run and the
    // column stays unarmed.
    for (int row = std::max(top, 0); !peak_armed_[column] && row < kMatrixRows; ++row) {
      const std::uint8_t key = matrix_key(c, row);
      if (key < kMatrixKeyLimit) {
        dot = key;
        peak_armed_[column] = true;
        break;
      }
    }
    int below = kNoKey;
    for (int row = kBottomRow; row >= 0; --row) {
      const std::uint8_t key = matrix_key(c, row);
      if (key >= kMatrixKeyLimit) {
        below = kNoKey;
        continue;
      }
      const bool lit = key == dot;
      // The walk goes upwards, so the key below has already been updated in this pass; the glow
      // drains from the bottom, each key waiting for the one below to fall under 5.
      if (!lit && (below == kNoKey || level_[static_cast<std::size_t>(below)] < kPeakDarkLevel))
        level_[key] = fade_step(level_[key], kKeyboardMusicFade);
      show_music_key(r, key, lit, many ? wheel(hue_[key]) : foreground(audio_));
      below = key;
    }
  }
}

// ---------------------------------------------------------------- mouse

void LightEngine::mouse_music(const LightEffectRecord& r) {
  // The colour step is left to each drawing, unlike on the keyboard. A mode without a case draws
  // nothing, yet its bands are still cleared.
  switch (audio_[audio_light::kMode]) {
    case 0:
      mouse_strips(r);
      break;
    case 1:
      mouse_grid(r);
      break;
    case 3:
      mouse_columns(r);
      break;
    case 5:
      mouse_ripple(r);
      break;
    default:
      break;
  }
  bands_.fill(0);
}

void LightEngine::mouse_strips(const LightEffectRecord& r) {
  const int dir = r[light_record::kDirection];
  colour_position_ = step(dir, kWheelCycle, colour_position_, 1);
  // The two strips show neighbouring bands, and the pair moves on once in ten calls.
  if (++music_calls_ % 10 == 0) band_offset_ = step(dir, kMouseBands, band_offset_, 1);
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  const bool many = many_colours(audio_);
  int at = colour_position_;
  for (int s = 0; s < 2; ++s) {
    const auto band = static_cast<std::size_t>((band_offset_ + s + 1) % kMouseBands);
    const int h = meter_height(bands_[band]);
    for (int j = 0; j < 8; ++j) {
      const std::uint8_t led = kStrips[s][j];
      at += 7;
      const Rgb fg = many ? wheel(at) : foreground(audio_);
      // Places beyond h light, so the bar grows from the end of the list: 2000 gives h = 1 and
      // lights places 2 to 7, silence gives 7 and lights none.
      if (j > h) {
        level_[led] = 255;
      } else if (j < 3 || level_[kStrips[s][j - 1]] < kDarkLevel) {
        level_[led] = fade_step(level_[led], kMouseMusicFade);
      }
      frame_.set(led, level_[led] > kShownLevel ? entry(fg, scale(b, level_[led]))
                                                : entry(background(audio_), b));
    }
  }
}

void LightEngine::mouse_grid(const LightEffectRecord& r) {
  // Silence gives 6 and no lit row, a mean t of 300 gives 3 and lights rows 0 to 2. Levels jump
  // between 255 and 0 without a fade, so the grid shows the background as soon as the bands are
  // cleared.
  const int m = mean_quiet(bands_.data(), kMouseBands) * 6 / kQuietFull;
  colour_position_ = step(r[light_record::kDirection], kWheelCycle, colour_position_, m);
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  const bool many = many_colours(audio_);
  int at = colour_position_;
  for (int row = 0; row < 5; ++row) {
    for (std::uint8_t led : kGrid[row]) {
      if (led == kNoLed) continue;
      ++at;
      const bool lit = row < 6 - m;
      level_[led] = lit ? 255 : 0;
      const Rgb colour = !lit ? background(audio_) : many ? wheel(at) : foreground(audio_);
      frame_.set(led, entry(colour, b));
    }
  }
}

void LightEngine::mouse_columns(const LightEffectRecord& r) {
  // Silence gives 8 and no lit column; a mean t of 300 gives 4 and lights columns 0 to 3.
  const int m = mean_quiet(bands_.data(), kMouseBands) * 8 / kQuietFull;
  colour_position_ = step(r[light_record::kDirection], kWheelCycle, colour_position_, m);
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  int at = colour_position_;
  for (int c = 0; c < 7; ++c) {
    at += 9;
    for (std::uint8_t led : kColumns[c]) {
      if (led == kNoLed) continue;
      if (c < 8 - m) {
        level_[led] = 255;
        // Stored only while the LED is lit, so it fades out in its last colour although the wheel
        // moves on.
        hue_[led] = static_cast<std::uint8_t>(at);
      } else {
        level_[led] = fade_step(level_[led], kQuickFade);
      }
      frame_.set(led, entry(wheel(hue_[led]), scale(b, level_[led])));
    }
  }
}

void LightEngine::mouse_ripple(const LightEffectRecord& r) {
  const int dir = r[light_record::kDirection];
  const bool many = many_colours(audio_);
  // Draws the planes as they stand, before the move below. In multi-colour each set bit advances
  // the wheel by one, so an LED set in several planes keeps the last colour.
  for (const auto& plane : mouse_planes_) {
    for (int c = 0; c < 7; ++c) {
      for (int row = 0; row < 3; ++row) {
        const std::uint8_t led = kColumns[c][row];
        if ((plane[static_cast<std::size_t>(c)] & (1u << row)) == 0 || led == kNoLed) continue;
        level_[led] = 255;
        if (many) {
          colour_position_ = step(dir, kWheelCycle, colour_position_, 1);
          hue_[led] = colour_position_;
        }
      }
    }
  }
  // Planes A and B move down, C and D up; A and D take their right neighbour, B and C their left.
  const auto old = mouse_planes_;
  // Reading from the copy matters for planes B and C, which take from column c - 1: in place, a
  // bit would run through all columns in one pass. A bit moves within its column and also passes
  // sideways, so 0x02 in column 0 of plane B becomes 0x01 in column 0 and 0x02 in column 1. Bits
  // that leave the three rows or seven columns are dropped, which ends a ripple.
  for (std::size_t p = 0; p < old.size(); ++p) {
    const bool down = p < 2;
    const bool from_right = p == 0 || p == 3;
    for (std::size_t c = 0; c < 7; ++c) {
      const std::uint8_t self = old[p][c];
      const std::uint8_t moved =
          down ? static_cast<std::uint8_t>(self >> 1) : static_cast<std::uint8_t>(self << 1);
      std::uint8_t next = 0;
      if (from_right && c + 1 < 7) next = old[p][c + 1];
      if (!from_right && c > 0) next = old[p][c - 1];
      mouse_planes_[p][c] = static_cast<std::uint8_t>((moved | next) & kRowBits);
    }
  }
  const std::uint8_t b = brightness_level(r[light_record::kBrightness]);
  for (std::uint8_t led : kRippleFadeOrder) {
    // The level only serves as a timer here: the colour stays at the full set brightness until the
    // level falls to 2, then the background replaces it.
    level_[led] = fade_step(level_[led], kMouseRippleAudioMode);
    hue_[led] = static_cast<std::uint8_t>((hue_[led] + 2) % kWheelCycle);
    const Rgb colour = level_[led] <= 2 ? background(audio_)
                       : many           ? wheel(hue_[led])
                                        : foreground(audio_);
    frame_.set(led, entry(colour, b));
  }
}

}  // namespace zova::lighting
