#pragma once
// The display scales the windows can be laid out at.

namespace zova {

// One of 48, 72, 96, 120, 144, 168, 192.
bool is_supported_dpi(int dpi);

}  // namespace zova
