#pragma once
// The input hook on an X11 desktop: the keyboard is grabbed on the root window while the key
// part is installed (no other client gets a key; the server still toggles the lock keys), and
// XInput2 raw button events report the mouse buttons without taking them from anyone. The
// events are read on the user-interface thread from the connection's socket. A grab is the
// connection's: it ends at the latest when the program ends, however it ends.

#include <QObject>
#include <memory>
#include <string>

#include "input/device_hook.h"

class QSocketNotifier;
struct _XDisplay;

namespace zova::input {

class X11HookBackend : public QObject, public HookBackend {
  Q_OBJECT
 public:
  // A backend on its own connection to `display_name` (the session's display when empty);
  // nullptr when there is no X server to talk to.
  static std::unique_ptr<X11HookBackend> Open(const std::string& display_name = {});
  ~X11HookBackend() override;

  bool InstallKeyboard(KeySink sink) override;
  bool RemoveKeyboard() override;
  void InstallMouse(MouseSink sink) override;
  void RemoveMouse() override;

  // Reads and dispatches every event that has arrived (also called by the socket notifier).
  void ReadEvents();

 private:
  explicit X11HookBackend(_XDisplay* display);
  void OnKeyEvent(bool press, unsigned keycode, unsigned state);
  void OnRawButton(bool press, int button);
  void SelectRawButtons(bool on);
  void Release();

  _XDisplay* display_ = nullptr;
  unsigned long root_ = 0;
  int xi_opcode_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  KeySink key_sink_;
  MouseSink mouse_sink_;
  bool grabbed_ = false;
};

}  // namespace zova::input
