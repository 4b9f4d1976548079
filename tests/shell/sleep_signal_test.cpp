// Power notices from logind: PrepareForSleep(true/false) on the system bus suspends and resumes
// the routing. The test runs a private bus (dbus-daemon) as the system bus and owns the name
// "org.freedesktop.login1" on it before the routing subscribes, so the subscription is made to
// the name's owner and no signal can come before it. Its own program, because the system bus
// connection is made once per process.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "routing_test_host.h"
#include "shell/routing/shell_routing.h"
#include "shell_test_env.h"

namespace zova::shell {
namespace {

TEST(SleepSignal, PrepareForSleepSuspendsAndResumes) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  QProcess bus;
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }, 5000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

  // Stands in for logind; it owns its name before anyone listens.
  QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
  ASSERT_TRUE(logind.isConnected());
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  ASSERT_TRUE(QDBusConnection::systemBus().isConnected());

  test::ShellEnv env;
  test::RecordingHost host;
  auto routing = std::make_unique<ShellRouting>(host);
  // A call on the same connection is answered only after the bus has taken the subscription
  // that went out before it.
  ASSERT_TRUE(QDBusConnection::systemBus().interface()->isServiceRegistered(
      QStringLiteral("org.freedesktop.login1")));
  auto send = [&](bool start) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << start;
    ASSERT_TRUE(logind.send(signal));
  };
  send(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return routing->suspended(); }, 5000));
  EXPECT_EQ(host.device_light, std::vector<bool>{false});
  send(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !routing->suspended(); }, 5000));
  EXPECT_EQ(host.device_light, (std::vector<bool>{false, true}));

  // A signal of the same name from someone who is not logind changes nothing.
  QDBusConnection other = QDBusConnection::connectToBus(address, QStringLiteral("other"));
  QDBusMessage fake = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
  fake << true;
  ASSERT_TRUE(other.send(fake));
  QTest::qWait(300);
  EXPECT_FALSE(routing->suspended());

  routing.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
  bus.kill();
  bus.waitForFinished(3000);
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
