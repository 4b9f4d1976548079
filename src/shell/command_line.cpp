/*
 * Sorts the arguments into general flags, one mode and that mode's own arguments, and builds the
 * help and version texts. The parser only collects while it walks the arguments and picks the
 * action afterwards, so the position of a flag does not decide which one wins.
 */
#include "shell/command_line.h"

#include <string_view>

#include "shell/demo_control.h"
#include "update/update_targets.h"

namespace zova {

namespace {

// The result points into `modes`, which must therefore outlive the CommandLine that stores it.
const CliMode* find_mode(std::string_view flag, const std::vector<CliMode>& modes) {
  for (const CliMode& mode : modes) {
    if (flag == mode.flag) return &mode;
  }
  return nullptr;
}

// Asks every mode, not just the chosen one, because an option may stand before its mode's flag.
bool is_value_option(std::string_view arg, const std::vector<CliMode>& modes) {
  for (const CliMode& mode : modes) {
    if (mode.value_option && arg == mode.value_option) return true;
  }
  return false;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const std::vector<CliMode>& modes) {
  CommandLine line;
  bool help = false;
  bool version = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--demo") {
      line.args.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (const CliMode* mode = find_mode(arg, modes)) {
      // Repeating the same flag is accepted. With --list --send the first mode is kept and the
      // clash recorded; later clashes do not replace that message.
      if (line.mode && line.mode != mode && line.error.empty()) {
        line.error = std::string("one mode at a time: ") + line.mode->flag + " and " + mode->flag;
      }
      if (!line.mode) line.mode = mode;
    } else {
      line.args.rest.push_back(arg);
      // The value of an option such as --as is the mode's, whatever it looks like.
      if (is_value_option(arg, modes) && i + 1 < arguments.size()) {
        // Skips the value in the main loop: in "--as --help" both words go to the mode and no help
        // is shown. An --as at the very end is passed on alone.
        line.args.rest.push_back(arguments[++i]);
      }
    }
  }
  // Help beats version, and both beat a clash of modes. Leftover arguments are an error only
  // without a mode, since otherwise the mode judges them. With --demo alone no branch applies and
  // the action stays `window`.
  if (help) {
    line.action = CommandLine::Action::help;
  } else if (version) {
    line.action = CommandLine::Action::version;
  } else if (!line.error.empty()) {
    line.action = CommandLine::Action::error;
  } else if (line.mode) {
    line.action = CommandLine::Action::mode;
  } else if (!line.args.rest.empty()) {
    line.action = CommandLine::Action::error;
    line.error = "unknown argument " + line.args.rest.front();
  }
  return line;
}

std::string help_text(const std::vector<CliMode>& modes) {
  std::string text =
      "usage: zova [--demo] [MODE ARGS...]\n"
      "Without a mode the window opens (a second start brings the running window to the front).\n"
      "\n"
      "  --demo                 simulated devices instead of the machine's (window or mode)\n"
      "  --help                 this text\n"
      "  --version              the program's version\n";
  // Only the first line of a usage text is indented here; further lines must carry their own
  // spaces.
  for (const CliMode& mode : modes) text += std::string("  ") + mode.usage + "\n";
  text += "\n--demo-plug NAME: NAME toggles, +NAME plugs or links, -NAME unplugs or unlinks:\n ";
  for (const std::string& name : shell::DemoControl::command_names()) text += " " + name;
  text +=
      "\n"
      "\n"
      "Exit codes:\n"
      "  0  done\n"
      "  1  failed: no running instance, a file that cannot be read, no update server\n"
      "  2  the command is wrong (unknown argument, message name or demo command, a number out\n"
      "     of range, a running instance that is not a demo); nothing was done\n";
  return text;
}

std::string version_text() {
  return "AT42 ZOVA " + installed_application_version_text() + "\n";
}

}  // namespace zova
