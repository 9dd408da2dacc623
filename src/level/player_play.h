#pragma once
// A player level played in the game scene: from the editor as a test-play, or from the map's
// "My levels" strip. The game scene reads the session at level load and plays the level file it
// names instead of a shipped level; a session pays no coins and moves none of the shipped pack's
// progress. Where the scene leaves for (Menu, Next, the end of a test-play) is the session's
// return scene.

#include <filesystem>
#include <optional>
#include <vector>

#include "play/attacks.h"
#include "state/scenes.h"

namespace PlayerPlay {
struct Session {
  /// The level file: a saved player level, or the editor's working copy.
  std::filesystem::path path;
  /// The scene the attempt goes back to when it ends or is left.
  int returnScene = kMenuScene;
  /// From the editor: a win proves the level and its throws become its solution.
  bool testPlay = false;
};

/// Starts the game scene on `session`'s level.
void Begin(Session session);
/// The session the game scene is playing; null while the shipped pack is played.
const Session* Current();
/// Forgets the session (the game scene has left for its return scene).
void End();

/// Leaves the game scene for the session's return scene and ends the session.
void Leave();
/// The character whose thrower plays the attempt: the equipped one, but the starting character
/// (no hero grenades) in a test-play, since a level's solution must win with its own grenades.
int CharacterID();

/// Opens the level editor on the player level at `path`, saved back over it (for screens below
/// the editor, such as the map's list of the player's levels; LevelEditor::Open is the same).
void Edit(const std::filesystem::path& path);
/// The next level editor to open starts on `path`, without opening it now (the command line).
void EditNext(const std::filesystem::path& path);
/// The level the editor is asked to open; taken once, by the editor as it starts.
std::optional<std::filesystem::path> TakeEditRequest();

/// The throws of a test-play win, kept for the editor that started it; taken once.
void SetProof(std::vector<Attack> throws);
std::optional<std::vector<Attack>> TakeProof();
}  // namespace PlayerPlay
