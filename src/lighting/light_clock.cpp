/*
 * Supplies light effects with monotonic time, pseudo-random numbers and a count of whole ticks.
 */
#include "lighting/light_clock.h"

#include <chrono>

namespace zova::lighting {

std::int64_t SteadyClock::now_us() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int RandomSource::below(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(next() % static_cast<std::uint32_t>(n));
}

// Xorshift maps zero to zero for good, so a zero seed is replaced.
XorShiftRandom::XorShiftRandom(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}

std::uint32_t XorShiftRandom::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

int TickCounter::advance(std::int64_t now_us) {
  if (!started_) {
    started_ = true;
    origin_us_ = now_us;
    counted_ = 0;
    return 0;
  }
  // Counting from the origin keeps fractions: calls at 20000 and 32000 us after it return 1 each.
  const std::int64_t total = (now_us - origin_us_) / kTickMicros;
  if (total <= counted_) return 0;
  const auto added = total - counted_;
  counted_ = total;
  // Ticks beyond 1000 are dropped, since counted_ has already caught up.
  return added > 1000 ? 1000 : static_cast<int>(added);
}

}  // namespace zova::lighting
