#pragma once
// The numbers of the window messages the windowing layer itself produces, with the numbers the
// pages already use for them. Qt-free, so the routing tables can name them.

#include <cstdint>

namespace zova::ui {

inline constexpr std::uint32_t kMsgDestroy = 0x0002;   // the window is being destroyed
inline constexpr std::uint32_t kMsgActivate = 0x0006;  // wParam 1 active, 0 inactive
inline constexpr std::uint32_t kMsgClose = 0x0010;     // close asked (button, Alt+F4, Close())
inline constexpr std::uint32_t kMsgCopyData = 0x004A;  // wParam: data kind; data: the block
inline constexpr std::uint32_t kMsgDisplayChange = 0x007E;
inline constexpr std::uint32_t kMsgTimer = 0x0113;       // window timer; wParam: timer id
inline constexpr std::uint32_t kMsgDpiChanged = 0x02E0;  // wParam: the new dpi
inline constexpr std::uint32_t kMsgTrayIcon = 1025;      // lParam: kTrayLeftUp or kTrayRightUp
inline constexpr std::uint32_t kMsgMenuCommand = 1145;   // data: the item name (UTF-8)

inline constexpr std::intptr_t kTrayLeftUp = 0x0202;
inline constexpr std::intptr_t kTrayRightUp = 0x0205;

}  // namespace zova::ui
