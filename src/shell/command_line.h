#pragma once
// The zova command line: which mode runs, with which arguments, and the help text.
//
// --demo, --help and --version may stand anywhere; at most one mode flag is given; every other
// argument belongs to the mode, in the order given, before or after its flag.

#include <string>
#include <vector>

#include "shell/cli.h"

namespace zova {

struct CommandLine {
  enum class Action { window, mode, help, version, error };
  Action action = Action::window;
  const CliMode* mode = nullptr;  // for Action::mode
  CliArgs args;
  std::string error;  // for Action::error: what is wrong, one line
};

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const std::vector<CliMode>& modes = cli_modes());

// The text of --help: the modes, the demo commands and the exit codes.
std::string help_text(const std::vector<CliMode>& modes = cli_modes());

// The text of --version.
std::string version_text();

}  // namespace zova
