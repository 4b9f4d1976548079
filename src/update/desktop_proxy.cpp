// The desktop's proxy settings for the client's one fallback send: GNOME's
// "org.gnome.system.proxy" in manual mode. Automatic mode names a configuration script; scripts
// are never fetched or run, so that mode yields no proxy. Stored credentials are never used.

#include <gio/gio.h>

#include <string>

#include "update/gio_library.h"
#include "update/win_http_client.h"

namespace zova {
namespace {

struct SettingsRef {
  const GioLibrary* gio = nullptr;
  GSettings* settings = nullptr;
  ~SettingsRef() {
    if (settings) gio->object_unref(settings);
  }
};

bool schema_exists(const GioLibrary& gio, const char* id) {
  GSettingsSchemaSource* source = gio.schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = gio.schema_source_lookup(source, id, TRUE);
  if (!schema) return false;
  gio.schema_unref(schema);
  return true;
}

std::string get_string(const GioLibrary& gio, GSettings* settings, const char* key) {
  gchar* value = gio.settings_get_string(settings, key);
  std::string text = value ? value : "";
  gio.free(value);
  return text;
}

// "host:port" of one sub-schema ("http", "https", "socks"), empty when no host is set.
std::string host_port(const GioLibrary& gio, const char* schema, const char* scheme_prefix) {
  if (!schema_exists(gio, schema)) return {};
  SettingsRef ref{&gio, gio.settings_new(schema)};
  const std::string host = get_string(gio, ref.settings, "host");
  const int port = gio.settings_get_int(ref.settings, "port");
  if (host.empty() || port <= 0 || port > 65535) return {};
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return std::string(scheme_prefix) + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

std::optional<DesktopProxy> gnome_desktop_proxy(std::string_view url) {
  return gnome_desktop_proxy(url, gio_library());
}

std::optional<DesktopProxy> gnome_desktop_proxy(std::string_view url, const GioLibrary* gio) {
  if (!gio) return std::nullopt;
  if (!schema_exists(*gio, "org.gnome.system.proxy")) return std::nullopt;
  SettingsRef root{gio, gio->settings_new("org.gnome.system.proxy")};
  if (get_string(*gio, root.settings, "mode") != "manual") return std::nullopt;

  const bool https = url.substr(0, 6) == "https:" || url.substr(0, 6) == "HTTPS:";
  std::string proxy = https ? host_port(*gio, "org.gnome.system.proxy.https", "http://")
                            : host_port(*gio, "org.gnome.system.proxy.http", "http://");
  if (proxy.empty()) proxy = host_port(*gio, "org.gnome.system.proxy.socks", "socks5h://");
  if (proxy.empty()) return std::nullopt;

  DesktopProxy result;
  result.proxy = proxy;
  gchar** ignore = gio->settings_get_strv(root.settings, "ignore-hosts");
  for (gchar** host = ignore; host && *host; ++host) {
    std::string entry = *host;
    // GNOME writes domain patterns as "*.example.com"; libcurl matches ".example.com".
    if (entry.size() > 1 && entry[0] == '*' && entry[1] == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (!result.bypass.empty()) result.bypass += ',';
    result.bypass += entry;
  }
  gio->strfreev(ignore);
  return result;
}

}  // namespace zova
