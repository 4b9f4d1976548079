/*
 * Turns raw input events from a backend into named messages for a HookTarget. Install hands the
 * backend callbacks that lead to OnKey and OnMouse, which look up the message name for the stored
 * mode and send it on. The key and mouse parts keep separate targets and modes, because one
 * Install call may change one part and leave the other running. Targets are plain pointers that
 * are not owned, so they must outlive the hook or its removal.
 */
#include "input/device_hook.h"

#include <utility>

namespace zova::input {

// Modes are compared as whole values, not as bits: 4 | 8 = 12 matches no case and gives an empty
// name.
std::string_view keyboard_hook_message(int mode) {
  switch (mode) {
    case kModeSingleKey:
      return "WM_HOOK_KEY_SINGLEKEY_MSG";
    case kModeHitKey:
      return "WM_HOOK_KEY_HITKEY_MSG";
    case kModeMacro:
      return "WM_HOOK_KEY_KBMACRO_MSG";
    case kModeMacroPrevious:
      return "WM_HOOK_KEY_KBMACROPREVIOUS_MSG";
    case kModeMacroLater:
      return "WM_HOOK_KEY_KBMACROLATER_MSG";
    case kModeMacroSingle:
      return "WM_HOOK_KEY_KBMACROSINGLE_MSG";
    case kModeMouseSingleKey:
      return "WM_HOOK_MOU_SINGLEKEY_MSG";
    case kModeMouseHitKey:
      return "WM_HOOK_MOU_HITKEY_MSG";
    case kModeMouseMacro:
      return "WM_HOOK_MOU_KBMACRO_MSG";
    default:
      return {};
  }
}

std::string_view mouse_hook_message(int mode) {
  switch (mode) {
    case kModeMacro:
      return "WM_HOOK_KEY_MSMACRO_MSG";
    case kModeMacroPrevious:
      return "WM_HOOK_KEY_MSMACROPREVIOUS_MSG";
    case kModeMacroLater:
      return "WM_HOOK_KEY_MSMACROLATER_MSG";
    case kModeMacroSingle:
      return "WM_HOOK_KEY_MSMACROSINGLE_MSG";
    default:
      return {};
  }
}

CDeviceHook::CDeviceHook(std::unique_ptr<HookBackend> backend) : backend_(std::move(backend)) {}

// The backend's callbacks capture this, so they are taken out before the members are destroyed.
CDeviceHook::~CDeviceHook() {
  Remove();
}

bool CDeviceHook::Install(std::intptr_t value, int mode, HookTarget* target, bool keyboard,
                          bool library) {
  // An earlier key hook ends here even when keyboard is false, so such a call also stops key
  // capture.
  if (keyboard_installed_) {
    backend_->RemoveKeyboard();
    keyboard_installed_ = false;
  }
  if (keyboard) {
    keyboard_installed_ =
        backend_->InstallKeyboard([this](std::uint32_t message, const KeyboardRecord& record) {
          return OnKey(message, record);
        });
    // Leaves before value_, target_ and mode_ change, so they keep their earlier values although
    // the old key hook is gone.
    if (!keyboard_installed_) return false;
  }
  if (library) {
    // Installing again only changes the mode the mouse part reports in.
    mouse_target_ = target;
    mouse_mode_ = mode;
    backend_->InstallMouse(
        [this](std::uint32_t message, const MouseRecord& record) { OnMouse(message, record); });
  }
  value_ = value;
  target_ = target;
  mode_ = mode;
  return true;
}

bool CDeviceHook::Remove() {
  bool removed = false;
  if (keyboard_installed_) {
    removed = backend_->RemoveKeyboard();
    keyboard_installed_ = false;
  }
  backend_->RemoveMouse();
  mouse_target_ = nullptr;
  mouse_mode_ = 0;
  return removed;
}

// The verdict does not depend on delivery: without a target or a message name, an ordinary key is
// still swallowed. The target gets a pointer to the caller's record and should read it before
// returning.
KeyVerdict CDeviceHook::OnKey(std::uint32_t message, const KeyboardRecord& record) {
  const std::string_view name = keyboard_hook_message(mode_);
  if (target_ && !name.empty()) {
    target_->SendHookMessage(name, message, reinterpret_cast<std::intptr_t>(&record));
  }
  const bool lock =
      record.vk_code == kVkCapital || record.vk_code == kVkNumLock || record.vk_code == kVkScroll;
  return lock ? KeyVerdict::kPassOn : KeyVerdict::kSwallow;
}

void CDeviceHook::OnMouse(std::uint32_t message, const MouseRecord& record) {
  const std::string_view name = mouse_hook_message(mouse_mode_);
  if (!mouse_target_ || name.empty()) return;
  // Moves and any other message not listed, such as kMsgMouseMove, are dropped here.
  switch (message) {
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
    case kMsgMButtonDown:
    case kMsgMButtonUp:
    case kMsgXButtonDown:
    case kMsgXButtonUp:
      mouse_target_->SendHookMessage(name, message, reinterpret_cast<std::intptr_t>(&record));
      return;
    default:
      return;
  }
}

}  // namespace zova::input
