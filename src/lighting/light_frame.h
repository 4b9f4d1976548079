#pragma once
// The light frame: one entry per key or LED, each a whole 32-bit atomic word
// (R | G << 8 | B << 16 | level << 24), so a reader on another thread always sees whole entries.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "lighting/light_tables.h"
#include "records/device_records.h"

namespace zova::lighting {

class LightFrame {
 public:
  int size() const { return size_.load(std::memory_order_relaxed); }
  // Sets the number of entries (0..170) and clears every entry.
  void resize(int entries);
  // Indices outside the frame are ignored (set) or read as 0 (get).
  void set(int index, std::uint32_t packed) {
    if (index < 0 || index >= size()) return;
    if (entries_[static_cast<std::size_t>(index)].exchange(packed, std::memory_order_relaxed) !=
        packed) {
      changed();
    }
  }
  std::uint32_t get(int index) const {
    if (index < 0 || index >= size()) return 0;
    return entries_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
  }
  FrameEntry entry(int index) const { return unpack_frame_entry(get(index)); }
  void fill(std::uint32_t packed);
  // Called on the writing thread whenever an entry takes a new value, the frame is resized or
  // filled; set once, before other threads use the frame.
  void set_change_listener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  std::array<std::atomic<std::uint32_t>, kMaxEntries> entries_{};
  std::atomic<int> size_{0};
  std::function<void()> listener_;
  void changed() const {
    if (listener_) listener_();
  }
};

}  // namespace zova::lighting
