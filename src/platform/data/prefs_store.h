#pragma once
// The engine's persistent key-value store: named entries holding an int32, a float or a string.
//
// Storage: one SQLite database, prefs.db, in the data folder (Paths::DataDir() unless Open was
// given another folder), opened and created on first use. Every entry lives in memory; writes and
// deletions change only memory until Save(). Save() writes every change since the last Save in
// one transaction (WAL journal, synchronous=NORMAL; a few changed entries take tens of
// microseconds), so once it has returned true the changes survive the process being killed at any
// later moment; a power cut right after it may undo the latest saves but never leaves a damaged
// store, and a Save interrupted half-way leaves the previous state. Close() saves and closes and is
// what the program calls at a clean exit (it also runs from a static destructor, as a last resort).
//
// One process at a time: the database is held with an exclusive lock from Open to Close. A second
// process opening the same folder waits up to kBusyWaitMs for it (a previous instance may still be
// closing), then gives up with one error line; that second store then works in memory only, and
// its Save reports false. Nothing on disk is touched by it.
//
// A prefs.db that cannot be read (not an SQLite database, damaged, or not this store's layout) is
// renamed to "prefs.db.unreadable-YYYYMMDD-HHMMSS" beside it, with one error line, and a new empty
// store is started, so the game always starts.
//
// Reads of a missing key, or of a key holding another type, return the caller's default and write
// nothing. Keys are any byte strings (UTF-8 by convention); strings may hold any bytes.
//
// All operations are static and serialised by one mutex: meant for the main loop, safe anywhere.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

enum class PrefType { None, Int, Float, String };

class PlayerPrefs {
 public:
  static constexpr int kBusyWaitMs = 500;
  static constexpr const char* kFileName = "prefs.db";

  /// Closes the current store (saving it) and opens `dataDir`/prefs.db, creating the folder and
  /// the file as needed. Returns false when the file cannot be used (locked by another process,
  /// folder not writable); the store then runs in memory only, with the reason logged once.
  static bool Open(const std::filesystem::path& dataDir);
  /// Saves and closes. The next operation reopens Paths::DataDir(). Safe to call when closed.
  static void Close();
  /// True when the store is backed by a file (opened and not fallen back to memory).
  static bool IsPersistent();

  /// Writes every change since the last Save in one transaction. True when the changes are on
  /// disk (or there were none); false with a logged error otherwise, the changes then staying
  /// pending for the next Save. Cheap when nothing changed.
  static bool Save();
  /// Save, then waits until everything saved so far is on the disk itself, so that it outlives
  /// a power cut as well as a kill. For what a peer is told about once saved (a purchase
  /// confirmed to the store); it costs milliseconds, where Save costs microseconds.
  static bool SaveDurable();
  /// True when some write or deletion since the last Save is not on disk yet.
  static bool HasUnsavedChanges();

  static bool HasKey(std::string_view key);
  /// PrefType::None when there is no entry.
  static PrefType GetType(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});

  /// A Set replaces any entry under `key`, of whatever type.
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
};
