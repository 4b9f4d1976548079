// The demo never touches the user's profiles and settings: the zova executable, started with
// --demo (the window, and the update check), writes only below its demo folder in the runtime
// folder, never in the user's data, settings or cache folders.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Every regular file below `dir` (relative paths); empty when the folder does not exist.
QStringList FilesBelow(const QString& dir) {
  QStringList files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
  return files;
}

class DemoFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = QString::fromLocal8Bit(qgetenv("ZOVA_BINARY"));
    if (binary_.isEmpty()) GTEST_SKIP() << "ZOVA_BINARY not set";
    ASSERT_TRUE(root_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    // The user's folders, as a desktop session gives them.
    env_.insert(QStringLiteral("ZOVA_DATA_HOME"), UserData());
    env_.insert(QStringLiteral("ZOVA_CONFIG_HOME"), UserConfig());
    env_.insert(QStringLiteral("ZOVA_CACHE_HOME"), UserCache());
    env_.insert(QStringLiteral("ZOVA_RUNTIME_DIR"), root_.filePath(QStringLiteral("run")));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(root_.filePath(QStringLiteral("run")));
  }
  QString UserData() const { return root_.filePath(QStringLiteral("user-data")); }
  QString UserConfig() const { return root_.filePath(QStringLiteral("user-config")); }
  QString UserCache() const { return root_.filePath(QStringLiteral("user-cache")); }
  QString DemoRoot() const { return root_.filePath(QStringLiteral("run/AT42 ZOVA demo")); }
  QStringList UserFiles() const {
    return FilesBelow(UserData()) + FilesBelow(UserConfig()) + FilesBelow(UserCache());
  }

  QString binary_;
  QTemporaryDir root_;
  QProcessEnvironment env_;
};

TEST_F(DemoFoldersTest, TheDemoWindowWritesOnlyItsOwnFolder) {
  QProcess demo;
  demo.setProcessEnvironment(env_);
  demo.start(binary_, {QStringLiteral("--demo")});
  ASSERT_TRUE(demo.waitForStarted(5000));
  // The first start stores its language choice: the demo's settings file appears.
  const QString settings = DemoRoot() + QStringLiteral("/config/settings.ini");
  bool stored = false;
  for (int i = 0; i < 300 && !stored; ++i) {
    stored = QFile::exists(settings);
    if (!stored) demo.waitForFinished(50);
  }
  demo.terminate();  // SIGTERM: the program's normal exit
  ASSERT_TRUE(demo.waitForFinished(10000));
  EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(stored) << settings.toStdString();
  EXPECT_EQ(UserFiles(), QStringList{});
}

TEST_F(DemoFoldersTest, TheDemoUpdateCheckWritesNothingOfTheUsers) {
  QProcess check;
  check.setProcessEnvironment(env_);
  check.start(binary_, {QStringLiteral("--demo"), QStringLiteral("--check-updates")});
  ASSERT_TRUE(check.waitForStarted(5000));
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
  EXPECT_FALSE(check.readAllStandardOutput().isEmpty());  // it did check
  EXPECT_EQ(UserFiles(), QStringList{});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
