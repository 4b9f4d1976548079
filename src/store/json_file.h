#pragma once
// Reading and writing the JSON documents of the user and default data folders.
//
// Every document is read whole and parsed with jsoncpp; a missing, unreadable, oversized or
// unparsable file reads as a null value. Every write is atomic (platform/atomic_file.h), so a
// failed or interrupted write leaves the previous file as it was.

#include <json/json.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zova::store {

// Documents larger than this are treated as unreadable (no stored document comes near it).
inline constexpr std::size_t kMaxDocumentBytes = 32u * 1024u * 1024u;

// The whole content of a file, or nothing when it is missing, unreadable or too large.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// Parses a JSON text (comments kept). Null for an empty or invalid text; never throws.
Json::Value parse_json(std::string_view text);

// read_file_bytes + parse_json; null when the file is missing, empty or not JSON.
Json::Value read_json_file(const std::filesystem::path& path);

// The styled form of a document as stored on disk: three-space indentation and one line end.
std::string styled_text(const Json::Value& value);

// write_file_atomic (platform/atomic_file.h) of styled_text(value).
bool write_json_file(const std::filesystem::path& path, const Json::Value& value);

// Copies a file byte for byte (atomically at the destination). False when the source cannot be
// read or the destination cannot be written.
bool copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to);

// Keeps a copy of a file that is about to be replaced because it could not be used, as
// "<name>.broken" beside it, so a hand-edited or damaged document is never simply lost.
void keep_broken_copy(const std::filesystem::path& path);

}  // namespace zova::store
