#pragma once
// The mouse's four shooting patterns: "ShootData_<gun>.Shoot" in the mouse's data folder, each
// {"Events": [...]} with 30 shots of six events (left press, left release, horizontal move,
// vertical move with the shot's delay, two zero moves). Defaults of the same names ship in the
// program's "DefaultData" folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/macro_store.h"

namespace zova {

inline constexpr int kGunCount = 4;
inline constexpr int kShotsPerGun = 30;
inline constexpr int kEventsPerShot = 6;
inline constexpr int kMaxShotDistance = 255;  // one byte on the device
inline constexpr int kMaxShotDelay = 65535;   // two bytes on the device
inline constexpr const char* kShootFilterName = "Shoot Files(*.shoot)";
inline constexpr const char* kShootFilterPattern = "*.shoot;";

// The editable values of one shot. A direction is left (up) exactly when its "Action" is "down".
struct ShotValues {
  bool left = false;
  int horizontal = 0;
  bool up = false;
  int vertical = 0;
  int delay = 0;
  bool operator==(const ShotValues&) const = default;
};

class CShootStore {
 public:
  CShootStore(std::filesystem::path folder, std::filesystem::path default_folder);

  static std::string FileName(int gun);  // "ShootData_<gun>.Shoot"
  std::filesystem::path GunPath(int gun) const;
  std::filesystem::path DefaultGunPath(int gun) const;

  // Copies the default file over every gun file that is missing or not JSON (a damaged file is
  // kept first as a numbered ".broken" copy). Returns the number of files that could not be
  // made valid.
  int EnsureFiles();

  // Values of shot `shot` of gun `gun`; nothing for numbers out of range. Events that are
  // absent or of the wrong shape read as 0 and "up".
  std::optional<ShotValues> ReadShot(int gun, int shot) const;
  // Rewrites the six events of a shot; distances are kept within 0..255 and the delay within
  // 0..65535. Other members and events of the file are kept.
  bool WriteShot(int gun, int shot, const ShotValues& values);

  // Byte copies: default -> gun file, chosen file -> gun file, gun file -> chosen path.
  bool Reset(int gun);
  bool Import(int gun, const std::filesystem::path& path);
  bool Export(int gun, const std::filesystem::path& path) const;

  // The gun's events (at most 30 shots), and the same in the device's 4-byte form.
  std::vector<MacroEvent> Events(int gun) const;
  std::vector<std::array<std::uint8_t, 4>> DeviceEvents(int gun) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path default_folder_;
};

}  // namespace zova
