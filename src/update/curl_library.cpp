#include "update/curl_library.h"

#include "platform/late_library.h"

namespace zova {

std::optional<CurlLibrary> load_curl_library(const char* soname) {
  LateLibrary library(soname);
  CurlLibrary curl;
  library.take("curl_global_init", curl.global_init);
  library.take("curl_easy_init", curl.easy_init);
  library.take("curl_easy_cleanup", curl.easy_cleanup);
  library.take("curl_easy_setopt", curl.easy_setopt);
  library.take("curl_easy_perform", curl.easy_perform);
  library.take("curl_easy_getinfo", curl.easy_getinfo);
  library.take("curl_slist_append", curl.slist_append);
  library.take("curl_slist_free_all", curl.slist_free_all);
  library.take("curl_url", curl.url);
  library.take("curl_url_cleanup", curl.url_cleanup);
  library.take("curl_url_set", curl.url_set);
  library.take("curl_url_get", curl.url_get);
  library.take("curl_free", curl.free);
  if (!library.complete()) return std::nullopt;
  library.keep();
  return curl;
}

const CurlLibrary* curl_library() {
  // Initialised once, by the first caller, while any others wait.
  static const std::optional<CurlLibrary> library = load_curl_library(kCurlSoname);
  return library ? &*library : nullptr;
}

}  // namespace zova
