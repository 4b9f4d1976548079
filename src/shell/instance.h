#pragma once
// One running instance per user: an exclusive lock file in the runtime folder decides which
// process is the first; a later start hands over to it through the local socket (the software
// identifier message with wParam 0, lParam 1, which brings its window to the front) and exits.
// Also `zova --send`, which sends one registered message to the running instance.

#include <filesystem>
#include <memory>

#include "shell/cli.h"

namespace zova {
class InstanceLock;
}

namespace zova::shell {

// "<runtime folder>/AT42 ZOVA.lock"
std::filesystem::path instance_lock_path();

class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  // True when this process is the one to run the window (also when no lock could be made).
  bool is_first() const;
  // Tells the running instance that another start happened; retries for up to `wait_ms` while
  // the running instance is still starting its endpoint. True when delivered.
  static bool hand_over(int wait_ms = 3000);

 private:
  std::unique_ptr<InstanceLock> lock_;
};

// zova --send NAME WPARAM LPARAM [--as TITLE]: NAME is a registered message name or one of the
// short names identifier, update, lighting-control, device-list. With --as the command first
// registers as the peer TITLE and prints the replies it gets within a second (name, wParam,
// lParam, data in hexadecimal). Exit 0 when sent, 1 when no instance runs, 2 on a usage error.
int run_send(const CliArgs& args);

}  // namespace zova::shell
