#include "device/hid/hid_node.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zova {

namespace {

// How long closing the last open of a node waits for its threads before leaving them to finish
// on their own (a write can be stuck in the kernel for seconds).
constexpr auto kThreadStopBound = std::chrono::milliseconds(500);

// The node's identity: the backend, the path without its "&colNN" part, and the access asked for.
std::string node_key(const HidBackend* backend, std::string_view path, bool read_access,
                     bool write_access) {
  std::string key = std::to_string(reinterpret_cast<uintptr_t>(backend)) + "|";
  const size_t start = key.size();
  key += path;
  for (size_t i = start; i + 4 <= key.size(); ++i) {
    std::string marker = key.substr(i, 4);
    std::transform(marker.begin(), marker.end(), marker.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (marker != "&col") continue;
    size_t end = i + 4;
    while (end < key.size() && std::isxdigit(static_cast<unsigned char>(key[end]))) ++end;
    key.erase(i, end - i);
    break;
  }
  key += read_access ? "|r" : "|-";
  key += write_access ? "w" : "-";
  return key;
}

// The reports of one send: after a failure the writer skips the rest.
struct WriteBatch {
  bool failed = false;
  bool waited = false;  // its sender waits: the end of the batch wakes it
};

struct WriteJob {
  std::vector<uint8_t> bytes;
  bool output_report = false;  // set_output_report rather than write
  bool started = false;
  bool done = false;
  HidIoStatus status = HidIoStatus::failed;
  std::shared_ptr<WriteBatch> batch;
  bool last = true;  // the sender waits for the last report of its send only
};

}  // namespace

struct HidCollectionQueue::State {
  size_t collection_index = 0;
  std::deque<std::vector<uint8_t>> reports;
  bool aborted = false;
  uint64_t overflowed = 0;
};

struct HidNode::Core {
  std::shared_ptr<HidConnection> connection;
  std::shared_ptr<const hid::ReportDescriptor> descriptor;
  // Collection index owning each input report id; -1 for ids no collection reads.
  std::array<int, 256> owner{};

  std::mutex mutex;
  std::condition_variable changed;  // a report queued, a write done, an abort, the node died
  std::vector<std::shared_ptr<HidCollectionQueue::State>> queues;
  std::deque<std::shared_ptr<WriteJob>> jobs;
  bool stopping = false;
  bool dead = false;   // the reader saw the device go away
  bool stale = false;  // a write overran its time-out
  uint64_t unrouted = 0;
  bool reader_exited = true;
  bool writer_exited = true;
  bool writer_busy = false;  // a report is inside the connection's write
  bool has_writer = false;   // opened with write access

  void route(const uint8_t* data, size_t size);
  void read_loop();
  // Marks a job done with `status` (under the mutex).
  void finish(WriteJob& job, HidIoStatus status);
  void write_loop();
};

void HidNode::Core::route(const uint8_t* data, size_t size) {
  const bool ids = descriptor->uses_report_ids;
  std::vector<uint8_t> report;
  report.reserve(size + 1);
  if (!ids) report.push_back(0);
  report.insert(report.end(), data, data + size);
  const int collection = report.empty() ? -1 : owner[report[0]];
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (collection < 0) {
      ++unrouted;
      return;
    }
    for (const auto& queue : queues) {
      if (queue->aborted || queue->collection_index != static_cast<size_t>(collection)) continue;
      if (queue->reports.size() >= kHidQueueCapacity) {
        queue->reports.pop_front();
        ++queue->overflowed;
      }
      queue->reports.push_back(report);
    }
  }
  changed.notify_all();
}

void HidNode::Core::read_loop() {
  std::vector<uint8_t> scratch(std::max<size_t>(descriptor->max_report_length, 1) + 1);
  for (;;) {
    size_t got = 0;
    const HidIoStatus status = connection->read(scratch.data(), scratch.size(), got, kHidInfinite);
    if (status == HidIoStatus::ok) {
      route(scratch.data(), std::min(got, scratch.size()));
      continue;
    }
    if (status == HidIoStatus::timeout) continue;
    break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!stopping) dead = true;
    reader_exited = true;
  }
  changed.notify_all();
}

void HidNode::Core::write_loop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [&] { return stopping || !jobs.empty(); });
    if (stopping) break;
    const std::shared_ptr<WriteJob> job = jobs.front();
    jobs.pop_front();
    if (job->batch->failed) {  // an earlier report of the same send failed: not sent
      finish(*job, HidIoStatus::failed);
      continue;
    }
    job->started = true;
    writer_busy = true;
    lock.unlock();
    // The kernel may keep this call for seconds; the waiting caller gives up at its time-out.
    HidIoStatus status;
    if (job->output_report) {
      status = connection->set_output_report(job->bytes.data(), job->bytes.size())
                   ? HidIoStatus::ok
                   : HidIoStatus::failed;
    } else {
      size_t sent = 0;
      status = connection->write(job->bytes.data(), job->bytes.size(), sent, kHidInfinite);
    }
    lock.lock();
    writer_busy = false;
    if (status != HidIoStatus::ok) job->batch->failed = true;
    finish(*job, status);
  }
  writer_exited = true;
  lock.unlock();
  changed.notify_all();
}

void HidNode::Core::finish(WriteJob& job, HidIoStatus status) {
  job.status = status;
  job.done = true;
  // Only the end of a send its sender waits for wakes the waiters: a batch of reports costs its
  // sender one wake-up, a posted one none.
  if (job.last && job.batch->waited) changed.notify_all();
}

// --- HidNode ---

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::weak_ptr<HidNode>>& registry() {
  static std::map<std::string, std::weak_ptr<HidNode>> nodes;
  return nodes;
}

}  // namespace

HidNode::HidNode(std::shared_ptr<Core> core,
                 std::shared_ptr<const hid::ReportDescriptor> descriptor, HidAttributes attributes)
    : core_(std::move(core)), descriptor_(std::move(descriptor)), attributes_(attributes) {}

std::shared_ptr<HidNode> HidNode::open(const std::shared_ptr<HidBackend>& backend,
                                       std::string_view path, bool read_access, bool write_access,
                                       bool exclusive, HidOpenError& error) {
  error = HidOpenError::none;
  const std::string key = node_key(backend.get(), path, read_access, write_access);
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto& nodes = registry();
  for (auto it = nodes.begin(); it != nodes.end();) {
    it = it->second.expired() ? nodes.erase(it) : std::next(it);
  }
  if (!exclusive) {
    const auto it = nodes.find(key);
    if (it != nodes.end()) {
      std::shared_ptr<HidNode> shared = it->second.lock();
      if (shared && !shared->is_stale()) return shared;
    }
  }

  std::shared_ptr<HidConnection> connection =
      backend->open(path, read_access, write_access, exclusive, error);
  if (!connection) {
    if (error == HidOpenError::none) error = HidOpenError::io_error;
    return nullptr;
  }
  auto descriptor = std::make_shared<hid::ReportDescriptor>();
  if (!hid::parse_report_descriptor(connection->report_descriptor(), *descriptor)) {
    connection->abort();
    error = HidOpenError::bad_descriptor;
    return nullptr;
  }

  auto core = std::make_shared<Core>();
  core->connection = connection;
  core->descriptor = descriptor;
  core->owner.fill(-1);
  for (size_t c = descriptor->collections.size(); c-- > 0;) {
    const hid::TopLevelCollection& tlc = descriptor->collections[c];
    for (int id = 0; id < 256; ++id) {
      const auto rid = static_cast<uint8_t>(id);
      if (tlc.has_report_id(rid) && tlc.report_length(hid::ReportType::input, rid) != 0) {
        core->owner[rid] = static_cast<int>(c);
      }
    }
  }
  core->has_writer = write_access;
  if (write_access) {
    core->writer_exited = false;
    std::thread([core] { core->write_loop(); }).detach();
  }
  if (read_access) {
    core->reader_exited = false;
    std::thread([core] { core->read_loop(); }).detach();
  }
  std::shared_ptr<HidNode> node(new HidNode(core, descriptor, connection->attributes()));
  if (!exclusive) nodes[key] = node;
  return node;
}

HidNode::~HidNode() {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->stopping = true;
  }
  core_->changed.notify_all();
  core_->connection->abort();
  // The threads own the core, so a write stuck in the kernel (or a reader past the bound) ends
  // on its own later and then closes the file; otherwise the file is closed before we return.
  std::shared_ptr<HidConnection> connection;
  {
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->changed.wait_for(lock, kThreadStopBound, [&] {
      return core_->reader_exited && (core_->writer_exited || core_->writer_busy);
    });
    if (core_->reader_exited && core_->writer_exited) connection = std::move(core_->connection);
  }
}

std::unique_ptr<HidCollectionQueue> HidNode::subscribe(size_t collection_index) {
  std::unique_ptr<HidCollectionQueue> queue(
      new HidCollectionQueue(shared_from_this(), collection_index));
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->queues.push_back(queue->state_);
  }
  return queue;
}

uint64_t HidNode::unrouted_reports() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->unrouted;
}

bool HidNode::is_stale() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->stale || core_->dead;
}

// --- HidCollectionQueue ---

HidCollectionQueue::HidCollectionQueue(std::shared_ptr<HidNode> node, size_t collection_index)
    : node_(std::move(node)), state_(std::make_shared<State>()) {
  state_->collection_index = collection_index;
}

HidCollectionQueue::~HidCollectionQueue() {
  abort();
  HidNode::Core& core = *node_->core_;
  std::lock_guard<std::mutex> lock(core.mutex);
  core.queues.erase(std::remove(core.queues.begin(), core.queues.end(), state_), core.queues.end());
}

HidIoStatus HidCollectionQueue::read(std::vector<uint8_t>& report, int timeout_ms) {
  report.clear();
  HidNode::Core& core = *node_->core_;
  std::unique_lock<std::mutex> lock(core.mutex);
  auto ready = [&] { return state_->aborted || core.dead || !state_->reports.empty(); };
  if (timeout_ms < 0) {
    core.changed.wait(lock, ready);
  } else if (!core.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
    return HidIoStatus::timeout;
  }
  if (state_->aborted) return HidIoStatus::aborted;
  if (core.dead) return HidIoStatus::failed;
  report = std::move(state_->reports.front());
  state_->reports.pop_front();
  return HidIoStatus::ok;
}

HidIoStatus HidCollectionQueue::write(const uint8_t* buffer, size_t length, int timeout_ms) {
  size_t sent = 0;
  return post({std::vector<uint8_t>(buffer, buffer + length)}, false)->end(timeout_ms, sent);
}

struct HidWriteBatch::Impl {
  std::shared_ptr<HidNode> node;  // keeps the writer's state alive after the queue closed
  std::shared_ptr<HidCollectionQueue::State> queue;
  std::shared_ptr<WriteBatch> batch;
  std::vector<std::shared_ptr<WriteJob>> jobs;
  bool ended = false;
  HidIoStatus status = HidIoStatus::ok;  // the outcome once ended (or why nothing was posted)
  size_t sent = 0;

  HidNode::Core& core() const { return *node->core_; }
  // With the core's mutex held. A node that died still finishes its jobs: each write fails.
  bool finished() const { return jobs.empty() || jobs.back()->done || queue->aborted; }
  void take_back_what_is_left();
  HidIoStatus outcome();
};

void HidWriteBatch::Impl::take_back_what_is_left() {
  HidNode::Core& c = core();
  for (const auto& job : jobs) {
    if (job->done) continue;
    if (!job->started) {
      // Never reached the kernel: take it back.
      c.jobs.erase(std::remove(c.jobs.begin(), c.jobs.end(), job), c.jobs.end());
    } else {
      // Still inside the kernel: it may yet go out, and whatever follows on this file waits
      // behind it. Later opens start on a fresh file.
      c.stale = true;
    }
  }
}

HidIoStatus HidWriteBatch::Impl::outcome() {
  // Counted from the first: the reports that went out before one failed or was still waiting.
  for (const auto& job : jobs) {
    if (!job->done || job->status != HidIoStatus::ok) break;
    ++sent;
  }
  if (jobs.back()->done) {
    // The first failure tells why; the reports after it were skipped.
    for (const auto& job : jobs) {
      if (job->status != HidIoStatus::ok) return job->status;
    }
    return HidIoStatus::ok;
  }
  take_back_what_is_left();
  return queue->aborted ? HidIoStatus::aborted : HidIoStatus::timeout;
}

HidWriteBatch::HidWriteBatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HidWriteBatch::~HidWriteBatch() = default;

bool HidWriteBatch::finished() const {
  if (impl_->ended) return true;
  std::lock_guard<std::mutex> lock(impl_->core().mutex);
  return impl_->finished();
}

HidIoStatus HidWriteBatch::end(int timeout_ms, size_t& sent) {
  Impl& b = *impl_;
  if (!b.ended) {
    std::unique_lock<std::mutex> lock(b.core().mutex);
    if (!b.jobs.empty()) {
      b.batch->waited = true;
      auto finished = [&] { return b.finished(); };
      if (timeout_ms < 0) {
        b.core().changed.wait(lock, finished);
      } else {
        b.core().changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), finished);
      }
      b.status = b.outcome();
    }
    b.ended = true;
  }
  sent = b.sent;
  return b.status;
}

std::unique_ptr<HidWriteBatch> HidCollectionQueue::post_output_reports(
    std::vector<std::vector<uint8_t>> reports) {
  return post(std::move(reports), true);
}

std::unique_ptr<HidWriteBatch> HidCollectionQueue::post(std::vector<std::vector<uint8_t>> reports,
                                                        bool output_report) {
  auto b = std::make_unique<HidWriteBatch::Impl>();
  b->node = node_;
  b->queue = state_;
  b->batch = std::make_shared<WriteBatch>();
  b->ended = true;  // until a report is queued: nothing to wait for
  if (reports.empty()) return std::make_unique<HidWriteBatch>(std::move(b));
  HidNode::Core& core = *node_->core_;
  std::unique_lock<std::mutex> lock(core.mutex);
  if (state_->aborted || core.dead || !core.has_writer) {
    b->status = state_->aborted ? HidIoStatus::aborted : HidIoStatus::failed;
    return std::make_unique<HidWriteBatch>(std::move(b));
  }
  for (std::vector<uint8_t>& bytes : reports) {
    auto job = std::make_shared<WriteJob>();
    job->bytes = std::move(bytes);
    job->output_report = output_report;
    job->batch = b->batch;
    job->last = false;
    b->jobs.push_back(std::move(job));
  }
  b->jobs.back()->last = true;
  b->ended = false;
  core.jobs.insert(core.jobs.end(), b->jobs.begin(), b->jobs.end());
  lock.unlock();
  core.changed.notify_all();
  return std::make_unique<HidWriteBatch>(std::move(b));
}

void HidCollectionQueue::abort() {
  HidNode::Core& core = *node_->core_;
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    state_->aborted = true;
  }
  core.changed.notify_all();
}

uint64_t HidCollectionQueue::overflowed() const {
  std::lock_guard<std::mutex> lock(node_->core_->mutex);
  return state_->overflowed;
}

}  // namespace zova
