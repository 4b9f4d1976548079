// libcurl and GIO opened on first use: not mapped before, one table for every thread after,
// and a missing library or function is a clear failure (no table, a debug line, a request that
// reaches no server) instead of a crash. This program links neither library, and no other test
// here opens the real ones, so the first test sees the process as the program starts.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/debug_sink.h"
#include "update/curl_library.h"
#include "update/gio_library.h"
#include "update/loopback_http_server.h"
#include "update/win_http_client.h"

namespace zova {
namespace {

constexpr const char* kAbsentLibrary = "libzova-no-such-library.so.4";

// True when a file whose name contains `name` is mapped into this process.
bool mapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

std::string url_part(const CurlLibrary& curl, CURLU* url, CURLUPart part) {
  char* text = nullptr;
  std::string value;
  if (curl.url_get(url, part, &text, 0) == CURLUE_OK && text) value = text;
  curl.free(text);
  return value;
}

TEST(LateLoadedLibraries, OpenedOnFirstUseOnceForEveryThread) {
  ASSERT_FALSE(mapped("libcurl.so.4")) << "libcurl was mapped before its first use";
  ASSERT_FALSE(mapped("libgio-2.0.so.0")) << "libgio was mapped before its first use";
  ASSERT_FALSE(mapped("libgobject-2.0.so.0")) << "libgobject was mapped before its first use";

  // Several threads ask at once: all get the one table.
  std::vector<const CurlLibrary*> seen(4, nullptr);
  std::vector<std::thread> threads;
  threads.reserve(seen.size());
  for (const CurlLibrary*& slot : seen) threads.emplace_back([&slot] { slot = curl_library(); });
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (const CurlLibrary* library : seen) EXPECT_EQ(library, seen[0]);
  EXPECT_EQ(curl_library(), seen[0]);
  EXPECT_TRUE(mapped("libcurl.so.4"));
  EXPECT_FALSE(mapped("libgio-2.0.so.0")) << "opening libcurl must not open GIO";

  // The table holds libcurl's own functions: its URL parser takes a URL apart.
  const CurlLibrary& curl = *seen[0];
  CURLU* url = curl.url();
  ASSERT_NE(url, nullptr);
  ASSERT_EQ(curl.url_set(url, CURLUPART_URL, "http://127.0.0.1:8080/api/updates?row=2", 0),
            CURLUE_OK);
  EXPECT_EQ(url_part(curl, url, CURLUPART_SCHEME), "http");
  EXPECT_EQ(url_part(curl, url, CURLUPART_HOST), "127.0.0.1");
  EXPECT_EQ(url_part(curl, url, CURLUPART_PORT), "8080");
  EXPECT_EQ(url_part(curl, url, CURLUPART_PATH), "/api/updates");
  EXPECT_EQ(url_part(curl, url, CURLUPART_QUERY), "row=2");
  curl.url_cleanup(url);

  const GioLibrary* gio = gio_library();
  ASSERT_NE(gio, nullptr);
  EXPECT_EQ(gio_library(), gio);
  EXPECT_TRUE(mapped("libgio-2.0.so.0"));
  EXPECT_TRUE(mapped("libgobject-2.0.so.0"));
  // (The GIO table reading real settings is the desktop proxy test's part.)
}

TEST(LateLoadedLibraries, MissingLibraryOrFunctionGivesNoTable) {
  struct Case {
    const char* soname;
    const char* loader_text;  // what the system's loader says about it
  };
  // libc is always there but holds none of the functions.
  const Case cases[] = {{kAbsentLibrary, "cannot open shared object file"},
                        {"libc.so.6", "undefined symbol"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    auto names_the_failure = [&] {
      for (const std::string& line : debug_lines()) {
        if (line.find(c.soname) != std::string::npos &&
            line.find(c.loader_text) != std::string::npos) {
          return true;
        }
      }
      return false;
    };
    clear_debug_lines();
    EXPECT_EQ(load_curl_library(c.soname), std::nullopt);
    EXPECT_TRUE(names_the_failure());
    clear_debug_lines();
    EXPECT_EQ(load_gio_library(c.soname), std::nullopt);
    EXPECT_TRUE(names_the_failure());
  }
}

// A client whose libcurl is a library that does not exist.
const CurlLibrary* absent_curl() {
  static const std::optional<CurlLibrary> library = load_curl_library(kAbsentLibrary);
  return library ? &*library : nullptr;
}

TEST(HttpClientWithoutLibcurl, RequestEndsAsWhenNoSessionCouldBeOpened) {
  LoopbackHttpServer server;
  ASSERT_TRUE(
      server.start([](const HttpExchange&) { return http_reply(200, "text/plain", "ok"); }));
  WinHttpClient client;
  client.SetDesktopProxySource(nullptr);
  client.SetCurlLibrarySource(absent_curl);
  for (const char* verb : {"POST", "GET"}) {
    SCOPED_TRACE(verb);
    std::vector<char> reply(64, 'x');
    EXPECT_EQ(
        client.Request(verb, server.base_url() + "updates", "a", 1, reply.data(), reply.size()), 0);
    EXPECT_EQ(client.LastError(), 8u);  // no session could be opened
    EXPECT_EQ(client.LastStatusCode(), 0);
    EXPECT_EQ(std::string(reply.data()), "NO_LINK_SERVER");
  }
  EXPECT_TRUE(server.exchanges().empty());
}

}  // namespace
}  // namespace zova
