// The main window's routing hook: the shell's routing (routing/main_wnd_adapter.h).

#include "shell/main_wnd_routing.h"

#include "shell/routing/main_wnd_adapter.h"

namespace zova::shell {

std::unique_ptr<MainWndRouting> CreateMainWndRouting(CMainWnd& wnd) {
  return CreateShellRouting(wnd);
}

}  // namespace zova::shell
