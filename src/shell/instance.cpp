#include "shell/instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/instance_lock.h"
#include "platform/local_message.h"
#include "platform/message_endpoint.h"
#include "platform/paths.h"
#include "shell/program_messages.h"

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
  while (true) {
    if (send_local_message(message, 1000)) return true;
    if (clock.elapsed() >= wait_ms) return false;
    QThread::msleep(100);
  }
}

namespace {

bool parse_number(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 0);
  return end && *end == '\0';
}

std::string full_name(const std::string& name) {
  if (name == "identifier") return kSoftwareIdentifierMessage;
  if (name == "update") return kUpdateNoticeMessage;
  if (name == "lighting-control") return kLightingControlMessage;
  if (name == "device-list") return kDeviceListQueryMessage;
  return name;
}

bool write_all(QLocalSocket& socket, const std::vector<uint8_t>& bytes) {
  socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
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

int run_send(const CliArgs& args) {
  const auto& rest = args.rest;
  std::string peer_title;
  std::vector<std::string> plain;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--as" && i + 1 < rest.size()) {
      peer_title = rest[++i];
    } else {
      plain.push_back(rest[i]);
    }
  }
  LocalMessage message;
  if (plain.size() != 3 || !parse_number(plain[1], message.wparam) ||
      !parse_number(plain[2], message.lparam) || plain[0].empty()) {
    std::fprintf(stderr, "usage: zova --send NAME WPARAM LPARAM [--as TITLE]\n");
    return 2;
  }
  message.name = full_name(plain[0]);
  if (is_input_hook_message(message.name)) {
    std::fprintf(stderr, "zova: %s is only sent by the program's own input hook\n",
                 message.name.c_str());
    return 2;
  }
  if (peer_title.empty()) {
    if (send_local_message(message)) return 0;
    std::fprintf(stderr, "zova: no running instance\n");
    return 1;
  }
  int argc = 1;
  char name[] = "zova";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QLocalSocket socket;
  socket.connectToServer(instance_socket_path());
  if (!socket.waitForConnected(1000)) {
    std::fprintf(stderr, "zova: no running instance\n");
    return 1;
  }
  LocalMessage registration{kRegisterPeerMessage, 0, 0,
                            std::vector<uint8_t>(peer_title.begin(), peer_title.end())};
  if (!write_all(socket, encode_local_message(registration)) ||
      !write_all(socket, encode_local_message(message))) {
    std::fprintf(stderr, "zova: the message could not be sent\n");
    return 1;
  }
  std::vector<uint8_t> buffer;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) {
    if (!socket.waitForReadyRead(static_cast<int>(1000 - clock.elapsed()))) break;
    const QByteArray bytes = socket.readAll();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    LocalMessage reply;
    while (decode_local_message(buffer, reply) == DecodeStatus::complete) print_message(reply);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace zova::shell
