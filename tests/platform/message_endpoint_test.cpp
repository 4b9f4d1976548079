/*
 * Runs a message endpoint on a real local socket and talks to it as other programs would, from Qt
 * sockets, a plain socket and the blocking sender. Endpoint and peers share one thread, so nothing
 * is accepted, read or delivered unless the event loop runs; spin_until does that while waiting
 * for a condition. Incoming messages land in the fixture's received list through the handler, and
 * replies go out through send_to_peer under the title a peer registered. The later tests fill a
 * peer's queue to show when a peer is dropped and when it is kept.
 */
#include "platform/message_endpoint.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <algorithm>
#include <cstring>

namespace zova {
namespace {

// The path is kept short because a Unix socket address holds only about a hundred bytes.
QString test_socket_path() {
  return QString("/tmp/zova-endpoint-test-%1.socket").arg(getpid());
}

// Runs the event loop until `done` holds or two seconds pass.
template <typename Done>
bool spin_until(Done done) {
  // The condition is evaluated at least twice, even when it holds at once: in the loop and again
  // for the result. A condition that sends a message therefore sends it more than once.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The handler is set right after listening, before the event loop has run, so no message can
// arrive without it.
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
  // The queued call starts only inside this wait, which is why sent is checked afterwards.
  ASSERT_TRUE(spin_until([&] { return !received.empty(); }));
  EXPECT_TRUE(sent);
  EXPECT_EQ(received.front(), message);
}

TEST_F(MessageEndpointTest, InputHookMessagesFromOtherProgramsAreDropped) {
  QLocalSocket peer;
  peer.connectToServer(test_socket_path());
  ASSERT_TRUE(peer.waitForConnected(1000));
  // The accepted name goes last on the same connection, so its arrival shows that the two before
  // it were read and dropped without closing the peer.
  for (const char* name : {"WM_HOOK_KEY_SINGLEKEY_MSG", "UWM_MOUSEMOVE_USER_MSG", "after"}) {
    auto frame = encode_local_message({name, 1, 1, {}});
    peer.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  }
  peer.flush();
  ASSERT_TRUE(spin_until([&] { return !received.empty(); }));
  // The condition never holds, so this waits the full two seconds, and its result is of no
  // interest.
  spin_until([] { return false; });  // give any wrongly accepted message time to arrive
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front().name, "after");
}

TEST_F(MessageEndpointTest, RepliesReachOnlyThePeerRegisteredUnderTheTitle) {
  QLocalSocket riduRozo, other;
  // Both sockets connect, but only the first one registers a title.
  for (QLocalSocket* s : {&riduRozo, &other}) {
    s->connectToServer(test_socket_path());
    ASSERT_TRUE(s->waitForConnected(1000));
  }
  auto frame =
      encode_local_message({kRegisterPeerMessage, 0, 0, {'R', 'i', 'd', 'u', 'R', 'o', 'z', 'o'}});
  riduRozo.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  riduRozo.flush();
  // The count includes peers without a title: two connections, one registration.
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == 2; }));
  // Sending fails until the endpoint has read the registration, so it is tried again on each
  // round.
  ASSERT_TRUE(spin_until([&] {
    return endpoint.send_to_peer("RiduRozo",
                                 {kCopyDataMessage, 7, 5, std::vector<uint8_t>(1024, 1)});
  }));
  // Bytes the event loop has already taken into the socket's buffer do not trigger
  // waitForReadyRead again, so bytesAvailable is asked first.
  ASSERT_TRUE(
      spin_until([&] { return riduRozo.bytesAvailable() > 0 || riduRozo.waitForReadyRead(10); }));
  // A frame of more than 1024 bytes may arrive in pieces, so reading goes on until 50 ms pass
  // without new data. The reply can be there more than once, and only the first frame is decoded.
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
  // Without this wait the count would still be 0 from the start, and the check for the drop would
  // pass before the peer was accepted.
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == 1; }));
  // The four bytes are a payload length of 0x7FFFFFFF, far beyond the limit, so the endpoint need
  // not wait for more.
  bad.write(QByteArray("\xFF\xFF\xFF\x7F", 4));
  bad.flush();
  EXPECT_TRUE(spin_until([&] { return endpoint.peer_count() == 0; }));
  EXPECT_TRUE(received.empty());
}

// Connects a peer and registers it under `title`; waits until the endpoint has `peers` peers.
void register_peer(QLocalSocket& socket, const std::string& title, MessageEndpoint& endpoint,
                   int peers) {
  // An ASSERT leaves only this function, so the calling test continues after a failure here.
  socket.connectToServer(test_socket_path());
  ASSERT_TRUE(socket.waitForConnected(1000));
  auto frame = encode_local_message(
      {kRegisterPeerMessage, 0, 0, std::vector<uint8_t>(title.begin(), title.end())});
  socket.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  socket.flush();
  // The count must match exactly, so callers include the peers that are already connected.
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == peers; }));
  // The registration is read once the endpoint's socket reports it.
  ASSERT_TRUE(spin_until([&] { return endpoint.send_to_peer(title, {"ping", 0, 0, {}}); }));
}

const LocalMessage kDeviceListReply{kCopyDataMessage, 7, 5, std::vector<uint8_t>(1024, 1)};

// A peer on a plain socket that never reads a byte (a QLocalSocket would read into its own
// buffer whenever the event loop runs).
class DeafPeer {
 public:
  // The kernel completes the connection from the listening socket's backlog and buffers the small
  // frame, so this works before the endpoint's event loop has run.
  explicit DeafPeer(const std::string& title) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = test_socket_path().toUtf8();
    // At most one byte less than the field is copied; the address was zeroed, so the path stays
    // terminated.
    std::memcpy(address.sun_path, path.constData(),
                std::min(sizeof address.sun_path - 1, static_cast<size_t>(path.size())));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const auto frame = encode_local_message(
        {kRegisterPeerMessage, 0, 0, std::vector<uint8_t>(title.begin(), title.end())});
    // A short write counts as not connected, because half a registration would never give the peer
    // its title.
    connected_ = connected_ &&
                 ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }
  ~DeafPeer() { ::close(fd_); }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST_F(MessageEndpointTest, APeerThatNeverReadsIsDroppedWhenItsQueueIsFull) {
  DeafPeer deaf("RiduRozo");
  ASSERT_TRUE(deaf.connected());
  ASSERT_TRUE(spin_until([&] { return endpoint.peer_count() == 1; }));
  ASSERT_TRUE(spin_until([&] { return endpoint.send_to_peer("RiduRozo", {"ping", 0, 0, {}}); }));
  QLocalSocket listener;
  register_peer(listener, "Listener", endpoint, 2);
  // 20,000 replies (over 20 MB) without a read: the queue bound ends it long before.
  const qint64 frame_size = static_cast<qint64>(encode_local_message(kDeviceListReply).size());
  int accepted = 0;
  while (accepted < 20000 && endpoint.send_to_peer("RiduRozo", kDeviceListReply)) {
    ++accepted;
    // Running the loop lets the endpoint pass queued bytes to the kernel. Once the socket buffer
    // is full they stay in the queue, since the peer reads nothing.
    if (accepted % 64 == 0) QCoreApplication::processEvents();
  }
  EXPECT_LT(accepted, 20000);
  // At least the queue's worth went out before the drop.
  EXPECT_GE(accepted, kMaxPeerQueue / frame_size - 1);
  // Of the two peers, only the listener is left.
  EXPECT_EQ(endpoint.peer_count(), 1);
  EXPECT_FALSE(endpoint.send_to_peer("RiduRozo", kDeviceListReply));
  // The other peer is untouched and still served.
  const qint64 ping_size = static_cast<qint64>(encode_local_message({"ping", 0, 0, {}}).size());
  EXPECT_TRUE(endpoint.send_to_peer("Listener", kDeviceListReply));
  // The pings from register_peer were never read and count as available bytes too, so the reply's
  // size alone would not be enough.
  EXPECT_TRUE(spin_until([&] { return listener.bytesAvailable() >= ping_size + frame_size; }));
}

TEST_F(MessageEndpointTest, APeerThatReadsIsNeverDroppedHoweverMuchItReceives) {
  QLocalSocket reader;
  register_peer(reader, "RiduRozo", endpoint, 1);
  const qint64 frame_size = static_cast<qint64>(encode_local_message(kDeviceListReply).size());
  qint64 received_bytes = 0;
  // Four times the queue bound in total, read as it comes.
  const int replies = static_cast<int>(4 * kMaxPeerQueue / frame_size);
  for (int i = 0; i < replies; ++i) {
    ASSERT_TRUE(endpoint.send_to_peer("RiduRozo", kDeviceListReply)) << "reply " << i;
    // Sixteen replies are only some 17 KB, so the queue is emptied long before it can reach its
    // bound.
    if (i % 16 == 0) {
      QCoreApplication::processEvents();
      received_bytes += reader.readAll().size();
    }
  }
  // Collects what is still under way. The total also contains the pings from registering, so it
  // can exceed the size of the replies.
  spin_until([&] {
    received_bytes += reader.readAll().size();
    return received_bytes >= replies * frame_size;
  });
  EXPECT_EQ(endpoint.peer_count(), 1);
}

TEST(SendLocalMessage, FailsWhenNoInstanceListens) {
  EXPECT_FALSE(send_local_message({"AMBER CRANE T42", 0, 1, {}}, 200, "/tmp/zova-nobody.socket"));
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv) {
  // The sockets and processEvents need an application object, so it is created before any test
  // runs.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
