#pragma once
// Orders of key indices that the keyboard effects walk, all derived from the key matrix so they
// follow the real layout. Built once, read-only afterwards.

#include <array>
#include <cstdint>
#include <vector>

#include "lighting/light_tables.h"

namespace zova::lighting {

inline constexpr int kRingCount = 12;
inline constexpr int kRingWidth = 12;
inline constexpr int kRowOrderRows = 52;
inline constexpr int kRowOrderWidth = 12;
inline constexpr int kShowcasePathLength = 16;

struct MatrixCell {
  int column = -1;  // -1: the key is not in the matrix
  int row = -1;
};

struct KeyboardLayout {
  // Matrix position of every key index.
  std::array<MatrixCell, kMaxEntries> cell_of_key{};
  // A spiral walk over columns 1..21, from the top right corner leftwards and inwards, keeping
  // only keys below 126.
  std::vector<std::uint8_t> spiral;
  // Ring k: the keys whose column is k columns away from the centre key 51's column (the
  // outermost ring also takes the last column); kNoKey fills the rest.
  std::array<std::array<std::uint8_t, kRingWidth>, kRingCount> rings{};
  // Per column: the starting twinkle phase of rows 0..5, then the column's starting hue.
  std::array<std::array<std::uint8_t, 7>, kMatrixColumns> column_phase{};
  // The keys below 126 row by row, alternating direction (a snake), for the chase head.
  std::vector<std::uint8_t> chase;
  // Rain down: row p holds one key per lane (every second column); a lane's drop falls through
  // the six rows once every 52 positions, the lanes staggered.
  std::array<std::array<std::uint8_t, kRowOrderWidth>, kRowOrderRows> row_order{};
  // The keys below 126 in a fixed scattered order, for rain.
  std::vector<std::uint8_t> random_order;
  // The showcase's two paths: row 1 left to right and row 3 right to left.
  std::array<std::array<std::uint8_t, kShowcasePathLength>, 2> showcase_paths{};
};

const KeyboardLayout& keyboard_layout();

}  // namespace zova::lighting
