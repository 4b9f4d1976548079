#include "shell/instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <string>

#include "platform/instance_lock.h"
#include "platform/local_message.h"
#include "platform/local_socket.h"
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

// How long one step of the exchange (connecting, a write making progress) may wait, in ms.
constexpr int kStepTimeoutMs = 1000;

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
  LocalStream stream =
      connect_local(QFile::encodeName(instance_socket_path()).toStdString(), kStepTimeoutMs);
  if (!stream.is_open()) return Exchange::no_instance;
  const LocalMessage registration{kRegisterPeerMessage, 0, 0,
                                  std::vector<uint8_t>(title.begin(), title.end())};
  if (!write_all(stream, encode_local_message(registration), kStepTimeoutMs) ||
      !write_all(stream, encode_local_message(message), kStepTimeoutMs)) {
    return Exchange::not_sent;
  }
  std::vector<uint8_t> buffer;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < wait_ms) {
    const int left = static_cast<int>(wait_ms - clock.elapsed());
    if (read_within(stream, buffer, left) != ReadResult::data) break;
    LocalMessage reply;
    while (decode_local_message(buffer, reply) == DecodeStatus::complete) {
      if (on_reply(reply)) return Exchange::sent;
    }
  }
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
