// A stored entry of the secure store, as a damaged or foreign save file holds it: read back as
// every type, which must give the default or a value, never a crash. The first byte picks the
// form: even, the rest is the engine entry's raw text (what a damaged file holds); odd, the rest
// is stored through the store (encrypted) and then read as every other type, which reaches the
// number parsing of decrypted text.
#include <string>

#include "fuzz_support.h"
#include "level/secure_prefs.h"
#include "platform/data/prefs_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool opened = [] {
    CPlayerPrefs::useRijndael(true);
    return PlayerPrefs::Open(fuzz::DataDir());
  }();
  (void)opened;
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    PlayerPrefs::SetString("coin", rest);
  } else {
    CPlayerPrefs::SetString("coin", rest);
  }
  CPlayerPrefs::ResetCachesForTesting();
  (void)CPlayerPrefs::GetInt("coin", 7);
  (void)CPlayerPrefs::GetLong("coin", 7);
  (void)CPlayerPrefs::GetFloat("coin", 7);
  (void)CPlayerPrefs::GetBool("coin", true);
  (void)CPlayerPrefs::GetString("coin", "d");
  (void)CPlayerPrefs::GetDouble("coin", 7);
  PlayerPrefs::DeleteKey("coin");
  return 0;
}
