#pragma once
// Writing a file so that it is never seen half written: the bytes go to a temporary file in the
// target's folder, which is flushed to disk and then renamed over the target, and the rename is
// made durable too. A failed or interrupted write leaves the previous file as it was. Every
// document, list and settings file of the program is written through here.

#include <filesystem>
#include <functional>
#include <string_view>

namespace zova {

// Writes bytes to path through a temporary file in the same folder and a rename. The permissions
// of a replaced file are kept; a new file gets rw-r--r--. The folder must exist. Returns false
// (and leaves any old file untouched) when any step fails.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Test seam: called after the temporary file is complete and before it is renamed over the
// target. Returning false abandons the write as if the process had stopped at that point
// (the temporary file is removed). Pass an empty function to restore normal behaviour.
using BeforeRenameHook = std::function<bool(const std::filesystem::path& target)>;
void set_before_rename_hook_for_testing(BeforeRenameHook hook);

}  // namespace zova
