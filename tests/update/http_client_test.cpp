// WinHttpClient against a real HTTP server on 127.0.0.1 (and a real tinyproxy for the proxy
// fallback).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "update/loopback_http_server.h"
#include "update/win_http_client.h"
#include "update_test_util.h"

// Drives WinHttpClient through whole requests and checks what a caller gets back: the count, the
// text in the buffer and LastError. The fixture supplies the client, a zero-filled reply buffer
// and a loopback server that records what arrived. The count alone does not tell the outcomes
// apart: -1 means refused arguments, while 0 covers both an unreachable server, with
// NO_LINK_SERVER in the buffer, and a request that got no response, with the buffer left empty.
// The proxy tests put a dead or a running proxy into the process environment, which the spawned
// tinyproxy inherits.
extern char** environ;

namespace zova {
namespace {

// Both spellings are cleared, and the no_proxy pair as well, since an exception list from the
// outer environment could keep a request away from the proxy a test sets up.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kProxyVariables) unsetenv(name);
    client_.SetDesktopProxySource(nullptr);
    // reply_text reads up to the first zero byte, so the zero fill makes an untouched buffer read
    // as empty.
    reply_.assign(kCapacity, '\0');
  }

  // Passes the length along with the pointer, so a body with zero bytes in it goes out in full.
  int32_t post(std::string_view url, std::string_view body) {
    return client_.Request("POST", url, body.data(), static_cast<uint32_t>(body.size()),
                           reply_.data(), reply_.size());
  }
  std::string reply_text() const { return std::string(reply_.data()); }

  static constexpr size_t kCapacity = 102400;
  WinHttpClient client_;
  std::vector<char> reply_;
  LoopbackHttpServer server_;
};

TEST_F(HttpClientTest, InitRestoresEverySetting) {
  client_.SetTimeouts(1, 2, 3, 4);
  client_.Request("PUT", "http://127.0.0.1/", nullptr, 0, reply_.data(), reply_.size());
  ASSERT_EQ(client_.LastError(), 87u);
  client_.Init();
  EXPECT_EQ(client_.user_agent(), "WinHTTP Client/1.0");
  EXPECT_EQ(client_.resolve_timeout_ms(), 0);
  EXPECT_EQ(client_.connect_timeout_ms(), 60000);
  EXPECT_EQ(client_.send_timeout_ms(), 30000);
  EXPECT_EQ(client_.receive_timeout_ms(), 30000);
  EXPECT_EQ(client_.LastError(), 0u);
}

TEST_F(HttpClientTest, BadArgumentsLeaveTheBufferUntouched) {
  struct Case {
    const char* verb;
    const char* url;
    uint32_t error;
  };
  // Each case has one bad argument: a verb other than GET or POST ends in 87, an empty URL in 3.
  // Lower-case post gets as far as the URL check, so the case of the verb is no error.
  const Case cases[] = {{"PUT", "http://127.0.0.1:1/", 87},
                        {"DELETE", "http://127.0.0.1:1/", 87},
                        {"", "http://127.0.0.1:1/", 87},
                        {"post", "", 3},
                        {"GET", "", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.url);
    reply_.assign(kCapacity, 'x');
    EXPECT_EQ(client_.Request(c.verb, c.url, "a", 1, reply_.data(), reply_.size()), -1);
    EXPECT_EQ(client_.LastError(), c.error);
    EXPECT_EQ(reply_[0], 'x');
  }
}

TEST_F(HttpClientTest, LowerCasePostIsSentAsPostWithTheFormHeaders) {
  ASSERT_TRUE(server_.start(
      [](const HttpExchange&) { return http_reply(200, "application/json", "{\"ok\":1}"); }));
  // The length is given because a string built from the literal alone would end at the zero byte:
  // 19 characters of text plus that byte make 20.
  const std::string body("app_key=K&version=1\0", 20);
  const int32_t count =
      client_.Request("post", server_.base_url() + "updates", body.data(),
                      static_cast<uint32_t>(body.size()), reply_.data(), reply_.size());
  EXPECT_EQ(count, 8);
  EXPECT_EQ(reply_text(), "{\"ok\":1}");
  EXPECT_EQ(client_.LastError(), 0u);

  const std::vector<HttpExchange> seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 1u);
  const HttpExchange& request = seen[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/updates");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.header("Content-Length"), "20");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.header("User-Agent"), "WinHTTP Client/1.0");
  // The accept line goes out exactly as written, and the block has no blank line inside.
  EXPECT_NE((request.head + "\r\n").find("\r\nAccept:application/prs.Kavor.v1+json\r\n"),
            std::string::npos)
      << request.head;
  EXPECT_EQ(request.head.find("\r\n\r\n"), std::string::npos) << request.head;
  EXPECT_FALSE(request.has_header("Expect"));
  // header() yields a single value, so a second Content-Length would only show up by counting the
  // list.
  int content_lengths = 0;
  for (const auto& header : request.headers) content_lengths += header.first == "Content-Length";
  EXPECT_EQ(content_lengths, 1);
}

TEST_F(HttpClientTest, EmptyBodySendsContentLengthZeroForGetAndPost) {
  ASSERT_TRUE(
      server_.start([](const HttpExchange&) { return http_reply(200, "text/plain", "x"); }));
  EXPECT_EQ(client_.Request("GET", server_.base_url(), nullptr, 0, reply_.data(), reply_.size()),
            1);
  EXPECT_EQ(post(server_.base_url(), ""), 1);
  std::vector<HttpExchange> seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[1].method, "POST");
  for (const HttpExchange& request : seen) {
    EXPECT_EQ(request.header("Content-Length"), "0");
    EXPECT_TRUE(request.body.empty());
  }
  // A GET may carry a body too; it goes out as GET with its bytes.
  EXPECT_EQ(client_.Request("get", server_.base_url(), "k=v", 3, reply_.data(), reply_.size()), 1);
  seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].method, "GET");
  EXPECT_EQ(seen[2].body, "k=v");
  EXPECT_EQ(seen[2].header("Content-Length"), "3");
}

TEST_F(HttpClientTest, ClosedPortGivesNoLinkServer) {
  const uint16_t port = unused_loopback_port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(post("http://127.0.0.1:" + std::to_string(port) + "/api/updates", "a"), 0);
  EXPECT_EQ(reply_text(), "NO_LINK_SERVER");
  EXPECT_EQ(client_.LastError(), http_error::kCannotConnect);
}

TEST_F(HttpClientTest, UnusableUrlsGiveNoLinkServer) {
  struct Case {
    std::string url;
    uint32_t error;
  };
  // The error separates an unknown scheme from a malformed or overlong URL, but the count and the
  // text stay the same for the caller.
  const Case cases[] = {{"ftp://127.0.0.1/file", http_error::kUnrecognizedScheme},
                        {"not a url", http_error::kInvalidUrl},
                        {"http://" + std::string(300, 'a') + "/", http_error::kInvalidUrl},
                        {"http://127.0.0.1/" + std::string(1400, 'p'), http_error::kInvalidUrl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40));
    // Cleared for each case, or the text of the previous one would satisfy the check.
    reply_.assign(kCapacity, '\0');
    EXPECT_EQ(post(c.url, "a"), 0);
    EXPECT_EQ(reply_text(), "NO_LINK_SERVER");
    EXPECT_EQ(client_.LastError(), c.error);
  }
}

TEST_F(HttpClientTest, ErrorPageBodyIsReturnedWhole) {
  const std::string page = "<html><body>404: no such update</body></html>";
  ASSERT_TRUE(
      server_.start([&](const HttpExchange&) { return http_reply(404, "text/html", page); }));
  EXPECT_EQ(post(server_.base_url() + "updates", "a"), static_cast<int32_t>(page.size()));
  EXPECT_EQ(reply_text(), page);
}

TEST_F(HttpClientTest, ReplyInSeveralPiecesIsJoinedInOrder) {
  ASSERT_TRUE(server_.start([](const HttpExchange&) {
    HttpReply reply;
    // The chunk sizes 5, 7 and 6 add up to the expected 18. The size lines are framing and must
    // not reach the buffer, and the chunk of size 0 ends the reply.
    reply.pieces = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
        "Transfer-Encoding: chunked\r\n\r\n",
        "5\r\nfirst\r\n", "7\r\n-second\r\n", "6\r\n-third\r\n", "0\r\n\r\n"};
    reply.pause_ms = 30;
    return reply;
  }));
  EXPECT_EQ(post(server_.base_url(), "a"), 18);
  EXPECT_EQ(reply_text(), "first-second-third");
}

TEST_F(HttpClientTest, ReplyLargerThanTheBufferIsCutWithATerminator) {
  const std::string big(5000, 'B');
  ASSERT_TRUE(
      server_.start([&](const HttpExchange&) { return http_reply(200, "text/plain", big); }));
  // A small buffer inside a larger block: nothing beyond its capacity may change.
  std::vector<char> block(200, '#');
  char* buffer = block.data() + 50;
  const size_t capacity = 100;
  const int32_t count = client_.Request("POST", server_.base_url(), "a", 1, buffer, capacity);
  // Of the 100 bytes one is kept for the terminator, so 99 of the 5000 arrive and the zero byte
  // sits at index 99.
  EXPECT_EQ(count, 99);
  EXPECT_EQ(std::string(buffer), std::string(99, 'B'));
  EXPECT_EQ(buffer[99], '\0');
  EXPECT_EQ(client_.LastError(), http_error::kInsufficientBuffer);
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(block[i], '#');
  for (size_t i = 150; i < 200; ++i) EXPECT_EQ(block[i], '#');

  // "NO_LINK_SERVER" in a buffer too small for it is cut and terminated as well.
  std::vector<char> tiny(8, '#');
  const uint16_t port = unused_loopback_port();
  EXPECT_EQ(client_.Request("POST", "http://127.0.0.1:" + std::to_string(port) + "/", "a", 1,
                            tiny.data(), 5),
            0);
  // Capacity 5 leaves room for four letters and the terminator at index 4, so index 5 keeps its
  // fill.
  EXPECT_EQ(std::string(tiny.data()), "NO_L");
  EXPECT_EQ(tiny[5], '#');
}

TEST_F(HttpClientTest, SentWithoutResponseReturnsZeroAndLeavesTheBuffer) {
  ASSERT_TRUE(server_.start([](const HttpExchange&) {
    HttpReply reply;
    reply.close_without_reply = true;
    return reply;
  }));
  reply_.assign(kCapacity, '\0');
  EXPECT_EQ(post(server_.base_url(), "a"), 0);
  EXPECT_EQ(reply_[0], '\0');
  // The request reached the server, which is why NO_LINK_SERVER is not written; the single
  // exchange shows that it is not sent a second time.
  EXPECT_EQ(server_.exchanges().size(), 1u);
}

TEST_F(HttpClientTest, SilentServerEndsAtTheReceiveTimeout) {
  ASSERT_TRUE(server_.start([](const HttpExchange&) {
    HttpReply reply;
    reply.hold_without_reply = true;
    return reply;
  }));
  client_.SetTimeouts(0, 5000, 1000, 1000);
  EXPECT_EQ(post(server_.base_url(), "a"), 0);
  EXPECT_EQ(reply_[0], '\0');
  EXPECT_EQ(client_.LastError(), http_error::kTimeout);
}

TEST_F(HttpClientTest, AbortFlagEndsARunningRequest) {
  ASSERT_TRUE(server_.start([](const HttpExchange&) {
    HttpReply reply;
    reply.hold_without_reply = true;
    return reply;
  }));
  std::atomic<bool> abort{false};
  client_.SetAbortFlag(&abort);
  // The flag is raised once the server has recorded the request, so the abort meets a running
  // transfer and not one yet to start. It needs a thread of its own because post blocks this one.
  std::thread aborter([&] {
    while (server_.exchanges().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    abort.store(true);
  });
  EXPECT_EQ(post(server_.base_url(), "a"), 0);
  aborter.join();
  EXPECT_EQ(client_.LastError(), http_error::kOperationCancelled);
}

// A real proxy: tinyproxy on a free loopback port with its own configuration.
class Tinyproxy {
 public:
  // Writes the configuration, spawns the process and polls the port. False means the spawn failed
  // or the port stayed closed for about 5 seconds, 200 tries 25 ms apart; in the second case the
  // destructor still ends the process.
  bool start(const std::filesystem::path& dir) {
    port_ = unused_loopback_port();
    const std::filesystem::path config = dir / "tinyproxy.conf";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // tinyproxy reads it.
    std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                          << "Allow 127.0.0.1\nMaxClients 4\nLogLevel Error\n"
                          << "LogFile \"" << (dir / "tinyproxy.log").string() << "\"\n";
    // argv keeps only a pointer to the text, so the string must live until the spawn.
    const std::string config_text = config.string();
    const char* binary = std::filesystem::exists("/usr/bin/tinyproxy") ? "/usr/bin/tinyproxy"
                                                                       : "/usr/sbin/tinyproxy";
    // -d keeps tinyproxy in the foreground; as a daemon it would leave pid_ naming a process that
    // has already ended.
    char* argv[] = {const_cast<char*>(binary), const_cast<char*>("-d"), const_cast<char*>("-c"),
                    const_cast<char*>(config_text.c_str()), nullptr};
    if (posix_spawn(&pid_, binary, nullptr, nullptr, argv, environ) != 0) return false;
    // Ready once it accepts a connection.
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (test::can_connect(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  ~Tinyproxy() {
    // pid_ is -1 until something is spawned, and kill with -1 would signal every process this user
    // may signal. Waiting afterwards reaps the child.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

TEST_F(HttpClientTest, DesktopProxyCarriesTheOneExtraSendWhenTheEnvironmentProxyFails) {
  ASSERT_TRUE(
      server_.start([](const HttpExchange&) { return http_reply(200, "text/plain", "via"); }));
  test::TempDir dir;
  // Declared after dir, so the process ends before the folder with its configuration and log goes
  // away.
  Tinyproxy proxy;
  ASSERT_TRUE(proxy.start(dir.path())) << "tinyproxy (scripts/install-deps) did not start";

  // The environment names a proxy that does not answer.
  const uint16_t dead = unused_loopback_port();
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(dead)).c_str(), 1);
  int asked = 0;
  client_.SetDesktopProxySource([&](std::string_view url) -> std::optional<DesktopProxy> {
    ++asked;
    EXPECT_EQ(url, server_.base_url() + "updates");
    return DesktopProxy{"127.0.0.1:" + std::to_string(proxy.port()), ""};
  });
  EXPECT_EQ(post(server_.base_url() + "updates", "a"), 3);
  EXPECT_EQ(reply_text(), "via");
  EXPECT_EQ(asked, 1);
  const std::vector<HttpExchange> seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 1u);
  // A proxy adds its name to Via, so this proves the route; the single exchange shows that the
  // first send never arrived.
  EXPECT_NE(seen[0].header("Via").find("tinyproxy"), std::string::npos) << seen[0].head;
  EXPECT_EQ(seen[0].body, "a");
  unsetenv("http_proxy");
}

TEST_F(HttpClientTest, NeverMoreThanOneExtraSend) {
  const uint16_t dead = unused_loopback_port();
  int asked = 0;
  client_.SetDesktopProxySource([&](std::string_view) -> std::optional<DesktopProxy> {
    ++asked;
    // Every call would offer another closed port, so a client that kept trying would raise the
    // count above 1.
    return DesktopProxy{"127.0.0.1:" + std::to_string(unused_loopback_port()), ""};
  });
  EXPECT_EQ(post("http://127.0.0.1:" + std::to_string(dead) + "/", "a"), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(reply_text(), "NO_LINK_SERVER");
}

TEST_F(HttpClientTest, EnvironmentProxyIsUsedOnTheFirstSend) {
  ASSERT_TRUE(
      server_.start([](const HttpExchange&) { return http_reply(200, "text/plain", "ok"); }));
  test::TempDir dir;
  Tinyproxy proxy;
  ASSERT_TRUE(proxy.start(dir.path()));
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  int asked = 0;
  client_.SetDesktopProxySource([&](std::string_view) -> std::optional<DesktopProxy> {
    ++asked;
    return std::nullopt;
  });
  EXPECT_EQ(post(server_.base_url(), "a"), 2);
  // The desktop source is only a fallback and stays unasked when the environment's proxy has
  // delivered a reply.
  EXPECT_EQ(asked, 0);
  const std::vector<HttpExchange> seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].header("Via").find("tinyproxy"), std::string::npos);
  unsetenv("http_proxy");
}

}  // namespace
}  // namespace zova
