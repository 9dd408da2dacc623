#include "platform/data/prefs_store.h"

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <variant>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace {
struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Clears a statement's bindings and state on every exit path, so the next use starts clean.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* stmt) : m_stmt(stmt) {}
  ~StmtUse() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* m_stmt;
};

using Value = std::variant<int32_t, float, std::string>;

// Marks the file as this store's ("GRNP") and numbers its layout.
constexpr int kApplicationId = 0x47524E50;
constexpr int kSchemaVersion = 1;
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

constexpr const char* kCreateSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) "
    "WITHOUT ROWID;"
    "PRAGMA application_id = 1196576336;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1196576336);

enum class OpenResult { Ok, Unreadable, Unavailable };

struct OpenError {
  OpenResult result = OpenResult::Ok;
  std::string reason;
};

bool IsUnreadable(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

OpenError Failure(sqlite3* db, int rc, const std::string& what) {
  std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  if (IsUnreadable(rc)) return {OpenResult::Unreadable, message};
  int primary = rc & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return {OpenResult::Unavailable, "in use by another process (" + message + ")"};
  return {OpenResult::Unavailable, message};
}

// Floats are stored as their shortest round-trip text: SQLite's REAL would turn -0 into 0 and NaN
// into NULL.
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

bool ParseFloatText(std::string_view text, float& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string_view();
}

fs::path AsideName(const fs::path& file) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path base = file;
  base += std::string(".unreadable-") + stamp;
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) {
    candidate = base;
    candidate += "-" + std::to_string(n);
  }
  return candidate;
}

class Store {
 public:
  ~Store() { CloseLocked(); }

  std::mutex& Mutex() { return m_mutex; }

  void EnsureOpen() {
    if (!m_opened) OpenLocked(Paths::DataDir());
  }

  bool OpenLocked(const fs::path& dataDir) {
    CloseLocked();
    m_opened = true;
    m_file = dataDir / PlayerPrefs::kFileName;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    OpenError error = OpenFile();
    if (error.result == OpenResult::Unreadable) {
      m_db.reset();
      fs::path aside = AsideName(m_file);
      if (MoveAside(aside, ec)) {
        Debug::LogError("PREFS: " + m_file.string() + " is unreadable (" + error.reason +
                        "); moved it to " + aside.filename().string() + " and started anew");
        error = OpenFile();
      } else {
        error = {OpenResult::Unavailable,
                 "unreadable (" + error.reason + ") and could not be moved aside: " + ec.message()};
      }
    }
    if (error.result != OpenResult::Ok) {
      ResetDatabase();
      m_entries.clear();
      Debug::LogError("PREFS: cannot use " + m_file.string() + ": " + error.reason +
                      "; preferences are kept in memory only and will not be saved");
      return false;
    }
    return true;
  }

  void CloseLocked() {
    if (!m_opened) return;
    SaveLocked();
    ResetDatabase();
    m_entries.clear();
    m_dirty.clear();
    m_clearAll = false;
    m_opened = false;
  }

  bool IsPersistent() const { return m_db != nullptr; }
  bool HasUnsavedChanges() const { return !m_dirty.empty() || m_clearAll; }

  bool SaveLocked() {
    if (!m_db) return false;
    if (m_dirty.empty() && !m_clearAll) return true;
    if (!Exec(m_begin.get(), "BEGIN IMMEDIATE")) return false;
    bool ok = true;
    if (m_clearAll) ok = Step(m_deleteAll.get());
    for (auto it = m_dirty.begin(); ok && it != m_dirty.end(); ++it) {
      auto entry = m_entries.find(*it);
      ok = entry == m_entries.end() ? StepDelete(*it) : StepUpsert(*it, entry->second);
    }
    if (ok) ok = Exec(m_commit.get(), "COMMIT");
    if (!ok) {
      // Changes stay pending; the next Save tries them again.
      sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    m_dirty.clear();
    m_clearAll = false;
    return true;
  }

  bool SaveDurableLocked() {
    if (!SaveLocked()) return false;
    // Commits under synchronous=NORMAL wait for no disk; a full checkpoint syncs the WAL, copies
    // it into the database file and syncs that too.
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Debug::LogError(std::string("PREFS: the saved changes may not be on disk yet: ") +
                      sqlite3_errmsg(m_db.get()));
      return false;
    }
    return true;
  }

  const Value* Find(std::string_view key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
  }

  void Set(std::string_view key, Value value) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
      // Bitwise for floats, so NaN and -0 count as changes like any other value.
      bool same = it->second.index() == value.index() &&
                  (std::holds_alternative<float>(value)
                       ? std::bit_cast<uint32_t>(std::get<float>(it->second)) ==
                             std::bit_cast<uint32_t>(std::get<float>(value))
                       : it->second == value);
      if (same) return;
      it->second = std::move(value);
    } else {
      m_entries.emplace(std::string(key), std::move(value));
    }
    m_dirty.emplace(key);
  }

  void Delete(std::string_view key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    m_entries.erase(it);
    m_dirty.emplace(key);
  }

  void DeleteAll() {
    m_entries.clear();
    m_dirty.clear();
    m_clearAll = true;
  }

 private:
  void ResetDatabase() {
    m_upsert.reset();
    m_delete.reset();
    m_deleteAll.reset();
    m_begin.reset();
    m_commit.reset();
    m_db.reset();
  }

  bool MoveAside(const fs::path& aside, std::error_code& ec) {
    fs::rename(m_file, aside, ec);
    if (ec) return false;
    // A journal left beside the new file would be replayed into it; it belongs to the old one.
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path companion = m_file;
      companion += suffix;
      std::error_code ignored;
      if (fs::exists(companion, ignored)) {
        fs::path target = aside;
        target += suffix;
        fs::rename(companion, target, ignored);
        if (ignored) fs::remove(companion, ignored);
      }
    }
    return true;
  }

  OpenError OpenFile() {
    std::error_code ec;
    const bool fresh = !fs::exists(m_file, ec) || fs::file_size(m_file, ec) == 0;
    // An empty file where a store was is worth a line: a full disk or a cut copy leaves one, and
    // the game then starts over.
    if (fs::exists(m_file, ec) && fs::file_size(m_file, ec) == 0)
      Debug::LogWarning("PREFS: " + m_file.filename().string() +
                        " is empty (0 bytes); starting a new store in it");
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(m_file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db.reset(raw);  // owned even when the open failed
    if (rc != SQLITE_OK) return Failure(m_db.get(), rc, "open");
    sqlite3_extended_result_codes(m_db.get(), 1);
    sqlite3_busy_timeout(m_db.get(), PlayerPrefs::kBusyWaitMs);

    // Exclusive locking before the first access: the lock is taken by the first transaction
    // below and held until close, so a second process cannot interleave its own cache's view of
    // the entries with ours. It also lets WAL work without a shared-memory file.
    if (OpenError e = Run("PRAGMA locking_mode=EXCLUSIVE"); e.result != OpenResult::Ok) return e;
    // NORMAL: a commit is written to the WAL without waiting for the disk, so the game can save
    // at every attempt's end, scene change and trip to the background for well under a
    // millisecond. A Save that returned survives the process being killed (the frames are with
    // the operating system); only a power cut in the moments after it may undo the last saves,
    // never the store's consistency. Set before anything is written.
    // A new file is made without waiting for the disk at all (OFF until its table exists): its
    // first page, the switch to WAL and the empty table took ten syncs before a first start's
    // first frame, and one sync on a busy disk can take many milliseconds. It holds nothing yet;
    // one cut short by a power cut reads as unreadable next time and is moved aside like any
    // other. It starts in WAL at once rather than being written through a rollback journal.
    if (OpenError e = Run(fresh ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
        e.result != OpenResult::Ok)
      return e;
    if (fresh) {
      if (OpenError e = Run("PRAGMA journal_mode=WAL"); e.result != OpenResult::Ok) return e;
    }
    // The file is checked before anything is written to it, so that a foreign one is moved aside
    // exactly as it was found.
    bool isNew = false;
    if (OpenError e = Run("BEGIN EXCLUSIVE"); e.result != OpenResult::Ok) return e;
    if (OpenError e = CheckSchemaLocked(isNew); e.result != OpenResult::Ok) {
      sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return e;
    }
    if (OpenError e = Run("COMMIT"); e.result != OpenResult::Ok) return e;
    std::string mode;
    if (OpenError e = Run("PRAGMA journal_mode=WAL", &mode); e.result != OpenResult::Ok) return e;
    if (mode != "wal") return {OpenResult::Unavailable, "cannot switch to WAL (" + mode + ")"};
    if (OpenError e = Run("BEGIN IMMEDIATE"); e.result != OpenResult::Ok) return e;
    OpenError e = isNew ? Run(kCreateSchema) : OpenError{};
    if (e.result == OpenResult::Ok) e = LoadLocked();
    if (e.result != OpenResult::Ok) {
      sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return e;
    }
    if (OpenError c = Run("COMMIT"); c.result != OpenResult::Ok) return c;
    if (fresh) {
      if (OpenError e = Run("PRAGMA synchronous=NORMAL"); e.result != OpenResult::Ok) return e;
    }
    return Prepare();
  }

  // Runs `sql`; the first column of its first row, if any, goes to `firstValue`.
  OpenError Run(const char* sql, std::string* firstValue = nullptr) {
    const char* tail = sql;
    while (tail && *tail) {
      sqlite3_stmt* raw = nullptr;
      int rc = sqlite3_prepare_v2(m_db.get(), tail, -1, &raw, &tail);
      Stmt stmt(raw);
      if (rc != SQLITE_OK) return Failure(m_db.get(), rc, sql);
      if (!stmt) continue;  // trailing whitespace
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (firstValue) {
          *firstValue = std::string(ColumnText(stmt.get(), 0));
          firstValue = nullptr;
        }
      }
      if (rc != SQLITE_DONE) return Failure(m_db.get(), rc, sql);
    }
    return {};
  }

  // Only reads. `isNew` is set for an empty file, which gets the table afterwards.
  OpenError CheckSchemaLocked(bool& isNew) {
    std::string objects;
    std::string appId;
    std::string version;
    if (OpenError e = Run("SELECT count(*) FROM sqlite_schema", &objects);
        e.result != OpenResult::Ok)
      return e;
    if (OpenError e = Run("PRAGMA application_id", &appId); e.result != OpenResult::Ok) return e;
    if (OpenError e = Run("PRAGMA user_version", &version); e.result != OpenResult::Ok) return e;
    if (objects == "0" && appId == "0" && version == "0") {
      isNew = true;
      return {};
    }
    if (appId != std::to_string(kApplicationId))
      return {OpenResult::Unreadable, "not a preference store"};
    if (version != std::to_string(kSchemaVersion))
      return {OpenResult::Unreadable, "unknown layout version " + version};
    std::string columns;
    if (OpenError e =
            Run("SELECT group_concat(name, ',') FROM pragma_table_info('prefs')", &columns);
        e.result != OpenResult::Ok)
      return e;
    if (columns != "key,type,value") return {OpenResult::Unreadable, "unexpected table layout"};
    std::string check;
    if (OpenError e = Run("PRAGMA quick_check", &check); e.result != OpenResult::Ok) return e;
    if (check != "ok") return {OpenResult::Unreadable, "damaged: " + check};
    return {};
  }

  OpenError LoadLocked() {
    m_entries.clear();
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT key, type, value FROM prefs";
    int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) return Failure(m_db.get(), rc, sql);
    int ignored = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      std::string key(ColumnText(stmt.get(), 0));
      int type = sqlite3_column_int(stmt.get(), 1);
      int storage = sqlite3_column_type(stmt.get(), 2);
      if (type == kTypeInt && storage == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(stmt.get(), 2);
        if (v >= INT32_MIN && v <= INT32_MAX) {
          m_entries.emplace(std::move(key), static_cast<int32_t>(v));
          continue;
        }
      } else if (type == kTypeFloat && storage == SQLITE_TEXT) {
        float f = 0;
        if (ParseFloatText(ColumnText(stmt.get(), 2), f)) {
          m_entries.emplace(std::move(key), f);
          continue;
        }
      } else if (type == kTypeString && storage == SQLITE_TEXT) {
        m_entries.emplace(std::move(key), std::string(ColumnText(stmt.get(), 2)));
        continue;
      }
      ++ignored;
    }
    if (rc != SQLITE_DONE) return Failure(m_db.get(), rc, sql);
    // Rows of a form this store never writes; they stay on disk until a DeleteAll.
    if (ignored > 0)
      Debug::LogWarning("PREFS: " + m_file.string() + ": ignored " + std::to_string(ignored) +
                        " entries of unknown form");
    return {};
  }

  OpenError Prepare() {
    struct {
      Stmt* stmt;
      const char* sql;
    } statements[] = {
        {&m_upsert, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&m_delete, "DELETE FROM prefs WHERE key = ?1"},
        {&m_deleteAll, "DELETE FROM prefs"},
        // Prepared once like the rest: a save runs at every attempt's end and scene change.
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
    };
    for (auto& s : statements) {
      sqlite3_stmt* raw = nullptr;
      int rc = sqlite3_prepare_v3(m_db.get(), s.sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
      s.stmt->reset(raw);
      if (rc != SQLITE_OK) return Failure(m_db.get(), rc, s.sql);
    }
    return {};
  }

  bool Exec(sqlite3_stmt* stmt, const char* sql) {
    StmtUse use(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    Debug::LogError("PREFS: save to " + m_file.string() + " failed at " + sql + ": " +
                    sqlite3_errmsg(m_db.get()));
    return false;
  }

  bool Step(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    Debug::LogError("PREFS: save to " + m_file.string() + " failed: " + sqlite3_errmsg(m_db.get()));
    return false;
  }

  bool StepDelete(const std::string& key) {
    StmtUse use(m_delete.get());
    sqlite3_bind_text(m_delete.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return Step(m_delete.get());
  }

  bool StepUpsert(const std::string& key, const Value& value) {
    sqlite3_stmt* stmt = m_upsert.get();
    StmtUse use(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::string floatText;
    if (const auto* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(stmt, 2, kTypeInt);
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
      floatText = FloatText(*f);
      sqlite3_bind_int(stmt, 2, kTypeFloat);
      sqlite3_bind_text(stmt, 3, floatText.data(), static_cast<int>(floatText.size()),
                        SQLITE_STATIC);
    } else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_int(stmt, 2, kTypeString);
      sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    return Step(stmt);
  }

  std::mutex m_mutex;
  bool m_opened = false;
  fs::path m_file;
  // Declared before the statements so that they are finalised first: sqlite3_close refuses a
  // connection with live statements.
  Db m_db;
  Stmt m_upsert;
  Stmt m_delete;
  Stmt m_deleteAll;
  Stmt m_begin;
  Stmt m_commit;
  std::map<std::string, Value, std::less<>> m_entries;
  std::set<std::string, std::less<>> m_dirty;  // set or deleted since the last Save
  bool m_clearAll = false;                     // DeleteAll since the last Save
};

Store& TheStore() {
  static Store store;
  return store;
}

// Locks the store and opens it on first use.
class Access {
 public:
  Access() : m_lock(TheStore().Mutex()) { TheStore().EnsureOpen(); }
  Store* operator->() { return &TheStore(); }

 private:
  std::lock_guard<std::mutex> m_lock;
};
}  // namespace

bool PlayerPrefs::Open(const fs::path& dataDir) {
  std::lock_guard lock(TheStore().Mutex());
  return TheStore().OpenLocked(dataDir);
}

void PlayerPrefs::Close() {
  std::lock_guard lock(TheStore().Mutex());
  TheStore().CloseLocked();
}

bool PlayerPrefs::IsPersistent() {
  return Access()->IsPersistent();
}

bool PlayerPrefs::Save() {
  return Access()->SaveLocked();
}

bool PlayerPrefs::SaveDurable() {
  return Access()->SaveDurableLocked();
}

bool PlayerPrefs::HasUnsavedChanges() {
  return Access()->HasUnsavedChanges();
}

bool PlayerPrefs::HasKey(std::string_view key) {
  return Access()->Find(key) != nullptr;
}

PrefType PlayerPrefs::GetType(std::string_view key) {
  const Value* v = Access()->Find(key);
  if (!v) return PrefType::None;
  if (std::holds_alternative<int32_t>(*v)) return PrefType::Int;
  if (std::holds_alternative<float>(*v)) return PrefType::Float;
  return PrefType::String;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  Access()->Delete(key);
}

void PlayerPrefs::DeleteAll() {
  Access()->DeleteAll();
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  Access store;
  const Value* v = store->Find(key);
  const auto* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? *i : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  Access store;
  const Value* v = store->Find(key);
  const auto* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  Access store;
  const Value* v = store->Find(key);
  const auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
  Access()->Set(key, value);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
  Access()->Set(key, value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Access()->Set(key, std::string(value));
}
