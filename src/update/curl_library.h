#pragma once
// libcurl, opened the first time a request is sent. The program does not link libcurl: it and
// its TLS and authentication stack (libssl, libcrypto, gnutls, krb5, ldap, ...) would otherwise
// be mapped and relocated on every start, although an update check runs rarely. The client
// calls libcurl only through this table. Any thread may call these functions.

#include <curl/curl.h>

#include <optional>

namespace zova {

// The libcurl functions the HTTP client uses.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_free) free = nullptr;
};

// The shared object the program opens: libcurl's ABI name on Debian and most distributions.
inline constexpr const char* kCurlSoname = "libcurl.so.4";

// Opens `soname` and takes every function of the table from it. nullopt when the library cannot
// be opened or lacks a function; a debug line then names the library and the loader's error.
// A library that was opened stays loaded for the rest of the process.
std::optional<CurlLibrary> load_curl_library(const char* soname);

// The process's libcurl (kCurlSoname), opened once on the first call; nullptr when it is
// missing or incomplete (then every later call gives nullptr too, without a second attempt).
const CurlLibrary* curl_library();

}  // namespace zova
