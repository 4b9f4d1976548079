#include "shell/cli.h"

namespace zova {

const std::vector<CliMode>& cli_modes() {
  static const std::vector<CliMode> modes = {
  };
  return modes;
}

}  // namespace zova
