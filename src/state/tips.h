#pragma once
// Which of the game's first-time tips this install has shown: the tutorial hand of the first
// level, and the one-line card of each mechanism the first time a level has it. Each is stored
// once it has been seen (dismissed or timed out), under "tip_" + its name in CPlayerPrefs, and
// never shows again. Main thread only.

#include <string>
#include <string_view>

class Tips {
 public:
  /// The store's key of tip `name`.
  static std::string Key(std::string_view name) { return "tip_" + std::string(name); }
  /// False on a new install.
  static bool Seen(std::string_view name);
  /// Stores tip `name` as seen; the caller saves (CPlayerPrefs::Save).
  static void MarkSeen(std::string_view name);
};
