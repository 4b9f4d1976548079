/*
 * Finds an installed program for a launch target, starts it and reaps it when it ends. Run does
 * the work on whichever thread calls it: a detached one for Launch, the caller's own for
 * LaunchNow. The State object is shared by the launcher, the start threads and the threads that
 * wait for started programs. Its command source and path list are set in the constructors and only
 * read afterwards, while its mutex guards the two on-screen keyboard fields.
 */
#include "shell/routing/system_launcher.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/debug_sink.h"

extern char** environ;

namespace zova::shell {

std::vector<LaunchCommand> default_launch_commands(LaunchTarget target) {
  switch (target) {
    case LaunchTarget::kMouseSettings:
      return {{"gnome-control-center", "mouse"}, {"systemsettings", "kcm_mouse"},
              {"cinnamon-settings", "mouse"},    {"xfce4-mouse-settings"},
              {"mate-mouse-properties"},         {"lxinput"}};
    case LaunchTarget::kKeyboardSettings:
      return {{"gnome-control-center", "keyboard"}, {"systemsettings", "kcm_keyboard"},
              {"cinnamon-settings", "keyboard"},    {"xfce4-keyboard-settings"},
              {"mate-keyboard-properties"},         {"lxinput"}};
    case LaunchTarget::kOnScreenKeyboard:
      return {{"onboard"}, {"florence"}, {"matchbox-keyboard"}, {"xvkbd"}};
  }
  // Reached only for a value outside the enum; the empty list makes Run answer kNotInstalled.
  return {};
}

std::string find_on_path(const std::string& program, const std::string& path_list) {
  if (program.empty() || program.find('/') != std::string::npos) return {};
  size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) the first pass takes characters 0 to 7 and the second
  // starts at 9; the next start is 14, past the size, and ends the loop.
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    const std::string dir = path_list.substr(start, end - start);
    // An empty or relative entry would mean the current folder: not searched.
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + program;
      struct stat st {};
      // stat follows symbolic links, so a link to a program counts. The regular-file test is
      // needed because folders usually pass the X_OK check too.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return {};
}

bool process_named_running(const std::string& name) {
  if (name.empty()) return false;
  // /proc/<pid>/comm holds at most 15 characters of the name.
  const std::string wanted = name.substr(0, 15);
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    const char* n = entry->d_name;
    if (*n < '0' || *n > '9') continue;
    std::ifstream comm(std::string("/proc/") + n + "/comm");
    std::string line;
    // A process can end between readdir and the open; its file then fails to read and the entry is
    // skipped.
    if (comm && std::getline(comm, line) && line == wanted) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

struct SystemLauncher::State {
  std::function<std::vector<LaunchCommand>(LaunchTarget)> commands_for;
  std::string path_list;
  mutable std::mutex mutex;
  pid_t osk_pid = 0;  // our on-screen keyboard while it runs
  // Covers the time between the check and the moment osk_pid is known, when a second request would
  // otherwise start another keyboard.
  bool osk_starting = false;
};

SystemLauncher::SystemLauncher() : state_(std::make_shared<State>()) {
  state_->commands_for = default_launch_commands;
  // Read once here, so a later change of PATH in this process does not affect the lookups.
  const char* path = std::getenv("PATH");
  state_->path_list = path ? path : "/usr/local/bin:/usr/bin:/bin";
}

SystemLauncher::SystemLauncher(std::function<std::vector<LaunchCommand>(LaunchTarget)> commands_for,
                               std::string path_list)
    : state_(std::make_shared<State>()) {
  state_->commands_for = std::move(commands_for);
  state_->path_list = std::move(path_list);
}

SystemLauncher::~SystemLauncher() = default;

void SystemLauncher::Launch(LaunchTarget target, Done done) {
  // The thread holds the shared state, so it may outlive the launcher.
  std::shared_ptr<State> keep = state_;
  std::thread([keep, target, done = std::move(done)] {
    const LaunchResult result = Run(keep, target);
    if (done) done(target, result);
  }).detach();
}

LaunchResult SystemLauncher::LaunchNow(LaunchTarget target) {
  return Run(state_, target);
}

LaunchResult SystemLauncher::Run(const std::shared_ptr<State>& state, LaunchTarget target) {
  const bool osk = target == LaunchTarget::kOnScreenKeyboard;
  const std::vector<LaunchCommand> commands = state->commands_for(target);
  if (osk) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->osk_pid != 0 || state->osk_starting) return LaunchResult::kAlreadyRunning;
    for (const LaunchCommand& command : commands) {
      if (!command.empty() && process_named_running(command[0]))
        return LaunchResult::kAlreadyRunning;
    }
    state->osk_starting = true;
  }
  // Stays kNotInstalled until a program is found. A failed start sets kFailed and the loop goes
  // on, so a later candidate can still turn it into kStarted, while one that is merely absent
  // leaves kFailed standing.
  LaunchResult result = LaunchResult::kNotInstalled;
  pid_t pid = 0;
  for (const LaunchCommand& command : commands) {
    if (command.empty()) continue;
    const std::string path = find_on_path(command[0], state->path_list);
    if (path.empty()) continue;
    std::vector<char*> argv;
    // The pointers refer to the strings in `commands`, which must stay alive and unchanged until
    // posix_spawn returns.
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc == 0) {
      debug_line("started " + path);
      result = LaunchResult::kStarted;
      break;
    }
    debug_line("could not start " + path);
    result = LaunchResult::kFailed;
  }
  {
    // Flag and pid change under one lock, so no request can see both unset while the keyboard is
    // starting. The flag is cleared after a failure too, which allows another try.
    std::lock_guard<std::mutex> lock(state->mutex);
    if (osk) {
      state->osk_starting = false;
      if (result == LaunchResult::kStarted) state->osk_pid = pid;
    }
  }
  if (result == LaunchResult::kStarted) {
    // Reap the program when it ends; the on-screen keyboard may then be started again.
    std::thread([state, pid, osk] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (osk) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->osk_pid == pid) state->osk_pid = 0;
      }
    }).detach();
  }
  return result;
}

bool SystemLauncher::OnScreenKeyboardRunning() const {
  // A keyboard that something else started is not seen here, although Run refuses to start a
  // second one beside it.
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->osk_pid != 0;
}

}  // namespace zova::shell
