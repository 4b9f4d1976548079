/*
 * Feeds the keyboard and mouse sinks from an event filter on the application object, turning Qt
 * key and button events into Windows-style message numbers and records. Installing either sink
 * calls Watch, which adds the one filter they share; removing a sink only empties it, and the
 * filter stays in place until the destructor. An event whose sink is empty passes through
 * untouched. The key sink's verdict decides whether a key goes on to its window, while button
 * events go on in any case.
 */
#include "input/window_hook_backend.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "input/keyboard_keys.h"
#include "input/x11_scan_codes.h"

namespace zova::input {
namespace {

struct ButtonMessages {
  std::uint32_t down = 0;
  std::uint32_t up = 0;
  // Which extra button it was, 0 for the three main ones; it ends up in the high word of
  // mouse_data.
  std::uint32_t extra = 0;
};

ButtonMessages messages_of(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return {kMsgLButtonDown, kMsgLButtonUp, 0};
    case Qt::RightButton:
      return {kMsgRButtonDown, kMsgRButtonUp, 0};
    case Qt::MiddleButton:
      return {kMsgMButtonDown, kMsgMButtonUp, 0};
    case Qt::BackButton:
      return {kMsgXButtonDown, kMsgXButtonUp, kXButton1};
    case Qt::ForwardButton:
      return {kMsgXButtonDown, kMsgXButtonUp, kXButton2};
    default:
      // All zeros marks a button without a message: eventFilter tests down for 0 and lets the
      // event pass unreported.
      return {};
  }
}

}  // namespace

WindowHookBackend::WindowHookBackend() = default;

WindowHookBackend::~WindowHookBackend() {
  // The application object may already be gone when the backend is destroyed, and then there is no
  // filter left to remove.
  if (watching_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

void WindowHookBackend::Watch() {
  // watching_ stays false while no application object exists, so a later install tries again.
  if (watching_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  watching_ = true;
}

bool WindowHookBackend::InstallKeyboard(KeySink sink) {
  key_sink_ = std::move(sink);
  Watch();
  return true;
}

bool WindowHookBackend::RemoveKeyboard() {
  const bool was = static_cast<bool>(key_sink_);
  key_sink_ = nullptr;
  return was;
}

void WindowHookBackend::InstallMouse(MouseSink sink) {
  mouse_sink_ = std::move(sink);
  Watch();
}

void WindowHookBackend::RemoveMouse() {
  mouse_sink_ = nullptr;
}

bool WindowHookBackend::eventFilter(QObject* watched, QEvent* event) {
  // Every event passes the application's filter once per receiver on its way up; only those
  // addressed to a window are taken, so each key and click counts once.
  if (!watched->inherits("QWindow")) return false;
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && key_sink_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Where a held key repeats as release and press pairs, dropping the repeated releases leaves
    // down, down, down and a single up at the end.
    if (type == QEvent::KeyRelease && key->isAutoRepeat()) return true;
    const std::optional<ScanCode> scan = scan_code_of_x11_keycode(key->nativeScanCode());
    if (!scan) return false;
    KeyboardRecord record;
    record.scan_code = scan->scan;
    record.flags = scan->extended ? kKeyFlagExtended : 0;
    // A key without a row in the table is still reported, with vk_code left at the record's
    // default.
    if (const std::optional<int> row = find_keyboard_key(scan->scan, scan->extended)) {
      record.vk_code = keyboard_keys()[static_cast<size_t>(*row)].virtual_key;
    }
    const bool alt = key->modifiers().testFlag(Qt::AltModifier);
    const std::uint32_t message = type == QEvent::KeyPress ? (alt ? kMsgSysKeyDown : kMsgKeyDown)
                                                           : (alt ? kMsgSysKeyUp : kMsgKeyUp);
    const KeySink sink = key_sink_;  // the handler may remove the hook
    return sink(message, record) == KeyVerdict::kSwallow;
  }
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && mouse_sink_) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ButtonMessages messages = messages_of(mouse->button());
    if (messages.down == 0) return false;
    MouseRecord record;
    const QPoint global = mouse->globalPosition().toPoint();
    record.x = global.x();
    record.y = global.y();
    record.mouse_data = messages.extra << 16;
    const MouseSink sink = mouse_sink_;
    sink(type == QEvent::MouseButtonPress ? messages.down : messages.up, record);
  }
  return false;
}

}  // namespace zova::input
