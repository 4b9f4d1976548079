/*
 * Fills a table of GIO function pointers from a library opened at run time, all or nothing, and
 * shares one such table with the whole process, so a failed attempt is remembered just like a
 * successful one.
 */
#include "update/gio_library.h"

#include "platform/late_library.h"

namespace zova {

std::optional<GioLibrary> load_gio_library(const char* soname) {
  LateLibrary library(soname);
  GioLibrary gio;
  library.take("g_settings_schema_source_get_default", gio.schema_source_get_default);
  library.take("g_settings_schema_source_lookup", gio.schema_source_lookup);
  library.take("g_settings_schema_unref", gio.schema_unref);
  library.take("g_settings_new", gio.settings_new);
  library.take("g_settings_get_string", gio.settings_get_string);
  library.take("g_settings_get_int", gio.settings_get_int);
  library.take("g_settings_get_strv", gio.settings_get_strv);
  library.take("g_object_unref", gio.object_unref);
  library.take("g_free", gio.free);
  library.take("g_strfreev", gio.strfreev);
  // A single missing function discards the whole table, so callers need not test its pointers one
  // by one.
  if (!library.complete()) return std::nullopt;
  library.keep();
  return gio;
}

const GioLibrary* gio_library() {
  // Initialised once, by the first caller, while any others wait.
  static const std::optional<GioLibrary> library = load_gio_library(kGioSoname);
  return library ? &*library : nullptr;
}

}  // namespace zova
