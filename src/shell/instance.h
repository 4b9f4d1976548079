#pragma once
// One running instance per user: an exclusive lock file in the runtime folder decides which
// process is the first; a later start hands over to it through the local socket (the software
// identifier message with wParam 0, lParam 1, which brings its window to the front) and exits.
// Also `zova --send`, which sends one registered message to the running instance.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/local_message.h"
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

// Connects to the running instance, registers as the peer `title`, sends `message` and hands
// every reply to `on_reply` until it returns true or `wait_ms` have passed.
enum class Exchange { no_instance, not_sent, sent };
Exchange exchange_with_instance(const std::string& title, const LocalMessage& message, int wait_ms,
                                const std::function<bool(const LocalMessage&)>& on_reply);

// zova --send NAME WPARAM LPARAM [--as TITLE] (arguments: shell/send_command.h). With --as the
// command first registers as the peer TITLE and prints the replies it gets within a second, one
// line each: name, wParam, lParam in decimal, then the data in hexadecimal when there is any.
// Exit 0 when sent, 1 when no instance runs, 2 on a wrong argument (nothing is sent).
int run_send(const CliArgs& args);

}  // namespace zova::shell
