#pragma once
// A clock the test moves by hand and a random source that plays back a script.

#include <cstdint>
#include <vector>

#include "lighting/light_clock.h"

namespace zova::test {

class FakeClock final : public lighting::Clock {
 public:
  std::int64_t now_us() const override { return now_; }
  void set_ms(std::int64_t ms) { now_ = ms * 1000; }
  void advance_us(std::int64_t us) { now_ += us; }
  void advance_ms(std::int64_t ms) { now_ += ms * 1000; }

 private:
  std::int64_t now_ = 1'000'000;
};

class ScriptedRandom final : public lighting::RandomSource {
 public:
  explicit ScriptedRandom(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
  std::uint32_t next() override {
    const std::uint32_t v = values_[at_ % values_.size()];
    ++at_;
    return v;
  }

 private:
  std::vector<std::uint32_t> values_;
  std::size_t at_ = 0;
};

}  // namespace zova::test
