#pragma once
// CDeviceHook: the global input hook. While installed it hands every key event of the desktop
// (and, with the mouse part, every mouse button event) to one target synchronously, as the
// registered message of the current mode, with a pointer to the event record as lParam. Keys
// other than Caps Lock, Num Lock and Scroll Lock are kept from every other program. How the
// events are watched is a backend's job (X11, the window's own events, or a test double).
// Qt-free; used on the user-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zova::input {

// Key and mouse messages as the records carry them.
inline constexpr std::uint32_t kMsgKeyDown = 0x0100;
inline constexpr std::uint32_t kMsgKeyUp = 0x0101;
inline constexpr std::uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr std::uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr std::uint32_t kMsgMouseMove = 0x0200;
inline constexpr std::uint32_t kMsgLButtonDown = 0x0201;
inline constexpr std::uint32_t kMsgLButtonUp = 0x0202;
inline constexpr std::uint32_t kMsgRButtonDown = 0x0204;
inline constexpr std::uint32_t kMsgRButtonUp = 0x0205;
inline constexpr std::uint32_t kMsgMButtonDown = 0x0207;
inline constexpr std::uint32_t kMsgMButtonUp = 0x0208;
inline constexpr std::uint32_t kMsgXButtonDown = 0x020B;
inline constexpr std::uint32_t kMsgXButtonUp = 0x020C;

// Extra-button numbers in bits 16-31 of the mouse data.
inline constexpr std::uint32_t kXButton1 = 1;  // back
inline constexpr std::uint32_t kXButton2 = 2;  // forward

inline constexpr std::uint32_t kVkCapital = 0x14;
inline constexpr std::uint32_t kVkNumLock = 0x90;
inline constexpr std::uint32_t kVkScroll = 0x91;
inline constexpr std::uint32_t kKeyFlagExtended = 0x01;

// One key event (the layout of the low-level keyboard record).
struct KeyboardRecord {
  std::uint32_t vk_code = 0;
  std::uint32_t scan_code = 0;
  std::uint32_t flags = 0;  // bit 0: extended key
  std::uint32_t time = 0;
  std::uintptr_t extra_info = 0;
};

// One mouse event (the layout of the extended mouse hook record).
struct MouseRecord {
  std::int32_t x = 0;  // screen position
  std::int32_t y = 0;
  std::uintptr_t window = 0;
  std::uint32_t hit_test = 0;
  std::uintptr_t extra_info = 0;
  std::uint32_t mouse_data = 0;  // bits 16-31: extra-button number
};

// Hook modes.
inline constexpr int kModeSingleKey = 1;
inline constexpr int kModeHitKey = 2;
inline constexpr int kModeMacro = 4;
inline constexpr int kModeMacroPrevious = 8;
inline constexpr int kModeMacroLater = 16;
inline constexpr int kModeMacroSingle = 32;
inline constexpr int kModeMouseSingleKey = 256;
inline constexpr int kModeMouseHitKey = 512;
inline constexpr int kModeMouseMacro = 1024;

// The message a key event is sent as in `mode`; empty for a mode without one.
std::string_view keyboard_hook_message(int mode);
// The message a mouse button event is sent as in `mode` (the recording modes); empty otherwise.
std::string_view mouse_hook_message(int mode);

// Where the hook sends its messages: synchronously, on the user-interface thread.
class HookTarget {
 public:
  virtual ~HookTarget() = default;
  virtual void SendHookMessage(std::string_view name, std::uintptr_t wparam,
                               std::intptr_t lparam) = 0;
};

enum class KeyVerdict { kSwallow, kPassOn };

// Watches the input. The keyboard part keeps keys from other programs while installed and asks
// the sink what to do with each; the mouse part only reports button events.
class HookBackend {
 public:
  using KeySink = std::function<KeyVerdict(std::uint32_t message, const KeyboardRecord&)>;
  using MouseSink = std::function<void(std::uint32_t message, const MouseRecord&)>;
  virtual ~HookBackend() = default;
  // False when the keyboard cannot be watched (the sink is then not kept).
  virtual bool InstallKeyboard(KeySink sink) = 0;
  // False when nothing was installed.
  virtual bool RemoveKeyboard() = 0;
  virtual void InstallMouse(MouseSink sink) = 0;
  // Harmless when nothing is installed.
  virtual void RemoveMouse() = 0;
};

class CDeviceHook {
 public:
  explicit CDeviceHook(std::unique_ptr<HookBackend> backend);
  ~CDeviceHook();
  CDeviceHook(const CDeviceHook&) = delete;
  CDeviceHook& operator=(const CDeviceHook&) = delete;

  // Replaces any keyboard hook; with `keyboard` installs the key part (failure: false, and the
  // mouse part is left alone), with `library` the mouse part in `mode`; keeps value, target and
  // mode.
  bool Install(std::intptr_t value, int mode, HookTarget* target, bool keyboard, bool library);
  // Removes the key part (its result) and the mouse part. Harmless when nothing is installed.
  bool Remove();

  bool keyboard_installed() const { return keyboard_installed_; }
  int mode() const { return mode_; }
  std::intptr_t value() const { return value_; }

  // The hook procedures the backend calls for each event.
  KeyVerdict OnKey(std::uint32_t message, const KeyboardRecord& record);
  void OnMouse(std::uint32_t message, const MouseRecord& record);

 private:
  std::unique_ptr<HookBackend> backend_;
  HookTarget* target_ = nullptr;
  HookTarget* mouse_target_ = nullptr;
  int mode_ = 0;
  int mouse_mode_ = 0;
  std::intptr_t value_ = 0;
  bool keyboard_installed_ = false;
};

}  // namespace zova::input
