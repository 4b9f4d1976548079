/*
 * Resizes and fills the frame with relaxed stores of whole entries, telling the listener once per
 * call, whereas set() does so for each changed entry.
 */
#include "lighting/light_frame.h"

#include <algorithm>

namespace zova::lighting {

void LightFrame::resize(int entries) {
  size_.store(std::clamp(entries, 0, kMaxEntries), std::memory_order_relaxed);
  for (auto& entry : entries_) entry.store(0, std::memory_order_relaxed);
  changed();
}

void LightFrame::fill(std::uint32_t packed) {
  const int n = size();
  for (int i = 0; i < n; ++i)
    entries_[static_cast<std::size_t>(i)].store(packed, std::memory_order_relaxed);
  changed();
}

}  // namespace zova::lighting
