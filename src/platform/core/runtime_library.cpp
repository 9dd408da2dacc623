#include "platform/core/runtime_library.h"

#include <SDL.h>

#include <map>
#include <mutex>

RuntimeLibrary::RuntimeLibrary(const std::string& file) : m_file(file) {
  m_handle = SDL_LoadObject(file.c_str());
  if (!m_handle) {
    const char* why = SDL_GetError();
    m_error = file + " could not be opened" + (why && *why ? std::string(" (") + why + ")" : "");
  }
}

void* RuntimeLibrary::Find(const char* symbol) {
  if (!m_handle) return nullptr;
  void* fn = SDL_LoadFunction(m_handle, symbol);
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
