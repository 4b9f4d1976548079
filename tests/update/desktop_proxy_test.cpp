// The desktop proxy read from GNOME's settings (in-memory settings backend, set by the test).

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "update/gio_library.h"
#include "update/win_http_client.h"

namespace zova {
namespace {

// Writes proxy settings through GSettings and checks what gnome_desktop_proxy makes of them for a
// given URL. Every write lands in one process-wide memory backend, so values outlive the GSettings
// object that wrote them and carry over from step to step; the order of the steps matters. Each
// test first asks whether the schema is installed, because g_settings_new aborts the whole process
// on an unknown schema instead of returning null.
bool have_schema() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
  if (schema) g_settings_schema_unref(schema);
  // The reference is already released; only the pointer's nullness is used here.
  return schema != nullptr;
}

void set_proxy(const char* schema, const char* host, int port) {
  GSettings* settings = g_settings_new(schema);
  g_settings_set_string(settings, "host", host);
  g_settings_set_int(settings, "port", port);
  g_object_unref(settings);
}

TEST(GnomeDesktopProxy, ManualModeNamesTheProxyForTheScheme) {
  // Checked before the first write, so that a run with another backend stops before it changes the
  // user's own desktop settings.
  ASSERT_STREQ(g_getenv("GSETTINGS_BACKEND"), "memory");
  ASSERT_TRUE(have_schema()) << "gsettings-desktop-schemas (scripts/install-deps) is missing";
  GSettings* root = g_settings_new("org.gnome.system.proxy");

  g_settings_set_string(root, "mode", "none");
  set_proxy("org.gnome.system.proxy.http", "proxy.lan", 3128);
  // The HTTP host is already filled in, so this shows that the mode decides, not the presence of a
  // host.
  EXPECT_EQ(gnome_desktop_proxy("http://update.example/api/updates"), std::nullopt);

  // Automatic mode names a script, which is never fetched or run.
  g_settings_set_string(root, "mode", "auto");
  EXPECT_EQ(gnome_desktop_proxy("http://update.example/api/updates"), std::nullopt);

  g_settings_set_string(root, "mode", "manual");
  // g_settings_set_strv needs the closing nullptr. Of these entries only the wildcard is
  // rewritten: "*.corp.example" comes back as ".corp.example".
  const char* ignore[] = {"localhost", "*.corp.example", "10.0.0.0/8", nullptr};
  g_settings_set_strv(root, "ignore-hosts", ignore);
  set_proxy("org.gnome.system.proxy.https", "secure.lan", 8443);
  std::optional<DesktopProxy> http = gnome_desktop_proxy("http://update.example/api/updates");
  ASSERT_TRUE(http.has_value());
  EXPECT_EQ(http->proxy, "http://proxy.lan:3128");
  EXPECT_EQ(http->bypass, "localhost,.corp.example,10.0.0.0/8");
  std::optional<DesktopProxy> https = gnome_desktop_proxy("https://update.example/api/updates");
  ASSERT_TRUE(https.has_value());
  EXPECT_EQ(https->proxy, "http://secure.lan:8443");

  // No host for the scheme: the SOCKS proxy, else none.
  set_proxy("org.gnome.system.proxy.https", "", 0);
  // The HTTP proxy is still set to proxy.lan, yet it does not stand in for the missing HTTPS one.
  EXPECT_EQ(gnome_desktop_proxy("https://u/"), std::nullopt);
  set_proxy("org.gnome.system.proxy.socks", "socks.lan", 1080);
  std::optional<DesktopProxy> socks = gnome_desktop_proxy("https://u/");
  ASSERT_TRUE(socks.has_value());
  // In socks5h the proxy resolves the host name, not this machine.
  EXPECT_EQ(socks->proxy, "socks5h://socks.lan:1080");
  g_object_unref(root);
}

TEST(GnomeDesktopProxy, MissingGioMeansNoDesktopProxy) {
  ASSERT_TRUE(have_schema()) << "gsettings-desktop-schemas (scripts/install-deps) is missing";
  GSettings* root = g_settings_new("org.gnome.system.proxy");
  g_settings_set_string(root, "mode", "manual");
  set_proxy("org.gnome.system.proxy.http", "proxy.lan", 3128);
  g_object_unref(root);
  // The settings name a proxy, which the process's GIO reads...
  ASSERT_TRUE(gnome_desktop_proxy("http://update.example/").has_value());
  // ...but without GIO there is none, and no crash.
  const std::optional<GioLibrary> absent = load_gio_library("libzova-no-such-library.so.0");
  EXPECT_EQ(absent, std::nullopt);
  // Dereferencing an empty optional is undefined, hence the explicit nullptr.
  EXPECT_EQ(gnome_desktop_proxy("http://update.example/", absent ? &*absent : nullptr),
            std::nullopt);
}

}  // namespace
}  // namespace zova
