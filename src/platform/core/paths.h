#pragma once
// Where the game finds its assets and keeps its save data.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Paths {
/// The folder holding scenes, templates, levels, sprites and settings; see FindAssetDir for
/// where it is looked for. Resolved on first use; SetAssetDir overrides it (--assets, tools,
/// tests). When no folder qualifies, the last candidate is returned and the loads that follow
/// fail naming it.
const std::filesystem::path& AssetDir();
void SetAssetDir(const std::filesystem::path& dir);

/// A folder counts as an asset folder when it holds this file.
inline constexpr const char* kAssetMarker = "settings.json";

/// Where an asset folder is looked for, first match wins:
///  1. `explicitDir` (the --assets option), then `environmentDir` (GRENADIER_ASSETS): taken as
///     given, so a wrong one is reported rather than passed over for another;
///  2. `candidates` in order: for this process (ProcessAssetLookup) the installed data folder
///     relative to the running program (bin/../share/grenadier/assets), an assets folder
///     beside the program, then the source tree the build was configured in (development
///     builds; a build configured with GRENADIER_SOURCE_ASSETS=OFF has none).
struct AssetLookup {
  std::optional<std::filesystem::path> explicitDir;
  std::optional<std::filesystem::path> environmentDir;
  std::vector<std::filesystem::path> candidates;
};
/// The folder, or nullopt with `error` saying which places were tried and why each failed.
std::optional<std::filesystem::path> FindAssetDir(const AssetLookup& lookup, std::string& error);
/// The lookup for this process: the environment, the running program's folder and the source
/// tree compiled in; `explicitDir` from the command line.
AssetLookup ProcessAssetLookup(std::optional<std::filesystem::path> explicitDir = std::nullopt);
/// Runs the process lookup and, when it succeeds, makes the result AssetDir(). False with
/// `error` set otherwise (AssetDir() is then left as it was).
bool ResolveAssetDir(std::optional<std::filesystem::path> explicitDir, std::string& error);

/// The folder of the save data and the settings override: --data-dir, else
/// $XDG_DATA_HOME/grenadier, else ~/.local/share/grenadier. Created on first use.
const std::filesystem::path& DataDir();
void SetDataDir(const std::filesystem::path& dir);
}  // namespace Paths
