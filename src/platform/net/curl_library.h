#pragma once
// libcurl, opened by the first request instead of at start: it brings some twenty libraries of
// its own (TLS stacks, SSH, LDAP, RTMP...) that a start, a headless run or a game that never
// goes online has no use for. Builds that cannot open libraries at run time link it instead
// (GRENADIER_LINK_MIXER_CURL); the table is then filled at compile time.
//
// The header is still the library's own, for its types and constants (CURLoption, CURLcode);
// every call goes through the table.

#include <curl/curl.h>

#include <string>

// The functions the HTTP client calls, by their names without "curl_".
// clang-format off
#define GRENADIER_CURL_FUNCTIONS(X) \
  X(global_init) \
  X(easy_init) \
  X(easy_setopt) \
  X(easy_perform) \
  X(easy_getinfo) \
  X(easy_cleanup) \
  X(easy_strerror)
// clang-format on

namespace Net {

/// libcurl's functions: `curl->easy_init()` calls curl_easy_init().
struct CurlLibrary {
#define GRENADIER_CURL_SLOT(name) decltype(&curl_##name) name = nullptr;
  GRENADIER_CURL_FUNCTIONS(GRENADIER_CURL_SLOT)
#undef GRENADIER_CURL_SLOT

  /// The library, opened and its global state set up on the first call, from any thread;
  /// null when it does not open, lacks a function or does not set up (`error` says why, naming
  /// the file).
  static const CurlLibrary* Get(std::string& error);
  /// Opened at run time (true) or linked into the program.
  static bool OpenedAtRunTime();
  /// The file Get opens (the build's GRENADIER_CURL_LIBRARY, the library's name on the system
  /// it targets).
  static std::string File();
  /// Points later Gets at another file (tests: one that does not exist); "" restores the
  /// build's. A table already handed out stays valid. No effect when the library is linked.
  static void SetFileForTesting(std::string file);
};

}  // namespace Net
