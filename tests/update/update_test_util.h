/*
 * Gives a test a scratch folder that lives as long as its object, and a probe for whether a
 * loopback TCP port accepts connections.
 */
#pragma once
// Helpers shared by the update tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zova::test {

// A fresh folder below the system's temporary folder, removed again at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zova-update-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the mutable string; on failure path_ stays
    // empty.
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    // The error_code overload reports failures here instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A successful probe is a real connection, which the listener may see open and close without data.
inline bool can_connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace zova::test
