/*
 * Reads and reshapes jsoncpp values without assuming their types. On the read side, member filters
 * out absent and null values, the converters turn a null pointer or a wrong type into nothing, and
 * the shorthands replace nothing by the fallback. The write side instead changes the tree until
 * the requested container exists, discarding any value of another type in its place.
 */
#include "store/json_access.h"

#include <cctype>
#include <limits>

namespace zova::store {

const Json::Value* member(const Json::Value& object, std::string_view key) {
  if (!object.isObject()) return nullptr;
  const Json::Value* found = object.find(key.data(), key.data() + key.size());
  if (!found || found->isNull()) return nullptr;
  return found;
}

const Json::Value* element(const Json::Value& array, Json::ArrayIndex index) {
  if (!array.isArray() || index >= array.size()) return nullptr;
  const Json::Value& found = array[index];
  return found.isNull() ? nullptr : &found;
}

const Json::Value* object_member(const Json::Value& object, std::string_view key) {
  const Json::Value* found = member(object, key);
  return (found && found->isObject()) ? found : nullptr;
}

const Json::Value* array_member(const Json::Value& object, std::string_view key) {
  const Json::Value* found = member(object, key);
  return (found && found->isArray()) ? found : nullptr;
}

std::optional<std::int64_t> integer_of(const Json::Value* value) {
  if (!value) return std::nullopt;
  if (value->isBool()) return value->asBool() ? 1 : 0;
  // jsoncpp counts a real without a fraction as an integer, so 2.0 reads as 2 and 2.5 as nothing.
  // Only values above the signed maximum reach the next test, where 18446744073709551615 becomes
  // -1.
  if (value->isInt64()) return value->asInt64();
  if (value->isUInt64()) return static_cast<std::int64_t>(value->asUInt64());
  return std::nullopt;
}

std::optional<std::int64_t> integer_of(const Json::Value& value) {
  return integer_of(&value);
}

std::optional<bool> boolean_of(const Json::Value* value) {
  if (!value) return std::nullopt;
  if (value->isBool()) return value->asBool();
  if (auto n = integer_of(value)) return *n != 0;
  return std::nullopt;
}

std::optional<std::string> string_of(const Json::Value* value) {
  // The type test matters because asString also converts numbers and booleans: without it a stored
  // 5 would read as "5".
  if (!value || !value->isString()) return std::nullopt;
  return value->asString();
}

std::int64_t int_member(const Json::Value& object, std::string_view key, std::int64_t fallback) {
  return integer_of(member(object, key)).value_or(fallback);
}

bool bool_member(const Json::Value& object, std::string_view key, bool fallback) {
  return boolean_of(member(object, key)).value_or(fallback);
}

std::string string_member(const Json::Value& object, std::string_view key, std::string fallback) {
  return string_of(member(object, key)).value_or(std::move(fallback));
}

std::int64_t decimal_text_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Below this limit value is at most 922337203685477569, so value * 10 + 9 is 9223372036854775699
  // and still fits. From the limit on, further digits are passed over.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < kLimit) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

Json::Value& as_object(Json::Value& value) {
  if (!value.isObject()) value = Json::Value(Json::objectValue);
  return value;
}

Json::Value& as_array(Json::Value& value) {
  if (!value.isArray()) value = Json::Value(Json::arrayValue);
  return value;
}

Json::Value& ensure_object(Json::Value& parent, const char* key) {
  // The parent is converted first because jsoncpp's operator[] asserts on a value that is neither
  // an object nor null. A missing key is inserted as null and then becomes {}.
  return as_object(as_object(parent)[key]);
}

Json::Value& ensure_array(Json::Value& parent, const char* key) {
  return as_array(as_object(parent)[key]);
}

Json::Value& ensure_object_element(Json::Value& parent, Json::ArrayIndex index) {
  // An index past the end grows the array: asking for element 3 of an empty one leaves 0 to 2
  // null, which element() treats as absent.
  return as_object(as_array(parent)[index]);
}

Json::Value& ensure_array_element(Json::Value& parent, Json::ArrayIndex index) {
  return as_array(as_array(parent)[index]);
}

}  // namespace zova::store
