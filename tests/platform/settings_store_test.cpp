/*
 * Writes and reads settings in an ini file below a temporary configuration folder. Reading must
 * leave the disk alone, while the first write creates the folder and the file. Values that are
 * missing or not numeric come back as absent, and a write that cannot reach the disk reports
 * failure.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zova {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("zova-settings-" + std::to_string(getpid()));
    fs::remove_all(root);
    setenv("ZOVA_CONFIG_HOME", root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZOVA_CONFIG_HOME");
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(SettingsStoreTest, ReadingAMissingStoreCreatesNothing) {
  SettingsStore store;
  EXPECT_FALSE(store.read_number("LANGUAGE").has_value());
  // SetUp removed the root, so even an empty folder left by the read would show.
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(SettingsStoreTest, FirstWriteCreatesTheStoreAndValuesReadBack) {
  SettingsStore store;
  ASSERT_TRUE(store.write_number("LANGUAGE", 2052));
  ASSERT_TRUE(store.write_text("UPDATE_URL", "https://example.invalid/api/"));
  EXPECT_TRUE(fs::exists(root / "AT42 ZOVA" / "settings.ini"));
  SettingsStore reopened;
  EXPECT_EQ(reopened.read_number("LANGUAGE"), 2052);
  EXPECT_EQ(reopened.read_text("UPDATE_URL"), "https://example.invalid/api/");
}

TEST_F(SettingsStoreTest, ANonNumericValueReadsAsAbsent) {
  fs::create_directories(root / "AT42 ZOVA");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // store opens it.
  std::ofstream(root / "AT42 ZOVA" / "settings.ini") << "[General]\nLANGUAGE=abc\n";
  SettingsStore store;
  EXPECT_FALSE(store.read_number("LANGUAGE").has_value());
}

TEST_F(SettingsStoreTest, WriteFailsWhenTheFolderCannotBeCreated) {
  fs::create_directories(root);
  // A plain file occupies the folder's name, which stops the creation even for root, whom
  // permission bits would not.
  std::ofstream(root / "AT42 ZOVA") << "a file where the folder should be";
  SettingsStore store;
  EXPECT_FALSE(store.write_number("LANGUAGE", 1));
}

}  // namespace
}  // namespace zova
