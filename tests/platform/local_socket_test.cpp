/*
 * Runs Unix-domain listeners and streams against real descriptors, with both ends held by one
 * thread. The first fixture gives a test its own folder and socket path, and the test then
 * listens, connects and accepts in that order: the kernel queues the connection on the listening
 * socket, so connecting can finish before anyone accepts. The second fixture skips the filesystem
 * and joins two streams with socketpair, to try writing, flushing and reading against a full
 * buffer, a hang-up and silence.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace zova {
namespace {

class LocalSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. The finished
    // path has 41 characters, which fits sun_path (108 bytes on Linux) with its terminator.
    char folder[] = "/tmp/zova-local-socket-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/test.socket";
  }
  // The socket file goes first because rmdir only removes an empty folder. Its unlink may fail
  // when the listener has already removed it, which is fine.
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }

  // A socket file whose listener is gone without removing it, as a killed instance leaves it.
  void leave_stale_socket_file() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
    // Closing a bound socket does not remove its name, and the callers depend on that leftover
    // file.
    struct stat left {};
    ASSERT_EQ(::stat(path_.c_str(), &left), 0);
    ASSERT_TRUE(S_ISSOCK(left.st_mode));
  }

  // Waits for the listener's next connection (its descriptor polls readable when one waits).
  static LocalStream accept_within(LocalListener& listener, int timeout_ms) {
    pollfd entry{listener.fd(), POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end here, so callers check is_open() on the result.
    if (::poll(&entry, 1, timeout_ms) != 1) return LocalStream();
    return listener.accept();
  }

  std::string folder_;
  std::string path_;
};

// The i / 251 term keeps 256-byte blocks from repeating: byte 0 is 0, but byte 256 is (1792 + 1) &
// 0xFF = 1. A lost or doubled block therefore shows up in a comparison.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(LocalSocketTest, AStaleSocketFileIsReplacedByANewListener) {
  leave_stale_socket_file();
  LocalListener listener;
  ASSERT_TRUE(listener.listen(path_));
  LocalStream client = connect_local(path_, 1000);
  ASSERT_TRUE(client.is_open());
  LocalStream server = accept_within(listener, 1000);
  ASSERT_TRUE(server.is_open());
  ASSERT_TRUE(write_all(client, {1, 2, 3}, 1000));
  std::vector<uint8_t> got;
  EXPECT_EQ(read_within(server, got, 1000), ReadResult::data);
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(LocalSocketTest, TheSocketFileIsForItsUserOnlyWhateverTheUmask) {
  const mode_t before = ::umask(0);  // the most open files a process may make
  LocalListener listener;
  // Held in a variable so the umask, which belongs to the whole process, is restored first: a
  // failing ASSERT here would return with it still 0.
  const bool listening = listener.listen(path_);
  ::umask(before);
  ASSERT_TRUE(listening);
  struct stat made {};
  ASSERT_EQ(::stat(path_.c_str(), &made), 0);
  EXPECT_TRUE(S_ISSOCK(made.st_mode));
  EXPECT_EQ(made.st_mode & 0777, 0600u);
  EXPECT_EQ(made.st_uid, ::getuid());
}

TEST_F(LocalSocketTest, AClientFailsBeforeItsDeadlineWhenNobodyListens) {
  struct Case {
    const char* what;
    bool stale_file;
  };
  // The order matters: both cases use the same path, so the one without a file must run before the
  // stale file is made.
  for (const Case& c : {Case{"no file", false}, Case{"stale socket file", true}}) {
    SCOPED_TRACE(c.what);
    if (c.stale_file) leave_stale_socket_file();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connect_local(path_, 10000).is_open());
    // Nothing will ever listen there, so waiting out the deadline would be wrong.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST_F(LocalSocketTest, BothEndsAreNonBlockingAndClosedOnExec) {
  LocalListener listener;
  ASSERT_TRUE(listener.listen(path_));
  LocalStream client = connect_local(path_, 1000);
  LocalStream server = accept_within(listener, 1000);
  for (const LocalStream* stream : {&client, &server}) {
    ASSERT_TRUE(stream->is_open());
    EXPECT_NE(::fcntl(stream->fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(stream->fd(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_NE(::fcntl(listener.fd(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(server.peer_uid(), std::optional<uid_t>(::getuid()));
}

TEST_F(LocalSocketTest, ClosingRemovesTheSocketFileUnlessAnotherListenerReplacedIt) {
  {
    LocalListener alone;
    ASSERT_TRUE(alone.listen(path_));
  }
  // The inner scope ended without a close() call, so it is the destructor that must have removed
  // the file.
  EXPECT_NE(::access(path_.c_str(), F_OK), 0);

  LocalListener first;
  LocalListener second;
  ASSERT_TRUE(first.listen(path_));
  // Takes over the path while `first` is still open. When `first` then closes, the file there
  // belongs to `second`, and removing it by name alone would make the connect below fail.
  ASSERT_TRUE(second.listen(path_));
  first.close();
  LocalStream client = connect_local(path_, 1000);
  ASSERT_TRUE(client.is_open());
  EXPECT_TRUE(accept_within(second, 1000).is_open());
}

// A socket pair stands for a connection: `ours` is the stream under test.
class ConnectedPair : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    ours = LocalStream(fds[0]);
    theirs = LocalStream(fds[1]);
  }
  LocalStream ours;
  LocalStream theirs;
};

TEST_F(ConnectedPair, QueuedBytesArriveWholeAndInOrderThroughAFullBuffer) {
  // Several writes, each larger than the kernel's buffer, before the other end reads at all.
  const std::vector<uint8_t> all = pattern(3 * 1024 * 1024 + 17);
  // The last piece is whatever remains of the 3145745 bytes: 3145745 - 716800 - 1 - 1048581 =
  // 1380363. The 6 in its formula is the single byte plus the extra 5.
  const size_t pieces[] = {700 * 1024, 1, 1024 * 1024 + 5,
                           all.size() - 700 * 1024 - 1024 * 1024 - 6};
  size_t offset = 0;
  for (size_t piece : pieces) {
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(offset);
    ASSERT_TRUE(
        ours.write(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(piece))));
    offset += piece;
  }
  ASSERT_EQ(offset, all.size());
  EXPECT_GT(ours.unwritten(), 0u);  // the kernel took only part of it
  EXPECT_LT(ours.unwritten(), all.size());
  std::vector<uint8_t> got;
  // Reading makes room in the kernel's buffer and flush() moves queued bytes into it. Without the
  // flush, `got` would stop growing and the loop would not end. read_within must append to `got`
  // for the count to work.
  while (got.size() < all.size()) {
    ASSERT_NE(read_within(theirs, got, 1000), ReadResult::closed);
    ASSERT_TRUE(ours.flush());
  }
  EXPECT_EQ(ours.unwritten(), 0u);
  EXPECT_TRUE(got == all);
}

TEST_F(ConnectedPair, WritingToAPeerThatHungUpFailsWithoutASignal) {
  // SIGPIPE keeps its default here, which would end the test program.
  theirs.close();
  EXPECT_FALSE(ours.write(pattern(4096)));
  LocalStream client;  // the blocking client path as well
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
  client = LocalStream(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(write_all(client, pattern(4096), 1000));
}

TEST_F(ConnectedPair, AReaderGetsWhatWasSentBeforeTheHangUpThenTheHangUp) {
  ASSERT_TRUE(theirs.write({9, 8, 7}));
  theirs.close();
  std::vector<uint8_t> got;
  EXPECT_FALSE(ours.read_available(got));  // hung up, but its bytes are read first
  EXPECT_EQ(got, (std::vector<uint8_t>{9, 8, 7}));
  // `got` still holds the three earlier bytes; the result speaks only of this read, which finds
  // nothing before the hang-up.
  EXPECT_EQ(read_within(ours, got, 1000), ReadResult::closed);
}

TEST_F(ConnectedPair, ReadingWithinADeadlineTimesOutWhileThePeerIsSilent) {
  std::vector<uint8_t> got;
  EXPECT_EQ(read_within(ours, got, 20), ReadResult::timed_out);
  EXPECT_TRUE(got.empty());
  std::vector<uint8_t> nothing;
  EXPECT_TRUE(ours.read_available(nothing));  // still open
}

}  // namespace
}  // namespace zova
