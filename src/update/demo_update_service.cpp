/*
 * Answers a form-encoded POST to /api/updates with an invented JSON version record. The submitted
 * app_key picks a branch, and that branch decides whether the submitted version is read as decimal
 * or hex before the offer is computed from it. The handler keeps nothing between requests; what
 * lasts is the server held in a function-local static.
 */
#include "update/demo_update_service.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zova {
namespace {

// Returns the text after "key=" in the first matching '&' pair, without percent-decoding. Matching
// with the '=' included keeps "version" from hitting "version_name=1". A missing key looks the
// same as an empty value.
std::string form_value(const std::string& body, const std::string& key) {
  const std::string text = body.substr(0, body.find('\0'));
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    if (pair.compare(0, key.size() + 1, key + "=") == 0) return pair.substr(key.size() + 1);
    start = end + 1;
  }
  return {};
}

}  // namespace

HttpReply demo_update_reply(const HttpExchange& request) {
  if (request.method != "POST" || request.target != "/api/updates") {
    return http_reply(404, "text/plain", "not found");
  }
  const std::string key = form_value(request.body, "app_key");
  const std::string version = form_value(request.body, "version");
  Json::Value reply(Json::objectValue);
  char text[32];
  if (key.find("_ALL_") != std::string::npos) {
    const unsigned long installed = std::strtoul(version.c_str(), nullptr, 10);
    // Goes to the next multiple of ten: 119 gives (11 + 1) * 10 = 120, shown as "1.2.0". Text
    // without digits parses as 0 and is offered 10.
    const unsigned long next = (installed / 10 + 1) * 10;
    std::snprintf(text, sizeof text, "%lu", next);
    reply["name"] = "AP";
    reply["version"] = text;
    std::snprintf(text, sizeof text, "%lu.%lu.%lu", next / 100, next / 10 % 10, next % 10);
    reply["version_name"] = text;
    reply["device_id"] = 0;
  } else {
    // Hex here, so "010f" is offered as "0110".
    const unsigned long installed = std::strtoul(version.c_str(), nullptr, 16);
    std::string name;
    unsigned long offered = installed + 1;
    if (key.find("RB40T01C") != std::string::npos) {
      name = "MS";
      offered = installed;
      reply["device_id"] = 1;
    } else if (key.find("RB40T02C") != std::string::npos) {
      name = "ZA42 ZUZOZURE";
      reply["device_id"] = 2;
    } else if (key.find("RB40T03C") != std::string::npos) {
      name = "Q60";
      reply["device_id"] = 3;
    } else {
      return http_reply(404, "text/plain", "unknown product");
    }
    std::snprintf(text, sizeof text, "%04lx", offered);
    reply["name"] = name;
    reply["version"] = text;
    reply["version_name"] = std::string("V") + text;
  }
  reply["path"] = "https://downloads.invalid/demo/" + reply["name"].asString() + ".bin";
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return http_reply(200, "application/prs.Kavor.v1+json", Json::writeString(builder, reply));
}

std::string demo_update_base_url() {
  // The initializer runs once, even with concurrent first calls. A failed start is kept too: later
  // calls return an empty string without retrying.
  static LoopbackHttpServer* server = [] {
    auto* started = new LoopbackHttpServer;  // lives until the process ends
    if (!started->start(demo_update_reply)) {
      delete started;
      return static_cast<LoopbackHttpServer*>(nullptr);
    }
    return started;
  }();
  return server ? server->base_url() : std::string();
}

}  // namespace zova
