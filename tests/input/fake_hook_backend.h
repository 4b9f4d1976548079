/*
 * Gives tests both ends of the device hook. FakeHookBackend stores the sinks the hook installs in
 * a BackendLog owned by the test, which fires an event by calling key_sink or mouse_sink from
 * there. RecordingTarget stands at the other end and appends what the hook sends to its sent list.
 */
#pragma once
// A hook backend that events are injected into by hand; it records what the hook asked of it.

#include <cstdint>
#include <string>
#include <vector>

#include "input/device_hook.h"

namespace zova::input::testing {

struct BackendLog {
  bool keyboard = false;
  bool mouse = false;
  // Set before an install to make it fail with no state changed.
  bool refuse_keyboard = false;
  int keyboard_installs = 0;
  int keyboard_removes = 0;
  HookBackend::KeySink key_sink;
  HookBackend::MouseSink mouse_sink;
};

class FakeHookBackend : public HookBackend {
 public:
  explicit FakeHookBackend(BackendLog& log) : log_(log) {}
  bool InstallKeyboard(KeySink sink) override {
    if (log_.refuse_keyboard) return false;
    log_.keyboard = true;
    ++log_.keyboard_installs;
    log_.key_sink = std::move(sink);
    return true;
  }
  bool RemoveKeyboard() override {
    if (!log_.keyboard) return false;
    log_.keyboard = false;
    ++log_.keyboard_removes;
    log_.key_sink = nullptr;
    return true;
  }
  void InstallMouse(MouseSink sink) override {
    log_.mouse = true;
    log_.mouse_sink = std::move(sink);
  }
  void RemoveMouse() override {
    log_.mouse = false;
    log_.mouse_sink = nullptr;
  }

 private:
  // Held by reference, so the log must outlive the backend.
  BackendLog& log_;
};

// Keeps what the hook sent, copying the record while the send lasts.
struct SentMessage {
  std::string name;
  std::uintptr_t wparam = 0;
  KeyboardRecord key;
  MouseRecord mouse;
};

class RecordingTarget : public HookTarget {
 public:
  void SendHookMessage(std::string_view name, std::uintptr_t wparam,
                       std::intptr_t lparam) override {
    SentMessage m;
    m.name = std::string(name);
    m.wparam = wparam;
    // lparam is the address of a record whose type only the name tells: MSMACRO in it means a
    // MouseRecord, otherwise a KeyboardRecord is read.
    if (name.find("MSMACRO") != std::string_view::npos) {
      m.mouse = *reinterpret_cast<const MouseRecord*>(lparam);
    } else {
      m.key = *reinterpret_cast<const KeyboardRecord*>(lparam);
    }
    sent.push_back(m);
  }
  std::vector<SentMessage> sent;
};

}  // namespace zova::input::testing
