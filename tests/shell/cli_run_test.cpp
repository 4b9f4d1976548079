// The zova executable's command line as a user runs it: version and help, refusals that come
// before anything is sent, and --send / --demo-plug against a running instance.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A code of -1 means that the program did not start, did not finish in time or crashed, so it
// cannot be mistaken for an exit code the tests expect.
struct Outcome {
  int code = -1;
  QString out;
  QString err;
};

// All programs a test starts share env_, so the commands find the instance started by the same
// test and not one the user has running.
class CliRunTest : public ::testing::Test {
 protected:
  CliRunTest() {
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("ZOVA_DATA_HOME"), dir_.path() + "/data");
    env_.insert(QStringLiteral("ZOVA_CONFIG_HOME"), dir_.path() + "/config");
    env_.insert(QStringLiteral("ZOVA_CACHE_HOME"), dir_.path() + "/cache");
    env_.insert(QStringLiteral("ZOVA_RUNTIME_DIR"), dir_.path() + "/runtime");
    QDir().mkpath(dir_.path() + "/runtime");
    // The offscreen platform lets the window run without a display.
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.remove(QStringLiteral("ZOVA_PROGRAM_DIR"));  // the build folder beside the program
  }

  ~CliRunTest() override {
    // The instance is asked to end first and killed only after ten seconds; the last wait collects
    // it. This happens before the members are destroyed, so the temporary folder is removed only
    // after the program using it has been dealt with.
    if (instance_.state() != QProcess::NotRunning) {
      instance_.terminate();
      if (!instance_.waitForFinished(10000)) instance_.kill();
      instance_.waitForFinished(2000);
    }
  }

  // The test run has to name the program to start in ZOVA_EXECUTABLE.
  static QString Binary() { return qEnvironmentVariable("ZOVA_EXECUTABLE"); }

  Outcome Zova(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(Binary(), arguments);
    Outcome run;
    // On a timeout the default outcome is returned, and the QProcess destructor kills the program
    // if it is still running.
    if (!process.waitForStarted(5000) || !process.waitForFinished(20000)) return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  // Starts the window (with `arguments`) and waits until it answers other programs.
  bool StartInstance(const QStringList& arguments) {
    instance_.setProcessEnvironment(env_);
    instance_.start(Binary(), arguments);
    if (!instance_.waitForStarted(5000)) return false;
    const QString socket = dir_.path() + "/runtime/AT42 ZOVA.socket";
    QElapsedTimer clock;
    clock.start();
    // The socket file can exist before anyone answers, so a real command is sent as a probe. Exit
    // code 1 means no instance was reached, and the loop tries again; checking the file first
    // saves starting a program in vain.
    while (clock.elapsed() < 20000) {
      // Answered (done, or refused by an instance that is not a demo): its window runs.
      if (QFileInfo::exists(socket) && Zova({"--demo-plug", "show-mouse"}).code != 1) return true;
      QThread::msleep(100);
    }
    return false;
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  QProcess instance_;
};

TEST_F(CliRunTest, VersionAndHelp) {
  std::string digits = ZOVA_TEST_VERSION;
  // The program prints its version without dots, so 1.2.3 would appear as V123.
  std::erase(digits, '.');
  const Outcome version = Zova({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.toStdString(), "AT42 ZOVA V" + digits + "\n");
  // Help is printed although another mode comes first on the command line.
  const Outcome help = Zova({"--check-updates", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.contains("--demo-plug [+|-]NAME")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("Exit codes:")) << help.out.toStdString();
}

TEST_F(CliRunTest, WrongCommandsExitTwoBeforeSending) {
  struct Case {
    QStringList arguments;
    const char* says;
  };
  // Each text names the argument at fault. The long LPARAM has twenty nines, more than the largest
  // unsigned 64-bit number (18446744073709551615), and the name of 300 letters exceeds the limit
  // of 256 bytes.
  const Case cases[] = {
      {{"--bogus"}, "unknown argument --bogus"},
      {{"--list", "--check-updates"}, "one mode at a time"},
      {{"--send", "Bogus", "0", "0"}, "unknown message name Bogus"},
      {{"--send", "identifier", "0", "99999999999999999999"}, "LPARAM 99999999999999999999"},
      {{"--send", "identifier", "-3", "0"}, "WPARAM -3"},
      {{"--send", QString(300, QChar('N')), "0", "0"}, "longer than 256 bytes"},
      {{"--demo-plug", "bogus"}, "unknown demo command bogus"},
  };
  for (const Case& c : cases) {
    // No instance runs: a command that got as far as sending would exit 1.
    const Outcome run = Zova(c.arguments);
    EXPECT_EQ(run.code, 2) << c.says << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
  }
  // The same kind of command with valid arguments gets as far as sending and exits 1, which shows
  // that the 2 above comes from checking the arguments.
  const Outcome nobody = Zova({"--send", "identifier", "0", "1"});
  EXPECT_EQ(nobody.code, 1);
  EXPECT_TRUE(nobody.err.contains("no running instance")) << nobody.err.toStdString();
}

TEST_F(CliRunTest, DescribeHidSaysWhenTextIsNotHex) {
  const QString file = dir_.path() + "/descriptor.txt";
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Six valid pairs, each followed by a space, take 18 characters, so counting from zero the first
  // z is at offset 18.
  out.write("05 01 09 02 A1 01 zz C0\n");
  // Closing writes out the buffered text, which the program started next has to read.
  out.close();
  const Outcome run = Zova({"--describe-hid", file});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("not hex text")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("'z' at offset 18")) << run.err.toStdString();
}

TEST_F(CliRunTest, DemoPlugRefusedByAnInstanceThatIsNotADemo) {
  // StartInstance also succeeds here, because the refusal of its probe already proves that the
  // instance answers.
  ASSERT_TRUE(StartInstance({}));
  const Outcome run = Zova({"--demo-plug", "mouse"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.err.contains("not a demo")) << run.err.toStdString();
}

TEST_F(CliRunTest, DemoPlugAndSendRepliesAgainstTheDemo) {
  ASSERT_TRUE(StartInstance({"--demo"}));
  // A minus takes the device out and a plus puts it back, so the receiver is present again when
  // the device list is asked for.
  Outcome run = Zova({"--demo-plug", "-mouse-receiver"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QStringLiteral("mouse receiver out\n"));
  run = Zova({"--demo-plug", "+mouse-receiver"});
  EXPECT_EQ(run.out, QStringLiteral("mouse receiver in\n"));

  // The device-list reply, printed as name, wParam (the window), lParam (data kind 5) and the
  // 1024 bytes in hexadecimal: 2, 3, 0, 2, four kinds, then the first kind's vendor 0x320F.
  run = Zova({"--as", "RiduRozo", "--send", "device-list", "0", "0"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QStringList fields = run.out.trimmed().split(' ');
  // The fields are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(fields.size(), 4) << run.out.toStdString();
  // The second field is the window's value, which the test does not compare.
  EXPECT_EQ(fields[0], QStringLiteral("WM_COPYDATA"));
  EXPECT_EQ(fields[2], QStringLiteral("5"));
  // Two hexadecimal digits for each of the 1024 bytes.
  EXPECT_EQ(fields[3].size(), 2048);
  // Each number takes four bytes with the lowest first, so 02000000 is 2 and 0f320000 is 0x320F.
  EXPECT_TRUE(
      fields[3].startsWith(QStringLiteral("02000000030000000000000002000000"
                                          "04000000"
                                          "0f320000")))
      << fields[3].left(60).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before the tests start programs through QProcess and wait for
  // them.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
