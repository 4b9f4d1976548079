#pragma once
// Command-line modes of the zova executable that run without the main window.

#include <string>
#include <vector>

namespace zova {

// Exit codes of every mode.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // nothing wrong with the command, but it did not succeed
inline constexpr int kExitUsage = 2;   // the command itself is wrong and nothing was done

struct CliArgs {
  bool demo = false;              // --demo: simulated devices instead of the machine's
  std::vector<std::string> rest;  // the mode's own arguments, in the order given
};

// Each mode returns the process exit code.
using CliModeFn = int (*)(const CliArgs& args);

struct CliMode {
  const char* flag;
  CliModeFn run;
  const char* usage;  // one line for --help
  // An option of this mode whose next argument is its value, taken as it stands (may be null).
  const char* value_option = nullptr;
};

const std::vector<CliMode>& cli_modes();

}  // namespace zova
