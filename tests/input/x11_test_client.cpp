/*
 * Runs one Xlib connection as an ordinary client: Open connects, CreateFocusedWindow makes the
 * window, and the later calls use the same connection. GrabKeyboard names that window, so it has
 * to exist first. The destructor closes the connection.
 */
#include "input/x11_test_client.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace zova::input::testing {
namespace {
Display* dpy(void* p) {
  return static_cast<Display*>(p);
}
}  // namespace

std::unique_ptr<X11TestClient> X11TestClient::Open(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  return std::unique_ptr<X11TestClient>(new X11TestClient(d));
}

X11TestClient::~X11TestClient() {
  XCloseDisplay(dpy(display_));
}

void X11TestClient::CreateFocusedWindow() {
  Display* d = dpy(display_);
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 200, 0, 0, 0);
  XSelectInput(d, window_, KeyPressMask | KeyReleaseMask);
  XMapRaised(d, window_);
  // XSetInputFocus raises BadMatch on a window that is not viewable, so the server handles the map
  // request first.
  XSync(d, False);
  XSetInputFocus(d, window_, RevertToParent, CurrentTime);
  XSync(d, False);
}

int X11TestClient::TakeKeyPresses() {
  Display* d = dpy(display_);
  // The round trip brings in events the server has already sent, so the loop below finds them
  // queued.
  XSync(d, False);
  int presses = 0;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == KeyPress) ++presses;
  }
  return presses;
}

bool X11TestClient::CapsLockOn() {
  XkbStateRec state;
  XkbGetState(dpy(display_), XkbUseCoreKbd, &state);
  return (state.locked_mods & LockMask) != 0;
}

bool X11TestClient::GrabKeyboard() {
  Display* d = dpy(display_);
  const int status = XGrabKeyboard(d, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XSync(d, False);
  return status == GrabSuccess;
}

}  // namespace zova::input::testing
