#pragma once
// The text shown on a key of the device picture for its key action record. The text is made of
// name keys that the page resolves through the language table and joins with "+", or a literal
// text (a macro's name). Qt-free.

#include <functional>
#include <string>
#include <vector>

#include "records/device_records.h"

namespace zova::input {

// The device type a label is made for: labels differ on keyboards and mice.
inline constexpr int kKeyboardType = 1;
inline constexpr int kMouseType = 2;

struct KeyLabel {
  enum class Kind {
    kKeep,   // the key keeps the text it shows
    kNames,  // the name keys, resolved and joined by "+"; none: the layout's own text
    kText,   // the literal text
  };
  Kind kind = Kind::kNames;
  std::vector<std::string> name_keys;
  std::string text;
  bool operator==(const KeyLabel&) const = default;
};

// The label of `record` on a device of `device_type`; macro records are named from
// `macro_names` (macro list order).
KeyLabel key_label(const KeyActionRecord& record, int device_type,
                   const std::vector<std::string>& macro_names);

// The text a label shows: the display texts of its name keys joined by "+", or its literal text
// (empty for a label that keeps its text).
std::string label_text(const KeyLabel& label,
                       const std::function<std::string(const std::string&)>& text_of);

}  // namespace zova::input
