#pragma once
// Where the game finds its assets and keeps its save data.

#include <filesystem>
#include <string>

namespace Paths {
/// The folder holding scenes, templates, levels, sprites and settings. Defaults to the source
/// tree's assets folder the build was configured with; SetAssetDir overrides it (tools, tests).
const std::filesystem::path& AssetDir();
void SetAssetDir(const std::filesystem::path& dir);

/// The folder of the save data and the settings override: --data-dir, else
/// $XDG_DATA_HOME/grenadier, else ~/.local/share/grenadier. Created on first use.
const std::filesystem::path& DataDir();
void SetDataDir(const std::filesystem::path& dir);
}  // namespace Paths
