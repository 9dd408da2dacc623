// The geolocation service's reply: its country code picks the lists of the configuration kept
// from an earlier run. A reply that is not an object with a country code counts as a failed
// lookup (the global lists), never a crash.
#include <string>

#include "fuzz_support.h"

namespace {
// Several countries and a global entry, so that the reply's code has entries to be looked up in.
constexpr char kKept[] = R"({"remoteAds": 1, "LevelAllowADS": 2, "timeIntersitialDefault": 45,
  "timeIntersitialBonusPurchase": 20, "timeIntersitialNext": 10, "timeIntersitialReplay": 15,
  "firstTime": 0, "showVip": 1, "countries": [
  {"code": "VN", "inter": "FAN", "reward": "UNITY"},
  {"code": "US", "banner": "ADMOB-FAN", "native": "ADMOB"},
  {"code": "", "inter": "UNITY"},
  {"code": "global", "banner": "", "inter": "ADMOB-FAN-UNITY", "reward": "ADMOB-UNITY-FAN",
   "native": "ADMOB"}]})";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({}, false);
  fuzz::WriteFile(fuzz::DataDir() / "remote_config.json", reinterpret_cast<const uint8_t*>(kKept),
                  sizeof kKept - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunServices(std::string(reinterpret_cast<const char*>(data), size), std::nullopt);
  return 0;
}
