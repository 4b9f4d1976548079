/*
 * One handle, opened on construction, serves every lookup; if opening fails, each lookup returns
 * null.
 */
#include "platform/late_library.h"

#include <dlfcn.h>

#include "platform/debug_sink.h"

namespace zova {
namespace {

std::string last_loader_error() {
  // Reading the error also clears it, so call this once per failure.
  const char* text = dlerror();
  return text ? text : "no error text";
}

}  // namespace

LateLibrary::LateLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) debug_line(soname_ + " could not be opened: " + last_loader_error());
}

LateLibrary::~LateLibrary() {
  // Function pointers already taken may dangle after this.
  if (handle_ && !kept_) dlclose(handle_);
}

void* LateLibrary::find(const char* name) {
  if (!handle_) return nullptr;
  dlerror();  // drops an older error, so the line below shows this lookup's
  void* symbol = dlsym(handle_, name);
  if (symbol) return symbol;
  // Never reset: one failed lookup keeps complete() false whatever succeeds later.
  if (missing_.empty()) {
    missing_ = name;
    debug_line(soname_ + " lacks " + missing_ + ": " + last_loader_error());
  }
  return nullptr;
}

}  // namespace zova
