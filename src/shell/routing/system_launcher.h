#pragma once
// Starts the desktop's mouse or keyboard settings and the on-screen keyboard.
//
// Each target has a fixed list of candidate programs with fixed arguments; the first one found on
// PATH is started directly (posix_spawn, no shell, nothing from outside put into the command
// line). The start runs on a short-lived thread of its own, which then waits for the program to
// end so that no zombie is left behind. Only one on-screen keyboard is started: while one that
// we started (or any process named like a candidate) runs, another request does nothing.
//
// Qt-free; the result reaches the caller through a callback on the launcher's thread.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zova::shell {

enum class LaunchTarget { kMouseSettings, kKeyboardSettings, kOnScreenKeyboard };

enum class LaunchResult {
  kStarted,
  kNotInstalled,    // no candidate program on PATH
  kAlreadyRunning,  // on-screen keyboard only
  kFailed,          // found but could not be started
};

// argv of one candidate: argv[0] is the program name looked up on PATH.
using LaunchCommand = std::vector<std::string>;

// The candidates of a target, in order of preference.
std::vector<LaunchCommand> default_launch_commands(LaunchTarget target);

// Absolute path of an executable file `program` in the folders of `path_list` (":"-separated);
// empty when none. Names with a "/" are refused (only PATH lookups).
std::string find_on_path(const std::string& program, const std::string& path_list);

// True when a process whose command name (/proc/<pid>/comm) equals `name` exists.
bool process_named_running(const std::string& name);

class SystemLauncher {
 public:
  using Done = std::function<void(LaunchTarget, LaunchResult)>;
  // `commands_for` supplies the candidates (tests pass their own); `path_list` is PATH.
  SystemLauncher();
  SystemLauncher(std::function<std::vector<LaunchCommand>(LaunchTarget)> commands_for,
                 std::string path_list);
  ~SystemLauncher();
  SystemLauncher(const SystemLauncher&) = delete;
  SystemLauncher& operator=(const SystemLauncher&) = delete;

  // Starts the target on a thread of its own; `done` is called there with the result once the
  // program is started or known not to start. Returns at once.
  void Launch(LaunchTarget target, Done done);

  // Runs the start on the calling thread (the thread body of Launch); the wait for the started
  // program's end is left to a detached thread.
  LaunchResult LaunchNow(LaunchTarget target);

  // An on-screen keyboard that we started still runs.
  bool OnScreenKeyboardRunning() const;

 private:
  struct State;
  static LaunchResult Run(const std::shared_ptr<State>& state, LaunchTarget target);
  std::shared_ptr<State> state_;
};

}  // namespace zova::shell
