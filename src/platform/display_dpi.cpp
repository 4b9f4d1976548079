/*
 * Accepts seven fixed values, from 48 to 192 in steps of 24.
 */
#include "platform/display_dpi.h"

namespace zova {

bool is_supported_dpi(int dpi) {
  switch (dpi) {
    case 48:
    case 72:
    case 96:
    case 120:
    case 144:
    case 168:
    case 192:
      return true;
    default:
      return false;
  }
}

}  // namespace zova
