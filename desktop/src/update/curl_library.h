// libcurl, loaded the first time the update service asks for it. Linked in,
// it would bring a dozen libraries (TLS, LDAP, SSH) that the dynamic loader
// resolves at every start, before the window exists, for an update check
// that runs seconds after the page has loaded.
#pragma once

#include <curl/curl.h>

#include <string>

namespace quillspan::update {

// The libcurl functions the HTTP client calls.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads libcurl once (thread-safe) and initialises it. Answers its
// functions, or nullptr when the library or one of its functions cannot be
// found; then `error` (when given) names what is missing.
const CurlLibrary* curl_library(std::string* error = nullptr);

}  // namespace quillspan::update
