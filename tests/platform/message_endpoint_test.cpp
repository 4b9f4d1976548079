#include "platform/message_endpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

namespace zova {
namespace {

QString test_socket_path() {
  return QString("/tmp/zova-endpoint-test-%1.socket").arg(getpid());
}

// Runs the event loop until `done` holds or two seconds pass.
template <typename Done>
bool spin_until(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class MessageEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(endpoint.listen(test_socket_path()));
    endpoint.set_handler([this](const LocalMessage& m) { received.push_back(m); });
  }
  MessageEndpoint endpoint;
  std::vector<LocalMessage> received;
};

TEST_F(MessageEndpointTest, DeliversAMessageFromASenderThatHangsUpAtOnce) {
  LocalMessage message{"AMBER CRANE T42", 0, 1, {}};
  bool sent = false;
  // The sender blocks, so it runs while the event loop is spun from a queued call.
  QMetaObject::invokeMethod(
      &endpoint, [&] { sent = send_local_message(message, 1000, test_socket_path()); },
      Qt::QueuedConnection);
  ASSERT_TRUE(spin_until([&] { return !received.empty(); }));
  EXPECT_TRUE(sent);
  EXPECT_EQ(received.front(), message);
}

TEST_F(MessageEndpointTest, InputHookMessagesFromOtherProgramsAreDropped) {
  QLocalSocket peer;
  peer.connectToServer(test_socket_path());
  ASSERT_TRUE(peer.waitForConnected(1000));
  for (const char* name : {"WM_HOOK_KEY_SINGLEKEY_MSG", "UWM_MOUSEMOVE_USER_MSG", "after"}) {
    auto frame = encode_local_message({name, 1, 1, {}});
    peer.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  }
  peer.flush();
  ASSERT_TRUE(spin_until([&] { return !received.empty(); }));
  spin_until([] { return false; });  // give any wrongly accepted message time to arrive
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front().name, "after");
}

TEST_F(MessageEndpointTest, RepliesReachOnlyThePeerRegisteredUnderTheTitle) {
  QLocalSocket riduRozo, other;
  for (QLocalSocket* s : {&riduRozo, &other}) {
    s->connectToServer(test_socket_path());
    ASSERT_TRUE(s->waitForConnected(1000));
  }
  auto frame =
      encode_local_message({kRegisterPeerMessage, 0, 0, {'R', 'i', 'd', 'u', 'R', 'o', 'z', 'o'}});
  riduRozo.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  riduRozo.flush();
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == 2; }));
  ASSERT_TRUE(spin_until([&] {
    return endpoint.send_to_peer("RiduRozo",
                                 {kCopyDataMessage, 7, 5, std::vector<uint8_t>(1024, 1)});
  }));
  ASSERT_TRUE(
      spin_until([&] { return riduRozo.bytesAvailable() > 0 || riduRozo.waitForReadyRead(10); }));
  QByteArray bytes = riduRozo.readAll();
  while (riduRozo.waitForReadyRead(50)) bytes += riduRozo.readAll();
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  LocalMessage reply;
  ASSERT_EQ(decode_local_message(buffer, reply), DecodeStatus::complete);
  EXPECT_EQ(reply.lparam, 5);
  EXPECT_EQ(reply.data.size(), 1024u);
  EXPECT_FALSE(other.waitForReadyRead(100));
  EXPECT_FALSE(endpoint.send_to_peer("Nobody", {kCopyDataMessage, 0, 0, {}}));
}

TEST_F(MessageEndpointTest, AMalformedFrameDropsOnlyThatPeer) {
  QLocalSocket bad;
  bad.connectToServer(test_socket_path());
  ASSERT_TRUE(bad.waitForConnected(1000));
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == 1; }));
  bad.write(QByteArray("\xFF\xFF\xFF\x7F", 4));
  bad.flush();
  EXPECT_TRUE(spin_until([&] { return endpoint.peer_count() == 0; }));
  EXPECT_TRUE(received.empty());
}

TEST(SendLocalMessage, FailsWhenNoInstanceListens) {
  EXPECT_FALSE(send_local_message({"AMBER CRANE T42", 0, 1, {}}, 200, "/tmp/zova-nobody.socket"));
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
