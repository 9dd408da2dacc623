// A level code pasted by a player: decoded (bounded inflate, checksum) and, when the envelope
// holds, the level inside validated and saved as an imported level would be. Half the inputs are
// wrapped into a well-formed envelope first, so the level validation behind it is reached too.
#include <string>

#include "fuzz_support.h"
#include "level/level_share.h"
#include "level/player_levels.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({}, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = data[0] % 2 ? LevelShare::Encode(rest) : rest;
  std::string error;
  if (const auto level = LevelShare::Decode(text, error))
    PlayerLevels::Parse("fuzz", *level, error);
  return 0;
}
