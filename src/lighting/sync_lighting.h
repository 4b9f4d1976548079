#pragma once
// Synchronised lighting: one common effect with shared parameters, stepped in lockstep for every
// device in the group. The owner's thread calls pass() with the frames of the flagged devices;
// the effect's result goes into every entry of each of them.

#include <cstdint>
#include <mutex>
#include <span>

#include "lighting/light_clock.h"
#include "lighting/light_engine.h"
#include "lighting/light_frame.h"
#include "records/device_records.h"

namespace zova::lighting {

enum class SyncEffect { kNone, kSpectrum, kBreathing, kStatic, kFlash, kOff };

// The common effect a kind's mode index stands for in synchronised lighting (kNone for the modes
// that have none).
SyncEffect sync_effect_of(DeviceKind kind, int mode);
// The kind's mode index for a common effect, -1 for kNone.
int sync_effect_mode(DeviceKind kind, SyncEffect effect);

class SyncLighting {
 public:
  explicit SyncLighting(const Clock& clock) : clock_(clock) {}

  // The shared effect and parameters (brightness, speed, direction, multi-colour and colour of
  // `shared`); the effect's state restarts.
  void set_shared(SyncEffect effect, const LightEffectRecord& shared);
  SyncEffect effect() const;

  // Counts ticks; when the shared speed says so, steps the effect once and writes the result into
  // every entry of every frame. True when it stepped.
  bool pass(std::span<LightFrame* const> frames);
  std::int64_t next_tick_due_us() const;
  // The entry the last step produced.
  std::uint32_t current_entry() const;

 private:
  std::uint32_t step_effect();

  const Clock& clock_;
  mutable std::mutex lock_;
  SyncEffect effect_ = SyncEffect::kNone;
  LightEffectRecord shared_{};
  TickCounter ticks_;
  int tick_count_ = 0;
  std::uint8_t position_ = 0;
  std::uint8_t colour_position_ = 0;
  bool blink_on_ = true;
  std::int64_t blink_changed_ms_ = 0;
  std::uint32_t current_ = 0;
};

}  // namespace zova::lighting
