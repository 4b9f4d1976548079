// The start-with-the-session entry: the file written, read back and removed.

#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zova {
namespace {

namespace fs = std::filesystem;

// Every test gets its own configuration folder through ZOVA_CONFIG_HOME, which applies to the
// whole process, so the destructor must clear it or later tests would read a deleted folder.
class Autostart : public ::testing::Test {
 protected:
  Autostart() {
    // The process id keeps test programs running side by side apart. The folder is removed but not
    // made again, so set_autostart has to create it.
    root_ = fs::temp_directory_path() / ("zova-autostart-" + std::to_string(getpid()));
    fs::remove_all(root_);
    setenv("ZOVA_CONFIG_HOME", root_.c_str(), 1);
  }
  ~Autostart() override {
    unsetenv("ZOVA_CONFIG_HOME");
    fs::remove_all(root_);
  }
  // A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
  // comparison.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path root_;
};

TEST_F(Autostart, WritesReadsAndRemovesTheEntry) {
  const fs::path entry = root_ / "autostart" / "org.at42.zova.desktop";
  EXPECT_EQ(autostart_entry_path(), entry);
  EXPECT_FALSE(autostart_enabled());

  ASSERT_TRUE(set_autostart(true, "/usr/bin/zova"));  // the folder is made as well
  EXPECT_TRUE(autostart_enabled());
  // The whole text is compared, so a changed order or an extra line fails as well.
  EXPECT_EQ(Read(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=AT42 ZOVA\n"
            "Comment=Applies the device settings at login\n"
            "Exec=/usr/bin/zova\n"
            "Icon=org.at42.zova\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");

  ASSERT_TRUE(set_autostart(false, "/usr/bin/zova"));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(autostart_enabled());
  EXPECT_TRUE(set_autostart(false, "/usr/bin/zova"));  // already off
}

TEST_F(Autostart, AnEntryTheDesktopHidIsOff) {
  ASSERT_TRUE(set_autostart(true, "/usr/bin/zova"));
  // Appending keeps the written lines, and the new key falls into [Desktop Entry], the only group
  // there is.
  std::ofstream(autostart_entry_path(), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(autostart_enabled());
}

TEST_F(Autostart, ExecQuotesPathsThatNeedIt) {
  struct Case {
    const char* program;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/zova-1.0/bin/zova", "Exec=/opt/zova-1.0/bin/zova\n"},
      {"/home/me/AT42 ZOVA/zova", "Exec=\"/home/me/AT42 ZOVA/zova\"\n"},
      // Inside quotes $ is escaped with a backslash, which the string escape then doubles.
      {"/home/me/$dir/zova", "Exec=\"/home/me/\\\\$dir/zova\"\n"},
      {"/home/me/100%/zova", "Exec=\"/home/me/100%%/zova\"\n"},
      {"/home/me/a\"b/zova", "Exec=\"/home/me/a\\\\\"b/zova\"\n"},
  };
  for (const Case& c : cases) {
    const std::string text = autostart_entry_text(c.program);
    // Each expected value ends in a newline, so anything left after the program's path would make
    // the search fail.
    EXPECT_NE(text.find(c.exec), std::string::npos) << c.program << "\n" << text;
  }
}

}  // namespace
}  // namespace zova
