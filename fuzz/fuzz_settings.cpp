// The data folder's settings.json, the file a player may edit: read at every start.
#include "fuzz_support.h"
#include "platform/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const auto dataDir = fuzz::DataDir();
  fuzz::WriteFile(dataDir / "settings.json", data, size);
  Settings::Load();
  // What the start reads first: the store's constants must be what the assets say.
  (void)Settings::GetInt("prefs.salt");
  (void)Settings::GetString("prefs.pbkdf2_salt");
  return 0;
}
