#pragma once
// GIO's settings functions, opened the first time the desktop's proxy is asked for. The program
// does not link libgio or libgobject: only the HTTP client's rare fallback send reads the
// desktop's proxy settings, and loading them on every start costs memory and start time. The
// glib functions (g_free, g_strfreev) are taken from the same handle, as libgio's own
// dependency. Any thread may call these functions.

#include <gio/gio.h>

#include <optional>

namespace zova {

// The GIO, GObject and GLib functions the desktop proxy reader uses.
struct GioLibrary {
  decltype(&::g_settings_schema_source_get_default) schema_source_get_default = nullptr;
  decltype(&::g_settings_schema_source_lookup) schema_source_lookup = nullptr;
  decltype(&::g_settings_schema_unref) schema_unref = nullptr;
  decltype(&::g_settings_new) settings_new = nullptr;
  decltype(&::g_settings_get_string) settings_get_string = nullptr;
  decltype(&::g_settings_get_int) settings_get_int = nullptr;
  decltype(&::g_settings_get_strv) settings_get_strv = nullptr;
  decltype(&::g_object_unref) object_unref = nullptr;
  decltype(&::g_free) free = nullptr;
  decltype(&::g_strfreev) strfreev = nullptr;
};

// The shared object the program opens: GIO's ABI name.
inline constexpr const char* kGioSoname = "libgio-2.0.so.0";

// Opens `soname` and takes every function of the table from it (and from the libraries it
// depends on). nullopt when the library cannot be opened or lacks a function; a debug line then
// names the library and the loader's error. A library that was opened stays loaded for the rest
// of the process.
std::optional<GioLibrary> load_gio_library(const char* soname);

// The process's GIO (kGioSoname), opened once on the first call; nullptr when it is missing or
// incomplete, which means "no desktop proxy".
const GioLibrary* gio_library();

}  // namespace zova
