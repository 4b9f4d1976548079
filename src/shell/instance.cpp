/*
 * Decides whether this process is the first, and gives a later process two ways to reach the
 * running one. The short way, send_local_message, delivers one message; hand_over repeats it until
 * it succeeds or time runs out. The long way, exchange_with_instance, keeps one socket open,
 * registers a peer title, sends the message and passes on the replies. run_send picks between them
 * by whether a peer title was given and turns the outcome into an exit code.
 */
#include "shell/instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <cstdio>
#include <string>

#include "platform/instance_lock.h"
#include "platform/local_message.h"
#include "platform/message_endpoint.h"
#include "platform/paths.h"
#include "shell/program_messages.h"
#include "shell/send_command.h"

namespace zova::shell {

std::filesystem::path instance_lock_path() {
  return runtime_dir() / "AT42 ZOVA.lock";
}

SingleInstance::SingleInstance() : lock_(std::make_unique<InstanceLock>(instance_lock_path())) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::is_first() const {
  return lock_->state() != InstanceLock::State::held_elsewhere;
}

bool SingleInstance::hand_over(int wait_ms) {
  const LocalMessage message{kSoftwareIdentifierMessage, 0, 1, {}};
  QElapsedTimer clock;
  clock.start();
  // The send comes before the time check, so even a wait_ms of 0 makes one attempt. The total can
  // pass wait_ms by one pause and one attempt, because time is only checked after a failure.
  while (true) {
    if (send_local_message(message, 1000)) return true;
    if (clock.elapsed() >= wait_ms) return false;
    QThread::msleep(100);
  }
}

namespace {

bool write_all(QLocalSocket& socket, const std::vector<uint8_t>& bytes) {
  socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // The socket may still buffer what write() accepted, and this blocking code does not return to
  // an event loop that would flush it. The 1000 ms limit applies to each wait, not to the whole
  // message.
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(1000)) return false;
  }
  return true;
}

void print_message(const LocalMessage& m) {
  std::printf("%s %lld %lld", m.name.c_str(), static_cast<long long>(m.wparam),
              static_cast<long long>(m.lparam));
  if (!m.data.empty()) std::printf(" ");
  for (uint8_t b : m.data) std::printf("%02x", b);
  std::printf("\n");
}

}  // namespace

Exchange exchange_with_instance(const std::string& title, const LocalMessage& message, int wait_ms,
                                const std::function<bool(const LocalMessage&)>& on_reply) {
  // The socket needs an application object, so one is made when the process has none. Declared
  // before the socket, it is destroyed after it.
  std::unique_ptr<QCoreApplication> app;
  int argc = 1;
  char name[] = "zova";
  char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  QLocalSocket socket;
  socket.connectToServer(instance_socket_path());
  if (!socket.waitForConnected(1000)) return Exchange::no_instance;
  const LocalMessage registration{kRegisterPeerMessage, 0, 0,
                                  std::vector<uint8_t>(title.begin(), title.end())};
  if (!write_all(socket, encode_local_message(registration)) ||
      !write_all(socket, encode_local_message(message))) {
    return Exchange::not_sent;
  }
  std::vector<uint8_t> buffer;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < wait_ms) {
    // Each wait gets the time left: if a reply comes after 300 of 1000 ms, the next wait gets
    // about 700.
    if (!socket.waitForReadyRead(static_cast<int>(wait_ms - clock.elapsed()))) break;
    const QByteArray bytes = socket.readAll();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    LocalMessage reply;
    // One read can bring part of a message or several at once. The loop takes out the complete
    // ones, and an unfinished rest stays in the buffer for the next read.
    while (decode_local_message(buffer, reply) == DecodeStatus::complete) {
      if (on_reply(reply)) return Exchange::sent;
    }
  }
  // Running out of time also counts as sent: the result tells nothing about whether a reply came.
  return Exchange::sent;
}

int run_send(const CliArgs& args) {
  SendCommand command;
  std::string error;
  if (!parse_send_arguments(args.rest, command, error)) {
    std::fprintf(stderr, "zova: %s\n", error.c_str());
    return kExitUsage;
  }
  if (command.peer_title.empty()) {
    if (send_local_message(command.message)) return kExitOk;
    std::fprintf(stderr, "zova: no running instance\n");
    return kExitFailed;
  }
  const Exchange result =
      exchange_with_instance(command.peer_title, command.message, 1000, [](const LocalMessage& m) {
        print_message(m);
        return false;  // every reply within the second
      });
  std::fflush(stdout);
  if (result == Exchange::no_instance) {
    std::fprintf(stderr, "zova: no running instance\n");
    return kExitFailed;
  }
  if (result == Exchange::not_sent) {
    std::fprintf(stderr, "zova: the message could not be sent\n");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace zova::shell
