#pragma once
// The main window's routing: ShellRouting connected to CMainWnd through the MainWndRouting hook.
// Built into the main window's library (it needs CMainWnd).

#include <memory>

#include "shell/main_wnd_routing.h"

namespace zova::shell {

class ShellRouting;
class RouteHandlers;

std::unique_ptr<MainWndRouting> CreateShellRouting(CMainWnd& wnd);

// The ShellRouting behind a main window's hook, nullptr when the hook is another one.
ShellRouting* ShellRoutingOf(CMainWnd& wnd);

}  // namespace zova::shell
