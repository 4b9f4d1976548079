/*
 * Lists the collections of hidraw nodes from sysfs and opens a node for reading, writing and
 * aborting. Enumeration turns a node's ids and descriptor into path strings. open() takes such a
 * string back, finds the device by its node number alone, and uses the ids and interface number in
 * it to confirm that the same device is still there. An opened connection owns its file and an
 * eventfd; read() and write() wait on both through wait_for(), so abort() on another thread can
 * end that wait.
 */
#include "device/hid/hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/hid/hid_device.h"
#include "device/hid/node_watch.h"
#include "device/hid/report_descriptor.h"

namespace zova {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Same limit as the parser's kMaxDescriptorBytes; a longer sysfs file is cut at this size.
constexpr size_t kMaxSysfsDescriptor = 16384;

// Gives an empty string when the file cannot be opened. A file shorter than `limit` ends the read
// early, so the string is cut to the bytes that gcount() reports.
std::string read_small_file(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data(limit, '\0');
  in.read(data.data(), static_cast<std::streamsize>(limit));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

// Skips leading white space and stops at the first character that is not a hex digit, so the
// newline that ends a sysfs value does no harm: "01\n" gives 1. Without a single digit it fails
// and `value` stays 0.
bool parse_hex(const std::string& text, uint32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t digits = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    if (digits > 8) return false;
  }
  return digits > 0;
}

// What sysfs tells about one hidraw node.
struct NodeInfo {
  std::string node;  // /dev/hidrawN
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version = 0;
  // Set when the parent folder has a bInterfaceNumber. Otherwise the path carries no "&mi_NN" and
  // open() skips the interface check.
  bool has_interface = false;
  uint8_t interface_number = 0;
  std::vector<uint8_t> descriptor;
};

// Fails only when the device folder or its HID_ID cannot be read. A missing descriptor, interface
// number or version leaves that field at its default.
bool read_node_info(const fs::path& class_entry, const std::string& node, NodeInfo& info) {
  info = NodeInfo{};
  info.node = node;
  std::error_code ec;
  // The class entry's "device" is a symbolic link. It has to be resolved first, because the parent
  // folders used below must be those of the real device tree, not of the class folder.
  const fs::path hid_dir = fs::canonical(class_entry / "device", ec);
  if (ec) return false;
  // HID_ID=BUS:VENDOR:PRODUCT in hexadecimal.
  std::istringstream uevent(read_small_file(hid_dir / "uevent", 4096));
  bool have_id = false;
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("HID_ID=", 0) != 0) continue;
    const std::string id = line.substr(7);
    const size_t a = id.find(':');
    // When the first colon is missing, the search starts at npos and finds nothing; adding 1 to
    // npos would wrap to 0 and search from the start. For "0003:0000320F:00005055" a is 4 and b is
    // 13, so the vendor is the 8 characters from 5 on: 0x320f.
    const size_t b = id.find(':', a == std::string::npos ? a : a + 1);
    uint32_t vid = 0;
    uint32_t pid = 0;
    if (a == std::string::npos || b == std::string::npos) break;
    if (parse_hex(id.substr(a + 1, b - a - 1), vid) && parse_hex(id.substr(b + 1), pid)) {
      info.vendor_id = static_cast<uint16_t>(vid);
      info.product_id = static_cast<uint16_t>(pid);
      have_id = true;
    }
  }
  if (!have_id) return false;
  const std::string descriptor =
      read_small_file(hid_dir / "report_descriptor", kMaxSysfsDescriptor);
  info.descriptor.assign(descriptor.begin(), descriptor.end());
  // The USB interface is the parent of the HID device, the USB device its grandparent.
  uint32_t value = 0;
  const fs::path interface_dir = hid_dir.parent_path();
  if (parse_hex(read_small_file(interface_dir / "bInterfaceNumber", 64), value)) {
    info.has_interface = true;
    info.interface_number = static_cast<uint8_t>(value);
    if (parse_hex(read_small_file(interface_dir.parent_path() / "bcdDevice", 64), value)) {
      info.version = static_cast<uint16_t>(value);
    }
  }
  return true;
}

// The part of a path that all collections of a node share; enumerate() adds "&colNN" when there
// are several.
std::string base_path(const NodeInfo& info) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "#vid_%04x&pid_%04x", info.vendor_id, info.product_id);
  std::string path = info.node + buffer;
  if (info.has_interface) {
    std::snprintf(buffer, sizeof buffer, "&mi_%02x", info.interface_number);
    path += buffer;
  }
  return path;
}

class HidrawConnection final : public HidConnection {
 public:
  // Takes ownership of both descriptors; the destructor closes them, so no read, write or abort
  // may still be running then.
  HidrawConnection(int fd, int abort_fd, HidAttributes attributes, std::vector<uint8_t> descriptor)
      : fd_(fd), abort_fd_(abort_fd), attributes_(attributes), descriptor_(std::move(descriptor)) {}
  ~HidrawConnection() override {
    ::close(fd_);
    ::close(abort_fd_);
  }

  HidAttributes attributes() const override { return attributes_; }
  const std::vector<uint8_t>& report_descriptor() const override { return descriptor_; }

  HidIoStatus read(uint8_t* buffer, size_t length, size_t& transferred, int timeout_ms) override {
    transferred = 0;
    if (!buffer || length == 0) return HidIoStatus::failed;
    // The deadline is fixed once, so retries after EAGAIN or EINTR do not extend the time-out. A
    // negative time-out is clamped here only to keep the sum harmless; wait_for() ignores the
    // deadline in that case.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      const HidIoStatus ready = wait_for(POLLIN, timeout_ms, deadline);
      if (ready != HidIoStatus::ok) return ready;
      const ssize_t n = ::read(fd_, buffer, length);
      if (n > 0) {
        transferred = static_cast<size_t>(n);
        return HidIoStatus::ok;
      }
      if (n == 0) return HidIoStatus::failed;  // end of file: the device went away
      // EAGAIN means that the report poll() announced is no longer there, so the loop waits again
      // for what is left of the time.
      if (errno != EAGAIN && errno != EINTR) return HidIoStatus::failed;
    }
  }

  HidIoStatus write(const uint8_t* buffer, size_t length, size_t& transferred,
                    int timeout_ms) override {
    transferred = 0;
    if (!buffer || length == 0) return HidIoStatus::failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      const HidIoStatus ready = wait_for(POLLOUT, timeout_ms, deadline);
      if (ready != HidIoStatus::ok) return ready;
      // hidraw sends the whole report in one call, which blocks until the USB transfer ends
      // (up to about 5 s on usbhid) whatever O_NONBLOCK says; the caller bounds its own wait.
      const ssize_t n = ::write(fd_, buffer, length);
      if (n >= 0) {
        transferred = static_cast<size_t>(n);
        // A report cannot be continued by a second write, which would start a new report, so a
        // short count is a failure and not a reason to loop.
        return static_cast<size_t>(n) == length ? HidIoStatus::ok : HidIoStatus::failed;
      }
      if (errno != EAGAIN && errno != EINTR) return HidIoStatus::failed;
    }
  }

  bool set_output_report(const uint8_t* buffer, size_t length) override {
    if (!buffer || length == 0 || aborted_.load()) return false;
    // HIDIOCSOUTPUT goes the same way as write() (the interrupt pipe, or SET_REPORT when the
    // interface has no output endpoint) and blocks as long.
    int result = ::ioctl(fd_, HIDIOCSOUTPUT(length), buffer);
    if (result < 0 && (errno == ENOTTY || errno == EINVAL)) {
      // Kernels before 5.11 have no HIDIOCSOUTPUT: write() sends the same report.
      result = static_cast<int>(::write(fd_, buffer, length));
    }
    return result >= 0;
  }

  // The flag is set before the eventfd is written, so a thread that poll() wakes finds it set.
  // Nothing reads the eventfd, so it stays readable and the abort is permanent. A write already
  // inside the kernel is not interrupted.
  void abort() override {
    aborted_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(abort_fd_, &one, sizeof one);
  }

 private:
  // Waits until the node is ready for `events`, the time-out passes or the connection is aborted.
  HidIoStatus wait_for(short events, int timeout_ms, Clock::time_point deadline) {
    for (;;) {
      if (aborted_.load()) return HidIoStatus::aborted;
      int wait = -1;
      if (timeout_ms >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Once the deadline has passed the rest is negative, which poll() would take as no limit;
        // clamped to 0 it checks once and returns. So a time-out of 0 still picks up a report that
        // is already queued.
        wait = static_cast<int>(std::max<int64_t>(left, 0));
      }
      pollfd fds[2] = {{fd_, events, 0}, {abort_fd_, POLLIN, 0}};
      const int n = ::poll(fds, 2, wait);
      if (n < 0) {
        if (errno == EINTR) continue;
        return HidIoStatus::failed;
      }
      // Checked before the time-out and before readiness, so an abort wins even when a report
      // arrived at the same moment.
      if (fds[1].revents != 0 || aborted_.load()) return HidIoStatus::aborted;
      if (n == 0) return HidIoStatus::timeout;
      // Readiness comes before the error bits: when a node reports both data and a hang-up, the
      // data is read first and a later wait reports the failure.
      if (fds[0].revents & events) return HidIoStatus::ok;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return HidIoStatus::failed;
    }
  }

  int fd_;
  int abort_fd_;
  HidAttributes attributes_;
  std::vector<uint8_t> descriptor_;
  std::atomic<bool> aborted_{false};
};

class HidrawBackend final : public HidBackend {
 public:
  HidrawBackend(std::string class_dir, std::string dev_dir)
      : class_dir_(std::move(class_dir)), dev_dir_(std::move(dev_dir)), watch_(dev_dir_) {}

  bool owns(std::string_view path) const override { return node_number(path) >= 0; }

  // Appends to `paths` without clearing it. A failure while listing the folder returns false
  // before any path is added.
  bool enumerate(std::vector<std::string>& paths) override {
    std::error_code ec;
    if (!fs::is_directory(class_dir_, ec)) return true;  // no hidraw driver: no interfaces
    std::vector<std::pair<long, std::string>> nodes;
    for (fs::directory_iterator it(class_dir_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const long number = node_number(dev_dir_ + "/" + name);
      if (number >= 0) nodes.emplace_back(number, name);
    }
    if (ec) return false;
    // Sorts by number, since the folder has no fixed order and sorting by name would put hidraw10
    // before hidraw2.
    std::sort(nodes.begin(), nodes.end());
    for (const auto& [number, name] : nodes) {
      NodeInfo info;
      // A node that vanished since the listing, or has no readable ids, is skipped without failing
      // the whole pass.
      if (!read_node_info(fs::path(class_dir_) / name, dev_dir_ + "/" + name, info)) continue;
      hid::ReportDescriptor parsed;
      // Stays 1 when the descriptor does not parse, so the node is still listed, under its plain
      // path.
      size_t collections = 1;
      if (hid::parse_report_descriptor(info.descriptor, parsed)) {
        collections = parsed.collections.size();
      }
      const std::string base = base_path(info);
      if (collections <= 1) {
        paths.push_back(base);
        continue;
      }
      // Numbers start at 1 and are written in hexadecimal: the tenth collection gets "&col0a".
      for (size_t c = 1; c <= collections; ++c) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "&col%02zx", c);
        paths.push_back(base + suffix);
      }
    }
    return true;
  }

  // Every return after the file is opened either closes it or hands it to the connection. With
  // neither access asked for, the file is opened read-only, and without `exclusive` such an open
  // takes no lock.
  std::unique_ptr<HidConnection> open(std::string_view path, bool read_access, bool write_access,
                                      bool exclusive, HidOpenError& error) override {
    error = HidOpenError::none;
    const long number = node_number(path);
    if (number < 0) {
      error = HidOpenError::not_found;
      return nullptr;
    }
    // The file name is rebuilt from the parsed number; no other text of the path reaches the file
    // system.
    const std::string name = "hidraw" + std::to_string(number);
    NodeInfo info;
    if (!read_node_info(fs::path(class_dir_) / name, dev_dir_ + "/" + name, info)) {
      error = HidOpenError::not_found;
      return nullptr;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    flags |= write_access ? (read_access ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int fd = ::open(info.node.c_str(), flags);
    if (fd < 0) {
      error = (errno == EACCES || errno == EPERM) ? HidOpenError::permission_denied
              : (errno == ENOENT || errno == ENODEV || errno == ENXIO) ? HidOpenError::not_found
              : errno == EBUSY                                         ? HidOpenError::busy
                                                                       : HidOpenError::io_error;
      return nullptr;
    }
    // Writers share the node; an exclusive opener keeps other writers out (advisory lock).
    if ((exclusive || write_access) &&
        ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      error = HidOpenError::busy;
      return nullptr;
    }
    // The sysfs values are the fallback: where the ioctls fail, as on the FIFOs of a fake tree,
    // ids and descriptor stay as sysfs gave them. The version comes from sysfs in either case.
    HidAttributes attributes{info.vendor_id, info.product_id, info.version};
    hidraw_devinfo devinfo{};
    if (::ioctl(fd, HIDIOCGRAWINFO, &devinfo) == 0) {
      attributes.vendor_id = static_cast<uint16_t>(devinfo.vendor);
      attributes.product_id = static_cast<uint16_t>(devinfo.product);
    }
    std::vector<uint8_t> descriptor = info.descriptor;
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
      hidraw_report_descriptor rd{};
      rd.size = static_cast<__u32>(size);
      if (::ioctl(fd, HIDIOCGRDESC, &rd) == 0) descriptor.assign(rd.value, rd.value + size);
    }
    // The node number may have passed to another device since the path was listed.
    const uint16_t vid = CHidDevice::path_vendor_id(path);
    const uint16_t pid = CHidDevice::path_product_id(path);
    // An id that the path gives as 0 is not compared, and the interface only when sysfs names one.
    if ((vid && vid != attributes.vendor_id) || (pid && pid != attributes.product_id) ||
        (info.has_interface && CHidDevice::path_interface(path) != info.interface_number)) {
      ::close(fd);
      error = HidOpenError::not_found;
      return nullptr;
    }
    const int abort_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (abort_fd < 0) {
      ::close(fd);
      error = HidOpenError::io_error;
      return nullptr;
    }
    return std::make_unique<HidrawConnection>(fd, abort_fd, attributes, std::move(descriptor));
  }

  std::optional<uint64_t> change_count() override { return watch_.change_count(); }
  int change_fd() override { return watch_.fd(); }

 private:
  // N of "<dev_dir>/hidrawN" at the start of a path (up to "#" or its end); -1 otherwise.
  // Only such paths are ever opened, so a path can never steer us to another file.
  long node_number(std::string_view path) const {
    const std::string prefix = dev_dir_ + "/hidraw";
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) return -1;
    long number = 0;
    size_t i = prefix.size();
    size_t digits = 0;
    for (; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i, ++digits) {
      number = number * 10 + (path[i] - '0');
      // Stops at the eighth digit, so `number` cannot overflow.
      if (digits > 6) return -1;
    }
    // "/dev/hidraw12#vid_320f" gives 12, while "/dev/hidraw" and "/dev/hidraw12x" give -1.
    if (digits == 0 || (i < path.size() && path[i] != '#')) return -1;
    return number;
  }

  std::string class_dir_;
  std::string dev_dir_;
  // Must stay declared after dev_dir_: members are initialised in declaration order, and the
  // constructor builds the watch from dev_dir_.
  HidNodeWatch watch_;
};

}  // namespace

std::shared_ptr<HidBackend> make_hidraw_backend(std::string sysfs_class_dir, std::string dev_dir) {
  return std::make_shared<HidrawBackend>(std::move(sysfs_class_dir), std::move(dev_dir));
}

// Every caller shares this one backend, and with it one folder watch and its count.
std::shared_ptr<HidBackend> hidraw_backend() {
  static const std::shared_ptr<HidBackend> backend =
      make_hidraw_backend("/sys/class/hidraw", "/dev");
  return backend;
}

}  // namespace zova
