#pragma once
// The local socket through which other programs of the same user reach the running instance,
// standing in for registered and broadcast window messages and copy-data blocks.
//
// Only peers of our own user are accepted (checked on the socket's credentials). Messages that
// only our own input hook may send are dropped. A peer may register under a window title so that
// replies can be addressed to it ("RiduRozo" for the device-list query). The endpoint lives on
// the user-interface thread and waits for its sockets through that thread's event loop.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/local_message.h"
#include "platform/local_socket.h"

class QSocketNotifier;

namespace zova {

// The socket path of the running instance: "<runtime folder>/AT42 ZOVA.socket".
QString instance_socket_path();

// Bytes a peer may leave unread in its outgoing queue; a peer past it is dropped, so one that
// never reads cannot grow our memory (the largest reply, the device list, is 1 KB).
inline constexpr qint64 kMaxPeerQueue = 256 * 1024;

class MessageEndpoint : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const LocalMessage&)>;

  explicit MessageEndpoint(QObject* parent = nullptr);
  ~MessageEndpoint() override;

  // Listens on `path` (a stale socket file of a dead instance is removed first).
  bool listen(const QString& path = instance_socket_path());
  void set_handler(Handler handler) { handler_ = std::move(handler); }

  // Sends to the peer registered under `title`; false when there is none or it was dropped for
  // leaving too much unread.
  bool send_to_peer(const std::string& title, const LocalMessage& message);
  // Sends to every connected peer.
  void broadcast(const LocalMessage& message);

  int peer_count() const { return static_cast<int>(peers_.size()); }

 private:
  struct Peer {
    LocalStream stream;
    std::vector<uint8_t> pending;  // received bytes short of a whole frame
    std::string title;
    // Children of the endpoint; the writable one is on while the stream holds unwritten bytes.
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
  };
  // Peers by a number of their own: a descriptor may be reused while a dropped peer's notifier
  // still waits for deletion.
  using PeerId = uint64_t;

  void accept_connections();
  void read_from(PeerId id);
  void flush_to(PeerId id);
  void drop(PeerId id);
  // Queues `message` for the peer; drops the peer (false) when its queue would pass the bound.
  bool write_to(PeerId id, const LocalMessage& message);

  LocalListener listener_;
  QSocketNotifier* incoming_ = nullptr;
  Handler handler_;
  std::map<PeerId, Peer> peers_;
  PeerId next_id_ = 1;
};

// Connects to the running instance, sends one message and disconnects. False when no instance
// listens or the message could not be written within `timeout_ms`.
bool send_local_message(const LocalMessage& message, int timeout_ms = 1000,
                        const QString& path = instance_socket_path());

}  // namespace zova
