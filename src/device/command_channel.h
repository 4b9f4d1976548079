#pragma once
// CCommandChannel: the per-device path of command reports. It holds the device's two command
// interfaces (its own, and the one of its 2.4G receiver), the locks that serialise the traffic and
// the chunk size, exchanges one report for one reply, and offers one operation per command.
//
// Lock order: an operation takes the command lock or the light lock around each report; the
// exchange takes the I/O lock for the write and again, separately, for the reads. Neither hold
// outlasts the exchange's time-out: the interfaces bound their writes even when the kernel
// blocks, both reads share one time-out, and closing wakes whichever waits. Replies that
// belong to another thread's exchange are told apart by the echoed command code (two reads at
// most), and light frame chunks are dropped while any exchange is on the line.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "device/command_report.h"
#include "device/hid/hid_device.h"

namespace zova {

class CCommandChannel {
 public:
  // Write and read time-outs of one exchange.
  static constexpr int kWiredTimeoutMs = 1000;
  static constexpr int kReceiverTimeoutMs = 5000;
  static constexpr int kReceiverQuietTimeoutMs = 500;
  // Chunk sizes of the two connections.
  static constexpr uint8_t kWiredChunk = 56;
  static constexpr uint8_t kReceiverChunk = 24;
  // Pause before EndConfig so the device finishes storing the sequence.
  static constexpr int kEndConfigPauseMs = 10;

  CCommandChannel() = default;
  ~CCommandChannel();
  CCommandChannel(const CCommandChannel&) = delete;
  CCommandChannel& operator=(const CCommandChannel&) = delete;

  // --- configuration ---
  // Kind 2: through the receiver (chunk 24); any other kind: the device's own interface (chunk 56).
  void set_mode(int kind);
  // Stores n when it is at most 512; otherwise false and the old length stays.
  bool set_key_map_length(uint32_t n);
  uint16_t key_map_length() const { return key_map_length_.load(); }
  uint8_t chunk_size() const { return chunk_size_.load(); }
  bool is_24g_mode() const { return mode_24g_.load(); }
  void set_24g_mode(bool on) { mode_24g_.store(on); }

  bool is_open() const { return open_.load(); }
  void set_open(bool open) { open_.store(open); }
  bool synchronised_lighting() const { return sync_lighting_.load(); }
  void set_synchronised_lighting(bool on) { sync_lighting_.store(on); }
  // True while any exchange is on the line (read by the light frame writer).
  bool exchange_in_progress() const { return exchanges_in_progress_.load() > 0; }

  // The two interfaces and the locks, for the code that opens and closes them (under io_lock()).
  CHidDevice& wired_interface() { return wired_; }
  CHidDevice& receiver_interface() { return receiver_; }
  std::mutex& io_lock() { return io_lock_; }
  std::mutex& spare_lock() { return spare_lock_; }
  std::mutex& command_lock() { return command_lock_; }
  std::mutex& light_lock() { return light_lock_; }
  // Clears the open flag and closes both interfaces, waking an exchange that waits on them.
  void close_all();

  // --- connection ---
  // Which command interface a connection uses: the device's own or its 2.4G receiver's.
  enum class Role { kWired, kReceiver };
  struct AttachOptions {
    // Take the connection's mode (2.4G flag and chunk size). The mouse pad and the headset keep
    // the wired chunk they start with and leave it off.
    bool set_mode = true;
  };
  // Opens the role's interface with `path` for commands (read and write, overlapped, shared):
  // under the I/O lock the open flag is cleared and that interface closed and opened again; on
  // success the open flag is set and, with `set_mode`, the mode follows the role. On failure the
  // channel stays closed, the mode unchanged, and last_attach_error() tells why.
  bool attach(std::string_view path, Role role, AttachOptions options);
  bool attach(std::string_view path, Role role) { return attach(path, role, AttachOptions{}); }
  HidOpenError last_attach_error() const { return last_attach_error_; }
  // Clears the open flag and closes both interfaces.
  void detach() { close_all(); }

  // --- one report and its reply ---
  // `command` (up to 64 bytes, zero-filled) goes out; the reply (up to `reply_length` bytes of it)
  // comes back in `reply`. The logged variant writes the report and the reply to the debug sink.
  int exchange(const uint8_t* command, size_t command_length, uint8_t* reply, size_t reply_length,
               uint32_t* byte_count);
  int exchange_quiet(const uint8_t* command, size_t command_length, uint8_t* reply,
                     size_t reply_length, uint32_t* byte_count);

  // --- the command set (result codes in command_report.h) ---
  int BeginConfig();
  int EndConfig();
  int ReadDeviceInfo(uint8_t* destination /* 34 bytes */);
  int WriteDeviceInfo(const uint8_t* block /* 34 bytes */);
  int ReadProfileData(uint8_t* destination, size_t count, uint16_t base_offset);
  int WriteProfileData(const uint8_t* source, size_t count, uint16_t base_offset);
  int ReadKeyMap(uint8_t* destination /* 512 bytes */);
  int WriteKeyMap(const uint8_t* source, int page);
  int ReadKeyColors(uint8_t* destination, size_t count, int page, int page_stride);
  int WriteKeyColors(const uint8_t* source, size_t count, int page, int page_stride);
  int WriteLightFrame(const uint8_t* source, size_t count);
  int WriteMacroData(const uint8_t* source, size_t count);
  int WriteShootData(const uint8_t* source, size_t count);
  int ReadStatus(uint8_t* destination, size_t count, uint16_t offset);
  int ReadKeyLedIndex(uint8_t* destination /* 512 bytes */);
  int StartHostLighting();
  int WriteKeyMap2(const uint8_t* source, int page);
  bool QueryLink();

 private:
  enum class Lock { command, light, none };
  int exchange_impl(const uint8_t* command, size_t command_length, uint8_t* reply,
                    size_t reply_length, uint32_t* byte_count, bool logged);
  // One report under `lock`; copies the reply's data bytes (at most `read_length`) to `read_to`.
  int single(CommandCode code, uint8_t length, uint16_t offset, const uint8_t* data, Lock lock,
             uint8_t* read_to = nullptr, size_t read_length = 0, uint8_t* reply_out = nullptr);
  int chunked(CommandCode code, uint8_t* read_to, const uint8_t* write_from, size_t total,
              uint32_t base, size_t chunk, Lock lock);
  std::mutex* lock_of(Lock lock);

  std::atomic<uint16_t> key_map_length_{512};
  std::atomic<int> exchanges_in_progress_{0};
  std::atomic<bool> open_{false};
  std::atomic<bool> sync_lighting_{false};
  CHidDevice wired_;
  CHidDevice receiver_;
  std::mutex io_lock_;
  HidOpenError last_attach_error_ = HidOpenError::none;
  std::mutex spare_lock_;
  std::mutex command_lock_;
  std::mutex light_lock_;
  std::atomic<bool> mode_24g_{false};
  std::atomic<uint8_t> chunk_size_{kReceiverChunk};
};

}  // namespace zova
