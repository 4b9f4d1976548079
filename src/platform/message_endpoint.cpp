#include "platform/message_endpoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <vector>

#include "platform/paths.h"

namespace zova {
namespace {

bool same_user(const QLocalSocket* socket) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  const int fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

void write_frame(QLocalSocket* socket, const std::vector<uint8_t>& frame) {
  socket->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
}

}  // namespace

QString instance_socket_path() {
  return QString::fromStdString((runtime_dir() / (std::string(kProductName) + ".socket")).string());
}

MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &MessageEndpoint::accept_connections);
}

MessageEndpoint::~MessageEndpoint() {
  // The sockets are deleted with the server after this object is gone; keep their last signals
  // from reaching it.
  for (auto& entry : peers_) entry.first->disconnect(this);
  server_.close();
}

bool MessageEndpoint::listen(const QString& path) {
  // Only the holder of the instance lock listens, so a socket file left here is stale.
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void MessageEndpoint::accept_connections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!same_user(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    peers_[socket] = Peer{};
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_from(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      read_from(socket);  // a sender may write and hang up at once
      drop(socket);
    });
    if (socket->bytesAvailable() > 0) read_from(socket);
  }
}

void MessageEndpoint::read_from(QLocalSocket* socket) {
  auto found = peers_.find(socket);
  if (found == peers_.end()) return;
  const QByteArray bytes = socket->readAll();
  Peer& peer = found->second;
  peer.pending.insert(peer.pending.end(), bytes.begin(), bytes.end());
  LocalMessage message;
  for (;;) {
    const DecodeStatus status = decode_local_message(peer.pending, message);
    if (status == DecodeStatus::need_more) return;
    if (status == DecodeStatus::malformed) {
      drop(socket);
      return;
    }
    if (message.name == kRegisterPeerMessage) {
      peer.title.assign(message.data.begin(), message.data.end());
    } else if (!is_input_hook_message(message.name) && handler_) {
      handler_(message);
      // The handler may have dropped this peer (for example by closing the program).
      if (peers_.find(socket) == peers_.end()) return;
    }
  }
}

void MessageEndpoint::drop(QLocalSocket* socket) {
  if (peers_.erase(socket) == 0) return;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

bool MessageEndpoint::write_to(QLocalSocket* socket, const LocalMessage& message) {
  const std::vector<uint8_t> frame = encode_local_message(message);
  // What the kernel's socket buffer took is gone from bytesToWrite(); the rest waits here.
  socket->flush();
  if (socket->bytesToWrite() + static_cast<qint64>(frame.size()) > kMaxPeerQueue) {
    drop(socket);
    return false;
  }
  write_frame(socket, frame);
  // A write to a peer that went away drops it at once (its disconnect arrives meanwhile).
  if (peers_.count(socket) != 0) socket->flush();
  return peers_.count(socket) != 0;
}

bool MessageEndpoint::send_to_peer(const std::string& title, const LocalMessage& message) {
  for (auto& [socket, peer] : peers_) {
    if (peer.title == title) return write_to(socket, message);
  }
  return false;
}

void MessageEndpoint::broadcast(const LocalMessage& message) {
  // A write may drop a peer from the map: walk a copy of the list and skip peers dropped
  // meanwhile.
  std::vector<QLocalSocket*> sockets;
  for (const auto& entry : peers_) sockets.push_back(entry.first);
  for (QLocalSocket* socket : sockets) {
    if (peers_.count(socket) != 0) write_to(socket, message);
  }
}

bool send_local_message(const LocalMessage& message, int timeout_ms, const QString& path) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeout_ms)) return false;
  write_frame(&socket, encode_local_message(message));
  bool written = true;
  while (written && socket.bytesToWrite() > 0) written = socket.waitForBytesWritten(timeout_ms);
  socket.disconnectFromServer();
  return written;
}

}  // namespace zova
