/*
 * Builds the table that ties each command-line mode to its function, help line and optional value
 * option. It is built on the first call and the same object is returned from then on, so the
 * pointer to an entry that a parsed command line keeps stays valid.
 */
#include "shell/cli.h"

namespace zova {

// Declared here by hand, so a change to a mode's parameters must be repeated here or the program
// no longer links.
int run_list(const CliArgs& args);
int run_describe_hid(const CliArgs& args);
int run_check_updates(const CliArgs& args);
namespace shell {
int run_send(const CliArgs& args);
int run_demo_plug(const CliArgs& args);
}  // namespace shell

const std::vector<CliMode>& cli_modes() {
  static const std::vector<CliMode> modes = {
      {"--list", run_list, "--list [--all]         list our HID interfaces (--all: every one)"},
      {"--describe-hid", run_describe_hid, "--describe-hid FILE|-  HID report descriptor as JSON"},
      {"--check-updates", run_check_updates,
       "--check-updates        ask the update server for newer versions"},
      {"--send", shell::run_send,
       "--send NAME WPARAM LPARAM [--as TITLE]\n"
       "                         send a message to the running instance; NAME: identifier,\n"
       "                         update, lighting-control, device-list or a full message name;\n"
       "                         with --as, register as TITLE first and print the replies",
       "--as"},
      {"--demo-plug", shell::run_demo_plug,
       "--demo-plug [+|-]NAME  plug/unplug a device of the running demo (names below)"},
  };
  return modes;
}

}  // namespace zova
