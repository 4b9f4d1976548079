#pragma once
// HidNode: one open file on one USB interface, shared by every collection path of that interface.
//
// The kernel keeps one report ring per open file and fills it with the reports of all the
// interface's collections; a collection that reads only now and then (a command exchange) would
// find its ring full of other collections' reports and its reply dropped. So each node has one
// reader thread that drains the file continuously and sorts the reports by report id into the
// queues of the collections opened on it (each open gets its own bounded queue; when one is full
// its oldest report goes). A report whose id belongs to no collection of the interface is counted
// and dropped.
//
// A write to the kernel can block for seconds and cannot be woken. Writes therefore go through one
// writer thread per node; the caller waits for its report at most its time-out (or until its
// queue is aborted by close). A write that did not finish in time fails with `timeout` and marks
// the node stale, so the next open gets a fresh one while the blocked report finishes behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "device/hid/hid_backend.h"
#include "device/hid/report_descriptor.h"

namespace zova {

// Reports one collection queue keeps before it drops its oldest.
inline constexpr size_t kHidQueueCapacity = 32;

class HidNode;

// Reports handed to a node's writer thread as one batch, in order; the first that fails ends it
// (the rest are not sent). Its sender may wait for it at once or come back for it later, so a
// sender that streams reports need not wake when they went out.
class HidWriteBatch {
 public:
  struct Impl;
  explicit HidWriteBatch(std::unique_ptr<Impl> impl);
  ~HidWriteBatch();
  HidWriteBatch(const HidWriteBatch&) = delete;
  HidWriteBatch& operator=(const HidWriteBatch&) = delete;

  // True once the writer is done with it (every report went out, or one failed: on a node that
  // died each write fails) or its queue was aborted.
  bool finished() const;
  // Waits at most `timeout_ms` (kHidInfinite: no limit) for the batch to finish, then ends it: a
  // report that never reached the kernel is taken back, and one still inside it leaves the node
  // stale (the next open gets a fresh file). `sent` counts the reports from the first that went
  // out before any failed or was left. A batch ends once; later calls tell the same.
  HidIoStatus end(int timeout_ms, size_t& sent);

 private:
  std::unique_ptr<Impl> impl_;
};

// The queue of one open collection path.
class HidCollectionQueue {
 public:
  ~HidCollectionQueue();
  HidCollectionQueue(const HidCollectionQueue&) = delete;
  HidCollectionQueue& operator=(const HidCollectionQueue&) = delete;

  // Takes the oldest report (report id first, 0 when the interface has no ids; as the device sent
  // it, not padded). `timeout_ms` may be kHidInfinite.
  HidIoStatus read(std::vector<uint8_t>& report, int timeout_ms);
  // Sends one report (report id first) through the node's writer, waiting at most `timeout_ms`.
  HidIoStatus write(const uint8_t* buffer, size_t length, int timeout_ms);
  // Output reports in order, as one batch handed to the writer without waiting: the caller ends
  // it when it likes (waiting for it then wakes the caller once for the whole batch).
  std::unique_ptr<HidWriteBatch> post_output_reports(std::vector<std::vector<uint8_t>> reports);
  // Wakes a pending read and write with `aborted`; every later one fails at once.
  void abort();

  const HidNode& node() const { return *node_; }
  // Reports this queue dropped because it was full.
  uint64_t overflowed() const;

 private:
  friend class HidNode;
  friend struct HidWriteBatch::Impl;
  struct State;
  HidCollectionQueue(std::shared_ptr<HidNode> node, size_t collection_index);
  std::unique_ptr<HidWriteBatch> post(std::vector<std::vector<uint8_t>> reports,
                                      bool output_report);
  std::shared_ptr<HidNode> node_;
  std::shared_ptr<State> state_;
};

class HidNode : public std::enable_shared_from_this<HidNode> {
 public:
  // Opens the interface behind `path` through `backend`, or shares the node already open on it
  // with the same access (an exclusive open never shares). Null on failure, with `error` set.
  static std::shared_ptr<HidNode> open(const std::shared_ptr<HidBackend>& backend,
                                       std::string_view path, bool read_access, bool write_access,
                                       bool exclusive, HidOpenError& error);
  ~HidNode();
  HidNode(const HidNode&) = delete;
  HidNode& operator=(const HidNode&) = delete;

  // A queue for collection `collection_index` (0-based, descriptor order).
  std::unique_ptr<HidCollectionQueue> subscribe(size_t collection_index);

  HidAttributes attributes() const { return attributes_; }
  const std::shared_ptr<const hid::ReportDescriptor>& descriptor() const { return descriptor_; }
  // Reports whose id belongs to no collection of the interface, counted and dropped.
  uint64_t unrouted_reports() const;
  // True once a write overran its time-out: the next open does not share this node.
  bool is_stale() const;

  struct Core;

 private:
  HidNode(std::shared_ptr<Core> core, std::shared_ptr<const hid::ReportDescriptor> descriptor,
          HidAttributes attributes);
  friend class HidCollectionQueue;
  friend struct HidWriteBatch::Impl;
  std::shared_ptr<Core> core_;
  std::shared_ptr<const hid::ReportDescriptor> descriptor_;
  HidAttributes attributes_;
};

}  // namespace zova
