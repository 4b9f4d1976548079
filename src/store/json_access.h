#pragma once
// Type-checked access to JSON documents that come from disk.
//
// Stored documents can be hand-edited or imported, so every member is checked for the type the
// reader expects before it is converted: a member of the wrong type reads exactly like a missing
// one. None of these helpers can trigger jsoncpp's asserting conversions.

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zova::store {

// The member `key` of `object` when `object` is an object and the member is present and not
// null; nullptr otherwise.
const Json::Value* member(const Json::Value& object, std::string_view key);

// Element `index` of `array` when `array` is an array and the element exists and is not null.
const Json::Value* element(const Json::Value& array, Json::ArrayIndex index);

// `object`[key] when it is an object / array; nullptr otherwise.
const Json::Value* object_member(const Json::Value& object, std::string_view key);
const Json::Value* array_member(const Json::Value& object, std::string_view key);

// An integral JSON number (or a boolean as 0/1) as a 64-bit value; nothing for other types.
// Values beyond the signed 64-bit range keep their low 64 bits.
std::optional<std::int64_t> integer_of(const Json::Value* value);
std::optional<std::int64_t> integer_of(const Json::Value& value);

// A boolean, or an integer read as "non-zero is true"; nothing for other types.
std::optional<bool> boolean_of(const Json::Value* value);

// A string value; nothing for other types.
std::optional<std::string> string_of(const Json::Value* value);

// Shorthands with a default for absent or wrongly typed members.
std::int64_t int_member(const Json::Value& object, std::string_view key, std::int64_t fallback = 0);
bool bool_member(const Json::Value& object, std::string_view key, bool fallback = false);
std::string string_member(const Json::Value& object, std::string_view key,
                          std::string fallback = {});

// Narrowing by truncation to the width of a record field.
inline std::uint8_t low8(std::int64_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint16_t low16(std::int64_t v) {
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

// Decimal text to integer the way the stored "Delay" texts are read: leading white space, an
// optional sign, then digits up to the first other character; 0 when there are none. The result
// saturates instead of overflowing.
std::int64_t decimal_text_value(std::string_view text);

// Write side: the member `key` of `parent` as an object / array, turning `parent` into an object
// first when it is not one, and replacing a member of another type by an empty one.
Json::Value& ensure_object(Json::Value& parent, const char* key);
Json::Value& ensure_array(Json::Value& parent, const char* key);
// Element `index` of `parent` as an object, turning `parent` into an array first when needed.
Json::Value& ensure_object_element(Json::Value& parent, Json::ArrayIndex index);
Json::Value& ensure_array_element(Json::Value& parent, Json::ArrayIndex index);

// Makes `value` an object when it is not one (a null or wrongly typed value becomes {}).
Json::Value& as_object(Json::Value& value);
Json::Value& as_array(Json::Value& value);

}  // namespace zova::store
