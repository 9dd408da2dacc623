// A level file: loaded as the game scene loads it, then played for a moment, so values that
// load but break the physics world are found too.
#include <string>

#include "app/game_session.h"
#include "app/level_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({"levels"}, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& assets = fuzz::AssetOverlay();
  GameSession* session = fuzz::Session();
  fuzz::WriteFile(assets / "levels" / "Level_1.json", data, size);
  std::string error;
  if (OpenLevel(*session, 1, error)) {
    // Half a second: the layout settles, the first grenade is put in hand, and one throw flies.
    PlayThrows(*session, {{45, 0.6f, 0}}, 0.5);
  }
  return 0;
}
