#pragma once
// Window messages: an integer id, two integer parameters and optional bytes, delivered to
// WindowImplBase::HandleMessage on the user-interface thread. Ids of our own messages are plain
// numbers chosen by the pages (0xC11, 0xC12, ...); the ids the layer itself produces are in
// message_ids.h.

#include <QByteArray>
#include <cstdint>

#include "ui/message_ids.h"

namespace zova::ui {

struct TMessage {
  std::uint32_t id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  QByteArray data;  // implicitly shared: cheap to pass between threads
};

}  // namespace zova::ui
