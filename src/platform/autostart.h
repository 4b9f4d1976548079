#pragma once
// Starting the program with the user's desktop session: an XDG autostart entry,
// "<config home>/autostart/org.at42.zova.desktop" (config home: ZOVA_CONFIG_HOME, else
// $XDG_CONFIG_HOME, else ~/.config), that the session runs at login. Qt-free.

#include <filesystem>
#include <string>

namespace zova {

std::filesystem::path autostart_entry_path();

// The entry's text for the program at `program` (the Exec line quotes it as the desktop entry
// format asks).
std::string autostart_entry_text(const std::filesystem::path& program);

// True when our entry exists and is not switched off by "Hidden=true" (the desktop's own way to
// turn an entry off).
bool autostart_enabled();

// Writes the entry for `program` (creating the folder) or removes it. True when the entry is as
// asked afterwards.
bool set_autostart(bool on, const std::filesystem::path& program);

// The running executable (from /proc/self/exe).
std::filesystem::path running_program();

}  // namespace zova
