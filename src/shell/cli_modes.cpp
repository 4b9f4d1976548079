#include "shell/cli.h"

namespace zova {

int run_list(const CliArgs& args);
int run_describe_hid(const CliArgs& args);
int run_check_updates(const CliArgs& args);

const std::vector<CliMode>& cli_modes() {
  static const std::vector<CliMode> modes = {
      {"--list", run_list, "--list [--all]         list our HID interfaces (--all: every one)"},
      {"--describe-hid", run_describe_hid, "--describe-hid FILE|-  HID report descriptor as JSON"},
      {"--check-updates", run_check_updates, "--check-updates        ask the update server for newer versions"},
  };
  return modes;
}

}  // namespace zova
