/*
 * Finds the asset folder and the data folder and keeps both in file-level variables without a
 * lock. For assets, ProcessAssetLookup gathers the places, FindAssetDir tests them for the marker
 * file and ResolveAssetDir stores the winner; AssetDir starts that chain itself if nothing is set
 * yet. DataDir chooses from the environment and creates its folder. Both getters return references
 * to the stored paths, so a later setter call changes what a held reference shows.
 */
#include "platform/core/paths.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace {
fs::path g_assetDir;
fs::path g_dataDir;
// Means that creation was tried, not that it worked: a failure is logged once and not retried
// until SetDataDir clears the flag.
bool g_dataDirReady = false;

fs::path DefaultDataDir() {
  // An empty variable counts as unset; joined as it is, it would give a path relative to the
  // current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "grenadier";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "grenadier";
  return fs::current_path() / "grenadier-data";
}

bool HoldsAssets(const fs::path& dir) {
  // With an error code, a missing or unreadable folder is simply no match instead of an exception
  // that ends the search.
  std::error_code ec;
  return fs::is_regular_file(dir / Paths::kAssetMarker, ec);
}

fs::path ProgramDir() {
  // SDL asks the system for the running program's file (/proc/self/exe on Linux), so a
  // program started through a symbolic link or from another directory still finds its folder.
  char* base = SDL_GetBasePath();
  // An empty path makes ProcessAssetLookup leave out both folders relative to the program.
  if (!base) return {};
  fs::path dir(base);
  // SDL gives the caller ownership of this string; the path above already holds its own copy.
  SDL_free(base);
  return dir;
}

fs::path Normal(const fs::path& p) {
  std::error_code ec;
  // Resolves links and dots for the part that exists, so without links bin/../share becomes share.
  // If the file system reports an error, the dots are removed by text alone.
  fs::path canonical = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}
}  // namespace

namespace Paths {
std::optional<fs::path> FindAssetDir(const AssetLookup& lookup, std::string& error) {
  // A folder the player named is used or refused, never passed over for another one: playing
  // with assets other than the ones asked for would be a silent surprise.
  for (const auto& [given, what] : {std::pair{lookup.explicitDir, "--assets"},
                                    std::pair{lookup.environmentDir, "GRENADIER_ASSETS"}}) {
    if (!given) continue;
    if (HoldsAssets(*given)) return Normal(*given);
    error = std::string(what) + " names " + given->string() + ", which holds no game assets (no " +
            kAssetMarker + ")";
    return std::nullopt;
  }
  const std::vector<fs::path>& candidates = lookup.candidates;
  for (const fs::path& dir : candidates)
    if (HoldsAssets(dir)) return Normal(dir);
  error = "no game assets found; looked in";
  for (const fs::path& dir : candidates)
    error += " " + dir.lexically_normal().string();
  if (candidates.empty()) error += " nowhere (the program's folder is unknown)";
  error += "; use --assets DIR or GRENADIER_ASSETS";
  return std::nullopt;
}

AssetLookup ProcessAssetLookup(std::optional<fs::path> explicitDir) {
  AssetLookup lookup;
  lookup.explicitDir = std::move(explicitDir);
  if (const char* env = std::getenv("GRENADIER_ASSETS"); env && *env)
    lookup.environmentDir = fs::path(env);
  if (const fs::path program = ProgramDir(); !program.empty()) {
    lookup.candidates.push_back(program / GRENADIER_INSTALLED_ASSET_DIR);
    lookup.candidates.push_back(program / "assets");
  }
#ifdef GRENADIER_SOURCE_ASSET_DIR
  // Added last, so the installed folders win, and AssetDir falls back to this one when no place
  // qualifies.
  lookup.candidates.push_back(GRENADIER_SOURCE_ASSET_DIR);
#endif
  return lookup;
}

bool ResolveAssetDir(std::optional<fs::path> explicitDir, std::string& error) {
  std::optional<fs::path> dir = FindAssetDir(ProcessAssetLookup(std::move(explicitDir)), error);
  if (!dir) return false;
  g_assetDir = *dir;
  return true;
}

const fs::path& AssetDir() {
  if (g_assetDir.empty()) {
    std::string error;
    if (!ResolveAssetDir(std::nullopt, error)) {
      Debug::LogError("ASSETS: " + error);
      const AssetLookup lookup = ProcessAssetLookup();
      // Storing a folder that failed the check stops later calls from searching and logging again;
      // ResolveAssetDir or SetAssetDir can still replace it.
      g_assetDir = lookup.candidates.empty() ? fs::path("assets") : lookup.candidates.back();
    }
  }
  return g_assetDir;
}

void SetAssetDir(const fs::path& dir) {
  g_assetDir = dir;
}

const fs::path& DataDir() {
  if (g_dataDir.empty()) g_dataDir = DefaultDataDir();
  if (!g_dataDirReady) {
    std::error_code ec;
    fs::create_directories(g_dataDir, ec);
    if (ec) Debug::LogError("DATA: cannot create " + g_dataDir.string() + ": " + ec.message());
    g_dataDirReady = true;
  }
  return g_dataDir;
}

void SetDataDir(const fs::path& dir) {
  g_dataDir = dir;
  // Makes the next DataDir call create the new folder. An empty `dir` brings the default back at
  // that call.
  g_dataDirReady = false;
}
}  // namespace Paths
