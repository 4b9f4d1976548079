#pragma once
// Time and chance for the light effects, both injectable so tests can step time and fix the
// random numbers. Effects count ticks of 15.625 ms (the tick the effect speeds were tuned to)
// from a monotonic clock, whatever the clock's own resolution.

#include <cstdint>

namespace zova::lighting {

inline constexpr std::int64_t kTickMicros = 15625;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in microseconds.
  virtual std::int64_t now_us() const = 0;
  std::int64_t now_ms() const { return now_us() / 1000; }
};

class SteadyClock final : public Clock {
 public:
  std::int64_t now_us() const override;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::uint32_t next() = 0;
  // A number in 0..n-1 (0 when n is not positive).
  int below(int n);
};

// A small xorshift generator: fast, allocation-free, good enough for sparkles.
class XorShiftRandom final : public RandomSource {
 public:
  explicit XorShiftRandom(std::uint32_t seed);
  std::uint32_t next() override;

 private:
  std::uint32_t state_;
};

// Counts whole ticks of a monotonic clock. The first call starts the count at 0.
class TickCounter {
 public:
  // Ticks completed since the previous call.
  int advance(std::int64_t now_us);
  // When the n-th tick from now completes (meaningful after the first advance).
  std::int64_t next_due_us(int n = 1) const { return origin_us_ + (counted_ + n) * kTickMicros; }
  bool started() const { return started_; }
  void restart() { started_ = false; }

 private:
  bool started_ = false;
  std::int64_t origin_us_ = 0;
  std::int64_t counted_ = 0;
};

}  // namespace zova::lighting
