#pragma once
// Command-line modes of the zova executable that run without the main window.

#include <string>
#include <vector>

namespace zova {

struct CliArgs {
  bool demo = false;               // --demo: simulated devices instead of the machine's
  std::vector<std::string> rest;   // the arguments after the mode's flag
};

// Each mode returns the process exit code.
using CliModeFn = int (*)(const CliArgs& args);

struct CliMode {
  const char* flag;
  CliModeFn run;
  const char* usage;  // one line for --help
};

const std::vector<CliMode>& cli_modes();

}  // namespace zova
