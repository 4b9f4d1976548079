#pragma once
// The update server of the demo: answers the update check on the loopback server with made-up
// versions, so `--demo` shows rows in several states without any network.

#include <string>

#include "update/loopback_http_server.h"

namespace zova {

// Keyboard and mouse pad: one version above the installed one; mouse: current; application:
// the next minor version (102 -> 110, "1.1.0"). Anything else: 404.
HttpReply demo_update_reply(const HttpExchange& request);

// The base address of the demo's update server, started on first use and kept for the life of
// the process; empty when it could not start.
std::string demo_update_base_url();

}  // namespace zova
