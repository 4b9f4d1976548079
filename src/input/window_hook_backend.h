#pragma once
// The input hook without a global facility (a Wayland session, no X server): the keys and mouse
// buttons that reach this program's own windows. Keys are kept from the window's controls
// (except the lock keys); mouse buttons are only reported.

#include <QObject>

#include "input/device_hook.h"

namespace zova::input {

class WindowHookBackend : public QObject, public HookBackend {
  Q_OBJECT
 public:
  WindowHookBackend();
  ~WindowHookBackend() override;

  bool InstallKeyboard(KeySink sink) override;
  bool RemoveKeyboard() override;
  void InstallMouse(MouseSink sink) override;
  void RemoveMouse() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch();
  KeySink key_sink_;
  MouseSink mouse_sink_;
  bool watching_ = false;
};

}  // namespace zova::input
