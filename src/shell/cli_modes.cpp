#include "shell/cli.h"

namespace zova {

int run_list(const CliArgs& args);
int run_describe_hid(const CliArgs& args);

const std::vector<CliMode>& cli_modes() {
  static const std::vector<CliMode> modes = {
      {"--list", run_list, "--list [--all]         list our HID interfaces (--all: every one)"},
      {"--describe-hid", run_describe_hid, "--describe-hid FILE|-  HID report descriptor as JSON"},
  };
  return modes;
}

}  // namespace zova
