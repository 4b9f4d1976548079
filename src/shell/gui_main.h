#pragma once
// The windowed program: single instance, resources, fonts, the main window and its message loop.

#include "shell/cli.h"

namespace zova::shell {

// Runs the window until the program ends; returns the process exit code (0).
int run_gui(const CliArgs& args, int argc, char** argv);

// Points the windowing layer at the skin folder, loads "res.xml" and the fonts, and registers
// the control classes (also used by the tests).
bool PrepareResources();

}  // namespace zova::shell
