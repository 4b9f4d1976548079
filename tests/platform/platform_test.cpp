/*
 * Checks the debug line ring, the data folder lookups, the manual-reset event and the worker
 * thread that is stopped through such an event. The ring and the environment belong to the whole
 * process, so tests clear or restore them, and scratch folders carry the process id to keep
 * parallel runs apart. The event is watched in two ways, by waiting on it and by polling its
 * descriptor, and both must agree with its state. Time limits are set well apart from the waits
 * they judge, so a slow machine still passes.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "platform/stop_event.h"
#include "platform/worker.h"

namespace zova {
namespace {

using namespace std::chrono_literals;

TEST(DebugSink, KeepsLinesInOrderAndDropsTheOldestPastCapacity) {
  clear_debug_lines();
  for (size_t i = 0; i < kDebugRingCapacity + 3; ++i) debug_line("line " + std::to_string(i));
  auto lines = debug_lines();
  ASSERT_EQ(lines.size(), kDebugRingCapacity);
  EXPECT_EQ(lines.front(), "line 3");
  EXPECT_EQ(lines.back(), "line " + std::to_string(kDebugRingCapacity + 2));
}

TEST(Paths, UserFolderIsCreatedBelowTheOverriddenRoot) {
  auto root = std::filesystem::temp_directory_path() / ("zova-paths-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  setenv("ZOVA_DATA_HOME", root.c_str(), 1);
  auto dir = user_data_dir("keyboard");
  // Unset before the checks, so later tests in this process do not see the override.
  unsetenv("ZOVA_DATA_HOME");
  EXPECT_EQ(dir, root / "AT42 ZOVA" / "keyboard");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::filesystem::remove_all(root);
}

TEST(Paths, ShippedDataBesideTheProgramOrInstalledUnderShare) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zova-shipped-" + std::to_string(getpid()));
  fs::remove_all(root);
  // An installed tree: <prefix>/bin/zova and <prefix>/share/at42-zova/skin.
  fs::create_directories(root / "prefix" / "bin");
  fs::create_directories(root / "prefix" / "share" / "at42-zova" / "skin");
  // A build folder: the data folders beside the program.
  fs::create_directories(root / "build" / "skin");
  // A second skin folder lower down, which must not win over the one directly beside the program.
  fs::create_directories(root / "build" / "share" / "at42-zova" / "skin");
  // Nothing anywhere.
  fs::create_directories(root / "bare" / "bin");

  // The argument is the program's own folder. From bin the answer is the share folder next to it;
  // with no skin in either place the program's folder comes back unchanged.
  EXPECT_EQ(shipped_data_dir(root / "prefix" / "bin"), root / "prefix" / "share" / "at42-zova");
  EXPECT_EQ(shipped_data_dir(root / "build"), root / "build");
  EXPECT_EQ(shipped_data_dir(root / "bare" / "bin"), root / "bare" / "bin");
  fs::remove_all(root);
}

TEST(ManualResetEvent, StaysSetUntilResetAndWakesWaiters) {
  ManualResetEvent event;
  EXPECT_FALSE(event.wait_for(5ms));
  // The set may come before or after the wait below begins; as the event stays set, both orders
  // pass.
  std::thread setter([&] { event.set(); });
  EXPECT_TRUE(event.wait_for(2000ms));
  setter.join();
  EXPECT_TRUE(event.wait_for(0ms));  // manual reset: still set
  event.reset();
  EXPECT_FALSE(event.is_set());
}

// Whether `fd` polls readable within `wait`.
bool readable(int fd, std::chrono::milliseconds wait) {
  pollfd entry{fd, POLLIN, 0};
  // poll also returns 1 for an error or hang-up alone, so POLLIN is checked separately.
  return ::poll(&entry, 1, static_cast<int>(wait.count())) == 1 && (entry.revents & POLLIN);
}

// After each step, the descriptor must poll readable exactly while the event is set.
// The times this thread gave up the processor of its own accord (each sleep is one).
long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST(ManualResetEvent, AWaitOfNoTimeOnlyLooks) {
  ManualResetEvent event;
  const long before = VoluntarySwitches();
  int seen_set = 0;
  // If each of these waits slept, the count would rise by about 200; the limit of 20 leaves room
  // for unrelated switches.
  for (int i = 0; i < 200; ++i) seen_set += event.wait_for(0ms) ? 1 : 0;
  // A timed wait that is already over still puts the thread to sleep once each time.
  EXPECT_LT(VoluntarySwitches() - before, 20);
  EXPECT_EQ(seen_set, 0);
  event.set();
  EXPECT_TRUE(event.wait_for(0ms));
  EXPECT_TRUE(event.wait_for(-5ms));
}

TEST(ManualResetEvent, ItsDescriptorPollsReadableExactlyWhileSet) {
  struct Step {
    const char* what;
    void (ManualResetEvent::*act)();
    bool set;
  };
  // The repeated steps catch an event that counts: after two sets, a single reset must leave the
  // descriptor unreadable.
  const Step steps[] = {
      {"set", &ManualResetEvent::set, true},
      {"set again", &ManualResetEvent::set, true},
      {"reset", &ManualResetEvent::reset, false},
      {"reset again", &ManualResetEvent::reset, false},
      {"set after reset", &ManualResetEvent::set, true},
  };
  ManualResetEvent event;
  const int fd = event.wait_fd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(readable(fd, 0ms)) << "new event";
  for (const Step& step : steps) {
    (event.*step.act)();
    EXPECT_EQ(readable(fd, 0ms), step.set) << step.what;
    EXPECT_EQ(event.wait_fd(), fd) << step.what;  // one descriptor for the event's life
  }
  // Polling never clears it: only reset() does.
  EXPECT_TRUE(readable(fd, 0ms));
}

TEST(ManualResetEvent, ADescriptorAskedForAfterTheSetIsReadableAtOnce) {
  ManualResetEvent event;
  event.set();
  EXPECT_TRUE(readable(event.wait_fd(), 0ms));
}

TEST(ManualResetEvent, SetWakesAThreadPollingItsDescriptor) {
  ManualResetEvent event;
  const int fd = event.wait_fd();
  ASSERT_GE(fd, 0);
  std::thread setter([&] {
    // Gives the main thread time to be inside poll before the set, so a real wake-up is tested.
    std::this_thread::sleep_for(50ms);
    event.set();
  });
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(readable(fd, 10000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5000ms);
  setter.join();
}

TEST(Worker, StopsPromptlyWhenTheBodyWaitsOnItsEvent) {
  Worker worker;
  // A stop noticed only when a wait runs out could take up to 1000 ms, so the 500 ms limit below
  // shows that stop() wakes the body.
  ASSERT_TRUE(worker.start([](const ManualResetEvent& stop) {
    while (!stop.wait_for(1000ms)) {
    }
  }));
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(worker.stop(1000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
  EXPECT_FALSE(worker.running());
}

TEST(Worker, IsDetachedWhenItDoesNotStopInTime) {
  // Shared with the thread by value, because the detached thread may still be using the event
  // after this test has returned.
  auto release = std::make_shared<ManualResetEvent>();
  Worker worker;
  worker.start([release](const ManualResetEvent&) { release->wait_for(5000ms); });
  // The body ignores its stop event, so 50 ms pass in vain: stop() reports false, yet the worker
  // no longer counts as running.
  EXPECT_FALSE(worker.stop(50ms));
  EXPECT_FALSE(worker.running());
  release->set();  // lets the detached thread finish on its own
}

}  // namespace
}  // namespace zova
