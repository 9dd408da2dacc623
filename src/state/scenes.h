#pragma once
// The game's scene table: every scene by its index (the order of assets/scenes.json, which the
// scene loader reads; a test keeps the two in step) and the number of levels the game ships.
// Every screen that changes scene, and every rule that asks whether there is a next level,
// reads them here.

inline constexpr int kStartScene = 0;  // the loading screen the game opens on
inline constexpr int kMenuScene = 1;   // the level map
inline constexpr int kGameScene = 2;   // a level being played
inline constexpr int kShopScene = 3;
inline constexpr int kEditorScene = 4;  // the level editor, opened from the map

/// The scene names in index order, as assets/scenes.json lists them.
inline constexpr const char* kSceneNames[] = {"Start", "Menu", "Game", "Shop", "Editor"};

/// Levels 1..kShippedLevels exist (assets/levels/Level_N.json); the map shows later slots as
/// "coming soon".
inline constexpr int kShippedLevels = 50;
