#include "state/secure_prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/crypto.h"
#include "platform/data/prefs_store.h"

namespace {
constexpr int kPbkdf2Iterations = 1000;
constexpr size_t kPbkdf2SaltSize = 13;
// Workers of one DeriveAhead call: each derives its share of the keys one after another, so a
// scene's worth of keys neither waits behind one thread nor starts a thread per key.
constexpr size_t kAheadWorkers = 3;
// Shortest digits are widened to at least this many before switching to exponent form, so that
// whole numbers like 60 print as "60", not "6E+01".
constexpr int kFloatGeneralDigits = 9;
constexpr int kDoubleGeneralDigits = 15;

// Built first in State: libcrypto is set up before the state exists, so at exit the state goes
// first, waiting for the derivations under way, and libcrypto is freed after (freed under a
// worker, a failed start crashed or leaked the worker's libcrypto state).
struct CryptoFirst {
  CryptoFirst() { Crypto::Initialise(); }
};

struct State {
  CryptoFirst crypto;
  bool initialised = false;
  bool useRijndael = true;
  bool useXor = false;
  int32_t salt = 0;
  Crypto::Bytes pbkdf2Salt;
  std::map<std::string, int32_t, std::less<>> xorOperands;
  std::map<std::string, Crypto::Aes256Cbc, std::less<>> ciphers;  // password -> cipher
  // Derivations started ahead (DeriveAhead), by password; taken into `ciphers` when first used.
  std::map<std::string, std::future<Crypto::Bytes>, std::less<>> derivingAhead;
  // The workers filling those futures; joined when the store's caches go (and at exit).
  std::vector<std::future<void>> workers;
  int64_t derivedOnCaller = 0;
  double secondsOnCaller = 0;
  std::set<std::string, std::less<>> reported;  // keys already logged as unreadable
  // Keys whose entry this run has checked before writing over it (see KeepIfUnreadable).
  std::set<std::string, std::less<>> checked;
  bool overwriting = false;   // the read under way is KeepIfUnreadable's, before a write
  bool damageUntold = false;  // an entry was set aside and the player has not been told
};

State& S() {
  static State state;
  if (!state.initialised) {
    state.initialised = true;
    int64_t salt = Settings::GetInt("prefs.salt", 0);
    if (!Settings::Has("prefs.salt") || salt < INT32_MIN || salt > INT32_MAX)
      Debug::LogError("PREFS: setting prefs.salt is missing or not a 32-bit integer");
    state.salt = static_cast<int32_t>(salt);
    auto bytes = Crypto::FromHex(Settings::GetString("prefs.pbkdf2_salt"));
    if (!bytes || bytes->size() != kPbkdf2SaltSize) {
      Debug::LogError("PREFS: setting prefs.pbkdf2_salt must be 13 bytes as hex");
      bytes = Crypto::Bytes(kPbkdf2SaltSize, 0);
    }
    state.pbkdf2Salt = std::move(*bytes);
  }
  return state;
}

// Keeps the bytes of an entry that cannot be read before anything can write over it: the next
// save of that key (the coins after a level) would otherwise lose them for good. One JSON line
// per entry in the data folder's kAsideFile: the stored key, why it was set aside, when, and the
// entry as it was (Base64 of a text entry's bytes, the number of another).
bool SetAside(std::string_view key, const char* asked, const std::string& reason) {
  const PrefType type = PlayerPrefs::GetType(key);
  if (type == PrefType::None) return false;
  nlohmann::json line = {
      {"key", std::string(key)},
      {"reason", "cannot be read as " + std::string(asked) + " (" + reason + ")"},
      {"time", static_cast<int64_t>(std::time(nullptr))}};
  if (type == PrefType::String) {
    const std::string bytes = PlayerPrefs::GetString(key);
    line["text_base64"] =
        Crypto::Base64Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  } else if (type == PrefType::Int) {
    line["int"] = PlayerPrefs::GetInt(key);
  } else {
    line["float"] = PlayerPrefs::GetFloat(key);
  }
  const std::string text = line.dump() + "\n";
  const std::filesystem::path file = Paths::DataDir() / CPlayerPrefs::kAsideFile;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool kept = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) kept = ::fsync(fd) == 0 && kept;
  if (fd >= 0) ::close(fd);
  if (!kept)
    Debug::LogError("PREFS: entry '" + std::string(key) + "' could not be set aside in " +
                    file.string());
  return kept;
}

void Unreadable(std::string_view key, const char* asked, const std::string& reason) {
  State& s = S();
  if (s.reported.contains(key)) return;
  s.reported.emplace(key);
  const bool aside = SetAside(key, asked, reason);
  if (aside) s.damageUntold = true;
  Debug::LogWarning("PREFS: entry '" + std::string(key) + "' cannot be read as " + asked + " (" +
                    reason + ")" +
                    (s.overwriting ? "; a new value replaces it" : "; using the default") +
                    (aside ? std::string("; its old bytes are kept in ") + CPlayerPrefs::kAsideFile
                           : std::string()));
}

// Shortest round-trip digits and decimal exponent of a finite, non-zero value, from the
// scientific form of std::to_chars ("d.ddde+XX").
template <typename T>
void ShortestDigits(T value, std::string& digits, int& scale) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, ec == std::errc() ? static_cast<size_t>(end - buffer) : 0);
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  size_t e = text.find('e');
  digits.clear();
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  scale = exponent + 1;  // value = 0.digits x 10^scale
}

// General-format text as the game's save format has always written numbers: plain digits while
// the decimal exponent stays within the precision, otherwise d.dddE+XX with at least two exponent
// digits; "." as decimal point in every locale.
template <typename T>
std::string GeneralText(T value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0";
  std::string digits;
  int scale = 0;
  ShortestDigits(value, digits, scale);
  int maxDigits = std::max(static_cast<int>(digits.size()), precision);
  bool scientific = scale > maxDigits || scale < -3;
  int position = scientific ? 1 : scale;
  size_t next = 0;
  if (position > 0) {
    for (; position > 0; --position)
      out += next < digits.size() ? digits[next++] : '0';
  } else {
    out += '0';
  }
  if (next < digits.size() || position < 0) {
    out += '.';
    for (; position < 0; ++position)
      out += '0';
    out.append(digits, next, std::string::npos);
  }
  if (scientific) {
    int exponent = scale - 1;
    out += exponent < 0 ? "E-" : "E+";
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) out += '0';
    out += e;
  }
  return out;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Masking works in wrapping 32-bit (and for text 16-bit) arithmetic on unsigned values, where
// overflow is defined.
int32_t MaskInt(int32_t v, int32_t x, int32_t p) {
  return static_cast<int32_t>((static_cast<uint32_t>(v) + static_cast<uint32_t>(p)) ^
                              static_cast<uint32_t>(x));
}
int32_t UnmaskInt(int32_t v, int32_t x, int32_t p) {
  return static_cast<int32_t>((static_cast<uint32_t>(v) ^ static_cast<uint32_t>(x)) -
                              static_cast<uint32_t>(p));
}
void MaskText(std::u16string& units, int32_t x, int32_t p) {
  for (char16_t& c : units)
    c = static_cast<char16_t>((static_cast<uint32_t>(c) + static_cast<uint32_t>(p)) ^
                              static_cast<uint32_t>(x));
}
void UnmaskText(std::u16string& units, int32_t x, int32_t p) {
  for (char16_t& c : units)
    c = static_cast<char16_t>((static_cast<uint32_t>(c) ^ static_cast<uint32_t>(x)) -
                              static_cast<uint32_t>(p));
}
}  // namespace

// --- building blocks ---

std::string CPlayerPrefs::hashedKey(std::string_view key) {
  return std::string(key);
}

std::string CPlayerPrefs::hashSum(std::string_view strToEncrypt) {
  std::string hex = Crypto::ToHex(Crypto::Md5(Crypto::AsBytes(strToEncrypt)));
  if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
  return hex;
}

std::string CPlayerPrefs::getEncryptionPassword(std::string_view pw) {
  // The digest of the key and the salt together: 32 hex characters, as every reader of the
  // format derives it.
  return hashSum(std::string(pw) + std::to_string(S().salt));
}

namespace {
// The key and IV of a password; empty when OpenSSL fails. Safe on any thread.
Crypto::Bytes DeriveKeyAndIv(const std::string& password, const Crypto::Bytes& pbkdf2Salt) {
  auto derived = Crypto::Pbkdf2HmacSha1(Crypto::AsBytes(password), pbkdf2Salt, kPbkdf2Iterations,
                                        Crypto::Aes256Cbc::kKeySize + Crypto::Aes256Cbc::kIvSize);
  return derived ? std::move(*derived) : Crypto::Bytes();
}

const Crypto::Aes256Cbc& CipherFor(State& s, const std::string& password) {
  auto it = s.ciphers.find(password);
  if (it == s.ciphers.end()) {
    Crypto::Bytes bytes;
    bool derived = false;
    if (auto ahead = s.derivingAhead.find(password); ahead != s.derivingAhead.end()) {
      // A worker still at it (or at the keys before it) would hold this frame up for longer
      // than deriving it here does; its result is then simply not used.
      if (ahead->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        bytes = ahead->second.get();
        derived = true;
      }
      s.derivingAhead.erase(ahead);
    }
    if (!derived) {
      const auto start = std::chrono::steady_clock::now();
      bytes = DeriveKeyAndIv(password, s.pbkdf2Salt);
      ++s.derivedOnCaller;
      s.secondsOnCaller +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Crypto::ByteView view(bytes);
    Crypto::Aes256Cbc cipher = bytes.size() == 48
                                   ? Crypto::Aes256Cbc(view.first(32), view.subspan(32, 16))
                                   : Crypto::Aes256Cbc({}, {});
    it = s.ciphers.emplace(password, cipher).first;
  }
  return it->second;
}
}  // namespace

std::string CPlayerPrefs::encrypt(std::string_view cKey, const std::u16string& data) {
  const Crypto::Aes256Cbc& cipher = CipherFor(S(), getEncryptionPassword(cKey));
  return Crypto::Base64Encode(cipher.Encrypt(Crypto::Utf16ToLeBytes(data)));
}

std::optional<std::u16string> CPlayerPrefs::decrypt(std::string_view cKey, std::string& reason) {
  auto bytes = Crypto::Base64Decode(PlayerPrefs::GetString(cKey));
  if (!bytes) {
    reason = "not Base64";
    return std::nullopt;
  }
  const Crypto::Aes256Cbc& cipher = CipherFor(S(), getEncryptionPassword(cKey));
  auto plain = cipher.Decrypt(*bytes);
  if (!plain) {
    reason = "does not decrypt";
    return std::nullopt;
  }
  auto units = Crypto::LeBytesToUtf16(*plain);
  if (!units) reason = "odd number of text bytes";
  return units;
}

int32_t CPlayerPrefs::computeXorOperand(std::string_view key, std::string_view cryptedKey) {
  State& s = S();
  auto it = s.xorOperands.find(key);
  if (it != s.xorOperands.end()) return it->second;
  uint32_t x = static_cast<uint32_t>(s.salt);
  // Keys are UTF-8; a malformed one is summed byte by byte rather than refused.
  if (auto units = Crypto::Utf8ToUtf16(cryptedKey, true)) {
    for (char16_t c : *units)
      x += c;
  } else {
    for (char c : cryptedKey)
      x += static_cast<uint8_t>(c);
  }
  int32_t operand = static_cast<int32_t>(x);
  s.xorOperands.emplace(key, operand);
  return operand;
}

int32_t CPlayerPrefs::computePlusOperand(int32_t xorOperand) {
  uint32_t x = static_cast<uint32_t>(xorOperand);
  return static_cast<int32_t>(x & (x << 1));
}

// --- writing and reading the string form ---

void CPlayerPrefs::Forget(std::string_view key) {
  auto& reported = S().reported;
  if (auto it = reported.find(key); it != reported.end()) reported.erase(it);
}

void CPlayerPrefs::KeepIfUnreadable(std::string_view key, const std::string& cKey, bool unmask) {
  State& s = S();
  if (s.reported.contains(cKey) || !s.checked.emplace(cKey).second) return;
  if (!PlayerPrefs::HasKey(cKey)) return;
  // Read as any read would: one that fails sets the bytes aside, logs, and tells the player.
  s.overwriting = true;
  ReadText(key, "this store's text", unmask);
  s.overwriting = false;
}

void CPlayerPrefs::WriteText(std::string_view key, std::string_view text, bool mask) {
  State& s = S();
  std::string cKey = hashedKey(key);
  // An entry damaged on disk and not read yet this run (the coins, before the first level pays)
  // would otherwise be replaced with no copy kept and nobody told. Without encryption every text
  // entry reads, and ints are engine ints: nothing to check.
  if (s.useRijndael) KeepIfUnreadable(key, cKey, mask);
  Forget(cKey);
  if (!s.useRijndael && !mask) {
    PlayerPrefs::SetString(cKey, text);
    return;
  }
  auto units = Crypto::Utf8ToUtf16(text);
  if (!units) {
    Debug::LogError("PREFS: value for '" + cKey + "' is not valid UTF-8; not stored");
    return;
  }
  if (mask) {
    int32_t x = computeXorOperand(key, cKey);
    MaskText(*units, x, computePlusOperand(x));
  }
  if (s.useRijndael) {
    PlayerPrefs::SetString(cKey, encrypt(cKey, *units));
  } else {
    // Masked units need not pair up as surrogates; generalised UTF-8 keeps each one exactly.
    PlayerPrefs::SetString(cKey, *Crypto::Utf16ToUtf8(*units, true));
  }
}

std::optional<std::string> CPlayerPrefs::ReadText(std::string_view key, const char* asked,
                                                  bool unmask) {
  State& s = S();
  std::string cKey = hashedKey(key);
  if (PlayerPrefs::GetType(cKey) != PrefType::String) {
    Unreadable(cKey, asked, "not a text entry");
    return std::nullopt;
  }
  if (!s.useRijndael && !unmask) return PlayerPrefs::GetString(cKey);
  std::optional<std::u16string> units;
  std::string reason = "not valid text";
  if (s.useRijndael) {
    units = decrypt(cKey, reason);
  } else {
    units = Crypto::Utf8ToUtf16(PlayerPrefs::GetString(cKey), true);
  }
  if (units && unmask) {
    int32_t x = computeXorOperand(key, cKey);
    UnmaskText(*units, x, computePlusOperand(x));
  }
  std::optional<std::string> text = units ? Crypto::Utf16ToUtf8(*units) : std::nullopt;
  if (!text) Unreadable(cKey, asked, units ? "not valid text" : reason);
  return text;
}

// --- public operations ---

bool CPlayerPrefs::HasKey(std::string_view key) {
  return PlayerPrefs::HasKey(hashedKey(key));
}

void CPlayerPrefs::DeleteKey(std::string_view key) {
  std::string cKey = hashedKey(key);
  Forget(cKey);
  PlayerPrefs::DeleteKey(cKey);
}

void CPlayerPrefs::DeleteAll() {
  S().reported.clear();
  S().checked.clear();
  PlayerPrefs::DeleteAll();
}

bool CPlayerPrefs::TakeDamageNotice() {
  State& s = S();
  const bool untold = s.damageUntold;
  s.damageUntold = false;
  return untold;
}

void CPlayerPrefs::Save() {
  PlayerPrefs::Save();
}

void CPlayerPrefs::SetInt(std::string_view key, int32_t value) {
  State& s = S();
  if (s.useXor) {
    int32_t x = computeXorOperand(key, hashedKey(key));
    value = MaskInt(value, x, computePlusOperand(x));
  }
  if (s.useRijndael) {
    // An int is masked as a number, not again as text.
    WriteText(key, std::to_string(value), false);
  } else {
    Forget(hashedKey(key));
    PlayerPrefs::SetInt(hashedKey(key), value);
  }
}

void CPlayerPrefs::SetLong(std::string_view key, int64_t value) {
  SetString(key, std::to_string(value));
}

void CPlayerPrefs::SetString(std::string_view key, std::string_view value) {
  WriteText(key, value, S().useXor);
}

void CPlayerPrefs::SetFloat(std::string_view key, float value) {
  SetString(key, GeneralText(value, kFloatGeneralDigits));
}

void CPlayerPrefs::SetBool(std::string_view key, bool value) {
  SetInt(key, value ? 1 : 0);
}

int32_t CPlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  State& s = S();
  std::string cKey = hashedKey(key);
  if (!PlayerPrefs::HasKey(cKey)) return defaultValue;
  int32_t value = 0;
  if (s.useRijndael) {
    auto text = ReadText(key, "an int", false);
    if (!text) return defaultValue;
    auto parsed = ParseNumber<int32_t>(*text);
    if (!parsed) {
      Unreadable(cKey, "an int", "not a 32-bit integer");
      return defaultValue;
    }
    value = *parsed;
  } else {
    if (PlayerPrefs::GetType(cKey) != PrefType::Int) {
      Unreadable(cKey, "an int", "not an int entry");
      return defaultValue;
    }
    value = PlayerPrefs::GetInt(cKey);
  }
  if (s.useXor) {
    int32_t x = computeXorOperand(key, cKey);
    value = UnmaskInt(value, x, computePlusOperand(x));
  }
  return value;
}

std::string CPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  if (!HasKey(key)) return std::string(defaultValue);
  auto text = ReadText(key, "text", S().useXor);
  return text ? std::move(*text) : std::string(defaultValue);
}

int64_t CPlayerPrefs::GetLong(std::string_view key, int64_t defaultValue) {
  if (!HasKey(key)) return defaultValue;
  auto text = ReadText(key, "a long", S().useXor);
  if (!text) return defaultValue;
  auto parsed = ParseNumber<int64_t>(*text);
  if (!parsed) Unreadable(hashedKey(key), "a long", "not a 64-bit integer");
  return parsed.value_or(defaultValue);
}

float CPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  if (!HasKey(key)) return defaultValue;
  auto text = ReadText(key, "a float", S().useXor);
  if (!text) return defaultValue;
  auto parsed = ParseNumber<float>(*text);
  if (!parsed) Unreadable(hashedKey(key), "a float", "not a number");
  return parsed.value_or(defaultValue);
}

bool CPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
  return HasKey(key) ? GetInt(key, 0) == 1 : defaultValue;
}

void CPlayerPrefs::SetDouble(std::string_view key, double value) {
  Forget(key);
  PlayerPrefs::SetString(key, DoubleToString(value));
}

double CPlayerPrefs::GetDouble(std::string_view key, double defaultValue) {
  PrefType type = PlayerPrefs::GetType(key);
  if (type == PrefType::None) return defaultValue;
  if (type != PrefType::String) {
    Unreadable(key, "a double", "not a text entry");
    return defaultValue;
  }
  std::string text = PlayerPrefs::GetString(key);
  if (text.empty()) return 0.0;
  auto parsed = ParseNumber<double>(text);
  if (!parsed) Unreadable(key, "a double", "not a number");
  return parsed.value_or(defaultValue);
}

std::string CPlayerPrefs::DoubleToString(double value) {
  return GeneralText(value, kDoubleGeneralDigits);
}

double CPlayerPrefs::StringToDouble(std::string_view text) {
  return ParseNumber<double>(text).value_or(0.0);
}

void CPlayerPrefs::useRijndael(bool value) {
  S().useRijndael = value;
}

void CPlayerPrefs::useXor(bool value) {
  S().useXor = value;
}

void CPlayerPrefs::setSalt(int32_t value) {
  State& s = S();
  s.salt = value;
  // Masking operands are kept per key but depend on the salt. (Ciphers are kept per password,
  // which holds the salt, so they stay right.)
  s.xorOperands.clear();
}

void CPlayerPrefs::DeriveAhead(std::initializer_list<std::string_view> keys) {
  DeriveAhead(std::vector<std::string>(keys.begin(), keys.end()));
}

void CPlayerPrefs::DeriveAhead(const std::vector<std::string>& keys) {
  State& s = S();
  if (!s.useRijndael) return;
  std::erase_if(s.workers, [](const std::future<void>& w) {
    return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  std::vector<std::string> todo;
  for (const std::string& key : keys) {
    std::string password = getEncryptionPassword(hashedKey(key));
    if (s.ciphers.contains(password) || s.derivingAhead.contains(password) ||
        std::find(todo.begin(), todo.end(), password) != todo.end())
      continue;
    todo.push_back(std::move(password));
  }
  const size_t workers = std::min(todo.size(), kAheadWorkers);
  for (size_t w = 0; w < workers; ++w) {
    // Keys in the order asked, dealt round the workers: the first needed are the first done.
    std::vector<std::pair<std::string, std::promise<Crypto::Bytes>>> share;
    for (size_t i = w; i < todo.size(); i += workers) {
      share.emplace_back(todo[i], std::promise<Crypto::Bytes>());
      s.derivingAhead.emplace(todo[i], share.back().second.get_future());
    }
    // The worker gets copies only: it touches nothing of the store's.
    s.workers.push_back(
        std::async(std::launch::async, [share = std::move(share), salt = s.pbkdf2Salt]() mutable {
          for (auto& [password, promise] : share)
            promise.set_value(DeriveKeyAndIv(password, salt));
          // The worker's libcrypto state goes with the worker, not with the process's exit.
          Crypto::ReleaseThreadState();
        }));
  }
}

int64_t CPlayerPrefs::DerivationsOnCaller() {
  return S().derivedOnCaller;
}

double CPlayerPrefs::SecondsDerivingOnCaller() {
  return S().secondsOnCaller;
}

void CPlayerPrefs::AwaitAheadForTesting() {
  for (std::future<void>& w : S().workers)
    w.wait();
}

void CPlayerPrefs::ResetCachesForTesting() {
  State& s = S();
  s.derivingAhead.clear();
  for (std::future<void>& w : s.workers)
    w.wait();  // what is still under way
  s.workers.clear();
  s.xorOperands.clear();
  s.ciphers.clear();
  s.reported.clear();
  s.checked.clear();
}
