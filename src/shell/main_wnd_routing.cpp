// Default routing of the main window: takes nothing, so CMainWnd's basic behaviour applies.

#include "shell/main_wnd_routing.h"

namespace zova::shell {

std::unique_ptr<MainWndRouting> CreateMainWndRouting(CMainWnd& wnd) {
  (void)wnd;
  return std::make_unique<MainWndRouting>();
}

}  // namespace zova::shell
