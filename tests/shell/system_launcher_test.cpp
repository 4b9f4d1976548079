// The launcher of the desktop settings and the on-screen keyboard: PATH lookup without a shell,
// fixed argument lists, one on-screen keyboard, a message when nothing is installed.

#include "shell/routing/system_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zova::shell {
namespace {

namespace fs = std::filesystem;

// Each test gets a new folder with scripts in bin and one log they append to. Tests hand that bin
// folder over as the search path, so programs installed on the machine cannot be picked by
// mistake.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share this path, so TearDown has to remove it or the next test would find old log lines.
    dir_ = fs::temp_directory_path() / ("zova_launcher_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
    log_ = dir_ / "log.txt";
  }
  void TearDown() override {
    // With an error code remove_all reports failure instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A program that writes each argument on a line of the log, then sleeps `seconds`.
  void Script(const std::string& name, int seconds) {
    const fs::path p = dir_ / "bin" / name;
    std::ofstream o(p);
    // The quoted "$@" keeps an argument with spaces on one line. The line "run" follows the
    // arguments and comes before the sleep, so it tells that the arguments are complete without
    // waiting for the script to end.
    o << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log_.string()
      << "'; done\necho run >> '" << log_.string() << "'\nsleep " << seconds << "\n";
    // Closing flushes the text and must come before the start: Linux refuses to execute a file
    // that is still open for writing.
    o.close();
    ::chmod(p.c_str(), 0755);
  }
  std::string Log() {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Polls up to 300 times at 10 ms, about three seconds, because the script writes the log in its
  // own time after the launch has returned.
  bool WaitForLog(const std::string& want) {
    for (int i = 0; i < 300; ++i) {
      if (Log().find(want) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  fs::path dir_;
  fs::path log_;
};

TEST_F(LauncherTest, FindsProgramsOnlyInAbsolutePathFolders) {
  Script("zova-prog", 0);
  const std::string bin = (dir_ / "bin").string();
  // A folder that does not exist is passed over and the search goes on with the next entry.
  EXPECT_EQ(find_on_path("zova-prog", "/nonexistent:" + bin), bin + "/zova-prog");
  EXPECT_EQ(find_on_path("zova-prog", "/nonexistent"), "");
  EXPECT_EQ(find_on_path("bin/zova-prog", dir_.string()), "");  // no paths, names only
  EXPECT_EQ(find_on_path("../bin/zova-prog", bin), "");
  EXPECT_EQ(find_on_path("", bin), "");
  // A relative PATH entry (the current folder) is not searched.
  const fs::path old = fs::current_path();
  // The current folder now holds zova-prog, so an empty result shows that neither the empty entry
  // nor the "." in ":." was searched.
  fs::current_path(dir_ / "bin");
  EXPECT_EQ(find_on_path("zova-prog", ":."), "");
  // The working folder belongs to the whole process, and TearDown is about to remove this one.
  fs::current_path(old);
  // Not executable: not found.
  std::ofstream(dir_ / "bin" / "plain") << "x";
  EXPECT_EQ(find_on_path("plain", bin), "");
}

TEST_F(LauncherTest, ArgumentsReachTheProgramAsTheyStand) {
  Script("zova-settings", 0);
  SystemLauncher launcher(
      [](LaunchTarget) {
        // The first candidate is not in the folder, so a start proves that the launcher went on to
        // the second.
        return std::vector<LaunchCommand>{{"zova-missing"},
                                          {"zova-settings", "mouse; echo x", "$HOME"}};
      },
      (dir_ / "bin").string());
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kMouseSettings), LaunchResult::kStarted);
  ASSERT_TRUE(WaitForLog("run"));
  EXPECT_EQ(Log(), "mouse; echo x\n$HOME\nrun\n");  // no shell expanded or split anything
}

TEST_F(LauncherTest, NothingInstalledIsReported) {
  SystemLauncher launcher([](LaunchTarget) { return std::vector<LaunchCommand>{{"zova-none"}}; },
                          (dir_ / "bin").string());
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kKeyboardSettings), LaunchResult::kNotInstalled);
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kOnScreenKeyboard), LaunchResult::kNotInstalled);
  // A launch that found no program must not leave a keyboard counted as running.
  EXPECT_FALSE(launcher.OnScreenKeyboardRunning());
}

TEST_F(LauncherTest, OneOnScreenKeyboardAtATime) {
  // Named after this process, so a keyboard left running by an earlier run of the test (it
  // sleeps a second) is not taken for ours.
  const std::string name = "osk-" + std::to_string(::getpid());
  Script(name, 1);
  SystemLauncher launcher([name](LaunchTarget) { return std::vector<LaunchCommand>{{name}}; },
                          (dir_ / "bin").string());
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kOnScreenKeyboard), LaunchResult::kStarted);
  EXPECT_TRUE(launcher.OnScreenKeyboardRunning());
  // The script still sleeps its one second here, so this second request meets a live keyboard.
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kOnScreenKeyboard), LaunchResult::kAlreadyRunning);
  ASSERT_TRUE(WaitForLog("run"));
  EXPECT_EQ(Log(), "run\n");  // started once
  // Once it has ended it may be started again.
  for (int i = 0; i < 400 && launcher.OnScreenKeyboardRunning(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above waits up to four seconds for a script that sleeps one.
  EXPECT_FALSE(launcher.OnScreenKeyboardRunning());
  EXPECT_EQ(launcher.LaunchNow(LaunchTarget::kOnScreenKeyboard), LaunchResult::kStarted);
  EXPECT_TRUE(WaitForLog("run\nrun\n"));
}

TEST_F(LauncherTest, LaunchRunsOnItsOwnThreadAndReports) {
  Script("zova-kbd", 0);
  SystemLauncher launcher(
      [](LaunchTarget) {
        return std::vector<LaunchCommand>{{"zova-kbd", "keyboard"}};
      },
      (dir_ / "bin").string());
  // Atomic because the callback writes them on another thread while this one polls. A negative
  // result means that no report has come yet.
  std::atomic<int> result{-1};
  std::atomic<bool> other_thread{false};
  const auto caller = std::this_thread::get_id();
  launcher.Launch(LaunchTarget::kKeyboardSettings, [&](LaunchTarget, LaunchResult r) {
    // Stored before the result: the wait below ends on the result, and by then this flag must
    // already be set.
    other_thread = std::this_thread::get_id() != caller;
    result = static_cast<int>(r);
  });
  for (int i = 0; i < 300 && result < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(result, static_cast<int>(LaunchResult::kStarted));
  EXPECT_TRUE(other_thread);
  EXPECT_TRUE(WaitForLog("keyboard\nrun"));
}

TEST(LauncherDefaults, CandidatesAreFixedCommands) {
  for (LaunchTarget t : {LaunchTarget::kMouseSettings, LaunchTarget::kKeyboardSettings,
                         LaunchTarget::kOnScreenKeyboard}) {
    const auto commands = default_launch_commands(t);
    ASSERT_FALSE(commands.empty());
    for (const auto& c : commands) {
      ASSERT_FALSE(c.empty());
      // The PATH lookup takes bare names, so a candidate with a slash could never be found.
      EXPECT_EQ(c[0].find('/'), std::string::npos);
    }
  }
  EXPECT_EQ(default_launch_commands(LaunchTarget::kMouseSettings)[0],
            (LaunchCommand{"gnome-control-center", "mouse"}));
  EXPECT_EQ(default_launch_commands(LaunchTarget::kOnScreenKeyboard)[0],
            (LaunchCommand{"onboard"}));
}

}  // namespace
}  // namespace zova::shell
