#pragma once
// Control-name helpers of the windowing layer: the program-wide name comparisons, under the
// layer's namespace.

#include "platform/name_compare.h"

namespace zova::ui {

using ::zova::EqualsNoCase;
using ::zova::ParseFamilyIndex;
using ::zova::StartsWithNoCase;

}  // namespace zova::ui
