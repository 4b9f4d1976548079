// Sleeping until the HID interfaces may have changed: what ends the sleep, what it returns, and
// when it cannot sleep at all.

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/hid/hid_backend.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A backend with no interfaces that tells `count` (when given) but has no descriptor to wake on.
class NoDescriptorBackend : public HidBackend {
 public:
  explicit NoDescriptorBackend(std::optional<uint64_t> count) : count_(count) {}
  bool owns(std::string_view) const override { return false; }
  bool enumerate(std::vector<std::string>&) override { return true; }
  std::unique_ptr<HidConnection> open(std::string_view, bool, bool, bool,
                                      HidOpenError& error) override {
    error = HidOpenError::not_found;
    return nullptr;
  }
  std::optional<uint64_t> change_count() override { return count_; }

 private:
  std::optional<uint64_t> count_;
};

struct Case {
  const char* what;
  std::function<void()> act;
  HidChangeWait expected;
};

class HidChangeWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(wake_, 0);
    use({bus_});
  }
  void TearDown() override {
    set_hid_backends({hidraw_backend()});
    ::close(wake_);
  }
  // The backends, with nothing pending.
  void use(std::vector<std::shared_ptr<HidBackend>> backends) {
    set_hid_backends(std::move(backends));
    settle();
  }
  // Counts what is pending and takes the wake back.
  void settle() {
    hid_change_count();
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(wake_, &count, sizeof count);
  }
  void ring_wake() {
    const uint64_t one = 1;
    ASSERT_EQ(::write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }
  void plug(const std::string& name) {
    ASSERT_TRUE(bus_->plug(
        name, std::make_shared<sim::SimHidInterface>(sim::control_interface_layout(0x5055))));
  }

  // What ends a sleep, in an order that works on one bus (the unplug takes out the plug).
  std::vector<Case> sleep_enders() {
    return {
        {"a plug", [this] { plug("kb"); }, HidChangeWait::may_have_changed},
        {"an unplug", [this] { bus_->unplug("kb"); }, HidChangeWait::may_have_changed},
        {"a new list of backends",
         [this] {
           set_hid_backends({bus_, std::make_shared<sim::SimBus>()});
         },
         HidChangeWait::may_have_changed},
        {"the wake descriptor", [this] { ring_wake(); }, HidChangeWait::woken},
        {"the wake descriptor beside a plug",
         [this] {
           plug("mouse");
           ring_wake();
         },
         HidChangeWait::woken},
    };
  }

  std::shared_ptr<sim::SimBus> bus_ = std::make_shared<sim::SimBus>();
  int wake_ = -1;
};

TEST_F(HidChangeWaitTest, WhatComesDuringTheSleepEndsItAtOnce) {
  for (const Case& c : sleep_enders()) {
    std::thread actor([&] {
      std::this_thread::sleep_for(50ms);
      c.act();
    });
    const Clock::time_point begin = Clock::now();
    const HidChangeWait result = wait_for_hid_change(wake_, 10000ms);
    const Clock::duration slept = Clock::now() - begin;
    actor.join();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_LT(slept, 5000ms) << c.what;
    settle();
  }
}

// A change stays pending until hid_change_count() counts it, however often the wait looks.
TEST_F(HidChangeWaitTest, WhatCameBeforeTheSleepEndsItUntilCounted) {
  for (const Case& c : sleep_enders()) {
    c.act();
    for (int look = 0; look < 2; ++look) {
      const Clock::time_point begin = Clock::now();
      EXPECT_EQ(wait_for_hid_change(wake_, 10000ms), c.expected) << c.what << ", look " << look;
      EXPECT_LT(Clock::now() - begin, 5000ms) << c.what;
    }
    settle();
    EXPECT_EQ(wait_for_hid_change(wake_, 0ms), HidChangeWait::timed_out) << c.what << ", counted";
  }
}

TEST_F(HidChangeWaitTest, NothingPendingSleepsTheWholeTimeOut) {
  const Clock::time_point begin = Clock::now();
  EXPECT_EQ(wait_for_hid_change(wake_, 100ms), HidChangeWait::timed_out);
  EXPECT_GE(Clock::now() - begin, 90ms);
  EXPECT_EQ(wait_for_hid_change(-1, 0ms), HidChangeWait::timed_out);
}

// A backend that cannot wake a waiter, with or without a count of its own, alone or beside one
// that can: the caller must look on a timer instead.
TEST_F(HidChangeWaitTest, ABackendWithoutADescriptorMeansNoSleep) {
  const struct {
    const char* what;
    std::vector<std::shared_ptr<HidBackend>> backends;
  } lists[] = {
      {"counts, alone", {std::make_shared<NoDescriptorBackend>(7)}},
      {"blind, alone", {std::make_shared<NoDescriptorBackend>(std::nullopt)}},
      {"counts, after the bus", {bus_, std::make_shared<NoDescriptorBackend>(7)}},
      {"blind, before the bus", {std::make_shared<NoDescriptorBackend>(std::nullopt), bus_}},
  };
  for (const auto& list : lists) {
    use(list.backends);
    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(wait_for_hid_change(wake_, 10000ms), HidChangeWait::cannot_wait) << list.what;
    EXPECT_LT(Clock::now() - begin, 5000ms) << list.what;
  }
}

}  // namespace
}  // namespace zova
