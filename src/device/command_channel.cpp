/*
 * Sends 64-byte command reports to a device, through its own interface or its receiver's, and
 * turns each reply into a result code. The named operations rest on two helpers: single sends one
 * report, while chunked cuts a longer block into reports with rising offsets. Both end in
 * exchange_impl, which picks interface and time-out from the 2.4G flag, writes the report and
 * looks for the reply that echoes its command code. The open flag must be set first, normally by
 * attach; until then an exchange gives kResultNoReply without touching an interface. Mode, chunk
 * size and key map length are atomics, so they are read without a lock.
 */
#include "device/command_channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/debug_sink.h"

namespace zova {

namespace {

using Clock = std::chrono::steady_clock;

// Reads a full 64 bytes from `report`, 32 for each printed line, so callers pass a complete report
// buffer.
void log_report(const char* title, const uint8_t* report) {
  debug_line(title);
  debug_line(format_report_half(report));
  debug_line(format_report_half(report + 32));
}

// Clears the in-progress count when an exchange ends, whichever way it ends.
class InProgress {
 public:
  // A count rather than a flag, because exchanges of several threads can overlap; with a flag, the
  // first to finish would hide the others from exchange_in_progress().
  explicit InProgress(std::atomic<int>& count) : count_(count) { count_.fetch_add(1); }
  ~InProgress() { count_.fetch_sub(1); }
  InProgress(const InProgress&) = delete;
  InProgress& operator=(const InProgress&) = delete;

 private:
  std::atomic<int>& count_;
};

}  // namespace

CCommandChannel::~CCommandChannel() {
  close_all();
}

void CCommandChannel::close_all() {
  open_.store(false);
  // Closing wakes an exchange that waits on either interface, so the I/O lock is free at once.
  wired_.close();
  receiver_.close();
  // Taking the lock waits until a running exchange or attach has let go of the interfaces. The
  // second closing then catches an interface that attach opened after the first one.
  std::lock_guard<std::mutex> guard(io_lock_);
  wired_.close();
  receiver_.close();
}

// Waits for the I/O lock before closing, so a read or write under way finishes first. Only the
// interface of `role` is reopened; the other keeps its state.
bool CCommandChannel::attach(std::string_view path, Role role, AttachOptions options) {
  CHidDevice& hid = role == Role::kReceiver ? receiver_ : wired_;
  bool opened = false;
  {
    std::lock_guard<std::mutex> guard(io_lock_);
    open_.store(false);
    hid.close();
    opened = !path.empty() && hid.open(path, /*read_access=*/true, /*write_access=*/true,
                                       /*overlapped=*/true, /*exclusive=*/false);
    // An empty path never reaches open(), so the interface has no error of its own for this
    // attempt and not_found is reported instead.
    last_attach_error_ = opened         ? HidOpenError::none
                         : path.empty() ? HidOpenError::not_found
                                        : hid.last_open_error();
  }
  if (!opened) return false;
  open_.store(true);
  if (options.set_mode) set_mode(role == Role::kReceiver ? 2 : 1);
  return true;
}

void CCommandChannel::set_mode(int kind) {
  if (kind == 2) {
    mode_24g_.store(true);
    chunk_size_.store(kReceiverChunk);
  } else {
    mode_24g_.store(false);
    chunk_size_.store(kWiredChunk);
  }
}

bool CCommandChannel::set_key_map_length(uint32_t n) {
  // The length is a 16-bit quantity; anything above 512 would overrun the 512-byte maps.
  const uint16_t length = static_cast<uint16_t>(n);
  // The test of the full value is needed because the cast drops the high bits: 65600 would become
  // 64 and pass the second test alone. Zero is accepted, and the key map operations then send
  // nothing and return kResultOk.
  if (n > 0xFFFF || length > kKeyMapMax) return false;
  key_map_length_.store(length);
  return true;
}

int CCommandChannel::exchange(const uint8_t* command, size_t command_length, uint8_t* reply,
                              size_t reply_length, uint32_t* byte_count) {
  return exchange_impl(command, command_length, reply, reply_length, byte_count, true);
}

int CCommandChannel::exchange_quiet(const uint8_t* command, size_t command_length, uint8_t* reply,
                                    size_t reply_length, uint32_t* byte_count) {
  return exchange_impl(command, command_length, reply, reply_length, byte_count, false);
}

int CCommandChannel::exchange_impl(const uint8_t* command, size_t command_length, uint8_t* reply,
                                   size_t reply_length, uint32_t* byte_count, bool logged) {
  // Counted before the open check and before waiting for the I/O lock, so an exchange that is
  // still queued already makes chunked drop light frame chunks.
  InProgress in_progress(exchanges_in_progress_);
  if (byte_count != nullptr) *byte_count = 0;
  if (!open_.load()) return kResultNoReply;

  CommandReport out{};
  // Commands shorter than 64 bytes keep zeros in the rest, and longer ones are cut, since a whole
  // report is always written.
  if (command != nullptr) {
    std::memcpy(out.data(), command, std::min(command_length, kCommandReportSize));
  }
  if (logged) log_report("命令", out.data());

  const bool through_receiver = mode_24g_.load();
  CHidDevice& device = through_receiver ? receiver_ : wired_;
  // Wired exchanges wait 1000 ms, logged or not. Through the receiver a logged exchange may take
  // 5000 ms but a quiet one 500 ms, so a lost light frame reply holds up the line only briefly.
  const int timeout = !through_receiver ? kWiredTimeoutMs
                      : logged          ? kReceiverTimeoutMs
                                        : kReceiverQuietTimeoutMs;
  const uint8_t code = out[3];

  uint32_t transferred = 0;
  int written;
  {
    std::lock_guard<std::mutex> guard(io_lock_);
    written = device.write_report(out.data(), kCommandReportSize, &transferred, timeout);
  }
  // On this return, as on a closed channel, `reply` is left untouched and the byte count stays 0.
  if (written != 1) return kResultWriteFailed;

  CommandReport in{};
  int result = kResultNoReply;
  transferred = 0;
  {
    // Both reads share the time-out, so the lock is never held longer than it.
    std::lock_guard<std::mutex> guard(io_lock_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Cleared before each read, so that bytes of the first reply cannot be taken for the second
      // when that read brings nothing.
      in.fill(0);
      transferred = 0;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // The second read gets what the first left over: after 1200 ms of 5000 it may wait 3800 ms.
      // A deadline already passed gives 0, not a negative wait.
      const int wait = static_cast<int>(std::max<int64_t>(left, 0));
      const int read = device.read_report(in.data(), kCommandReportSize, &transferred, wait);
      result = read == 1 ? kResultOk : kResultNoReply;
      // Must come before the no-link test: QueryLink has the code 0xAA too, and its own reply
      // would otherwise be reported as kResultNoLink.
      if (in[3] == code) break;
      if (through_receiver && in[3] == kNoLinkReplyCode) {
        result = kResultNoLink;
        break;
      }
      // Otherwise this reply belongs to another exchange (or none came): read once more; the
      // second read's result stands whatever it holds.
    }
  }
  if (byte_count != nullptr) *byte_count = transferred;
  // Filled even when the result is not kResultOk, then with zeros or with the last reply read, so
  // callers check the result before using the data.
  if (reply != nullptr && reply_length > 0) {
    std::memcpy(reply, in.data(), std::min(reply_length, kCommandReportSize));
  }
  if (logged) log_report("返回", in.data());
  return result;
}

// Gives nullptr for Lock::none, which callers take as "no lock". These mutexes are not recursive:
// a thread that holds command_lock() or light_lock() must not call an operation that takes the
// same one.
std::mutex* CCommandChannel::lock_of(Lock lock) {
  switch (lock) {
    case Lock::command:
      return &command_lock_;
    case Lock::light:
      return &light_lock_;
    case Lock::none:
      break;
  }
  return nullptr;
}

int CCommandChannel::single(CommandCode code, uint8_t length, uint16_t offset, const uint8_t* data,
                            Lock lock, uint8_t* read_to, size_t read_length, uint8_t* reply_out) {
  const CommandReport report = make_command_report(code, length, offset, data);
  CommandReport reply{};
  uint32_t received = 0;
  int result;
  {
    std::mutex* mutex = lock_of(lock);
    std::unique_lock<std::mutex> guard;
    if (mutex != nullptr) guard = std::unique_lock<std::mutex>(*mutex);
    result = exchange(report.data(), report.size(), reply.data(), reply.size(), &received);
  }
  // Copied before the result checks, so the caller sees the raw reply on failures as well;
  // `reply_out` needs room for 64 bytes.
  if (reply_out != nullptr) std::memcpy(reply_out, reply.data(), reply.size());
  if (result != kResultOk) return result;
  if (reply[kReplyStatusByte] == kStatusFailureFF) return kResultStatusFF;
  if (reply[kReplyStatusByte] == kStatusFailureFE) return kResultStatusFE;
  if (read_to != nullptr && read_length > 0) {
    // Copy only what the reply holds: at most its 56 data bytes, and no more than arrived.
    const size_t held = received > kCommandDataOffset ? received - kCommandDataOffset : 0;
    const size_t n = std::min({read_length, kCommandDataMax, held});
    std::memcpy(read_to, reply.data() + kCommandDataOffset, n);
  }
  return kResultOk;
}

// Stops at the first failure and returns its code; chunks before it have already been sent, or
// stored in `read_to`. A 512-byte key map takes 10 reports at chunk 56 and 22 at chunk 24, the
// last carrying 8 bytes in both cases.
int CCommandChannel::chunked(CommandCode code, uint8_t* read_to, const uint8_t* write_from,
                             size_t total, uint32_t base, size_t chunk, Lock lock) {
  // A chunk of 0 would never advance the loop. The cap at 56 keeps the step equal to the data one
  // report can carry, so no bytes are skipped between reports.
  if (chunk == 0) chunk = kReceiverChunk;
  chunk = std::min(chunk, kCommandDataMax);
  const bool light_frame = code == CommandCode::WriteLightFrame;
  for (size_t position = 0; position < total; position += chunk) {
    const size_t length = std::min(chunk, total - position);
    // The report has 16 bits for the offset. With base 512, the second wired chunk goes to 512 +
    // 56 = 568, sent as 0x38, 0x02.
    const uint16_t offset = static_cast<uint16_t>(base + position);
    const CommandReport report =
        make_command_report(code, static_cast<uint8_t>(length), offset,
                            write_from != nullptr ? write_from + position : nullptr);
    CommandReport reply{};
    uint32_t received = 0;
    int result;
    if (light_frame) {
      if (exchange_in_progress()) {
        // Configuration traffic is on the line: this chunk is dropped, not queued.
        debug_line("放弃灯光数据");
        // Moves on to the next position, so later chunks may still go out, and the call can return
        // kResultOk for a frame sent only in part.
        continue;
      }
      std::lock_guard<std::mutex> guard(light_lock_);
      result = exchange_quiet(report.data(), report.size(), reply.data(), reply.size(), &received);
    } else {
      std::mutex* mutex = lock_of(lock);
      std::unique_lock<std::mutex> guard;
      if (mutex != nullptr) guard = std::unique_lock<std::mutex>(*mutex);
      result = exchange(report.data(), report.size(), reply.data(), reply.size(), &received);
    }
    if (result != kResultOk) return result;
    if (reply[kReplyStatusByte] == kStatusFailureFF) return kResultStatusFF;
    if (reply[kReplyStatusByte] == kStatusFailureFE) return kResultStatusFE;
    if (read_to != nullptr) {
      std::memcpy(read_to + position, reply.data() + kCommandDataOffset, length);
    }
  }
  return kResultOk;
}

int CCommandChannel::BeginConfig() {
  return single(CommandCode::BeginConfig, 0, 0, nullptr, Lock::command);
}

int CCommandChannel::EndConfig() {
  // The pause comes before the command lock is taken, so other threads can still send commands
  // during it.
  std::this_thread::sleep_for(std::chrono::milliseconds(kEndConfigPauseMs));
  return single(CommandCode::EndConfig, 0, 0, nullptr, Lock::command);
}

// The 34 bytes take one report at chunk 56, and two of 24 and 10 bytes at chunk 24.
int CCommandChannel::ReadDeviceInfo(uint8_t* destination) {
  return chunked(CommandCode::ReadDeviceInfo, destination, nullptr, kDeviceInfoSize, 0,
                 chunk_size(), Lock::command);
}

int CCommandChannel::WriteDeviceInfo(const uint8_t* block) {
  // One report whatever the chunk size: the block fits the 56 data bytes.
  return single(CommandCode::WriteDeviceInfo, static_cast<uint8_t>(kDeviceInfoSize), 0, block,
                Lock::command);
}

int CCommandChannel::ReadProfileData(uint8_t* destination, size_t count, uint16_t base_offset) {
  return chunked(CommandCode::ReadProfileData, destination, nullptr, count, base_offset,
                 chunk_size(), Lock::command);
}

int CCommandChannel::WriteProfileData(const uint8_t* source, size_t count, uint16_t base_offset) {
  return chunked(CommandCode::WriteProfileData, nullptr, source, count, base_offset, chunk_size(),
                 Lock::command);
}

// Writes key_map_length() bytes, so the destination must hold that many; 512 is enough for any
// accepted length.
int CCommandChannel::ReadKeyMap(uint8_t* destination) {
  return chunked(CommandCode::ReadKeyMap, destination, nullptr, key_map_length(), 0, chunk_size(),
                 Lock::command);
}

int CCommandChannel::WriteKeyMap(const uint8_t* source, int page) {
  // Only page 0 exists here; another page is refused before anything is sent.
  if (page != 0) return kResultBadKeyMapPage;
  return chunked(CommandCode::WriteKeyMap, nullptr, source, key_map_length(), 0, chunk_size(),
                 Lock::command);
}

int CCommandChannel::ReadKeyColors(uint8_t* destination, size_t count, int page, int page_stride) {
  return chunked(CommandCode::ReadKeyColors, destination, nullptr, count,
                 static_cast<uint32_t>(page * page_stride), chunk_size(), Lock::command);
}

// Takes the light lock, unlike ReadKeyColors, so colour writes take turns with light frames rather
// than with configuration commands. The page becomes a byte offset: page 2 with stride 512 starts
// at 1024.
int CCommandChannel::WriteKeyColors(const uint8_t* source, size_t count, int page,
                                    int page_stride) {
  return chunked(CommandCode::WriteKeyColors, nullptr, source, count,
                 static_cast<uint32_t>(page * page_stride), chunk_size(), Lock::light);
}

int CCommandChannel::WriteLightFrame(const uint8_t* source, size_t count) {
  return chunked(CommandCode::WriteLightFrame, nullptr, source, count, 0, chunk_size(),
                 Lock::light);
}

int CCommandChannel::WriteMacroData(const uint8_t* source, size_t count) {
  return chunked(CommandCode::WriteMacroData, nullptr, source, count, 0, chunk_size(),
                 Lock::command);
}

int CCommandChannel::WriteShootData(const uint8_t* source, size_t count) {
  // Fixed 56-byte chunks on both connections; only the I/O lock orders these reports.
  return chunked(CommandCode::WriteShootData, nullptr, source, count, 0, kCommandDataMax,
                 Lock::none);
}

int CCommandChannel::ReadStatus(uint8_t* destination, size_t count, uint16_t offset) {
  // One report carries at most 56 data bytes, so a larger `count` is cut. kResultOk does not
  // promise `count` bytes: a short reply leaves the rest of the destination as it was.
  const uint8_t length = static_cast<uint8_t>(std::min(count, kCommandDataMax));
  return single(CommandCode::ReadStatus, length, offset, nullptr, Lock::command, destination,
                count);
}

int CCommandChannel::ReadKeyLedIndex(uint8_t* destination) {
  // One byte for every three of the key map, rounded down: a length of 512 gives 170 bytes.
  return chunked(CommandCode::ReadKeyLedIndex, destination, nullptr, key_map_length() / 3, 0,
                 chunk_size(), Lock::command);
}

int CCommandChannel::StartHostLighting() {
  return single(CommandCode::StartHostLighting, 0, 0, nullptr, Lock::command);
}

int CCommandChannel::WriteKeyMap2(const uint8_t* source, int page) {
  if (page != 0) return kResultBadKeyMapPage;
  return chunked(CommandCode::WriteKeyMap2, nullptr, source, key_map_length(), 0, chunk_size(),
                 Lock::command);
}

// Without the 2.4G flag there is no link to ask about, so the answer is true with no traffic.
// Otherwise only 0xFF in the first data byte counts as linked; a failed exchange or failure status
// gives false.
bool CCommandChannel::QueryLink() {
  if (!mode_24g_.load()) return true;
  CommandReport reply{};
  const int result =
      single(CommandCode::QueryLink, 0, 0, nullptr, Lock::command, nullptr, 0, reply.data());
  return result == kResultOk && reply[kCommandDataOffset] == 0xFF;
}

}  // namespace zova
