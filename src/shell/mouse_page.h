#pragma once
// The main window's part of the mouse page: the routes of its settings controls, its DPI stage
// colours and its shooting page, and binding the shooting page to the mouse's folder.

namespace zova::shell {

class CDevicePageUI;
class ShellRouting;

// Registers the mouse page's owners for `kind_row` and binds its shooting page. Does nothing for
// a page whose device is not a mouse.
void InitMousePage(CDevicePageUI& page, ShellRouting& routing, int kind_row);

}  // namespace zova::shell
