#include "platform/core/paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace {
fs::path g_assetDir;
fs::path g_dataDir;
bool g_dataDirReady = false;

fs::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "grenadier";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "grenadier";
  return fs::current_path() / "grenadier-data";
}
}  // namespace

namespace Paths {
const fs::path& AssetDir() {
  if (g_assetDir.empty()) g_assetDir = GRENADIER_ASSET_DIR;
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
  g_dataDirReady = false;
}
}  // namespace Paths
