// Process entry of AT42 ZOVA: a command-line mode when one is asked for, the window otherwise.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "shell/command_line.h"
#include "shell/gui_main.h"

int main(int argc, char** argv) {
  const zova::CommandLine line =
      zova::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  // The demo keeps its profiles and settings apart from the user's, in every mode.
  const bool runs = line.action == zova::CommandLine::Action::mode ||
                    line.action == zova::CommandLine::Action::window;
  if (runs && line.args.demo) zova::use_demo_folders();
  switch (line.action) {
    case zova::CommandLine::Action::help:
      std::fputs(zova::help_text().c_str(), stdout);
      return zova::kExitOk;
    case zova::CommandLine::Action::version:
      std::fputs(zova::version_text().c_str(), stdout);
      return zova::kExitOk;
    case zova::CommandLine::Action::error:
      std::fprintf(stderr, "zova: %s (see --help)\n", line.error.c_str());
      return zova::kExitUsage;
    case zova::CommandLine::Action::mode:
      return line.mode->run(line.args);
    case zova::CommandLine::Action::window:
      break;
  }
  return zova::shell::run_gui(line.args, argc, argv);
}
