// The ad configuration document, as the configuration server sends it and as the data folder
// keeps the last good one: the same bytes are the kept copy read at start-up and the fresh
// answer, applied with a country the geolocation found. A document that is not a valid one must
// be refused with the game's own configuration applied instead, never crash the start.
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({}, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(fuzz::DataDir() / "remote_config.json", data, size);
  fuzz::RunServices(std::string(R"({"status": "success", "countryCode": "VN"})"), text);
  return 0;
}
