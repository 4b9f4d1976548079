#pragma once
// A device class that keeps its profile object itself. The page's light operations then work on
// that same object, so the two never save different copies of one profile document over each
// other.

#include <memory>

#include "store/profile_data.h"

namespace zova::models {

class IProfileOwner {
 public:
  virtual ~IProfileOwner() = default;
  virtual std::shared_ptr<CBasicProfiledata> profile_object() const = 0;
};

}  // namespace zova::models
