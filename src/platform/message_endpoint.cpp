#include "platform/message_endpoint.h"

#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <vector>

#include "platform/paths.h"

namespace zova {
namespace {

std::string native_path(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

QString instance_socket_path() {
  return QString::fromStdString((runtime_dir() / (std::string(kProductName) + ".socket")).string());
}

MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent) {}

MessageEndpoint::~MessageEndpoint() {
  // The notifiers go before the descriptors they watch are closed.
  for (auto& entry : peers_) {
    delete entry.second.readable;
    delete entry.second.writable;
  }
  peers_.clear();
  delete incoming_;
  listener_.close();
}

bool MessageEndpoint::listen(const QString& path) {
  delete incoming_;
  incoming_ = nullptr;
  // Only the holder of the instance lock listens, so a socket file left here is stale and the
  // listener replaces it.
  if (!listener_.listen(native_path(path))) return false;
  incoming_ = new QSocketNotifier(listener_.fd(), QSocketNotifier::Read, this);
  connect(incoming_, &QSocketNotifier::activated, this, [this] { accept_connections(); });
  return true;
}

void MessageEndpoint::accept_connections() {
  for (LocalStream stream = listener_.accept(); stream.is_open(); stream = listener_.accept()) {
    if (stream.peer_uid() != ::getuid()) continue;  // closed as it goes out of scope
    const PeerId id = next_id_++;
    Peer& peer = peers_[id];
    peer.stream = std::move(stream);
    peer.readable = new QSocketNotifier(peer.stream.fd(), QSocketNotifier::Read, this);
    connect(peer.readable, &QSocketNotifier::activated, this, [this, id] { read_from(id); });
    peer.writable = new QSocketNotifier(peer.stream.fd(), QSocketNotifier::Write, this);
    peer.writable->setEnabled(false);
    connect(peer.writable, &QSocketNotifier::activated, this, [this, id] { flush_to(id); });
  }
}

void MessageEndpoint::read_from(PeerId id) {
  auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  // A sender may write and hang up at once: its frames are handled before it is dropped.
  const bool open = peer.stream.read_available(peer.pending);
  LocalMessage message;
  for (;;) {
    const DecodeStatus status = decode_local_message(peer.pending, message);
    if (status == DecodeStatus::need_more) break;
    if (status == DecodeStatus::malformed) {
      drop(id);
      return;
    }
    if (message.name == kRegisterPeerMessage) {
      peer.title.assign(message.data.begin(), message.data.end());
    } else if (!is_input_hook_message(message.name) && handler_) {
      handler_(message);
      // The handler may have dropped this peer (for example by closing the program).
      if (peers_.find(id) == peers_.end()) return;
    }
  }
  if (!open) drop(id);
}

void MessageEndpoint::flush_to(PeerId id) {
  auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  if (!peer.stream.flush()) {
    drop(id);
    return;
  }
  if (peer.stream.unwritten() == 0) peer.writable->setEnabled(false);
}

void MessageEndpoint::drop(PeerId id) {
  auto found = peers_.find(id);
  if (found == peers_.end()) return;
  // Either notifier may be the one whose signal is running now: delete them later, and off, so
  // they never report on the closed (and perhaps reused) descriptor.
  for (QSocketNotifier* notifier : {found->second.readable, found->second.writable}) {
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  peers_.erase(found);  // closes the stream
}

bool MessageEndpoint::write_to(PeerId id, const LocalMessage& message) {
  auto found = peers_.find(id);
  if (found == peers_.end()) return false;
  Peer& peer = found->second;
  const std::vector<uint8_t> frame = encode_local_message(message);
  // What the kernel's socket buffer takes now leaves the queue; a failed write means the peer
  // went away and drops it at once.
  if (!peer.stream.flush() ||
      peer.stream.unwritten() + frame.size() > static_cast<size_t>(kMaxPeerQueue) ||
      !peer.stream.write(frame)) {
    drop(id);
    return false;
  }
  peer.writable->setEnabled(peer.stream.unwritten() > 0);
  return true;
}

bool MessageEndpoint::send_to_peer(const std::string& title, const LocalMessage& message) {
  for (auto& [id, peer] : peers_) {
    if (peer.title == title) return write_to(id, message);
  }
  return false;
}

void MessageEndpoint::broadcast(const LocalMessage& message) {
  // A write may drop a peer from the map: walk a copy of the list and skip peers dropped
  // meanwhile.
  std::vector<PeerId> ids;
  for (const auto& entry : peers_) ids.push_back(entry.first);
  for (PeerId id : ids) write_to(id, message);
}

bool send_local_message(const LocalMessage& message, int timeout_ms, const QString& path) {
  LocalStream stream = connect_local(native_path(path), timeout_ms);
  return stream.is_open() && write_all(stream, encode_local_message(message), timeout_ms);
}

}  // namespace zova
