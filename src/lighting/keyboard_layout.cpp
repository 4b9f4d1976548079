/*
 * Turns the key matrix into the fixed key orders that effects step through. Each builder fills one
 * part of a single KeyboardLayout by asking matrix_key for the key at a column and row.
 * keyboard_layout() runs the builders on its first call and hands out the same constant object
 * from then on. build_rings reads the cells that build_cells stored, so build_cells has to come
 * first.
 */
#include "lighting/keyboard_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <numeric>

namespace zova::lighting {
namespace {

constexpr int kCentreKey = 51;

bool walkable(std::uint8_t key) {
  return key < kMatrixKeyLimit;
}

void build_cells(KeyboardLayout& l) {
  for (int c = 0; c < kMatrixColumns; ++c) {
    for (int r = 0; r < kMatrixRows; ++r) {
      const std::uint8_t key = matrix_key(c, r);
      if (key < kMaxEntries) l.cell_of_key[key] = {c, r};
    }
  }
}

void build_spiral(KeyboardLayout& l) {
  int left = 1, right = 21, top = 0, bottom = kMatrixRows - 1;
  auto take = [&](int c, int r) {
    const std::uint8_t key = matrix_key(c, r);
    if (walkable(key)) l.spiral.push_back(key);
  };
  while (left <= right && top <= bottom) {
    for (int c = right; c >= left; --c) take(c, top);
    for (int r = top + 1; r <= bottom; ++r) take(left, r);
    // Skipped when one row is left, which the top pass already covered; without the test its keys
    // would be listed twice. The column test below does the same for a single column.
    if (top < bottom) {
      for (int c = left + 1; c <= right; ++c) take(c, bottom);
    }
    if (left < right) {
      for (int r = bottom - 1; r > top; --r) take(right, r);
    }
    ++left, --right, ++top, --bottom;
  }
}

void build_rings(KeyboardLayout& l) {
  for (auto& ring : l.rings) ring.fill(kNoKey);
  std::array<std::size_t, kRingCount> used{};
  // Needs cell_of_key to be filled already; before that the column would still read -1 and shift
  // every ring.
  const int centre = l.cell_of_key[kCentreKey].column;
  for (int c = 0; c < kMatrixColumns; ++c) {
    const auto k = static_cast<std::size_t>(std::min(std::abs(c - centre), kRingCount - 1));
    for (int r = 0; r < kMatrixRows; ++r) {
      const std::uint8_t key = matrix_key(c, r);
      // Two columns of six rows fill the 12 slots of a ring. The outermost ring can be offered
      // more, and keys found after it is full are dropped.
      if (key == kNoKey || used[k] == kRingWidth) continue;
      l.rings[k][used[k]++] = key;
    }
  }
}

void build_column_phase(KeyboardLayout& l) {
  for (int c = 0; c < kMatrixColumns; ++c) {
    auto& column = l.column_phase[static_cast<std::size_t>(c)];
    for (int r = 0; r < kMatrixRows; ++r) {
      // Phases step by 8 per column and 24 per row: column 2, row 3 gives 16 + 72 = 88 before the
      // wrap at kWheelCycle.
      column[static_cast<std::size_t>(r)] =
          static_cast<std::uint8_t>((8 * c + 24 * r) % kWheelCycle);
    }
    column[6] = static_cast<std::uint8_t>((8 * c) % kWheelCycle);
  }
}

void build_chase(KeyboardLayout& l) {
  for (int r = 0; r < kMatrixRows; ++r) {
    for (int i = 0; i < kMatrixColumns; ++i) {
      const int c = r % 2 == 0 ? i : kMatrixColumns - 1 - i;
      const std::uint8_t key = matrix_key(c, r);
      if (walkable(key)) l.chase.push_back(key);
    }
  }
}

void build_row_order(KeyboardLayout& l) {
  for (int p = 0; p < kRowOrderRows; ++p) {
    for (int lane = 0; lane < kRowOrderWidth; ++lane) {
      // Lane 0 shows row 0 at p = 0, lane 1 starts at 13 and reaches row 0 at p = 39. Lane 4
      // starts at 52, which wraps to 0, so it falls together with lane 0.
      const int row = (p + 13 * lane) % kRowOrderRows;
      const std::uint8_t key = row < kMatrixRows ? matrix_key(2 * lane, row) : kNoKey;
      l.row_order[static_cast<std::size_t>(p)][static_cast<std::size_t>(lane)] =
          walkable(key) ? key : kNoKey;
    }
  }
}

void build_random_order(KeyboardLayout& l) {
  // A stride prime to the count visits every key once, each far from the one before.
  std::vector<std::uint8_t> keys;
  for (int c = 0; c < kMatrixColumns; ++c)
    for (int r = 0; r < kMatrixRows; ++r)
      if (walkable(matrix_key(c, r))) keys.push_back(matrix_key(c, r));
  const std::size_t n = keys.size();
  std::size_t stride = 37;
  while (std::gcd(stride, n) != 1) ++stride;
  for (std::size_t i = 0; i < n; ++i) l.random_order.push_back(keys[(i * stride) % n]);
}

void build_showcase_paths(KeyboardLayout& l) {
  for (std::size_t i = 0; i < kShowcasePathLength; ++i) {
    const int c = 2 + static_cast<int>(i);
    l.showcase_paths[0][i] = matrix_key(c, 1);
    l.showcase_paths[1][i] = matrix_key(kMatrixColumns - 1 - static_cast<int>(i) - 2, 3);
  }
}

}  // namespace

const KeyboardLayout& keyboard_layout() {
  static const KeyboardLayout layout = [] {
    KeyboardLayout l;
    build_cells(l);
    build_spiral(l);
    build_rings(l);
    build_column_phase(l);
    build_chase(l);
    build_row_order(l);
    build_random_order(l);
    build_showcase_paths(l);
    return l;
  }();
  return layout;
}

}  // namespace zova::lighting
