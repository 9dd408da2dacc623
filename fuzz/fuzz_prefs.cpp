// A stored entry of the secure store, as a damaged or foreign save file holds it: read back as
// every type, which must give the default or a value, never a crash. The first byte picks the
// form: 0, the rest is the engine entry's raw text (what a damaged file holds); 1, the rest is
// stored through the store (encrypted) and then read as every other type, which reaches the
// number parsing of decrypted text; 2 and 3, the entry is a plain number (an int or a float made
// of the next bytes) where the store keeps encrypted text.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/data/prefs_store.h"
#include "state/secure_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool opened = [] {
    CPlayerPrefs::useRijndael(true);
    return PlayerPrefs::Open(fuzz::DataDir());
  }();
  (void)opened;
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      PlayerPrefs::SetString("coin", rest);
      break;
    case 1:
      CPlayerPrefs::SetString("coin", rest);
      break;
    case 2: {
      int32_t value = 0;
      std::memcpy(&value, rest.data(), std::min(rest.size(), sizeof value));
      PlayerPrefs::SetInt("coin", value);
      break;
    }
    default: {
      float value = 0;
      std::memcpy(&value, rest.data(), std::min(rest.size(), sizeof value));
      PlayerPrefs::SetFloat("coin", value);
      break;
    }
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
