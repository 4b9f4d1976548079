#pragma once
// Where the program finds its shipped data and keeps the user's data.
//
// Every root can be overridden by an environment variable so tests run on temporary folders:
//   ZOVA_PROGRAM_DIR  folder holding skin/, Font/, DefaultData/ (default: the folder of the
//                     executable when it holds skin/, as in the build folder; else the installed
//                     data folder "<executable folder>/../share/at42-zova")
//   ZOVA_DATA_HOME    user data root           (default: $XDG_DATA_HOME or ~/.local/share)
//   ZOVA_CONFIG_HOME  settings root            (default: $XDG_CONFIG_HOME or ~/.config)
//   ZOVA_CACHE_HOME   cache root               (default: $XDG_CACHE_HOME or ~/.cache)
//   ZOVA_RUNTIME_DIR  runtime folder (lock file, local socket) (default: $XDG_RUNTIME_DIR, else
//                     a folder of this user only in the temporary folder)
//
// The demo (simulated devices) never touches the user's profiles and settings: once
// use_demo_folders() was called, data, settings and cache live in demo_root() instead, below the
// runtime folder (which the desktop empties at logout), whatever the roots above say.

#include <filesystem>
#include <string>
#include <string_view>

namespace zova {

inline constexpr std::string_view kProductName = "AT42 ZOVA";

// The folder of the shipped data: the override, else shipped_data_dir() of the folder of the
// running executable (from /proc/self/exe).
std::filesystem::path program_dir();

// Where the shipped data of an executable in `exe_dir` is: `exe_dir` itself when it holds
// skin/, else the installed data folder beside it when that holds skin/, else `exe_dir`.
std::filesystem::path shipped_data_dir(const std::filesystem::path& exe_dir);

// The installed data folder relative to the folder of the executable.
inline constexpr std::string_view kInstalledDataFromBin = "../share/at42-zova";

// program_dir() / "DefaultData".
std::filesystem::path default_data_dir();

// program_dir() / "skin".
std::filesystem::path skin_dir();

// "<data home>/AT42 ZOVA", created when missing.
std::filesystem::path product_data_dir();

// "<data home>/AT42 ZOVA/<kind>" ("keyboard", "mouse", "MousePad", "HD"), created when missing.
std::filesystem::path user_data_dir(std::string_view kind);

// "<config home>/AT42 ZOVA" (not created: settings are created on their first write).
std::filesystem::path config_dir();

// "<cache home>/AT42 ZOVA", created when missing.
std::filesystem::path cache_dir();

// Folder for the lock file and the local socket of the single instance.
std::filesystem::path runtime_dir();

// From now on (for the whole process) data, settings and cache are the demo's:
// product_data_dir() is demo_root()/"data", config_dir() demo_root()/"config", cache_dir()
// demo_root()/"cache".
void use_demo_folders();
bool demo_folders_in_use();
// runtime_dir() / "AT42 ZOVA demo".
std::filesystem::path demo_root();

}  // namespace zova
