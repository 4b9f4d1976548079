// Language switch and fonts, the stored choice, the skin chooser and main.ini, the message box
// and the about window, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <fstream>

#include "platform/debug_sink.h"
#include "platform/settings_store.h"
#include "shell/dialogs/about_wnd.h"
#include "shell/dialogs/msg_wnd.h"
#include "shell/language/language_switch.h"
#include "shell/language/root_style.h"
#include "shell/language/skin_frame.h"
#include "shell_test_env.h"
#include "ui/message_ids.h"
#include "ui/resources.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

using test::ShellEnv;
using test::TestWnd;
namespace fs = std::filesystem;

// A table of seven languages (indexes 0..6), ids 100 + index; even indexes Chinese.
fs::path WriteTable(const QString& dir) {
  const fs::path file = fs::path(dir.toStdString()) / "Language.config";
  std::ofstream o(file);
  o << "{\"Language\":[";
  // Streams seven rows joined by commas. For i = 2 the row has id 102, name "L2", file lan_cn.xml
  // and text "T2". The sum 100 + i needs no brackets because + binds tighter than <<, but the ?:
  // for the file name does need them.
  for (int i = 0; i < 7; ++i) {
    if (i) o << ",";
    o << "{\"Language_ID\":" << 100 + i << ",\"Language_name\":\"L" << i
      << "\",\"Language_file\":\"" << (i % 2 ? "lan_en.xml" : "lan_cn.xml")
      << "\",\"Language_text\":\"T" << i << "\"}";
  }
  o << "]}";
  // The stream is still open here; its destructor flushes and closes it as the function returns,
  // so the caller gets a path to a complete file.
  return file;
}

TEST(LanguageTable, ShippedTableHasTextsAndFiles) {
  // Comes first because it resets the resource manager and points it at the skin folder, which the
  // ResolvePath check at the end relies on.
  ShellEnv env;
  const auto table = read_language_table(language_table_path());
  ASSERT_TRUE(table);
  // An ASSERT, since the lines below index entries 0 and 1 and a shorter table would be read out
  // of bounds.
  ASSERT_GE(table->size(), 2u);
  EXPECT_EQ((*table)[0].id, 2052);
  EXPECT_EQ((*table)[0].file, "lan_cn.xml");
  EXPECT_EQ((*table)[0].text, "简体中文");
  EXPECT_EQ((*table)[1].id, 1033);
  EXPECT_EQ((*table)[1].text, "English");
  // The windowing layer's reader (the settings window's list) sees the same names.
  const auto listed = ui::ReadLanguageTable(QString::fromStdString(language_table_path().string()));
  // The two readers must agree on the size before the second list is indexed.
  ASSERT_EQ(listed.size(), table->size());
  EXPECT_EQ(listed[0].text, QStringLiteral("简体中文"));
  EXPECT_EQ(listed[1].text, QStringLiteral("English"));
  for (const LanguageInfo& info : *table) {
    // A table row is of use only if its language file can be found, so each name is resolved
    // through the resource manager.
    EXPECT_FALSE(
        ui::CResourceManager::Instance().ResolvePath(QString::fromStdString(info.file)).isEmpty());
  }
}

TEST(LanguageTable, BrokenTablesAndMatching) {
  ShellEnv env;
  const fs::path dir(env.Path().toStdString());
  EXPECT_FALSE(read_language_table(dir / "missing.config"));
  // The unnamed stream is destroyed at the end of the statement, so the file is written and closed
  // before the next line reads it.
  std::ofstream(dir / "bad.config") << "{\"Language\": 3}";
  EXPECT_FALSE(read_language_table(dir / "bad.config"));
  std::ofstream(dir / "junk.config") << "not json";
  EXPECT_FALSE(read_language_table(dir / "junk.config"));
  // Three faulty or partial rows: a bare number, an id that is a string, and an id without name,
  // file or text. None of them makes the whole table unreadable.
  std::ofstream(dir / "mixed.config")
      << "{\"Language\": [7, {\"Language_ID\": \"x\"}, {\"Language_ID\": 9}]}";
  const auto mixed = read_language_table(dir / "mixed.config");
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->size(), 3u);  // indexes stay those of the file
  EXPECT_EQ((*mixed)[1].id, 0);
  // Id 9 is found at index 2 because the two bad rows before it keep their places; dropping them
  // would shift it to 0 and make stored choices point at other rows.
  EXPECT_EQ(language_index_for(9, mixed), 2);
  // An unknown id, no id at all and no table each fall back to index 0.
  EXPECT_EQ(language_index_for(5, mixed), 0);
  EXPECT_EQ(language_index_for(std::nullopt, mixed), 0);
  EXPECT_EQ(language_index_for(9, std::nullopt), 0);
}

TEST(LanguageTable, FirstStartPicksTheLocalesLanguage) {
  ShellEnv env;
  const fs::path dir(env.Path().toStdString());
  // Windows language ids: 2052 Simplified Chinese, 1028 Traditional Chinese (Taiwan), 1033 US
  // English, 2057 British English, 1031 German; a tag-named entry with an id we do not know.
  std::ofstream(dir / "five.config")
      << "{\"Language\":[{\"Language_ID\":2052,\"Language_name\":\"zh-CN\"},"
         "{\"Language_ID\":1033,\"Language_name\":\"English\"},"
         "{\"Language_ID\":1028,\"Language_name\":\"zh-TW\"},"
         "{\"Language_ID\":1031,\"Language_name\":\"Deutsch\"},"
         "{\"Language_ID\":7,\"Language_name\":\"pt-BR\"},"
         "{\"Language_ID\":2057,\"Language_name\":\"English (UK)\"}]}";
  const auto table = read_language_table(dir / "five.config");
  ASSERT_TRUE(table);
  struct Case {
    const char* locale;
    int index;
  };
  // Traced through the table above: zh_TW and zh-TW both reach row 2, so either separator works.
  // en_GB has its own row 5, while en_AU takes row 1, the first English one. The codeset in
  // de_DE.UTF-8 does not matter. pt_PT reaches row 4 by the language part of its name "pt-BR".
  const Case cases[] = {
      {"zh_CN", 0}, {"zh_TW", 2},
      {"zh-TW", 2}, {"en_US", 1},
      {"en_GB", 5}, {"en_AU", 1},  // same language, other region: the first English
      {"de_AT", 3}, {"de_DE.UTF-8", 3},
      {"pt_BR", 4}, {"pt_PT", 4},
      {"fr_FR", 0},  // not in the table: the first entry
      {"C", 0},     {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_index_for_locale(c.locale, table), c.index) << c.locale;
  EXPECT_EQ(language_index_for_locale("en_US", std::nullopt), 0);
  // An empty table also gives 0, an index it has no entry for, so the result alone does not prove
  // that a row exists.
  EXPECT_EQ(language_index_for_locale("en_US", std::vector<LanguageInfo>{}), 0);
}

TEST(LanguageSwitch, FirstStartStoresTheLocalesLanguage) {
  // Declared before the window so that, destroyed in reverse order, the temporary folders outlive
  // it.
  ShellEnv env;
  TestWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "t"));
  LanguageSwitcher sw(language_table_path());  // the shipped table: Chinese first, English second
  // A default-constructed QLocale takes the current default. It is kept for the last line of the
  // test, because the default locale belongs to the whole process and would leak into later tests.
  const QLocale before;
  QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
  const int chosen = sw.read_language_choice();
  QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
  // Nothing has been stored yet, so this second read follows the new locale and gives 0. It also
  // shows that reading a choice does not store it; otherwise the result would still be 1.
  const int chinese = sw.read_language_choice();
  QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(chinese, 0);
  EXPECT_TRUE(sw.apply_language(chosen, &wnd));
  // The store keeps the language id of the row, here 1033 for index 1, and not the index itself.
  EXPECT_EQ(SettingsStore().read_number("LANGUAGE"), 1033);
  // Once stored, the stored choice wins over the locale.
  QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
  // The locale alone would give 0 here. The stored 1033 is matched to its row instead and gives 1.
  EXPECT_EQ(sw.read_language_choice(), 1);
  QLocale::setDefault(before);
}

TEST(LanguageTable, FontFacesAndResetRule) {
  EXPECT_EQ(font_face_for(15), "Noto Sans Thai");
  EXPECT_EQ(font_face_for(0), "汉仪菱心体简");
  EXPECT_EQ(font_face_for(2), "Noto Sans CJK TC Regular");
  EXPECT_EQ(font_face_for(1), "Verdana Unicode MS");
  EXPECT_EQ(font_face_for(4), "Verdana Unicode MS");
  // The first argument is the index being left, the second the one being entered, and -1 means no
  // language is applied yet. The first switch, leaving 2 or 15, and entering 0 reset the fonts; 3
  // to 4 and 1 to 5 do not. Indexes 1 and 4 were shown above to share a face.
  EXPECT_TRUE(language_switch_resets_fonts(-1, 4));
  EXPECT_TRUE(language_switch_resets_fonts(2, 4));
  EXPECT_TRUE(language_switch_resets_fonts(4, 0));
  EXPECT_TRUE(language_switch_resets_fonts(15, 3));
  EXPECT_FALSE(language_switch_resets_fonts(3, 4));
  EXPECT_FALSE(language_switch_resets_fonts(1, 5));
  const auto& table = font_table();
  // The exact size is asserted first because the checks below take the third and the last entry.
  // The order of the table counts as well: id 1 sits at position 2.
  ASSERT_EQ(table.size(), 14u);
  EXPECT_EQ(table.front().id, kDefaultFontId);
  EXPECT_EQ(table.front().size, 14);
  EXPECT_TRUE(table[2].underline);  // id 1
  EXPECT_EQ(table.back().id, 50);
  EXPECT_TRUE(table.back().bold);
}

TEST(LanguageSwitch, SwitchesFontsStoresChoiceAndSkipsSameIndex) {
  ShellEnv env;
  TestWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "t"));
  LanguageSwitcher sw(WriteTable(env.Path()));
  int after_calls = 0;
  // The hook counts by reference into a local, so the counter has to outlive the switches made
  // through sw.
  sw.set_after_switch([&](int) { ++after_calls; });
  EXPECT_FALSE(fs::exists(env.ConfigFile()));  // nothing is created in advance
  // With no settings file there is no stored id, and the locale names in this table ("L0" to "L6")
  // match no language, so the choice is the first row.
  EXPECT_EQ(sw.read_language_choice(), 0);

  // The switcher starts at -1, so this first switch counts as a font reset: the number of resets
  // goes from 0 to 1.
  EXPECT_TRUE(sw.apply_language(2, &wnd));
  EXPECT_EQ(sw.font_resets(), 1);
  EXPECT_EQ(sw.fonts().face, "Noto Sans CJK TC Regular");
  // The switch builds one font for each row of the font table, all with the face chosen for index
  // 2.
  EXPECT_EQ(sw.fonts().fonts.size(), font_table().size());
  EXPECT_FALSE(RootFace(wnd.GetRoot()).isEmpty());
  EXPECT_TRUE(fs::exists(env.ConfigFile()));  // created by the first write
  // Index 2 is stored as its id, 100 + 2 = 102, and the next line maps it back to 2.
  EXPECT_EQ(SettingsStore().read_number("LANGUAGE"), 102);
  EXPECT_EQ(sw.read_language_choice(), 2);
  EXPECT_EQ(ui::CResourceManager::Instance().GetLanguageName(), QStringLiteral("L2"));

  // The same index again: no font reset, no store write.
  const int stores = sw.stores();
  // A false result tells the caller that nothing was switched. The hook is not called either, so
  // after_calls stays at 1.
  EXPECT_FALSE(sw.apply_language(2, &wnd));
  EXPECT_EQ(sw.font_resets(), 1);
  EXPECT_EQ(sw.stores(), stores);
  EXPECT_EQ(after_calls, 1);

  // 2 -> 4 resets to the general face.
  EXPECT_TRUE(sw.apply_language(4, &wnd));
  EXPECT_EQ(sw.font_resets(), 2);
  EXPECT_EQ(sw.fonts().face, "Verdana Unicode MS");
  // 4 -> 3 -> 4 keeps the fonts.
  EXPECT_TRUE(sw.apply_language(3, &wnd));
  // Both calls are real switches that store a choice and call the hook, although neither touches
  // the fonts.
  EXPECT_TRUE(sw.apply_language(4, &wnd));
  EXPECT_EQ(sw.font_resets(), 2);
  EXPECT_EQ(SettingsStore().read_number("LANGUAGE"), 104);
  EXPECT_EQ(sw.current_index(), 4);
  // Four switches took effect, to 2, 4, 3 and 4. The repeated 2 in between added nothing.
  EXPECT_EQ(after_calls, 4);

  // An index outside the table changes nothing.
  EXPECT_FALSE(sw.apply_language(7, &wnd));
  // The table has rows 0 to 6, so 7 is the first index past its end and -2 lies below it.
  EXPECT_FALSE(sw.apply_language(-2, &wnd));
  EXPECT_EQ(sw.current_index(), 4);
}

TEST(LanguageSwitch, MissingTableChangesNothing) {
  ShellEnv env;
  TestWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "t"));
  // Loads a known language first, so that the text compared at the end is one a careless switch
  // could have changed.
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  const QString before = ui::CResourceManager::Instance().Text(QStringLiteral("confirm_btn_text"));
  LanguageSwitcher sw(fs::path(env.Path().toStdString()) / "none.config");
  // Index 0 is what the choice falls back to without a table, yet applying it must fail, since
  // there is no row to take a file or id from.
  EXPECT_FALSE(sw.apply_language(0, &wnd));
  EXPECT_EQ(sw.font_resets(), 0);  // the fonts were not reset first
  // Still -1, the state before the first successful switch, so a later switch would count as the
  // first one and reset the fonts.
  EXPECT_EQ(sw.current_index(), -1);
  EXPECT_EQ(sw.stores(), 0);
  EXPECT_TRUE(RootFace(wnd.GetRoot()).isEmpty());
  EXPECT_EQ(ui::CResourceManager::Instance().Text(QStringLiteral("confirm_btn_text")), before);
  EXPECT_FALSE(fs::exists(env.ConfigFile()));
  EXPECT_EQ(sw.read_language_choice(), 0);
}

TEST(LanguageSwitch, StoredUnknownIdFallsBackToFirst) {
  ShellEnv env;
  LanguageSwitcher sw(WriteTable(env.Path()));
  // Takes a language id, not an index, and needs no window. Id 105 belongs to row 5; 999 belongs
  // to no row, so the read after it gives 0.
  ASSERT_TRUE(sw.store_language_choice(105));
  EXPECT_EQ(sw.read_language_choice(), 5);
  ASSERT_TRUE(sw.store_language_choice(999));
  EXPECT_EQ(sw.read_language_choice(), 0);
}

// ---- skin

class SkinRecorder : public ReceiverImpl {
 public:
  // The observer is a single shared instance and gets a pointer to this object, so the destructor
  // has to take it out again. Otherwise a broadcast in a later test would reach a dead recorder.
  SkinRecorder() { ObserverImpl::Instance().AddReceiver(this); }
  ~SkinRecorder() override { ObserverImpl::Instance().RemoveReceiver(this); }
  // Stores a copy of each broadcast in the order of arrival, so a test can look at it, or replay
  // it on another window, after later clicks.
  void Receive(const SkinChangedParam& p) override { got.push_back(p); }
  std::vector<SkinChangedParam> got;
};

// Finds one of several buttons that share an object name, with n counted from 0. It returns
// nullptr when there are too few; the callers click the result without a check, so n must fit the
// layout.
QPushButton* Nth(QWidget* root, const char* name, int n) {
  int i = 0;
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    // The count goes up only for a matching name, because && stops before i++ otherwise. For n = 1
    // the first match compares 0 and moves on, and the second compares 1 and is returned.
    if (b->objectName() == QLatin1String(name) && i++ == n) return b;
  }
  return nullptr;
}

TEST(SkinChooser, ResetImageColourAndPages) {
  ShellEnv env;
  SkinRecorder rec;
  CSkinFrame* frame = CSkinFrame::Open(nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->objectName(), QStringLiteral("UISkinFrame"));
  // A guarded pointer turns null when the window is deleted, so the last line can tell whether
  // there is still something to close.
  QPointer<CSkinFrame> alive(frame);

  Nth(frame->GetRoot(), "skin_image_btn", 1)->click();
  // The count is asserted before the entry is read. It also shows that one click sends exactly one
  // broadcast.
  ASSERT_EQ(rec.got.size(), 1u);
  EXPECT_FALSE(rec.got[0].bColor);
  EXPECT_EQ(rec.got[0].bgimage, "common/skin/bg_crimson.png");
  // A picked image is both broadcast and written to main.ini, with FLAGS 1 beside the image path.
  EXPECT_EQ(read_ini_value(env.MainIni(), "SKINIMAGE", "FLAGS"), "1");
  EXPECT_EQ(read_ini_value(env.MainIni(), "SKINIMAGE", "IMAGE"), "common/skin/bg_crimson.png");

  frame->FindControl<QPushButton>(QStringLiteral("skin_color"))->click();
  EXPECT_EQ(frame->FindControl<QStackedWidget>(QStringLiteral("skin_tab"))->currentIndex(), 1);
  Nth(frame->GetRoot(), "skin_color_btn", 2)->click();
  ASSERT_EQ(rec.got.size(), 2u);
  EXPECT_TRUE(rec.got[1].bColor);
  // The value is alpha, red, green, blue. The leading FF makes it opaque, as the rgba() comparison
  // on the root further down expects too.
  EXPECT_EQ(rec.got[1].bkcolor, 0xFF2A1620u);
  EXPECT_EQ(read_ini_value(env.MainIni(), "SKINIMAGE", "FLAGS"), "1");  // colours are not written
  frame->FindControl<QPushButton>(QStringLiteral("skin_image"))->click();
  EXPECT_EQ(frame->FindControl<QStackedWidget>(QStringLiteral("skin_tab"))->currentIndex(), 0);

  frame->FindControl<QPushButton>(QStringLiteral("skin_reset"))->click();
  ASSERT_EQ(rec.got.size(), 3u);
  EXPECT_EQ(rec.got[2].bgimage, "common/background.png");
  // A reset is a broadcast and a write like a picked image, but FLAGS goes back to 0 and IMAGE
  // holds the default background.
  EXPECT_EQ(read_ini_value(env.MainIni(), "SKINIMAGE", "FLAGS"), "0");
  EXPECT_EQ(read_ini_value(env.MainIni(), "SKINIMAGE", "IMAGE"), "common/background.png");

  // The window's root follows the broadcast.
  TestWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "t"));
  // Replays the recorded colour and then the recorded reset on a fresh window. The order matters:
  // each step must clear what the other kind sets, so a colour leaves no image and an image leaves
  // no valid colour.
  ApplySkinToRoot(&wnd, rec.got[1]);
  EXPECT_EQ(RootBkColor(wnd.GetRoot()).rgba(), 0xFF2A1620u);
  EXPECT_TRUE(RootBkImage(wnd.GetRoot()).isEmpty());
  ApplySkinToRoot(&wnd, rec.got[2]);
  EXPECT_FALSE(RootBkColor(wnd.GetRoot()).isValid());
  EXPECT_EQ(RootBkImage(wnd.GetRoot()), QStringLiteral("common/background.png"));
  if (alive) alive->close();
}

TEST(SkinChooser, CustomPictureIsBroadcastNotWritten) {
  ShellEnv env;
  SkinRecorder rec;
  QString answer;
  // The lambda reads answer by reference each time it runs, so the test steers it by changing the
  // string. It starts out empty, which stands for a cancelled file dialog.
  CSkinFrame::SetPictureChooser([&](QWidget*) { return answer; });
  CSkinFrame* frame = CSkinFrame::Open(nullptr);
  ASSERT_NE(frame, nullptr);
  QPointer<CSkinFrame> alive(frame);
  frame->FindControl<QPushButton>(QStringLiteral("skin_Custom"))->click();  // cancelled
  EXPECT_TRUE(rec.got.empty());
  EXPECT_FALSE(fs::exists(env.MainIni()));
  QApplication::processEvents();
  // Widgets deleted with deleteLater() wait for a DeferredDelete event, which processEvents() does
  // not deliver when no event loop is running. It is sent by hand so that the guarded pointer can
  // turn null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);  // it closed

  answer = env.Path() + "/my picture.png";
  // The first window is gone after the cancel, so a new one is opened for the case where a picture
  // is chosen.
  frame = CSkinFrame::Open(nullptr);
  ASSERT_NE(frame, nullptr);
  frame->FindControl<QPushButton>(QStringLiteral("skin_Custom"))->click();
  ASSERT_EQ(rec.got.size(), 1u);
  // The chosen path is broadcast in full, unlike the shipped images, which are named relative to
  // the skin folder.
  EXPECT_EQ(QString::fromStdString(rec.got[0].bgimage), answer);
  EXPECT_FALSE(fs::exists(env.MainIni()));
  // The chooser is static and the lambda refers to a local of this test, so it must be taken out
  // before answer goes out of scope.
  CSkinFrame::SetPictureChooser(nullptr);
}

TEST(SkinIni, OtherSectionsAndKeysStay) {
  ShellEnv env;
  const fs::path ini = fs::path(env.Path().toStdString()) / "main.ini";
  // SKINIMAGE stands between two other sections and has a key of its own, so a write that drops
  // lines before, inside or after the section is noticed.
  std::ofstream(ini) << "[OTHER]\r\nA=1\r\n[SKINIMAGE]\r\nEXTRA=x\r\nFLAGS=1\r\nIMAGE=old.png\r\n["
                        "LAST]\r\nB=2\r\n";
  // The image value holds a line break. Written as it stands, its second half would become a
  // separate INJECTED key; the break becomes a space instead.
  ASSERT_TRUE(write_skin_choice(ini, "0", "new\nINJECTED=1"));
  EXPECT_EQ(read_ini_value(ini, "OTHER", "A"), "1");
  EXPECT_EQ(read_ini_value(ini, "LAST", "B"), "2");
  EXPECT_EQ(read_ini_value(ini, "SKINIMAGE", "EXTRA"), "x");
  EXPECT_EQ(read_ini_value(ini, "SKINIMAGE", "FLAGS"), "0");
  EXPECT_EQ(read_ini_value(ini, "SKINIMAGE", "IMAGE"), "new INJECTED=1");  // one line
  // A key that is not there gives an empty result, which tests as false, and not an empty string.
  EXPECT_FALSE(read_ini_value(ini, "SKINIMAGE", "INJECTED"));
  // A file without the section gets it.
  const fs::path fresh = fs::path(env.Path().toStdString()) / "sub" / "main.ini";
  // The folder "sub" does not exist yet, so the write has to create the folder as well as the file
  // and the section.
  ASSERT_TRUE(write_skin_choice(fresh, "1", "a.png"));
  EXPECT_EQ(read_ini_value(fresh, "SKINIMAGE", "IMAGE"), "a.png");
}

// ---- message box and about window

// Runs `action` once the innermost message box is open.
void OnBox(std::function<void(CMsgWnd*)> action) {
  // A timer of 0 ms fires when an event loop next runs. Call OnBox before show_message: that call
  // blocks in the box's own loop, and the timer fires there with the box open. The action is
  // copied, as OnBox has returned by then; locals it captures by reference stay alive while the
  // caller waits in show_message.
  QTimer::singleShot(0, [action] {
    CMsgWnd* box = CMsgWnd::Current();
    // In a lambda this ASSERT leaves just the lambda, not the test that queued it.
    ASSERT_NE(box, nullptr);
    action(box);
  });
}

TEST(MessageBox, ButtonsAndReturnValues) {
  ShellEnv env;
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  // Qt emits this signal when the last visible main window closes, and by default the program then
  // quits. The test has no other window open, so each box closed here could set it off.
  QSignalSpy last_closed(qApp, &QGuiApplication::lastWindowClosed);
  struct Case {
    int buttons;
    const char* press;  // nullptr: the system close
    int want;
  };
  // With buttons 0 there is just the confirm button, with 1 a cancel button too. Confirm gives 1;
  // cancel, the caption's close button and the system close all give 0.
  const Case cases[] = {{0, "confirm_btn", 1}, {0, "closebtn", 0}, {1, "confirm_btn", 1},
                        {1, "cancel_btn", 0},  {1, "closebtn", 0}, {1, nullptr, 0}};
  for (const Case& c : cases) {
    bool cancel_shown = false;
    bool confirm_shown = false;
    OnBox([&](CMsgWnd* box) {
      // Read while the box is open and kept in locals, because the box is not there to ask once
      // show_message has returned.
      cancel_shown = !box->FindControl(QStringLiteral("cancel_btn"))->isHidden();
      confirm_shown = !box->FindControl(QStringLiteral("confirm_btn"))->isHidden();
      if (c.press)
        box->FindControl<QPushButton>(QString::fromLatin1(c.press))->click();
      else
        box->close();
    });
    EXPECT_EQ(
        show_message(nullptr, QString(), QStringLiteral("message_text_30"), 96, true, c.buttons),
        c.want)
        << c.buttons << " " << (c.press ? c.press : "system close");
    // The flag starts out false, so this also fails when the queued action never ran.
    EXPECT_TRUE(confirm_shown);
    EXPECT_EQ(cancel_shown, c.buttons == 1);
  }
  EXPECT_EQ(last_closed.count(), 0);  // closing a box never ends the program
}

TEST(MessageBox, TextsTitleAndScale) {
  ShellEnv env;
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  const QString want = ui::CResourceManager::Instance().Text(QStringLiteral("message_text_30"));
  // Makes sure the key really has a translation. If the text were the key itself, the comparison
  // below would pass without any lookup.
  ASSERT_NE(want, QStringLiteral("message_text_30"));
  QString key_text, plain_text, title;
  int dpi = 0;
  // Empties the record so that the line searched for below can come only from this box.
  clear_debug_lines();
  OnBox([&](CMsgWnd* box) {
    key_text = ui::GetText(box->FindControl(QStringLiteral("MessageText")));
    title = ui::GetText(box->FindControl(QStringLiteral("MessageTitle")));
    dpi = box->GetDPI();
    // The value given to Close ends the box's loop, so show_message returns and the captured
    // values can be checked.
    box->Close(1);
  });
  // 100 is not accepted as a scale: the box falls back to 96 and leaves a debug line. The second
  // box below passes 144, which is taken as it is.
  show_message(nullptr, QStringLiteral("Title here"), QStringLiteral("message_text_30"), 100, true,
               0);
  EXPECT_EQ(key_text, want);
  EXPECT_EQ(title, QStringLiteral("Title here"));
  EXPECT_EQ(dpi, 96);
  const auto lines = debug_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MSG_WND DPI SET ERROR"), lines.end());

  OnBox([&](CMsgWnd* box) {
    plain_text = qobject_cast<QLabel*>(box->FindControl(QStringLiteral("MessageText")))->text();
    dpi = box->GetDPI();
    box->Close(0);
  });
  // The false says that the text is not a key, so the same string that was translated above is now
  // shown unchanged.
  show_message(nullptr, QString(), QStringLiteral("message_text_30"), 144, false, 0);
  EXPECT_EQ(plain_text, QStringLiteral("message_text_30"));  // not a key: as it stands
  EXPECT_EQ(dpi, 144);
}

TEST(AboutWindow, OneAtATimeWithVersion) {
  ShellEnv env;
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  QSignalSpy last_closed(qApp, &QGuiApplication::lastWindowClosed);
  // The running build's version (1.0.2 -> "V102"), not the table's placeholder "V0100".
  const QString expected = QStringLiteral("V") + QString::fromLatin1(ZOVA_TEST_VERSION).remove('.');
  // The leading V and the digits without dots: 1.0.2 becomes V102.
  EXPECT_EQ(application_version_text(), expected);
  // Starts as true so that the check for false after the window closes also proves the queued code
  // ran.
  bool second = true;
  QString version;
  QString title;
  QSize size;
  QTimer::singleShot(0, [&] {
    CAboutWnd* about = CAboutWnd::Current();
    ASSERT_NE(about, nullptr);
    // Called from within the first window's loop. It has to return false at once; opening a second
    // loop here would hold up the rest of this lambda.
    second = show_about(nullptr);  // while one is open: none more
    version = ui::GetText(about->FindControl(QStringLiteral("software_ver_label")));
    size = about->size();
    title = about->windowTitle();
    // One size only: no maximise button, neither in the caption nor from the window manager.
    EXPECT_TRUE(about->FindControl(QStringLiteral("maxbtn"))->isHidden());
    EXPECT_TRUE(about->FindControl(QStringLiteral("restorebtn"))->isHidden());
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    about->close();  // the system close
  });
  // Blocks until the queued lambda closes the window, so the values it captured are complete from
  // the next line on.
  EXPECT_TRUE(show_about(nullptr));
  EXPECT_FALSE(second);
  EXPECT_EQ(CAboutWnd::Current(), nullptr);
  EXPECT_TRUE(version.endsWith(expected)) << version.toStdString();
  // With a version such as V102, four characters long, more than five means that at least two
  // characters stand before it.
  EXPECT_GT(version.size(), 5);  // the language text comes first
  EXPECT_EQ(size, QSize(800, 572));
  EXPECT_EQ(title, QStringLiteral("About AT42 ZOVA"));  // the class name stays "AboutWnd"
  EXPECT_EQ(last_closed.count(), 0);
  // After it closed, it opens again.
  QTimer::singleShot(0, [] {
    // Checked before the click because Current() is null whenever no about window is open, as
    // shown above.
    ASSERT_NE(CAboutWnd::Current(), nullptr);
    CAboutWnd::Current()->FindControl<QPushButton>(QStringLiteral("closebtn"))->click();
  });
  EXPECT_TRUE(show_about(nullptr));
}

// A main window that records the menu commands it receives.
class MenuTargetWnd : public TestWnd {
 public:
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override {
    // The text is copied into a QString, so the record does not depend on the message's data
    // staying alive after the call.
    if (msg.id == ui::kMsgMenuCommand) commands.push_back(QString::fromUtf8(msg.data));
    // The window only listens: leaving the message unhandled lets its normal processing go on.
    handled = false;
    return 0;
  }
  QStringList commands;
};

QStringList ItemNames(const QMenu* menu) {
  QStringList names;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->objectName();
  return names;
}

TEST(AboutWindow, MenuButtonOpensTheProgramMenuForTheMainWindow) {
  ShellEnv env;
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_en.xml"));
  MenuTargetWnd main;
  ASSERT_TRUE(main.Create(nullptr, "main"));
  QStringList names;
  QStringList texts;
  bool below_button = false;
  QTimer::singleShot(0, [&] {
    CAboutWnd* about = CAboutWnd::Current();
    ASSERT_NE(about, nullptr);
    auto* button = about->FindControl<QPushButton>(QStringLiteral("menubtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    button->click();
    // Searched under the main window and not under the about window: the menu belongs to the
    // window that carries out its commands, even though the button sits elsewhere.
    const QList<QMenu*> menus = main.findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    QMenu* menu = menus.front();
    EXPECT_TRUE(menu->isVisible());
    names = ItemNames(menu);
    for (const QAction* a : menu->actions()) texts << a->text();
    // Both sides are screen coordinates. The menu is a window of its own, and the button's lower
    // left corner (0, height) is mapped to the screen to match.
    below_button = menu->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y();
    for (QAction* a : menu->actions()) {
      // Picks the entry by its object name, not by its text, so the step does not depend on the
      // language loaded.
      if (a->objectName() == QLatin1String("exit")) a->trigger();
    }
    about->Close(0);
  });
  EXPECT_TRUE(show_about(&main));
  // The command may still be waiting in the event queue when the about window has closed, so
  // posted events are delivered before main.commands is read.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(names, (QStringList{"setwnd_menu", "about_menu", "exit"}));
  EXPECT_TRUE(texts.contains(QStringLiteral("Settings")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Exit")));
  EXPECT_TRUE(below_button);
  // Exactly one entry: the command arrives once, under the object name of the menu item.
  EXPECT_EQ(main.commands, QStringList{QStringLiteral("exit")});
}

TEST(AboutWindow, HomePageButtonOpensOnlyAConfiguredWebPage) {
  ShellEnv env;
  struct Case {
    const char* stored;  // nullptr: nothing stored (the default)
    const char* opened;  // nullptr: nothing opened
  };
  // The order matters. A stored value stays for the following cases, since all share one ShellEnv,
  // so the case with nothing stored has to come first. Of the stored values, just the http and
  // https addresses are opened; other schemes and plain text are not.
  const Case cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"https://example.org/zova", "https://example.org/zova"},
      {"http://example.org/", "http://example.org/"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"not a url at all", nullptr},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(SettingsStore().write_text("HomePage", c.stored));
    }
    QStringList opened;
    // Takes the place of the system's browser call and records the address instead. Returning true
    // reports success. It refers to this round's local list, so each round sets a new one.
    set_url_opener([&](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    QTimer::singleShot(0, [] {
      CAboutWnd* about = CAboutWnd::Current();
      ASSERT_NE(about, nullptr);
      about->FindControl<QPushButton>(QStringLiteral("homepage_btn"))->click();
      about->Close(0);
    });
    EXPECT_TRUE(show_about(nullptr));
    const QStringList want = c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList{};
    EXPECT_EQ(opened, want) << (c.stored ? c.stored : "(nothing stored)");
  }
  // Removes the last recorder, whose list no longer exists after the loop.
  set_url_opener({});
}

// ---- language files

QHash<QString, QString> ReadLanguageFile(const QString& file) {
  QHash<QString, QString> texts;
  QFile f(file);
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  QXmlStreamReader xml(&f);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("Text")) {
      const QString key = xml.attributes().value(QStringLiteral("key")).toString();
      // Checked before the insert, which would silently replace the earlier value and hide the
      // duplicate.
      EXPECT_FALSE(texts.contains(key)) << "twice: " << key.toStdString();
      texts.insert(key, xml.attributes().value(QStringLiteral("value")).toString());
    }
  }
  // The loop also ends on a syntax error, since atEnd() is true then as well. This tells a
  // complete read from one that broke off.
  EXPECT_FALSE(xml.hasError()) << file.toStdString();
  return texts;
}

// Tells keys from plain captions by their shape. "message_text_30" passes through its underscore
// and "AboutText" would pass by its ending, while "Settings" has neither and "Print Scr" fails on
// the space. A key of another shape goes unnoticed by the scan and has to be listed by hand in
// UsedKeys.
bool LooksLikeKey(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_.]*$"));
  return re.match(s).hasMatch() && (s.contains(u'_') || s.endsWith(QStringLiteral("Text")) ||
                                    s.endsWith(QStringLiteral("Name")));
}

// Every name key the layouts, the menus, the light list and the code tables use.
QSet<QString> UsedKeys() {
  QSet<QString> keys;
  const QString skin = test::SourceDir() + "/skin";
  QDirIterator it(skin, {QStringLiteral("*.ui"), QStringLiteral("*.xml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // The language files define the keys. Scanning them as users would make the check pass or fail
    // on their own contents.
    if (QFileInfo(file).fileName().startsWith(QStringLiteral("lan_"))) continue;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader xml(&f);
    // Holds the name of the property element opened last, because in a .ui file the text sits in a
    // string element inside it and does not know its own role.
    QString property;
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QStringLiteral("property")) {
        property = xml.attributes().value(QStringLiteral("name")).toString();
      } else if (xml.name() == QStringLiteral("string") &&
                 (property == QStringLiteral("text") || property == QStringLiteral("toolTip") ||
                  property == QStringLiteral("placeholderText"))) {
        // Reads up to the closing tag and moves the reader there, so the loop goes on after this
        // element.
        const QString s = xml.readElementText();
        if (LooksLikeKey(s)) keys.insert(s);
      } else if (xml.attributes().hasAttribute(QStringLiteral("text"))) {
        // Other elements, such as menu entries, carry their caption in a text attribute instead of
        // a child element.
        const QString s = xml.attributes().value(QStringLiteral("text")).toString();
        if (LooksLikeKey(s)) keys.insert(s);
      }
    }
  }
  QFile light(test::SourceDir() + "/DefaultData/default_light.json");
  EXPECT_TRUE(light.open(QIODevice::ReadOnly));
  // Picks the names out of the JSON by pattern instead of parsing it. They skip the LooksLikeKey
  // test, so each LightName must be in the language files, whatever its shape.
  static const QRegularExpression name(QStringLiteral("\"LightName\"\\s*:\\s*\"([^\"]+)\""));
  // The loop has no step of its own because m.next() in the body moves on; without that call it
  // would not end.
  for (auto m = name.globalMatch(QString::fromUtf8(light.readAll())); m.hasNext();)
    keys.insert(m.next().captured(1));
  // Keys that the code uses and the file scan may not find, among them some with a space such as
  // "keyboard_key_Num 0", which LooksLikeKey would turn down. A sample from the code's tables, to
  // be extended by hand.
  for (const char* k : {"message_text_2",
                        "message_text_4",
                        "message_text_5",
                        "message_text_5_1",
                        "message_text_6",
                        "message_text_7",
                        "message_text_16",
                        "message_text_17",
                        "message_text_22",
                        "message_text_26",
                        "message_text_27",
                        "message_text_28",
                        "message_text_29",
                        "message_text_30",
                        "message_text_31",
                        "message_text_no_osk",
                        "message_text_no_settings_app",
                        "software_rev_text",
                        "mouse_key_left",
                        "mouse_key_DPI_loop",
                        "mouse_key_fire_key",
                        "system_wake_up",
                        "media_mail",
                        "wed_stop",
                        "custem_magnify",
                        "gun_4_txt",
                        "com_key_nothing",
                        "show_window",
                        "keyboard_key_Print Scr",
                        "keyboard_key_xiegang",
                        "keyboard_key_COLOR",
                        "keyboard_key_Num 0"})
    keys.insert(QString::fromUtf8(k));
  return keys;
}

TEST(LanguageFiles, EveryNameKeyInBothLanguages) {
  ShellEnv env;
  const QString skin = test::SourceDir() + "/skin";
  const auto en = ReadLanguageFile(skin + "/lan_en.xml");
  const auto cn = ReadLanguageFile(skin + "/lan_cn.xml");
  // Checks each used key against both languages separately, so a failure names the language that
  // lacks it.
  for (const QString& key : UsedKeys()) {
    EXPECT_TRUE(en.contains(key)) << "English lacks " << key.toStdString();
    EXPECT_TRUE(cn.contains(key)) << "Chinese lacks " << key.toStdString();
  }
  // This loop and the next compare the files in both directions, so neither can have a key the
  // other lacks, even one that no layout uses. Blank values are reported as well, as they would
  // show as an empty caption.
  for (auto it = en.begin(); it != en.end(); ++it) {
    EXPECT_TRUE(cn.contains(it.key())) << "only in English: " << it.key().toStdString();
    EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
  }
  for (auto it = cn.begin(); it != cn.end(); ++it) {
    EXPECT_TRUE(en.contains(it.key())) << "only in Chinese: " << it.key().toStdString();
    EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
  }
  int keyboard_keys = 0;
  // Counts in the English file alone; the two loops above already report any key the Chinese file
  // does not share.
  for (auto it = en.begin(); it != en.end(); ++it)
    if (it.key().startsWith(QStringLiteral("keyboard_key_"))) ++keyboard_keys;
  EXPECT_EQ(keyboard_keys, 142);  // 141 table rows with such a key, and "keyboard_key_COLOR"
  // The format of "message_text_16" takes the number.
  EXPECT_TRUE(en.value("message_text_16").contains(QStringLiteral("%d")));
  EXPECT_TRUE(cn.value("message_text_16").contains(QStringLiteral("%d")));
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is made before the first test and lives until the last has
  // run. It takes the options Qt knows, such as -platform, out of argv, and InitGoogleTest then
  // takes its own from what is left.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
