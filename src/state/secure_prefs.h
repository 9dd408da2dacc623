#pragma once
// CPlayerPrefs: the store through which the game keeps every persistent value of its own, on top
// of the engine's PlayerPrefs, most values encrypted.
//
// Entry content, with encryption on (always, in the game): the value's text, as UTF-16LE, under
// AES-256-CBC/PKCS#7 with a key and IV derived per key (PBKDF2-HMAC-SHA1, 1000 rounds, of the
// password: the 32 lower-case hex digits of the MD5 of the key's text followed by the integer
// salt's decimal text), in Base64, as an engine string entry under
// the key itself. Ints and bools are decimal text ("1"/"0" for bools), longs decimal text, floats
// their shortest round-trip text in general format ("0.1", "1E-05", "-0", "NaN", "Infinity"),
// strings themselves. Doubles are written as plain shortest round-trip text ("0.1", "1E+16"),
// never encrypted nor masked. With encryption off, ints become engine int entries and the other
// forms plain text. The integer salt and the 13-byte PBKDF2 salt are the settings prefs.salt and
// prefs.pbkdf2_salt, read when the store is first used; changing either makes every existing
// entry unreadable.
//
// Reads never fail: a missing key gives the caller's default and writes nothing; an entry this
// store cannot read as the asked type (not Base64, failing padding, text that is not a number of
// that type, an engine entry of another type) also gives the default, with one warning line
// naming the key (once per key until it is written again). Such an entry is first set aside, its
// stored bytes appended to kAsideFile in the data folder with the reason, so the write that
// follows (the next save of that value) never destroys the only copy; TakeDamageNotice then
// tells the game, once, to let the player know. A write checks the same way the first time a run
// writes over an entry it has not read (one damaged on disk since the last run), so no write
// replaces an unreadable entry without setting it aside. Log lines never hold values, passwords
// or keys of the cipher.
//
// Text passed in is UTF-8; a write of text that is not valid UTF-8 stores nothing and logs.
// All operations are static. Main thread only: the caches are plain maps.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPlayerPrefs {
 public:
  /// Where unreadable entries are set aside, in the data folder: one JSON line each.
  static constexpr const char* kAsideFile = "prefs-aside.jsonl";
  /// True once after some entry was set aside (then false until another is).
  static bool TakeDamageNotice();

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  /// Removes every engine entry, the plain ones of the services included.
  static void DeleteAll();
  /// Flushes the engine store to disk.
  static void Save();

  static void SetInt(std::string_view key, int32_t value);
  static void SetLong(std::string_view key, int64_t value);
  static void SetString(std::string_view key, std::string_view value);
  static void SetFloat(std::string_view key, float value);
  static void SetBool(std::string_view key, bool value);

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static int64_t GetLong(std::string_view key, int64_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  /// True only for a stored int of exactly 1; `defaultValue` when there is no entry.
  static bool GetBool(std::string_view key, bool defaultValue);

  /// Plain text entry under `key`: exact, readable, never encrypted nor masked.
  static void SetDouble(std::string_view key, double value);
  static double GetDouble(std::string_view key, double defaultValue = 0.0);
  /// Shortest text that parses back to the same double ("0.1", "1E-05", "1E+16", "-0", "NaN").
  static std::string DoubleToString(double value);
  /// 0.0 for an empty text or one that is not a number; otherwise the parsed double.
  static double StringToDouble(std::string_view text);

  static void useRijndael(bool value);
  /// Value masking under the encryption; off unless switched on here.
  static void useXor(bool value);
  /// Replaces the integer salt for the rest of the process. Entries written under another salt
  /// then read as their defaults.
  static void setSalt(int32_t value);

  /// Starts deriving the ciphers of `keys` on a few worker threads, in the order given, so that
  /// the first read or write of each later finds its cipher ready instead of deriving it on the
  /// main thread then; one not ready by then is derived by the caller as before. A scene's load
  /// names the entries that its first frames touch (RecordsAhead). Keys already derived or under
  /// way are skipped; nothing without encryption. The derivation itself is unchanged.
  static void DeriveAhead(std::initializer_list<std::string_view> keys);
  static void DeriveAhead(const std::vector<std::string>& keys);

  /// Ciphers derived by the thread that needed them (none started ahead, or one started and not
  /// done yet), and the seconds that took: what a frame waits for. For benchmarks.
  static int64_t DerivationsOnCaller();
  static double SecondsDerivingOnCaller();

  /// Waits until every derivation started ahead is done. For tests.
  static void AwaitAheadForTesting();

  /// Empties the caches (ciphers, masking operands, keys already logged), as a new process
  /// starts; the switches and salt stay. For tests and benchmarks.
  static void ResetCachesForTesting();

 private:
  static std::string hashedKey(std::string_view key);
  static std::string hashSum(std::string_view strToEncrypt);
  static std::string getEncryptionPassword(std::string_view pw);
  static std::string encrypt(std::string_view cKey, const std::u16string& data);
  /// Nullopt (with `reason` set) when the entry is not this store's encrypted text.
  static std::optional<std::u16string> decrypt(std::string_view cKey, std::string& reason);
  static int32_t computeXorOperand(std::string_view key, std::string_view cryptedKey);
  static int32_t computePlusOperand(int32_t xorOperand);

  // The text form of every entry but doubles; `mask` applies the masking to its code units.
  static void WriteText(std::string_view key, std::string_view text, bool mask);
  static std::optional<std::string> ReadText(std::string_view key, const char* asked, bool unmask);
  static void Forget(std::string_view key);
  /// Before the first write of a run over the entry of storage key `cKey`: reads it (with the
  /// masking undone when `unmask`), so that one that cannot be read is set aside first.
  static void KeepIfUnreadable(std::string_view key, const std::string& cKey, bool unmask);
};

/// Key names of the records, as stored.
namespace PrefKeys {
inline constexpr const char* CURRENCY = "coins";
inline constexpr const char* CURRENCY_TAB = "tab";
/// Coins promised to the player and not yet counted into the balance (see CurrencyController).
inline constexpr const char* CURRENCY_OWED = "coins_owed";
inline constexpr const char* CURRENT_LEVEL = "current_level";
inline constexpr const char* UNLOCK_LEVEL = "unlocked_level";
inline constexpr const char* UNLOCK_LEVEL_QC = "unlocked_level_QC";
inline constexpr const char* HIGHT_SCORE = "hight_score";
inline constexpr const char* HIGHT_STAR = "num_star_level_";
inline constexpr const char* HOW_TO_PLAY = "how_to_play";
inline constexpr const char* LANGUAGE_CURRENT = "language_current";
inline constexpr const char* LEVEL_PLAYED = "level_played_";
inline constexpr const char* SCENE_CURRENT = "scene_current";
inline constexpr const char* WATCHVIDEO = "watchVideo";
}  // namespace PrefKeys
