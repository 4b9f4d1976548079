#pragma once
// A plain X client for the X11 hook tests: one focused window that counts the keys it gets.
// Keeps the X headers (and their macros) out of the test file.

#include <memory>
#include <string>

namespace zova::input::testing {

class X11TestClient {
 public:
  // nullptr when the display cannot be opened.
  static std::unique_ptr<X11TestClient> Open(const std::string& display);
  ~X11TestClient();
  // Maps a window and gives it the keyboard focus.
  void CreateFocusedWindow();
  // Key presses the window received since the last call.
  int TakeKeyPresses();
  bool CapsLockOn();
  // Grabs the keyboard for this client; false when the server refuses.
  bool GrabKeyboard();

 private:
  explicit X11TestClient(void* display) : display_(display) {}
  void* display_;
  unsigned long window_ = 0;
};

}  // namespace zova::input::testing
