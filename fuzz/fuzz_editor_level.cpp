// A level file opened in the editor (a player's own, a hand-edited or an imported one): when it
// validates as a level, read into the editor's layout, written back as the editor saves it, and
// that read again, as reopening the saved level does.
#include <string>

#include "editor/editor_layout.h"
#include "fuzz_support.h"
#include "level/player_levels.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({}, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!PlayerLevels::Parse("fuzz", text, error)) return 0;
  const auto layout = LayoutFromLevelFile(text, error);
  if (!layout) return 0;
  const std::string saved = LevelFileText(*layout);
  if (PlayerLevels::Parse("fuzz, saved", saved, error)) LayoutFromLevelFile(saved, error);
  return 0;
}
