#pragma once
// A shared library opened with dlopen when it is first needed, and functions taken from it by
// name: the small common part of the loaders of the libraries the program opens late (libcurl,
// GIO, the sound server's client). Failures become debug lines that name the library and the
// loader's error, never a crash.

#include <string>

namespace zova {

class LateLibrary {
 public:
  // Opens `soname` (not null), resolving all its symbols now so that a broken library fails
  // here and not in the middle of a request.
  explicit LateLibrary(const char* soname);
  // Closes the library unless keep() was called.
  ~LateLibrary();
  LateLibrary(const LateLibrary&) = delete;
  LateLibrary& operator=(const LateLibrary&) = delete;

  bool is_open() const { return handle_ != nullptr; }

  // Puts the function `name` into `slot`; false when the library is not open or lacks it (the
  // first such failure writes a debug line).
  template <typename Function>
  bool take(const char* name, Function& slot) {
    void* symbol = find(name);
    // A function's address arrives as void* from dlsym; POSIX guarantees the conversion.
    slot = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
  }

  // True while every take() so far found its function.
  bool complete() const { return handle_ != nullptr && missing_.empty(); }

  // Leaves the library loaded for the rest of the process: the taken functions stay valid.
  void keep() { kept_ = true; }

 private:
  void* find(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string missing_;  // the first function that was not found
  bool kept_ = false;
};

}  // namespace zova
