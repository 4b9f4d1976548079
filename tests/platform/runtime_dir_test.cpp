// The runtime folder (lock file, local socket) without XDG_RUNTIME_DIR: a folder of this user only,
// never one another user made or opened to others.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace zova {
namespace {

namespace fs = std::filesystem;

// TMPDIR and the cache folder point into a fresh folder, and both runtime variables are cleared,
// so runtime_dir() has to fall back to the temporary folder.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/zova-runtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp_ = pattern;
    unsetenv("ZOVA_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp_.c_str(), 1);
    setenv("ZOVA_CACHE_HOME", (tmp_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    unsetenv("ZOVA_CACHE_HOME");
    std::error_code ignored;
    fs::remove_all(tmp_, ignored);
  }
  fs::path own() const { return tmp_ / ("AT42-ZOVA-" + std::to_string(getuid())); }
  fs::path tmp_;
};

TEST_F(RuntimeDirTest, AFolderOfThisUserOnly) {
  const fs::path dir = runtime_dir();
  EXPECT_EQ(dir, own());
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, getuid());
  // The mask leaves out the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(runtime_dir(), dir);  // the same folder the next time
}

TEST_F(RuntimeDirTest, AFolderOpenToOthersIsNotUsed) {
  ASSERT_TRUE(fs::create_directory(own()));
  // The umask can narrow the mode of a new folder, so the open mode is set explicitly.
  ASSERT_EQ(chmod(own().c_str(), 0777), 0);
  const fs::path dir = runtime_dir();
  EXPECT_NE(dir, own());
  EXPECT_EQ(dir, tmp_ / "cache" / "AT42 ZOVA" / "runtime");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(RuntimeDirTest, TheEnvironmentStillWins) {
  setenv("XDG_RUNTIME_DIR", (tmp_ / "xdg").c_str(), 1);
  EXPECT_EQ(runtime_dir(), tmp_ / "xdg");
  // Both variables are set now, which shows that ZOVA_RUNTIME_DIR goes before XDG_RUNTIME_DIR.
  setenv("ZOVA_RUNTIME_DIR", (tmp_ / "zova").c_str(), 1);
  EXPECT_EQ(runtime_dir(), tmp_ / "zova");
  // TearDown does not clear these two.
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("ZOVA_RUNTIME_DIR");
}

}  // namespace
}  // namespace zova
