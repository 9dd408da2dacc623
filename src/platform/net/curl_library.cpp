#include "platform/net/curl_library.h"

#include <mutex>

#include "platform/core/runtime_library.h"

#ifndef GRENADIER_CURL_LIBRARY
#define GRENADIER_CURL_LIBRARY "libcurl.so.4"
#endif

namespace Net {

namespace {
std::mutex g_fileMutex;
std::string g_fileOverride;  // guarded by g_fileMutex

// curl's global set-up is not safe to run twice at once: it runs where the table is made, under
// the loader's lock, once, before any transfer can use the table.
std::string SetUp(const CurlLibrary& curl) {
  const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT);
  if (code == CURLE_OK) return {};
  const char* why = curl.easy_strerror(code);
  return std::string("libcurl did not start (") + (why ? why : "unknown error") + ")";
}
}  // namespace

bool CurlLibrary::OpenedAtRunTime() {
#ifdef GRENADIER_LINK_MIXER_CURL
  return false;
#else
  return true;
#endif
}

std::string CurlLibrary::File() {
  std::lock_guard lock(g_fileMutex);
  return g_fileOverride.empty() ? std::string(GRENADIER_CURL_LIBRARY) : g_fileOverride;
}

void CurlLibrary::SetFileForTesting(std::string file) {
  std::lock_guard lock(g_fileMutex);
  g_fileOverride = std::move(file);
}

const CurlLibrary* CurlLibrary::Get(std::string& error) {
  error.clear();
#ifdef GRENADIER_LINK_MIXER_CURL
  static std::string setUpError;
  static const CurlLibrary linked = [] {
    CurlLibrary t;
#define GRENADIER_CURL_LINK(name) t.name = &curl_##name;
    GRENADIER_CURL_FUNCTIONS(GRENADIER_CURL_LINK)
#undef GRENADIER_CURL_LINK
    setUpError = SetUp(t);
    return t;
  }();
  error = setUpError;
  return error.empty() ? &linked : nullptr;
#else
  return RuntimeLibraries::Get<CurlLibrary>(File(), error, [](RuntimeLibrary& library) {
    CurlLibrary t;
#define GRENADIER_CURL_BIND(name) library.Bind(t.name, "curl_" #name);
    GRENADIER_CURL_FUNCTIONS(GRENADIER_CURL_BIND)
#undef GRENADIER_CURL_BIND
    if (library.ok()) library.Fail(SetUp(t));
    return t;
  });
#endif
}

}  // namespace Net
