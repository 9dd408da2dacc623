#include "platform/core/runtime_library.h"

#include <map>
#include <mutex>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define GRENADIER_HAVE_DLOPEN 1
#else
#include <SDL.h>
#endif

// Where the system has dlopen it is called directly: SDL_LoadObject reports a failure through
// SDL's per-thread error text, which SDL never frees on a thread it did not start (libcurl is
// opened on an HTTP worker), while the system loader's own error text is freed with the thread.
namespace {
void* OpenLibrary(const std::string& file, std::string& error) {
#ifdef GRENADIER_HAVE_DLOPEN
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* why = handle ? nullptr : dlerror();
#else
  void* handle = SDL_LoadObject(file.c_str());
  const char* why = handle ? nullptr : SDL_GetError();
#endif
  if (!handle)
    error = file + " could not be opened" + (why && *why ? std::string(" (") + why + ")" : "");
  return handle;
}

void* FindFunction(void* handle, const char* symbol) {
#ifdef GRENADIER_HAVE_DLOPEN
  return dlsym(handle, symbol);
#else
  return SDL_LoadFunction(handle, symbol);
#endif
}
}  // namespace

RuntimeLibrary::RuntimeLibrary(const std::string& file) : m_file(file) {
  m_handle = OpenLibrary(file, m_error);
}

void* RuntimeLibrary::Find(const char* symbol) {
  if (!m_handle) return nullptr;
  void* fn = FindFunction(m_handle, symbol);
  if (!fn && m_error.empty()) m_error = m_file + " has no function " + symbol;
  return fn;
}

namespace RuntimeLibraries::detail {

const void* Get(const std::string& key, std::string& error,
                const std::function<std::shared_ptr<const void>(std::string& error)>& make) {
  struct Entry {
    std::shared_ptr<const void> table;
    std::string error;
  };
  // Never destroyed: a table may be called from a worker or a static destructor at exit.
  static auto* mutex = new std::mutex;
  static auto* entries = new std::map<std::string, Entry>;
  std::lock_guard lock(*mutex);
  auto it = entries->find(key);
  if (it == entries->end()) {
    Entry entry;
    entry.table = make(entry.error);
    it = entries->emplace(key, std::move(entry)).first;
  }
  error = it->second.error;
  return it->second.table.get();
}

}  // namespace RuntimeLibraries::detail
