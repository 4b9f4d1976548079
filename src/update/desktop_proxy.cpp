// The desktop's proxy settings for the client's one fallback send: GNOME's
// "org.gnome.system.proxy" in manual mode. Automatic mode names a configuration script; scripts
// are never fetched or run, so that mode yields no proxy. Stored credentials are never used.

#include <gio/gio.h>

#include <string>

#include "update/win_http_client.h"

namespace zova {
namespace {

struct SettingsRef {
  GSettings* settings = nullptr;
  ~SettingsRef() {
    if (settings) g_object_unref(settings);
  }
};

bool schema_exists(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return false;
  g_settings_schema_unref(schema);
  return true;
}

std::string get_string(GSettings* settings, const char* key) {
  gchar* value = g_settings_get_string(settings, key);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

// "host:port" of one sub-schema ("http", "https", "socks"), empty when no host is set.
std::string host_port(const char* schema, const char* scheme_prefix) {
  if (!schema_exists(schema)) return {};
  SettingsRef ref{g_settings_new(schema)};
  const std::string host = get_string(ref.settings, "host");
  const int port = g_settings_get_int(ref.settings, "port");
  if (host.empty() || port <= 0 || port > 65535) return {};
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return std::string(scheme_prefix) + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

std::optional<DesktopProxy> gnome_desktop_proxy(std::string_view url) {
  if (!schema_exists("org.gnome.system.proxy")) return std::nullopt;
  SettingsRef root{g_settings_new("org.gnome.system.proxy")};
  if (get_string(root.settings, "mode") != "manual") return std::nullopt;

  const bool https = url.substr(0, 6) == "https:" || url.substr(0, 6) == "HTTPS:";
  std::string proxy = https ? host_port("org.gnome.system.proxy.https", "http://")
                            : host_port("org.gnome.system.proxy.http", "http://");
  if (proxy.empty()) proxy = host_port("org.gnome.system.proxy.socks", "socks5h://");
  if (proxy.empty()) return std::nullopt;

  DesktopProxy result;
  result.proxy = proxy;
  gchar** ignore = g_settings_get_strv(root.settings, "ignore-hosts");
  for (gchar** host = ignore; host && *host; ++host) {
    std::string entry = *host;
    // GNOME writes domain patterns as "*.example.com"; libcurl matches ".example.com".
    if (entry.size() > 1 && entry[0] == '*' && entry[1] == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (!result.bypass.empty()) result.bypass += ',';
    result.bypass += entry;
  }
  g_strfreev(ignore);
  return result;
}

}  // namespace zova
