#pragma once
// Shared libraries opened when a feature first needs them rather than when the program starts.
//
// A library linked into the program is mapped, with everything it depends on, before main()
// runs. Some of ours bring dozens of libraries of their own (the sound mixer its codecs and
// sound servers, the HTTP client its TLS stacks and protocols) that a start, a headless run or
// a player who never goes online has no use for; those are opened by file name here instead and
// their functions looked up into a table.
//
//   struct ZipLibrary { decltype(&zip_open) open; decltype(&zip_close) close; };
//   const ZipLibrary* zip = RuntimeLibraries::Get<ZipLibrary>("libzip.so.4", error,
//       [](RuntimeLibrary& lib) { ZipLibrary t; lib.Bind(t.open, "zip_open");
//                                 lib.Bind(t.close, "zip_close"); return t; });
//
// A library once opened stays open for the process (its functions may be running on any thread
// until the end), and a table once made lives as long. Thread-safe.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

/// One library being opened: looks functions up by name, and remembers the first it missed.
class RuntimeLibrary {
 public:
  /// Opens `file` (a file name searched as the system's loader does, or a path). The library is
  /// never closed.
  explicit RuntimeLibrary(const std::string& file);
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  /// Opened, and every function bound so far was found.
  bool ok() const { return m_error.empty(); }
  /// Why not, for a log line: the loader's own message, or the function that is missing.
  const std::string& error() const { return m_error; }

  /// Sets `slot` to the function `symbol` of the library; on a miss leaves it null and ok()
  /// false.
  template <typename Fn>
  void Bind(Fn*& slot, const char* symbol) {
    slot = reinterpret_cast<Fn*>(Find(symbol));
  }
  /// Marks the library unusable, for a set-up step of its own that failed (`why`: for the
  /// log); an empty `why` changes nothing.
  void Fail(std::string why) {
    if (m_error.empty()) m_error = std::move(why);
  }

 private:
  void* Find(const char* symbol);
  std::string m_file;
  void* m_handle = nullptr;
  std::string m_error;
};

namespace RuntimeLibraries {
namespace detail {
/// The table made for `key` by `make`, made on the first call (under a lock: `make` runs once
/// per key even when threads ask together); null with `error` set when it failed, and every
/// later call for the key gives the same answer without trying again.
const void* Get(const std::string& key, std::string& error,
                const std::function<std::shared_ptr<const void>(std::string& error)>& make);
}  // namespace detail

/// The table of functions of `file`, bound by `bind` (Table bind(RuntimeLibrary&)) the first
/// time a table of type `Table` is asked for from that file; null when the file does not open,
/// lacks a function or `bind` called Fail (`error` then says why, naming the file). `bind` runs
/// under the lock, so a library's own set-up can go there: it runs once, before any caller has
/// the table.
template <typename Table, typename BindFn>
const Table* Get(const std::string& file, std::string& error, BindFn bind) {
  const std::string key = std::string(typeid(Table).name()) + '\n' + file;
  return static_cast<const Table*>(
      detail::Get(key, error, [&](std::string& why) -> std::shared_ptr<const void> {
        RuntimeLibrary library(file);
        std::shared_ptr<Table> table;
        if (library.ok()) table = std::make_shared<Table>(bind(library));
        if (!library.ok()) {
          why = library.error();
          return nullptr;
        }
        return table;
      }));
}
}  // namespace RuntimeLibraries
