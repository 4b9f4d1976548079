#pragma once
// Window messages inside the program (plain numbers) between the discovery thread, the device
// objects, the selector tabs, the settings and about windows and the main window. One name each.

#include <cstdint>

#include "device/device_page.h"

namespace zova::shell {

// Discovery thread → main window (sent, the thread waits): wParam = device table row.
inline constexpr uint32_t kMsgDeviceArrived = 0xC12;
inline constexpr uint32_t kMsgDeviceLost = 0xC13;
// Device objects → main window (device/device_page.h owns them). 0xD02 is the number of the
// overlay refresh (3330), so the first-use flag refreshes the overlay.
using zova::kMsgDeviceEvent;
using zova::kMsgDeviceFirstUse;
using zova::kMsgDeviceSlot;
// Selector tab and 2.4G switch → main window: wParam = selector index, lParam 1 linked / 0 not.
inline constexpr uint32_t kMsgLinkChanged = 0xD03;
// Main window to itself: refresh the "No_device_Link" overlay.
inline constexpr uint32_t kMsgRefreshOverlay = 3330;
static_assert(kMsgRefreshOverlay == kMsgDeviceFirstUse);

// The language changed (wParam: language index): the main window re-applies it; the settings
// window sends it when the user chooses one, and the secondary windows receive it.
inline constexpr uint32_t kMsgLanguageChanged = 0xC11;
// Opens the settings window.
inline constexpr uint32_t kMsgOpenSettingsWindow = 0xC15;
// The update check found everything current: the main window clears the update badge.
inline constexpr uint32_t kMsgClearUpdateBadge = 0xC16;

}  // namespace zova::shell
