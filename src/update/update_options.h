#pragma once
// Which update server the program asks: one choice for the settings window and for
// `zova --check-updates` alike.

#include "update/update_check.h"

namespace zova {

// The demo (`--demo`) checks against its own loopback server; set once at start.
void set_demo_update_server(bool demo);
bool demo_update_server();

// The check's options. Normally the server is ZOVA_UPDATE_URL when set, else the "UPDATE_URL"
// setting, else the built-in address. In the demo nothing but this machine is asked:
// ZOVA_UPDATE_URL when it names a loopback address, else the demo's loopback server, never
// through a proxy (an empty address when the demo server could not start).
UpdateCheckOptions update_check_options();

}  // namespace zova
