// The update check: targets, request body, reply parsing, the run over all rows against a real
// loopback server, the page model (states, status, actions, notices, closing) and
// "updatetime.config".

#include "update/update_check.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/debug_sink.h"
#include "platform/settings_store.h"
#include "update/demo_update_service.h"
#include "update/loopback_http_server.h"
#include "update/update_checker.h"
#include "update/update_options.h"
#include "update/update_page.h"
#include "update/update_targets.h"
#include "update_test_util.h"

namespace zova {
namespace {

// Follows an update check from the table of targets to what the update page shows. Devices that
// are present fill the rows, each present row becomes one POST body, and each reply is parsed into
// a result that compares the server's version with the installed one. run_update_check reports
// this as events, Listed first and Finished last, which run_check passes on to an UpdatePageModel
// whose rows, status and buttons are then read. The environment, the demo switch and the last
// update result belong to the whole process, so the fixtures that depend on them reset them first.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

UpdateTarget keyboard_row(uint32_t present, int32_t flag = 1) {
  UpdateTarget row = fresh_update_targets()[kUpdateRowKeyboard];
  row.present = present;
  row.flag = flag;
  return row;
}

// Goes through fill_update_targets without devices, which still fills the application's row; its
// version is a plain decimal number such as 102 for 1.0.2.
UpdateTarget application_row(uint32_t present) {
  return fill_update_targets({}, present)[kUpdateRowApplication];
}

// Data and cache folders of the test's own.
class UpdateFolders : public ::testing::Test {
 protected:
  // The folders point into dir_, which keeps the settings, cache and date file of the user's
  // account out of the tests. The variables and the demo switch are reset before each test and not
  // only after use, because an assertion that returns early skips the cleanup at the end of a
  // test.
  void SetUp() override {
    setenv("ZOVA_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    setenv("ZOVA_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
    setenv("ZOVA_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    unsetenv("ZOVA_UPDATE_URL");
    set_demo_update_server(false);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  }
  test::TempDir dir_;
};

TEST(UpdateTargets, TableRowsInOrder) {
  const std::vector<UpdateTarget> rows = fresh_update_targets();
  ASSERT_EQ(rows.size(), 4u);
  // The last part of each key is the row's flag, 1 in the fresh table; a linked receiver turns it
  // into -1.
  EXPECT_EQ(application_key(rows[0]), "KAVOR_1_RB40T01C_MS_1");
  EXPECT_EQ(application_key(rows[1]), "KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1");
  EXPECT_EQ(application_key(rows[2]), "KAVOR_2_RB40T03C_1_Q60_1");
  EXPECT_EQ(application_key(rows[3]), "KAVOR_0_ALL_Gaming device_1");
  EXPECT_EQ(rows[3].second_name, "AP");
  EXPECT_EQ(rows[3].version, "V0100");
  for (const UpdateTarget& row : rows) EXPECT_EQ(row.present, 0u);
}

TEST(UpdateTargets, RequestBodyCountsItsZeroByte) {
  // A device version is sent as hexadecimal without leading zeros: 0x0102 becomes 102.
  const std::string keyboard = update_request_body(keyboard_row(0x0102));
  // Explicit lengths keep the zero byte in the expected text: 52 characters and the byte give 53.
  // With flag -1 the key grows by one character, which gives 54.
  EXPECT_EQ(keyboard, std::string("app_key=KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1&version=102\0", 53));
  EXPECT_EQ(keyboard.size(), 53u);
  EXPECT_EQ(update_request_body(keyboard_row(0x0a1f, -1)),
            std::string("app_key=KAVOR_1_RB40T02C_ZA42 ZUZOZURE_-1&version=a1f\0", 54));
  EXPECT_EQ(update_request_body(application_row(102)),
            std::string("app_key=KAVOR_0_ALL_Gaming device_1&version=102\0", 48));
}

TEST(UpdateTargets, PresentVersionsFromTheDevices) {
  struct Case {
    const char* what;
    std::vector<PresentDevice> devices;
    uint32_t keyboard_present;
    int32_t keyboard_flag;
  };
  // The three booleans stand for an open channel, a receiver and a linked receiver, as the case
  // names show. A device counts only with an open channel, and one behind a receiver also needs
  // the link; it then gets flag -1 instead of 1.
  const Case cases[] = {
      {"no device", {}, 0, 1},
      {"wired", {{kUpdateRowKeyboard, 0x0102, true, false, false}}, 0x0102, 1},
      {"channel closed", {{kUpdateRowKeyboard, 0x0102, false, false, false}}, 0, 1},
      {"receiver linked", {{kUpdateRowKeyboard, 0x0201, true, true, true}}, 0x0201, -1},
      {"receiver not linked", {{kUpdateRowKeyboard, 0x0201, true, true, false}}, 0, 1},
      {"wired wins over receiver",
       {{kUpdateRowKeyboard, 0x0201, true, true, true},
        {kUpdateRowKeyboard, 0x0102, true, false, false}},
       0x0102,
       1},
      {"bad kind row ignored", {{7, 0x0102, true, false, false}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wired keyboard wins although the receiver is listed before it. Kind 7 lies outside the
    // four rows, so it must not be used as an index.
    const std::vector<UpdateTarget> rows = fill_update_targets(c.devices, 102);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[kUpdateRowKeyboard].present, c.keyboard_present);
    EXPECT_EQ(rows[kUpdateRowKeyboard].flag, c.keyboard_flag);
    EXPECT_EQ(rows[kUpdateRowMouse].present, 0u);
    EXPECT_EQ(rows[kUpdateRowApplication].present, 102u);
    // Devices that are not there get no row; the application always has one.
    const std::vector<UpdateTarget> listed = present_targets(rows);
    // A row with version 0 counts as not there: with a keyboard the list has two rows, without one
    // only the application.
    EXPECT_EQ(listed.size(), c.keyboard_present ? 2u : 1u);
    EXPECT_EQ(listed.back().model_code, "ALL");
  }
}

TEST(UpdateTargets, ApplicationVersionFromDottedText) {
  // The dots are dropped and the digits read as one number, so 1.0.2 gives 102 and 2.10.0 gives
  // 2100. A number too large for 32 bits gives 0 and not a wrapped value.
  EXPECT_EQ(dotted_version_number("1.0.2"), 102u);
  EXPECT_EQ(dotted_version_number("2.10.0"), 2100u);
  EXPECT_EQ(dotted_version_number(""), 0u);
  EXPECT_EQ(dotted_version_number("abc"), 0u);
  EXPECT_EQ(dotted_version_number("99999999999"), 0u);
  // The expected number is built here from the build's version text without calling
  // dotted_version_number, so both ways must agree.
  std::string digits = ZOVA_TEST_VERSION;
  std::erase(digits, '.');
  EXPECT_EQ(installed_application_version(), static_cast<uint32_t>(std::stoul(digits)));
  EXPECT_EQ(installed_application_version_text(), "V" + digits);
}

TEST(UpdateReply, ParsedIntoRowResults) {
  struct Case {
    const char* what;
    UpdateTarget row;
    std::string reply;
    int32_t state;
    std::string name;
    std::string installed;
    std::string fresh;
  };
  // Device rows read the version as hexadecimal and the application row reads it as decimal, so
  // 010a is newer than 0x0109 and 110 is newer than 102. Only a greater number gives state 1; an
  // equal, older or unreadable one gives 7. State 0 is kept for replies that are no JSON object,
  // and their version texts stay empty.
  const Case cases[] = {
      {"hex newer", keyboard_row(0x0102),
       R"({"name":"ZA42 ZUZOZURE","version":"0103","version_name":"1.3","path":"https://x/k.bin","device_id":5})",
       1, "ZA42 ZUZOZURE", "V0102", "V0103"},
      {"hex same", keyboard_row(0x0102), R"({"name":"ZA42 ZUZOZURE","version":"0102"})", 7,
       "ZA42 ZUZOZURE", "V0102", "V0102"},
      {"hex older", keyboard_row(0x0102), R"({"name":"K","version":"00ff"})", 7, "K", "V0102",
       "V00ff"},
      {"hex digits above 9", keyboard_row(0x0109), R"({"name":"K","version":"010a"})", 1, "K",
       "V0109", "V010a"},
      {"decimal newer", application_row(102),
       R"({"name":"AP","version":"110","version_name":"1.1.0"})", 1, "AP", "V102", "1.1.0"},
      {"decimal same", application_row(102),
       R"({"name":"AP","version":"102","version_name":"1.0.2"})", 7, "AP", "V102", "1.0.2"},
      {"version as a number", application_row(102), R"({"name":"AP","version":110})", 1, "AP",
       "V102", ""},
      {"version not a number", keyboard_row(0x0102), R"({"name":"K","version":"zz"})", 7, "K",
       "V0102", "Vzz"},
      {"version an object", keyboard_row(0x0102), R"({"name":"K","version":{"a":1}})", 7, "K",
       "V0102", "V"},
      {"name missing", keyboard_row(0x0102), R"({"version":"0200"})", 1, "", "V0102", "V0200"},
      {"not json", keyboard_row(0x0102), "<html>404</html>", 0, "", "", ""},
      {"json array", keyboard_row(0x0102), "[1,2]", 0, "", "", ""},
      {"empty", keyboard_row(0x0102), "", 0, "", "", ""},
      {"no server", keyboard_row(0x0102), "NO_LINK_SERVER", 0, "NO_LINK_SERVER", "", ""},
      {"deep nesting", keyboard_row(0x0102), std::string(5000, '[') + std::string(5000, ']'), 0, "",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The new version text of a device is V and the server's text as it came, even zz, while the
    // application shows version_name, which is empty when the reply has none. The 5000 nested
    // brackets must end in state 0 as well and not in an exception.
    const UpdateResult result = parse_update_reply(c.row, c.reply);
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(result.name, c.name);
    EXPECT_EQ(result.installed_text, c.installed);
    EXPECT_EQ(result.new_version_text, c.fresh);
  }
  const UpdateResult full = parse_update_reply(keyboard_row(0x0102), cases[0].reply);
  EXPECT_EQ(full.download_address, "https://x/k.bin");
  EXPECT_EQ(full.version_name, "1.3");
  EXPECT_EQ(full.device_id, 5);
}

TEST(UpdateReply, ServerNamesBecomeSafeFileNames) {
  // The expected stems fit these steps: leading dots go, each remaining pair of dots and each
  // slash, backslash, colon or control character becomes an underscore, and an empty result
  // becomes update. ../../etc/passwd first loses two dots, then /../ turns into three underscores,
  // which gives ___etc_passwd.
  const std::pair<std::string, std::string> cases[] = {
      {"ZA42 ZUZOZURE", "ZA42 ZUZOZURE"},
      {"AP", "AP"},
      {"../../etc/passwd", "___etc_passwd"},
      {"a/b\\c:d", "a_b_c_d"},
      {"..", "update"},
      {".", "update"},
      {"", "update"},
      {".hidden", "hidden"},
      {"x..y", "x_y"},
      {std::string("a\nb\0c", 5), "a_b_c"},
  };
  for (const auto& [name, stem] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(safe_file_stem(name), stem);
  }
  // A name of 300 bytes is cut to 120, which leaves room for an extension within the 255 bytes
  // Linux file systems commonly allow.
  const std::string long_name = safe_file_stem(std::string(300, 'n'));
  EXPECT_EQ(long_name.size(), 120u);
}

TEST_F(UpdateFolders, BaseAddressFromEnvironmentSettingOrDefault) {
  // Without an argument and without the variable the built-in address is used; it has to start
  // with https, which rfind at position 0 checks.
  EXPECT_EQ(update_base_url(), std::string(kDefaultUpdateBaseUrl));
  EXPECT_EQ(update_base_url().rfind("https://", 0), 0u);
  // A setting that lacks the final slash gets one; the variable set next takes precedence over the
  // same setting.
  EXPECT_EQ(update_base_url("http://10.0.0.1/api"), "http://10.0.0.1/api/");
  setenv("ZOVA_UPDATE_URL", "http://127.0.0.1:9/api/", 1);
  EXPECT_EQ(update_base_url("http://10.0.0.1/api"), "http://127.0.0.1:9/api/");
  unsetenv("ZOVA_UPDATE_URL");
  // Both forms give the same address, so a base without the slash does not run into the last path
  // part.
  EXPECT_EQ(update_check_url("http://h/api/"), "http://h/api/updates");
  EXPECT_EQ(update_check_url("http://h/api"), "http://h/api/updates");
}

TEST(UpdateServer, LoopbackAddresses) {
  const std::pair<const char*, bool> cases[] = {{"http://127.0.0.1:8080/api/", true},
                                                {"http://127.9.9.9/api/", true},
                                                {"https://localhost/api/", true},
                                                {"http://LOCALHOST:1/", true},
                                                {"http://[::1]:8080/api/", true},
                                                {"http://192.0.2.1/api/", false},
                                                {"http://128.0.0.1/", false},
                                                {"http://127.0.0.1.example.com/", false},
                                                {"http://localhost.example.com/", false},
                                                {"ftp://127.0.0.1/", false},
                                                {"", false},
                                                {"not a url", false}};
  for (const auto& [url, loopback] : cases) EXPECT_EQ(is_loopback_url(url), loopback) << url;
}

TEST_F(UpdateFolders, OneChoiceOfServerForTheWindowAndTheCommandLine) {
  // Normal runs: environment, then the user's setting, then the built-in address.
  EXPECT_EQ(update_check_options().base_url, std::string(kDefaultUpdateBaseUrl));
  EXPECT_FALSE(update_check_options().loopback_only);
  ASSERT_TRUE(SettingsStore().write_text("UPDATE_URL", "http://192.0.2.1/api"));
  EXPECT_EQ(update_check_options().base_url, "http://192.0.2.1/api/");
  setenv("ZOVA_UPDATE_URL", "http://192.0.2.2/api/", 1);
  EXPECT_EQ(update_check_options().base_url, "http://192.0.2.2/api/");

  // The demo: a non-loopback address from anywhere gives way to the demo's loopback server.
  set_demo_update_server(true);
  UpdateCheckOptions demo = update_check_options();
  EXPECT_TRUE(demo.loopback_only);
  EXPECT_TRUE(is_loopback_url(demo.base_url)) << demo.base_url;
  EXPECT_EQ(demo.base_url, demo_update_base_url());
  setenv("ZOVA_UPDATE_URL", "http://127.0.0.1:9/api/", 1);
  // A loopback address from the variable passes the demo's rule and is used ahead of its own
  // server.
  EXPECT_EQ(update_check_options().base_url, "http://127.0.0.1:9/api/");
  // The switch is process-wide, so it is turned off again for whatever runs next.
  set_demo_update_server(false);
  unsetenv("ZOVA_UPDATE_URL");
}

TEST_F(UpdateFolders, LoopbackOnlyCheckNeverLeavesThisMachine) {
  // A proxy on this machine that answers every request: an ordinary check of an outside address
  // goes through it, a loopback-only one sends nothing at all.
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.start([](const HttpExchange&) {
    return http_reply(200, "application/json", R"({"name":"X","version":"ffff"})");
  }));
  // Plain http requests now go to the local server, so its exchange count shows what leaves the
  // client.
  setenv("http_proxy", proxy.base_url().c_str(), 1);
  // Returns the number of rows that failed. Each call has its own model and stop flag, so the two
  // runs differ only in loopback_only.
  auto check = [&](bool loopback_only) {
    UpdatePageModel model(dir_.path() / "t.config", [] { return "2026-1-5"; });
    std::atomic<bool> stop{false};
    UpdateCheckOptions options;
    options.base_url = "http://192.0.2.1:9/api/";
    options.loopback_only = loopback_only;
    options.prepare_client = [](WinHttpClient& client) { client.SetDesktopProxySource(nullptr); };
    return run_update_check({keyboard_row(0x0102), application_row(102)}, options, stop,
                            [&](const UpdateCheckEvent& event) { model.apply(event); });
  };
  // The proxy answers both rows, so nothing fails; the loopback-only run then fails both without
  // sending, and the exchange count stays at 2.
  EXPECT_EQ(check(false), 0);
  EXPECT_EQ(proxy.exchanges().size(), 2u);
  EXPECT_EQ(check(true), 2);
  EXPECT_EQ(proxy.exchanges().size(), 2u);  // nothing more went out
  unsetenv("http_proxy");
}

// A loopback update server answering per application key.
class UpdateServer {
 public:
  // The handler cuts the application key out of the body, from after app_key= to the first &, and
  // looks it up unescaped, so the map's keys contain the space as sent. A key that is not in the
  // map gets a 404 page. The handler holds this, so the object must stay where it was built.
  explicit UpdateServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    started_ = server_.start([this](const HttpExchange& request) {
      const std::string body = request.body.substr(0, request.body.find('&'));
      auto found = replies_.find(body.substr(std::string("app_key=").size()));
      if (found == replies_.end()) return http_reply(404, "text/html", "<html>no</html>");
      return http_reply(200, "application/json", found->second);
    });
  }
  // A gtest assertion that returns cannot stand in a constructor, so each test checks this before
  // it goes on.
  bool started() const { return started_; }
  std::string base_url() const { return server_.base_url(); }
  std::vector<HttpExchange> exchanges() const { return server_.exchanges(); }

 private:
  // Declared before server_, so it is destroyed after the server whose handler reads it.
  std::map<std::string, std::string> replies_;
  LoopbackHttpServer server_;
  bool started_ = false;
};

// Runs one check to its end, keeps a copy of each event and passes it to the model in the same
// order. current receives what apply returned for the Finished event and is not written otherwise,
// so callers that check it start with the opposite of what they expect.
std::vector<UpdateCheckEvent> run_check(const std::vector<UpdateTarget>& rows,
                                        const std::string& base_url, UpdatePageModel& model,
                                        bool* current = nullptr) {
  std::vector<UpdateCheckEvent> events;
  std::atomic<bool> stop{false};
  UpdateCheckOptions options;
  options.base_url = base_url;
  options.prepare_client = [](WinHttpClient& client) { client.SetDesktopProxySource(nullptr); };
  run_update_check(rows, options, stop, [&](const UpdateCheckEvent& event) {
    events.push_back(event);
    const bool all_current = model.apply(event);
    if (current && event.kind == UpdateCheckEvent::Finished) *current = all_current;
  });
  return events;
}

TEST_F(UpdateFolders, CheckFindsNewerHexAndDecimalTargets) {
  UpdateServer server({{"KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1",
                        R"({"name":"ZA42 ZUZOZURE","version":"0103","version_name":"V1.3",)"
                        R"("path":"https://dl/k.bin","device_id":2})"},
                       {"KAVOR_0_ALL_Gaming device_1",
                        R"({"name":"AP","version":"110","version_name":"1.1.0","path":"p"})"}});
  ASSERT_TRUE(server.started());
  // A wired keyboard at 0x0102 and the application at 102; the two table rows without a device are
  // left out, which leaves two.
  const std::vector<UpdateTarget> rows =
      present_targets(fill_update_targets({{kUpdateRowKeyboard, 0x0102, true, false, false}}, 102));
  ASSERT_EQ(rows.size(), 2u);

  UpdatePageModel model(dir_.path() / "data" / "updatetime.config", [] { return "2026-1-5"; });
  model.init_last_check();
  bool current = true;
  const std::vector<UpdateCheckEvent> events = run_check(rows, server.base_url(), model, &current);

  // Listed placeholders first.
  ASSERT_EQ(events.size(), 4u);
  ASSERT_EQ(events[0].kind, UpdateCheckEvent::Listed);
  ASSERT_EQ(events[0].listed.size(), 2u);
  EXPECT_EQ(events[0].listed[0].name, "ZA42 ZUZOZURE");
  EXPECT_EQ(events[0].listed[0].installed_text, "V0102");
  // The placeholders already have the state for current, so a row whose request fails keeps it;
  // only the page status tells the difference.
  EXPECT_EQ(events[0].listed[0].state, kRowStateCurrent);
  EXPECT_EQ(events[0].listed[1].name, "AP");
  // Before its reply the application row already shows the running version, as after it.
  EXPECT_EQ(events[0].listed[1].installed_text, "V102");

  // The exact request of the wired keyboard.
  const std::vector<HttpExchange> seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/updates");
  EXPECT_EQ(seen[0].body,
            std::string("app_key=KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1&version=102\0", 53));
  EXPECT_EQ(seen[0].header("Content-Length"), "53");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].body, std::string("app_key=KAVOR_0_ALL_Gaming device_1&version=102\0", 48));

  const std::vector<UpdateListRow>& listed = model.rows();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].result.state, kRowStateNeedUpdate);
  EXPECT_EQ(listed[0].result.installed_text, "V0102");
  EXPECT_EQ(listed[0].result.new_version_text, "V0103");
  EXPECT_EQ(listed[0].result.download_address, "https://dl/k.bin");
  // A row with an update arrives ticked, which is why the button is ready without a click.
  EXPECT_TRUE(listed[0].checked);
  EXPECT_TRUE(listed[0].check_enabled);
  EXPECT_EQ(listed[1].result.state, kRowStateNeedUpdate);
  EXPECT_EQ(listed[1].result.installed_text, "V102");
  EXPECT_EQ(listed[1].result.new_version_text, "1.1.0");
  EXPECT_TRUE(listed[1].checked);
  EXPECT_EQ(model.status(), kPageHaveUpdates);
  EXPECT_FALSE(current);
  EXPECT_TRUE(model.update_button_shown());
  EXPECT_TRUE(model.update_button_enabled());

  // Local files in the user's cache folder, named after the server's names.
  const std::filesystem::path folder = dir_.path() / "cache" / "AT42 ZOVA" / "UpdateData";
  EXPECT_EQ(listed[0].result.local_file, folder / "ZA42 ZUZOZURE.exe");
  EXPECT_EQ(listed[1].result.local_file, folder / "AP.exe");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(UpdateFolders, EverythingCurrentShowsTheLastCheckDate) {
  UpdateServer server(
      {{"KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1", R"({"name":"ZA42 ZUZOZURE","version":"0102"})"},
       {"KAVOR_0_ALL_Gaming device_1", R"({"name":"AP","version":"102","version_name":"1.0.2"})"}});
  ASSERT_TRUE(server.started());
  const std::filesystem::path config = dir_.path() / "data" / "updatetime.config";
  UpdatePageModel model(config, [] { return "2026-1-5"; });
  model.init_last_check();
  bool current = false;
  run_check({keyboard_row(0x0102), application_row(102)}, server.base_url(), model, &current);

  EXPECT_TRUE(current);  // the window sends 0xC16 to the main window
  EXPECT_EQ(model.status(), kPageCurrent);
  // Only the one key is translated; another key would come back unchanged and fail the comparison.
  // The date is the one init_last_check took from the clock, since the file did not exist.
  EXPECT_EQ(model.status_text([](std::string_view key) {
    return key == "UpdateIsLastText" ? std::string("Up to date, last checked ") : std::string(key);
  }),
            "Up to date, last checked 2026-1-5");
  for (const UpdateListRow& row : model.rows()) {
    EXPECT_EQ(row.result.state, kRowStateCurrent);
    // parse_update_reply fills in a new version text even for an equal version, but a row listed
    // as current must not show it.
    EXPECT_TRUE(row.result.new_version_text.empty());
    EXPECT_FALSE(row.checked);
    EXPECT_FALSE(row.check_enabled);
  }
  EXPECT_FALSE(model.update_button_shown());
}

TEST_F(UpdateFolders, AllRowsUnreachableGiveNoServerStatus) {
  const uint16_t port = unused_loopback_port();
  UpdatePageModel model(dir_.path() / "data" / "updatetime.config", [] { return "2026-1-5"; });
  model.init_last_check();
  bool current = true;
  const auto events =
      run_check({keyboard_row(0x0102), application_row(102)},
                "http://127.0.0.1:" + std::to_string(port) + "/api/", model, &current);
  ASSERT_EQ(events.back().kind, UpdateCheckEvent::Finished);
  // Each row that gets no answer adds one failure, and the page then reads as no server although
  // the rows below stay in the current state.
  EXPECT_EQ(events.back().failures, 2);
  EXPECT_FALSE(current);
  EXPECT_EQ(model.status(), kPageNoServer);
  ASSERT_EQ(model.rows().size(), 2u);
  // The placeholders stay: state 7, installed text, no new version.
  EXPECT_EQ(model.rows()[0].result.name, "ZA42 ZUZOZURE");
  EXPECT_EQ(model.rows()[0].result.installed_text, "V0102");
  EXPECT_EQ(model.rows()[1].result.name, "AP");
  EXPECT_EQ(model.rows()[1].result.installed_text, "V102");
  for (const UpdateListRow& row : model.rows()) {
    EXPECT_EQ(row.result.state, kRowStateCurrent);
    EXPECT_TRUE(row.result.new_version_text.empty());
  }
}

TEST_F(UpdateFolders, UnreadableRepliesAndMissingRepliesAreTreatedApart) {
  // A reply that is not JSON keeps the row current and is no failure; a request that gets no
  // response at all is a failure and never reads as "current".
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start([](const HttpExchange& request) {
    // Only the application's key holds _ALL_, so its request is dropped and the keyboard's gets a
    // page that is no JSON.
    if (request.body.find("_ALL_") != std::string::npos) {
      HttpReply reply;
      reply.close_without_reply = true;
      return reply;
    }
    return http_reply(404, "text/html", "<html>gone</html>");
  }));
  {
    UpdatePageModel model(dir_.path() / "t1.config", [] { return "2026-1-5"; });
    bool current = false;
    const auto events = run_check({keyboard_row(0x0102)}, server.base_url(), model, &current);
    // parse_update_reply gives such a page state 0, yet the listed row stays at current, because
    // the server was reached.
    EXPECT_EQ(events.back().failures, 0);
    EXPECT_EQ(model.status(), kPageCurrent);
    EXPECT_EQ(model.rows()[0].result.state, kRowStateCurrent);
  }
  {
    UpdatePageModel model(dir_.path() / "t2.config", [] { return "2026-1-5"; });
    bool current = true;
    const auto events = run_check({application_row(102)}, server.base_url(), model, &current);
    EXPECT_EQ(events.back().failures, 1);
    EXPECT_FALSE(current);
    EXPECT_EQ(model.status(), kPageNoServer);
  }
}

TEST_F(UpdateFolders, EmptyRepliesListTheRowsAsCurrentWithoutFailure) {
  // A server that answers every check with an empty body (status 200 or 204) was reached: its
  // rows keep their placeholders and the page reads "everything current".
  for (int status : {200, 204}) {
    SCOPED_TRACE(status);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start(
        [status](const HttpExchange&) { return http_reply(status, "application/json", ""); }));
    UpdatePageModel model(dir_.path() / "t.config", [] { return "2026-1-5"; });
    model.init_last_check();
    bool current = false;
    const auto events =
        run_check({keyboard_row(0x0102), application_row(102)}, server.base_url(), model, &current);
    // Both requests arrived, so the absence of failures comes from the empty body being accepted
    // and not from a check that sent nothing.
    EXPECT_EQ(server.exchanges().size(), 2u);
    ASSERT_EQ(events.back().kind, UpdateCheckEvent::Finished);
    EXPECT_EQ(events.back().failures, 0);
    EXPECT_TRUE(current);
    EXPECT_EQ(model.status(), kPageCurrent);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[0].result.name, "ZA42 ZUZOZURE");
    EXPECT_EQ(model.rows()[0].result.installed_text, "V0102");
    for (const UpdateListRow& row : model.rows()) {
      EXPECT_EQ(row.result.state, kRowStateCurrent);
      EXPECT_TRUE(row.result.new_version_text.empty());
    }
  }
}

TEST_F(UpdateFolders, HostileServerNameStaysInsideTheDownloadFolder) {
  UpdateServer server(std::map<std::string, std::string>{
      {"KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1", R"({"name":"../../../.bashrc","version":"0200"})"}});
  ASSERT_TRUE(server.started());
  UpdatePageModel model(dir_.path() / "t.config", [] { return "2026-1-5"; });
  run_check({keyboard_row(0x0102)}, server.base_url(), model);
  const std::filesystem::path file = model.rows()[0].result.local_file;
  EXPECT_EQ(file.parent_path(), dir_.path() / "cache" / "AT42 ZOVA" / "UpdateData");
  // The leading dots are dropped, then the three slashes and the two remaining pairs of dots
  // become five underscores. The single dot of .bashrc stays, being no longer at the front.
  EXPECT_EQ(file.filename(), "_____.bashrc.exe");
}

TEST_F(UpdateFolders, LastCheckRecord) {
  const std::filesystem::path config = dir_.path() / "data" / "AT42 ZOVA" / "updatetime.config";
  EXPECT_EQ(update_time_config_path(), config);

  // Missing: written with today's date, which is kept.
  std::string today = "2026-1-5";
  UpdatePageModel fresh(config, [&] { return today; });
  fresh.init_last_check();
  EXPECT_EQ(fresh.last_check_date(), "2026-1-5");
  // Styled like every stored document, ending in one line end after the writer's own.
  EXPECT_EQ(read_file(config),
            "{\n   \"updatelasttime\" : {\n      \"value\" : \"2026-1-5\"\n   }\n}\n\n");

  // Present: the stored date is kept; every row result writes today's date into the file.
  today = "2026-2-17";
  UpdatePageModel again(config, [&] { return today; });
  // The model takes the stored date here and keeps showing it, so the user sees the previous check
  // while the file already holds today's.
  again.init_last_check();
  EXPECT_EQ(again.last_check_date(), "2026-1-5");
  // A row result refers to a listed row, so the list has to be applied first.
  UpdateCheckEvent listed;
  listed.kind = UpdateCheckEvent::Listed;
  listed.listed.push_back(listed_row_result(keyboard_row(0x0102), 0));
  again.apply(listed);
  UpdateCheckEvent row;
  row.kind = UpdateCheckEvent::RowResult;
  row.result = listed.listed[0];
  again.apply(row);
  EXPECT_EQ(read_last_check_date(config), "2026-2-17");
  EXPECT_EQ(again.last_check_date(), "2026-1-5");

  // Other keys of the document survive a write.
  std::ofstream(config, std::ios::trunc)
      << R"({"other":1,"updatelasttime":{"value":"2026-1-1","note":"kept"}})";
  ASSERT_TRUE(write_last_check_date(config, "2026-3-3"));
  const std::string written = read_file(config);
  EXPECT_NE(written.find("\"other\" : 1"), std::string::npos) << written;
  EXPECT_NE(written.find("\"note\" : \"kept\""), std::string::npos) << written;
  EXPECT_EQ(read_last_check_date(config), "2026-3-3");

  // Broken or incomplete files read as missing.
  for (const char* text : {"not json", "[]", R"({"updatelasttime":5})",
                           R"({"updatelasttime":{"value":7}})", R"({"updatelasttime":{}})"}) {
    SCOPED_TRACE(text);
    // The file is overwritten in each round because init_last_check of the previous one has put a
    // good date into it.
    std::ofstream(config, std::ios::trunc) << text;
    EXPECT_EQ(read_last_check_date(config), std::nullopt);
    UpdatePageModel model(config, [] { return "2027-3-4"; });
    model.init_last_check();
    EXPECT_EQ(model.last_check_date(), "2027-3-4");
    EXPECT_EQ(read_last_check_date(config), "2027-3-4");
  }
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(config.parent_path())) {
    // A writer that goes through a second file must have renamed or removed it by now; a different
    // extension would show it.
    EXPECT_EQ(entry.path().extension(), ".config") << entry.path();
  }
}

TEST(UpdatePage, RowStateLooks) {
  struct Case {
    int32_t state;
    const char* key;
    bool progress;
    bool done;
    bool enabled;
    uint32_t colour;
  };
  // The box can be ticked only in states 1, 2 and 8, the ones from which an update can be started.
  // Progress belongs to 4 and 6, the done mark to 5 alone. States 0 and 7 share one text colour
  // and the others a second.
  const Case cases[] = {{0, "LessUpdateText", false, false, false, 0xFFFFFFFF},
                        {1, "NeedUpdateText", false, false, true, 0xFF0099FF},
                        {2, "NeedUpdateText", false, false, true, 0xFF0099FF},
                        {3, "DownloadWaitText", false, false, false, 0xFF0099FF},
                        {4, "DownloadIngText", true, false, false, 0xFF0099FF},
                        {5, "DownloadOkText", false, true, false, 0xFF0099FF},
                        {6, "UpdateIngText", true, false, false, 0xFF0099FF},
                        {7, "UpdateOkText", false, false, false, 0xFFFFFFFF},
                        {8, "UpdateFailText", false, false, true, 0xFF0099FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const RowStateLook look = row_state_look(c.state);
    EXPECT_STREQ(look.text_key, c.key);
    EXPECT_EQ(look.progress_shown, c.progress);
    EXPECT_EQ(look.done_shown, c.done);
    EXPECT_EQ(look.check_enabled, c.enabled);
    EXPECT_EQ(look.colours.text, c.colour);
    EXPECT_EQ(look.colours.selected_text, c.colour);
    EXPECT_EQ(look.colours.disabled_text, c.colour == 0xFFFFFFFF ? 0xFF666666u : 0xFF0078C8u);
  }
  EXPECT_STREQ(page_status_look(0).text_key, "GetUpdateInfoText");
  EXPECT_TRUE(page_status_look(0).ring_shown);
  EXPECT_STREQ(page_status_look(2).text_key, "NoUpdateInfoText");
  EXPECT_FALSE(page_status_look(4).ring_shown);
  EXPECT_TRUE(page_status_look(4).image_shown);
}

// A model with two rows that need updates (as after a check), no files touched on disk beyond
// the test folder.
class UpdatePageFlow : public UpdateFolders {
 protected:
  void SetUp() override {
    UpdateFolders::SetUp();
    // The last result is process-wide and outlives a test; -1 stands for no success so far, which
    // the end notice depends on.
    set_last_update_result(-1);
    UpdateCheckEvent listed;
    listed.kind = UpdateCheckEvent::Listed;
    listed.listed = {listed_row_result(keyboard_row(0x0102), 0),
                     listed_row_result(application_row(102), 1)};
    model_.apply(listed);
    UpdateCheckEvent row;
    row.kind = UpdateCheckEvent::RowResult;
    row.result = parse_update_reply(keyboard_row(0x0102), R"({"name":"K","version":"0103"})");
    // parse_update_reply is not given the position, so it is set by hand to reach the right listed
    // row.
    row.result.row_index = 0;
    model_.apply(row);
    row.result = parse_update_reply(application_row(102),
                                    R"({"name":"AP","version":"110","version_name":"1.1.0"})");
    row.result.row_index = 1;
    model_.apply(row);
    UpdateCheckEvent finished;
    finished.kind = UpdateCheckEvent::Finished;
    model_.apply(finished);
  }
  UpdatePageModel model_{dir_.path() / "t.config", [] { return "2026-1-5"; }};
};

TEST_F(UpdatePageFlow, TickingAndConfirming) {
  ASSERT_EQ(model_.status(), kPageHaveUpdates);
  model_.set_row_checked(0, false);
  EXPECT_TRUE(model_.update_button_shown());
  model_.set_row_checked(1, false);
  EXPECT_FALSE(model_.update_button_shown());
  EXPECT_FALSE(model_.update_button_enabled());
  model_.set_row_checked(1, true);
  model_.show_confirmation();
  EXPECT_EQ(model_.confirmation_page(), 1);
  // Confirming moves only the ticked rows to the waiting state, but it locks the boxes of both
  // rows while the update is under way.
  model_.confirm();
  EXPECT_EQ(model_.confirmation_page(), 0);
  EXPECT_FALSE(model_.update_button_enabled());
  EXPECT_EQ(model_.rows()[0].result.state, kRowStateNeedUpdate);  // not ticked: stays, disabled
  EXPECT_FALSE(model_.rows()[0].check_enabled);
  EXPECT_EQ(model_.rows()[1].result.state, kRowStateDownloadWait);
  EXPECT_FALSE(model_.rows()[1].check_enabled);
  // A confirmed row waiting for its download keeps the window open.
  EXPECT_FALSE(model_.can_close());
  // Only a row in work holds the window open; row 0 still needs its update and does not.
  model_.set_row_state(1, kRowStateCurrent);
  EXPECT_TRUE(model_.can_close());
}

TEST_F(UpdatePageFlow, NoticesMoveTheRowBeingUpdated) {
  model_.set_row_checked(0, false);
  model_.confirm();  // the application row waits in state 3
  ASSERT_EQ(model_.rows()[1].result.state, kRowStateDownloadWait);

  // Progress alone does not move the waiting row; it only sets the label.
  EXPECT_FALSE(model_.notice(kNoticeProgress, 42));
  EXPECT_EQ(model_.rows()[1].result.state, kRowStateDownloadWait);
  EXPECT_FALSE(model_.rows()[1].progress_shown);
  EXPECT_EQ(model_.rows()[1].progress_text, "42%");
  // Once the download runs, the progress shows (starting again from 0%).
  model_.set_row_state(1, kRowStateDownloading);
  EXPECT_TRUE(model_.rows()[1].progress_shown);
  EXPECT_EQ(model_.rows()[1].progress_text, "0%");
  EXPECT_FALSE(model_.notice(kNoticeProgress, 42));
  EXPECT_EQ(model_.rows()[1].progress_text, "42%");
  EXPECT_FALSE(model_.can_close());
  // 250 is out of range for a percentage and is capped at 100.
  model_.notice(kNoticeProgress, 250);
  EXPECT_EQ(model_.rows()[1].progress_text, "100%");

  // 2 after a failed update marks the row failed.
  model_.notice(kNoticeEnded, 0);
  EXPECT_EQ(model_.rows()[1].result.state, kRowStateFailed);
  EXPECT_TRUE(model_.rows()[1].check_enabled);
  EXPECT_FALSE(model_.rows()[1].progress_shown);

  // Failed rows can be confirmed again; then done.
  model_.confirm();
  ASSERT_EQ(model_.rows()[1].result.state, kRowStateDownloadWait);
  // Done records result 0, takes the new version text over as the installed one and clears the
  // tick. It returns true, which asks for the window to close, even though the keyboard row still
  // has an update open.
  const bool closes = model_.notice(kNoticeDone, 0);
  EXPECT_EQ(last_update_result(), 0);
  EXPECT_EQ(model_.rows()[1].result.state, kRowStateCurrent);
  EXPECT_EQ(model_.rows()[1].result.installed_text, "1.1.0");
  EXPECT_TRUE(model_.rows()[1].result.new_version_text.empty());
  EXPECT_FALSE(model_.rows()[1].checked);
  // The keyboard row still needs an update: its box comes back, status "updates found".
  EXPECT_TRUE(model_.rows()[0].check_enabled);
  EXPECT_EQ(model_.status(), kPageHaveUpdates);
  EXPECT_TRUE(closes);

  // 2 after a success changes nothing; 3 fails the row being updated.
  model_.set_row_checked(0, true);
  model_.confirm();
  // The last result is now 0 from the application's update, so the same end notice leaves the
  // waiting row alone; kNoticeFailed then sets the result back to -1.
  model_.notice(kNoticeEnded, 0);
  EXPECT_EQ(model_.rows()[0].result.state, kRowStateDownloadWait);
  model_.notice(kNoticeFailed, 0);
  EXPECT_EQ(model_.rows()[0].result.state, kRowStateFailed);
  EXPECT_EQ(last_update_result(), -1);
}

TEST_F(UpdatePageFlow, LastUpdateDoneSetsCurrentStatus) {
  model_.set_row_checked(0, false);
  model_.set_row_checked(1, true);
  model_.confirm();
  // Make the keyboard row current as well, then finish the application row.
  model_.set_row_state(0, kRowStateCurrent);
  EXPECT_TRUE(model_.notice(kNoticeDone, 0));
  EXPECT_EQ(model_.status(), kPageCurrent);
}

TEST_F(UpdatePageFlow, SettingTheSameStateChangesNothing) {
  model_.set_row_checked(0, true);
  model_.confirm();
  model_.set_row_state(0, kRowStateDownloading);
  model_.notice(kNoticeProgress, 30);
  ASSERT_EQ(model_.rows()[0].progress_text, "30%");
  // Repeating the state must not count as entering it, or the label would restart at 0% during a
  // running download.
  model_.set_row_state(0, kRowStateDownloading);
  EXPECT_EQ(model_.rows()[0].progress_text, "30%");
  model_.set_row_state(0, kRowStateUpdating);  // progress stays shown: label kept
  EXPECT_EQ(model_.rows()[0].progress_text, "30%");
  model_.set_row_state(0, kRowStateDownloaded);  // hidden: reset
  EXPECT_EQ(model_.rows()[0].progress_text, "0%");
  EXPECT_TRUE(model_.rows()[0].done_shown);
}

TEST_F(UpdateFolders, StoppedCheckDeliversNothingMore) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start([](const HttpExchange&) {
    HttpReply reply;
    reply.hold_without_reply = true;
    return reply;
  }));
  auto delivered = std::make_shared<std::atomic<int>>(0);
  auto alive = std::make_shared<int>(0);
  // Watches the worker without keeping anything alive: the lasting reference sits in
  // prepare_client, which moves into the worker with the options. Once the worker drops them, this
  // pointer expires.
  std::weak_ptr<int> worker_alive = alive;
  UpdateChecker checker;
  UpdateCheckOptions options;
  options.base_url = server.base_url();
  options.prepare_client = [alive](WinHttpClient& client) {
    client.SetDesktopProxySource(nullptr);
  };
  // The local reference has to go, or the wait at the end would never finish.
  alive.reset();
  ASSERT_TRUE(checker.start({keyboard_row(0x0102), application_row(102)}, std::move(options),
                            [delivered](const UpdateCheckEvent&) { ++*delivered; }));
  // Wait until the first request hangs at the server.
  while (server.exchanges().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(delivered->load(), 1);  // the listed rows
  clear_debug_lines();
  checker.stop();
  const std::vector<std::string> lines = debug_lines();
  ASSERT_EQ(lines.size(), 1u);
  // stop waits for the worker with a time limit, and either line may come: the first when the
  // worker ended in time, the second when the wait ran out.
  EXPECT_TRUE(lines[0] == "所有对象处于激发状态" || lines[0] == "所有对象处于非激发状态，超时")
      << lines[0];
  server.stop();  // releases the held request
  // The worker ends by itself (its request aborted); it reports nothing after the stop.
  while (!worker_alive.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(delivered->load(), 1);
  EXPECT_EQ(server.exchanges().size(), 1u);  // the second row was never asked
}

}  // namespace
}  // namespace zova
