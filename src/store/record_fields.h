#pragma once
// Field tables: how the members of one JSON object map to the fields of one fixed-width record.
// One table per record drives both reading and writing, so every key is named once.
//
//   constexpr Field<DpiStage> kStageFields[] = {member<&DpiStage::dpi_x>("StageDPIX"), ...};
//   read_fields(object, kStageFields, stage);   // absent or wrongly typed members read as 0
//   write_fields(stage, kStageFields, object);  // every key of the table is written
//
// Numbers are narrowed to the field's width by truncation; flags accept true/false or integers
// (non-zero is true) and are written as the integers 0 or 1.

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "store/json_access.h"

namespace zova::store {

enum class FieldForm {
  kNumber,  // an integer
  kFlag,    // read as a boolean, written 0/1
};

template <class Record>
struct Field {
  const char* key;
  FieldForm form;
  std::int64_t (*get)(const Record&);
  void (*set)(Record&, std::int64_t);
};

namespace detail {
template <class T>
struct member_of;
template <class R, class V>
struct member_of<V R::*> {
  using record = R;
  using value = V;
};
}  // namespace detail

// A field that is the data member `Member` of the record.
template <auto Member>
constexpr auto member(const char* key, FieldForm form = FieldForm::kNumber) {
  using R = typename detail::member_of<decltype(Member)>::record;
  using V = typename detail::member_of<decltype(Member)>::value;
  return Field<R>{key, form, [](const R& r) -> std::int64_t { return r.*Member; },
                  [](R& r, std::int64_t v) { r.*Member = static_cast<V>(v); }};
}

// A field that is element `Index` of the array member `Array` of the record.
template <auto Array, std::size_t Index>
constexpr auto at(const char* key, FieldForm form = FieldForm::kNumber) {
  using R = typename detail::member_of<decltype(Array)>::record;
  using V = typename detail::member_of<decltype(Array)>::value::value_type;
  static_assert(Index < std::tuple_size_v<typename detail::member_of<decltype(Array)>::value>);
  return Field<R>{key, form, [](const R& r) -> std::int64_t { return (r.*Array)[Index]; },
                  [](R& r, std::int64_t v) { (r.*Array)[Index] = static_cast<V>(v); }};
}

// Sets every field of the table from `object` (absent members give 0).
template <class Record, std::size_t N>
void read_fields(const Json::Value& object, const Field<Record> (&fields)[N], Record& r) {
  for (const Field<Record>& f : fields) {
    f.set(r, f.form == FieldForm::kFlag ? (bool_member(object, f.key) ? 1 : 0)
                                        : int_member(object, f.key));
  }
}

// Writes every field of the table into `object`, leaving its other members alone.
template <class Record, std::size_t N>
void write_fields(const Record& r, const Field<Record> (&fields)[N], Json::Value& object) {
  for (const Field<Record>& f : fields) {
    const std::int64_t v = f.get(r);
    object[f.key] =
        f.form == FieldForm::kFlag ? Json::Value(v != 0 ? 1 : 0) : Json::Value(Json::Int64(v));
  }
}

}  // namespace zova::store
