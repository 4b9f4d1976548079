// Starts a windowed program, waits until its top-level window titled TITLE is mapped, and measures:
// the time from start to that map, the resident memory, and the idle CPU and wake-ups over a
// sampling period, once with the window focused and once with a window of our own focused.
//
//   bench_startup TITLE SECONDS COMMAND [ARGUMENTS...]
//
// Prints one line: "start_ms=… rss_kb=… cpu_front_pct=… wakeups_front=… cpu_other_pct=…
// wakeups_other=…". The program is ended with SIGTERM afterwards. Needs an X display (Xvfb).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Usage {
  double cpu_ns = 0;       // time on a CPU, every thread
  long long switches = 0;  // context switches, every thread: each wake-up is one
};

Usage read_usage(pid_t pid) {
  Usage usage;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return usage;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream sched(task + "/schedstat");
    double on_cpu = 0;
    if (sched >> on_cpu) usage.cpu_ns += on_cpu;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        usage.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
      }
    }
  }
  closedir(dir);
  return usage;
}

long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.substr(6).c_str());
  }
  return -1;
}

bool has_title(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool same = std::strcmp(name, title) == 0;
  XFree(name);
  return same;
}

// Waits for the map of a top-level window titled `title`; 0 when the program ends or 30 s pass.
Window wait_for_map(Display* display, pid_t pid, const char* title) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && has_title(display, event.xmap.window, title)) {
        return event.xmap.window;
      }
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 0;
}

struct Sample {
  double cpu_pct;
  double wakeups_per_s;
};

Sample sample(pid_t pid, double seconds) {
  const Usage before = read_usage(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Usage after = read_usage(pid);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return {100.0 * (after.cpu_ns - before.cpu_ns) / (elapsed * 1e9),
          static_cast<double>(after.switches - before.switches) / elapsed};
}

void focus(Display* display, Window window) {
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TITLE SECONDS COMMAND [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const double seconds = std::atof(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[3], argv + 3);
    std::perror("exec");
    _exit(127);
  }
  const Window window = wait_for_map(display, pid, title);
  const double start_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (!window) {
    std::fprintf(stderr, "no window titled \"%s\" appeared\n", title);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }

  // Let the start-up work settle before the idle figures are taken.
  focus(display, window);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long rss = rss_kb(pid);
  const Sample front = sample(pid, seconds);

  const Window other = XCreateSimpleWindow(display, root, 0, 0, 200, 200, 0, 0, 0);
  XMapWindow(display, other);
  focus(display, other);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Sample away = sample(pid, seconds);

  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, nullptr, WNOHANG) != pid) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  std::printf(
      "start_ms=%.1f rss_kb=%ld cpu_front_pct=%.2f wakeups_front=%.1f cpu_other_pct=%.2f "
      "wakeups_other=%.1f\n",
      start_ms, rss, front.cpu_pct, front.wakeups_per_s, away.cpu_pct, away.wakeups_per_s);
  return 0;
}
