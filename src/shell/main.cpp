// Process entry of AT42 ZOVA: a command-line mode when one is asked for, the window otherwise.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "shell/cli.h"
#include "shell/gui_main.h"

namespace {

int print_usage() {
  std::printf("usage: zova [--demo] [MODE ARGS...]   (no mode: the window)\n\n");
  for (const zova::CliMode& mode : zova::cli_modes()) std::printf("  %s\n", mode.usage);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zova::CliArgs args;
  const zova::CliMode* chosen = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (chosen) {
      args.rest.emplace_back(arg);
    } else if (arg == "--demo") {
      args.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      return print_usage();
    } else {
      for (const zova::CliMode& mode : zova::cli_modes()) {
        if (arg == mode.flag) chosen = &mode;
      }
      if (!chosen) {
        std::fprintf(stderr, "zova: unknown argument %s (see --help)\n", argv[i]);
        return 2;
      }
    }
  }
  // The demo keeps its profiles and settings apart from the user's, in every mode.
  if (args.demo) zova::use_demo_folders();
  if (chosen) return chosen->run(args);
  return zova::shell::run_gui(args, argc, argv);
}
