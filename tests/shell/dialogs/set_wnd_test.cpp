// The settings window on the offscreen platform against a loopback update server: rows and their
// states, the page status, ticking and confirming, update notices, closing, language, and the
// screenshot for the documentation (written when ZOVA_SCREENSHOT names a file).

#include "shell/dialogs/set_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/debug_sink.h"
#include "platform/settings_store.h"
#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "update/loopback_http_server.h"
#include "update/update_options.h"
#include "update/update_test_util.h"
#include "widgets/register.h"

namespace zova {
namespace {

// Stands in for the main window: records the messages the settings window sends it.
class CMainStub : public ui::WindowImplBase {
 public:
  // The stub needs some layout to be created from and borrows a small existing one; the tests look
  // up no control inside it.
  QString GetSkinFile() const override {
    return QStringLiteral("XML/CustomControlXML/device_Update_list_item.ui");
  }
  // Keeps the two messages in order of arrival, so `received.back()` is the latest. For other
  // messages `handled` is left as the caller set it, and nothing is recorded.
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override {
    if (msg.id == kMsgLanguageChanged || msg.id == kMsgClearUpdateBadge) {
      received.push_back({msg.id, msg.wParam});
      handled = true;
    }
    return 0;
  }
  std::vector<std::pair<uint32_t, std::uintptr_t>> received;
};

// Takes the fresh row at index `row` and overrides what the test cares about, so the row constants
// must be valid indexes into `fresh_update_targets()`. Device versions are passed in hexadecimal
// (0x0102 is shown as V0102), the application's in decimal (102 is shown as V102).
UpdateTarget target(int row, uint32_t present, int32_t flag = 1) {
  UpdateTarget t = fresh_update_targets()[static_cast<size_t>(row)];
  t.present = present;
  t.flag = flag;
  return t;
}

// Each test gets its own data, cache and config folders and its own main window stub. Windows made
// by `Open` are locals of the test bodies, so they are destroyed before `main_`, to which they
// were given a pointer.
class SetWndTest : public ::testing::Test {
 protected:
  // The environment, the resource manager and the demo switch belong to the whole process, so they
  // are set again for each test. The language matters most: one test loads the Chinese texts,
  // while the others compare English ones. Skin, texts and control classes are in place before the
  // first window is created.
  void SetUp() override {
    setenv("ZOVA_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    setenv("ZOVA_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
    setenv("ZOVA_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    unsetenv("ZOVA_UPDATE_URL");
    set_demo_update_server(false);
    const char* source = std::getenv("ZOVA_SOURCE_DIR");
    // A null value must not reach `setenv` or the path below. A fatal failure in `SetUp` also
    // keeps the test body from running.
    ASSERT_NE(source, nullptr);
    setenv("ZOVA_PROGRAM_DIR", source, 1);  // DefaultData/Language.config
    auto& res = ui::CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(QString::fromLocal8Bit(source) + QStringLiteral("/skin"));
    ASSERT_TRUE(res.LoadResource());
    ASSERT_TRUE(res.LoadLanguage(QStringLiteral("lan_en.xml"), QStringLiteral("English")));
    widgets::RegisterControls();
    set_last_update_result(-1);
    ASSERT_TRUE(main_.Create(nullptr, QStringLiteral("main")));
  }
  // Undoes what the demo test switches on, since later tests run in the same process.
  void TearDown() override {
    set_demo_update_server(false);
    unsetenv("ZOVA_UPDATE_URL");
  }

  // The canned replies are looked up by the request's app_key, which must be the first field of
  // the body. "app_key=" is 8 characters long, so in "app_key=KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1&"
  // the '&' is at 40 and the key is the 32 characters from 8. The space in it is compared as sent,
  // not encoded. The map is filled before the server starts because the handler reads it.
  void StartServer(std::map<std::string, std::string> replies) {
    replies_ = std::move(replies);
    ASSERT_TRUE(server_.start([this](const HttpExchange& request) {
      const std::string key = request.body.substr(8, request.body.find('&') - 8);
      auto found = replies_.find(key);
      // A key without a reply gets its connection closed, which ends that row's request as a
      // failure and lets the check go on to finish.
      if (found == replies_.end()) {
        HttpReply none;
        none.close_without_reply = true;
        return none;
      }
      // The word "hold" keeps the connection open without an answer, so a check stays in progress
      // for as long as a test needs it.
      if (found->second == "hold") {
        HttpReply hold;
        hold.hold_without_reply = true;
        return hold;
      }
      return http_reply(200, "application/json", found->second);
    }));
  }

  // Call `StartServer` first, because the server's address is read here. The 1 is the language row
  // that the window's combo box starts at. `EXPECT_TRUE` is used since the fatal `ASSERT` macros
  // work only in functions that return void.
  std::unique_ptr<CSetWnd> Open(std::vector<UpdateTarget> rows) {
    UpdateCheckOptions options;
    options.base_url = server_.base_url();
    // With no desktop proxy source, the proxy settings of the machine running the tests have no
    // say in how the loopback server is reached.
    options.prepare_client = [](WinHttpClient& client) { client.SetDesktopProxySource(nullptr); };
    auto window = std::make_unique<CSetWnd>(std::move(rows), 1, &main_, std::move(options));
    EXPECT_TRUE(window->Create(nullptr, QStringLiteral("set_wnd_title")));
    window->ShowWindow();
    return window;
  }

  // The same control names occur in each row of the list, so a row number narrows the search to
  // that row's widget; -1 searches from `root`. A control that is not found gives "<missing>",
  // which shows up in the failed comparison instead of a null pointer being followed.
  static QString Text(const QWidget* root, const char* name, int row = -1) {
    const QWidget* scope = root;
    if (row >= 0) {
      auto* list = ui::WindowImplBase::FindSubControlByName<QListWidget>(
          root, QStringLiteral("device_update_list_info"));
      scope = list ? list->itemWidget(list->item(row)) : nullptr;
    }
    auto* control =
        scope ? ui::WindowImplBase::FindSubControlByName(scope, QLatin1String(name)) : nullptr;
    return control ? ui::GetText(control) : QStringLiteral("<missing>");
  }
  // Like `Text`, but returns the control itself, or null when the list, the row or the name is not
  // found.
  static QWidget* RowControl(const QWidget* root, int row, const char* name) {
    auto* list = ui::WindowImplBase::FindSubControlByName<QListWidget>(
        root, QStringLiteral("device_update_list_info"));
    QWidget* item = list ? list->itemWidget(list->item(row)) : nullptr;
    return item ? ui::WindowImplBase::FindSubControlByName(item, QLatin1String(name)) : nullptr;
  }

  test::TempDir dir_;
  LoopbackHttpServer server_;
  std::map<std::string, std::string> replies_;
  CMainStub main_;
};

TEST_F(SetWndTest, RowsInSeveralStatesThenConfirmAndNotices) {
  StartServer(
      {{"KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1",
        R"({"name":"ZA42 ZUZOZURE","version":"0103","path":"https://dl/k.bin"})"},
       {"KAVOR_1_RB40T01C_MS_-1", R"({"name":"MS","version":"0201"})"},
       {"KAVOR_0_ALL_Gaming device_1", R"({"name":"AP","version":"110","version_name":"1.1.0"})"}});
  // The mouse pad's request gets no answer: its row stays as listed.
  auto window = Open({target(kUpdateRowMouse, 0x0201, -1), target(kUpdateRowKeyboard, 0x0102),
                      target(kUpdateRowMousePad, 0x0007), target(kUpdateRowApplication, 102)});
  // `qWaitFor` runs the event loop while it waits, which lets the check's results reach the
  // window. The 20 seconds are only an upper limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().check_finished(); }, 20000));
  QApplication::processEvents();

  EXPECT_EQ(window->size(), QSize(630, 500));
  EXPECT_EQ(Text(window.get(), "Update_Status_text"), "Updates are available");
  EXPECT_FALSE(window->FindControl(QStringLiteral("update_status_ring"))->isVisible());
  auto* list = window->FindControl<QListWidget>(QStringLiteral("device_update_list_info"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);

  struct Expect {
    const char* name;
    const char* old_rev;
    const char* new_rev;
    const char* state;
    bool ticked;
  };
  // The keyboard goes from 0102 to an offered 0103 and the application from 102 to 110, so both
  // need an update. The application shows the reply's version_name, not its number. The mouse is
  // offered the 0201 it already has, and the mouse pad, left without an answer, also counts as
  // current.
  const Expect expected[] = {{"MS", "V0201", "", "Up to date", false},
                             {"ZA42 ZUZOZURE", "V0102", "V0103", "New version", true},
                             {"Q60", "V0007", "", "Up to date", false},
                             {"AP", "V102", "1.1.0", "New version", true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(window.get(), "check_name_select", i), expected[i].name);
    EXPECT_EQ(Text(window.get(), "OldRev", i), expected[i].old_rev);
    EXPECT_EQ(Text(window.get(), "updateRev", i), expected[i].new_rev);
    // An empty expected text means the label must be hidden. `isVisible` is true only when all
    // parents are shown too, which is why `Open` shows the window.
    EXPECT_EQ(RowControl(window.get(), i, "updateRev")->isVisible(), *expected[i].new_rev != 0);
    EXPECT_EQ(Text(window.get(), "update_status_text", i), expected[i].state);
    auto* box = qobject_cast<QCheckBox*>(RowControl(window.get(), i, "check_name_select"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), expected[i].ticked);
    EXPECT_EQ(box->isEnabled(), expected[i].ticked);
    // Blue for rows that need an update, plain for current ones.
    EXPECT_TRUE(box->styleSheet().contains(expected[i].ticked ? "#ff0099ff" : "#ffffffff"))
        << box->styleSheet().toStdString();
  }
  // The row widget carries the download path from the reply as its user data.
  EXPECT_EQ(ui::GetUserData(list->itemWidget(list->item(1))), "https://dl/k.bin");
  auto* update = window->FindControl<QPushButton>(QStringLiteral("update_fw_and_ap"));
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(update->isVisible());
  EXPECT_TRUE(update->isEnabled());

  // Untick the application row with the mouse, then confirm the keyboard.
  auto* app_box = qobject_cast<QCheckBox*>(RowControl(window.get(), 3, "check_name_select"));
  // A check box reacts only to clicks on its indicator or text, not on the empty rest of a wide
  // control, so the click goes 8 pixels from the left edge instead of to the middle.
  QTest::mouseClick(app_box, Qt::LeftButton, {}, QPoint(8, app_box->height() / 2));
  EXPECT_FALSE(window->model().rows()[3].checked);
  EXPECT_TRUE(update->isVisible());
  // The update button only turns to the confirmation page, index 1. Nothing is confirmed until OK
  // is clicked there, which also turns back to page 0.
  QTest::mouseClick(update, Qt::LeftButton);
  auto* tab = window->FindControl<QStackedWidget>(QStringLiteral("get_update_tab_layout"));
  EXPECT_EQ(tab->currentIndex(), 1);
  QTest::mouseClick(window->FindControl<QPushButton>(QStringLiteral("update_OK_btn")),
                    Qt::LeftButton);
  EXPECT_EQ(tab->currentIndex(), 0);
  EXPECT_EQ(Text(window.get(), "update_status_text", 1), "Waiting for download");
  // After confirming, the choice is locked: even the unticked application row can no longer be
  // changed.
  EXPECT_FALSE(app_box->isEnabled());
  EXPECT_FALSE(update->isEnabled());
  // The longest state text is shown whole, and every header stands over its column.
  QApplication::processEvents();
  auto* waiting = qobject_cast<QLabel*>(RowControl(window.get(), 1, "update_status_text"));
  ASSERT_NE(waiting, nullptr);
  // The size hint is the width the text needs; a narrower label would cut it off.
  EXPECT_GE(waiting->width(), waiting->sizeHint().width());
  const std::pair<const char*, const char*> columns[] = {
      {"update_head_name", "check_name_select"},
      {"update_head_old", "OldRev"},
      {"update_head_new", "updateRev"},
      {"update_head_state", "update_state_area"}};
  for (const auto& [head, cell] : columns) {
    QWidget* h = window->FindControl(QLatin1String(head));
    QWidget* c = RowControl(window.get(), 0, cell);
    ASSERT_TRUE(h && c) << head;
    // Header and cell have different parents, so both positions are converted to window
    // coordinates before they are compared. One pixel of difference is allowed for rounding.
    EXPECT_NEAR(h->mapTo(window.get(), QPoint(0, 0)).x(), c->mapTo(window.get(), QPoint(0, 0)).x(),
                1)
        << head;
    EXPECT_NEAR(h->width(), c->width(), 1) << head;
  }

  // Progress of the keyboard's update arrives through the main window: the label follows, the
  // row keeps its state until the update itself moves it.
  window->SendMessage(kMsgUpdateNotice, kNoticeProgress, 37);
  // No events are processed between the message and these checks, so the notice has to take effect
  // within `SendMessage`.
  EXPECT_EQ(Text(window.get(), "update_status_text", 1), "Waiting for download");
  EXPECT_FALSE(RowControl(window.get(), 1, "update_status_ing")->isVisible());
  EXPECT_EQ(Text(window.get(), "update_progress_value", 1), "37%");
  if (const char* shot = std::getenv("ZOVA_SCREENSHOT")) {
    window->grab().save(QString::fromLocal8Bit(shot));
  }

  // While a confirmed row waits, the window stays open.
  window->Close();
  // Gives a close that was put off the chance to run; without this the window could look open
  // merely because the test checked too early.
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());

  // The user's own close button still closes it: no download may ever start here.
  auto* later = window->FindControl<QPushButton>(QStringLiteral("laterbtn"));
  ASSERT_NE(later, nullptr);
  QTest::mouseClick(later, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  // The click above only hid the window. It has to be visible again, or the last check of this
  // test would pass without the window closing itself.
  window->ShowWindow();
  QApplication::processEvents();

  // Done: the row becomes current and the window closes itself.
  window->SendMessage(kMsgUpdateNotice, kNoticeDone, 0);
  QApplication::processEvents();
  // The offered version has become the installed one. The application row still has an update, but
  // it was unticked and does not keep the window open.
  EXPECT_EQ(Text(window.get(), "OldRev", 1), "V0103");
  EXPECT_EQ(Text(window.get(), "update_status_text", 1), "Up to date");
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SetWndTest, EverythingCurrentTellsTheMainWindowAndFollowsTheLanguage) {
  StartServer(
      {{"KAVOR_0_ALL_Gaming device_1", R"({"name":"AP","version":"102","version_name":"1.0.2"})"}});
  ASSERT_TRUE(write_last_check_date(update_time_config_path(), "2026-1-5"));
  auto window = Open({target(kUpdateRowApplication, 102)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().check_finished(); }, 20000));
  QApplication::processEvents();
  // The date quoted is the one stored before this check ran, without leading zeros.
  EXPECT_EQ(Text(window.get(), "Update_Status_text"),
            "Everything is up to date. Last check: 2026-1-5");
  ASSERT_FALSE(main_.received.empty());
  // The installed 102 equals the offered 102, so no row needs an update and the main window is
  // told to clear its badge.
  EXPECT_EQ(main_.received.back().first, kMsgClearUpdateBadge);
  EXPECT_FALSE(window->FindControl<QPushButton>(QStringLiteral("update_fw_and_ap"))->isVisible());

  // The language combo lists Language.config and starts at the main window's choice.
  auto* combo = window->FindControl<QComboBox>(QStringLiteral("Language_combox_info"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), 1);
  // Emptied so that the count below covers the combo box's choice alone: one message, carrying the
  // chosen row 0.
  main_.received.clear();
  ui::SelectItem(combo, 0, true);
  ASSERT_EQ(main_.received.size(), 1u);
  EXPECT_EQ(main_.received[0], std::make_pair(kMsgLanguageChanged, std::uintptr_t{0}));
  // The main window applies it and tells the settings window; the date stays appended.
  ASSERT_TRUE(ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_cn.xml")));
  // The new texts must be loaded before this message, as the window fetches its texts again when
  // it arrives. The row states change along with the page status.
  window->SendMessage(kMsgLanguageChanged, 0);
  EXPECT_EQ(Text(window.get(), "Update_Status_text"),
            QString::fromUtf8("已是最新版本。上次检查：2026-1-5"));
  EXPECT_EQ(Text(window.get(), "update_status_text", 0), QString::fromUtf8("已是最新"));
}

// The tip bar above the list says the versions were checked only when the server answered.
TEST_F(SetWndTest, TipBarTellsWhetherTheServerAnswered) {
  struct Case {
    const char* reply;  // nullptr: the server gives no answer at all
    bool finished;
    const char* tip;
  };
  const Case cases[] = {
      {R"({"name":"AP","version":"102","version_name":"1.0.2"})", true,
       "The versions below were checked against the update server just now."},
      {nullptr, true,
       "The update server could not be reached: the versions below are the installed ones and "
       "were not checked."},
      {"hold", false, "The versions below are being checked against the update server…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "(no answer)");
    // The server is stopped before `StartServer` replaces the map its handler reads. `Open` then
    // asks for the address again after each restart.
    server_.stop();
    std::map<std::string, std::string> replies;
    // For a null reply no key is entered, so the handler closes the connection: the check
    // finishes, but without an answer.
    if (c.reply) replies["KAVOR_0_ALL_Gaming device_1"] = c.reply;
    StartServer(replies);
    auto window = Open({target(kUpdateRowApplication, 102)});
    if (c.finished) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().check_finished(); }, 20000));
    } else {
      // A held request gives nothing to wait for, so events run for a fixed time and the check
      // must still be unfinished afterwards.
      QTest::qWait(200);
      ASSERT_FALSE(window->model().check_finished());
    }
    QApplication::processEvents();
    EXPECT_EQ(Text(window.get(), "update_tishi_text"), QString::fromUtf8(c.tip));
    window->Close();
    QApplication::processEvents();
  }
}

TEST_F(SetWndTest, StartWithTheSessionWritesAndRemovesTheAutostartEntry) {
  StartServer({});
  const std::filesystem::path entry =
      dir_.path() / "config" / "autostart" / "org.at42.zova.desktop";
  auto window = Open({target(kUpdateRowApplication, 102)});
  auto* check = window->FindControl<QCheckBox>(QStringLiteral("autostart_check"));
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(check->text(), QStringLiteral("Start with the session"));

  // The file is looked for right after the click, with no events in between, so the entry must be
  // written by the click itself.
  check->click();
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream in(entry);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The entry starts this very program (the test binary here).
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  // The newlines on both sides make the match cover a whole line, so a longer command or added
  // arguments would not pass.
  EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;

  // A settings window opened later shows the entry's state.
  window.reset();
  window = Open({target(kUpdateRowApplication, 102)});
  // The earlier pointer belonged to the destroyed window, so the control is looked up again in the
  // new one.
  check = window->FindControl<QCheckBox>(QStringLiteral("autostart_check"));
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isChecked());
  check->click();
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(SetWndTest, ClosingWhileTheCheckRunsAbandonsIt) {
  StartServer({{"KAVOR_0_ALL_Gaming device_1", "hold"}});
  auto window = Open({target(kUpdateRowApplication, 102)});
  // Waits until the server has recorded the request, so the window is closed with a request really
  // in progress.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.exchanges().empty(); }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(Text(window.get(), "Update_Status_text"), "Checking for updates…");
  EXPECT_TRUE(window->FindControl(QStringLiteral("update_status_ring"))->isVisible());
  clear_debug_lines();
  QTest::mouseClick(window->FindControl<QPushButton>(QStringLiteral("laterbtn")), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  const std::vector<std::string> lines = debug_lines();
  ASSERT_FALSE(lines.empty());
  // The lines say that all objects were signalled, or that they were not and the wait timed out.
  // Which one appears depends on whether the held request ends in time, so either is accepted.
  EXPECT_TRUE(lines.back() == "所有对象处于激发状态" ||
              lines.back() == "所有对象处于非激发状态，超时");
  // The window goes first, while its request may still be open, and then the server. Running the
  // event loop afterwards would bring out a late result still aimed at the destroyed window.
  window.reset();
  server_.stop();
  QTest::qWait(50);  // queued events for the destroyed window are dropped
}

TEST_F(SetWndTest, OpenedBesideTheSettingsButtonOnlyOnceAskingTheConfiguredServer) {
  StartServer({{"KAVOR_0_ALL_Gaming device_1", R"({"name":"AP","version":"102"})"}});
  // The update server named in the user's settings is the one asked.
  ASSERT_TRUE(SettingsStore().write_text("UPDATE_URL", server_.base_url()));
  main_.setGeometry(100, 80, 1000, 700);
  main_.ShowWindow();
  QRect placed;
  int second_open = 0;
  size_t listed = 0;
  // `OpenSetWnd` returns only after the window closes, so this is queued beforehand and runs from
  // the event loop inside that call. What the checks need later is copied out here, because the
  // window is gone by then.
  QTimer::singleShot(0, [&] {
    CSetWnd* open = CSetWnd::Current();
    ASSERT_NE(open, nullptr);
    placed = open->frameGeometry();
    EXPECT_EQ(open->size(), QSize(630, 500));
    // A second request while it is open does nothing.
    second_open = OpenSetWnd(&main_, {}, 0, 96, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->model().check_finished(); }, 20000));
    listed = open->model().rows().size();
    // The code given to `Close` becomes the return value of `OpenSetWnd`; 7 cannot be confused
    // with the -1 of the refused second call.
    open->Close(7);
  });
  const std::vector<PresentDevice> devices = {{kUpdateRowKeyboard, 0x0102, true, false, false}};
  const int result = OpenSetWnd(&main_, devices, 1, 96, true);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(second_open, -1);
  EXPECT_EQ(listed, 2u);  // the keyboard and the application
  const std::vector<HttpExchange> seen = server_.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/api/updates");
  // The 41 characters are "app_key=" (8), the key (32) and the '&' that ends it. The keyboard's
  // request comes first, as its row does.
  EXPECT_EQ(seen[0].body.substr(0, 41), "app_key=KAVOR_1_RB40T02C_ZA42 ZUZOZURE_1&");
  // Without a window frame, the main window's right edge is at 100 + 1000 - 1 = 1099 and its top
  // at 80, which puts the settings window's right edge at 1069 and its top at 140.
  EXPECT_EQ(placed.right(), main_.frameGeometry().right() - 30);
  EXPECT_EQ(placed.top(), main_.frameGeometry().top() + 60);
  EXPECT_EQ(CSetWnd::Current(), nullptr);
}

TEST_F(SetWndTest, DemoAsksOnlyTheLoopbackDemoServer) {
  // Neither the settings nor the environment can send the demo's requests off this machine: the
  // rows are answered by the demo's own server (a request to 192.0.2.1 would never be answered).
  ASSERT_TRUE(SettingsStore().write_text("UPDATE_URL", "http://192.0.2.1:9/api/"));
  setenv("ZOVA_UPDATE_URL", "http://192.0.2.1:9/api/", 1);
  // Switched on after both other addresses are set, so the demo's server has to win over each of
  // them.
  set_demo_update_server(true);
  const UpdateCheckOptions options = update_check_options();
  EXPECT_TRUE(is_loopback_url(options.base_url)) << options.base_url;
  EXPECT_TRUE(options.loopback_only);

  UpdatePageModel seen(dir_.path() / "seen.config");
  QTimer::singleShot(0, [&] {
    CSetWnd* open = CSetWnd::Current();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->model().check_finished(); }, 20000));
    // The whole model is copied, since the window's own is gone once `OpenSetWnd` returns.
    seen = open->model();
    open->Close(1);
  });
  const std::vector<PresentDevice> devices = {{kUpdateRowKeyboard, 0x0102, true, false, false}};
  EXPECT_EQ(OpenSetWnd(&main_, devices, 1, 96, false), 1);
  ASSERT_EQ(seen.rows().size(), 2u);
  // No failures means that both rows, the keyboard and the application, were answered.
  EXPECT_EQ(seen.failures(), 0);
  EXPECT_EQ(seen.rows()[0].result.name, "ZA42 ZUZOZURE");
  EXPECT_EQ(seen.rows()[0].result.new_version_text, "V0103");  // the demo offers one above
}

TEST_F(SetWndTest, DpiOutsideTheListFallsBackTo96) {
  StartServer({});
  auto window = Open({target(kUpdateRowApplication, 102)});
  clear_debug_lines();
  window->SetWndDPI(144);
  EXPECT_EQ(window->GetDPI(), 144);
  // 100 is not an accepted scale, so the window takes 96 instead of keeping the 144 set before,
  // and writes a debug line.
  window->SetWndDPI(100);
  EXPECT_EQ(window->GetDPI(), 96);
  ASSERT_FALSE(debug_lines().empty());
  EXPECT_EQ(debug_lines().back(), "SET_WND DPI SET ERROR");
  // A change of display scale takes the new scale and the window's size at it.
  window->SendMessage(ui::kMsgDpiChanged, 144);
  EXPECT_EQ(window->GetDPI(), 144);
  // 144 / 96 is 1.5, so 630 x 500 becomes 945 x 750. The unlisted 100 below falls back to 96 and
  // so to the unscaled size.
  EXPECT_EQ(window->size(), QSize(945, 750));
  window->SendMessage(ui::kMsgDpiChanged, 100);
  EXPECT_EQ(window->size(), QSize(630, 500));
  window->Close();
}

}  // namespace
}  // namespace zova

// The fixture holds a window as a member, and Qt needs its application object before any widget is
// made, so `app` is created before the tests run and outlives them. Qt takes its own arguments out
// of the list first and leaves the rest to the test library.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
