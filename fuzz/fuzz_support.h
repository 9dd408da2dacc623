#pragma once
// Shared set-up of the fuzz targets: each input is written where the game reads such a file
// and read back through the game's own loader, so the fuzzer exercises the code a damaged or
// hand-edited file reaches, not a copy of it.
//
// The assets folder is an overlay in a temporary folder: every entry of the real assets is a
// symbolic link, except the folders a target writes into, which are real folders holding links
// to the real files. The data folder is a fresh temporary folder. Both live for the process.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class GameSession;

namespace fuzz {

/// Sets up the overlay once (the first call) and returns its root; `writable` names the asset
/// sub-folders the target writes into ("levels", "templates", ...).
const std::filesystem::path& AssetOverlay(std::initializer_list<const char*> writable = {});
/// The temporary data folder (created on first use).
const std::filesystem::path& DataDir();
/// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size);
/// For the targets that run the game: sets up the overlay with `writable` folders, the data
/// folder and a started headless game, so that what the game builds once (synthesised sounds,
/// tessellated sprites) is built before the fuzzer times units. With `playLevel`, level 1 is
/// open and played for a moment; without, no scene is open and every shipped template has been
/// loaded once (the targets that forget the template cache between inputs must have no live
/// object built from a cached template). Call from LLVMFuzzerInitialize.
void StartGame(std::initializer_list<const char*> writable, bool playLevel);
/// Wakes the services object as the game's start does and hands it the two lookups' answers
/// as the network would: `geolocation`, the geolocation service's reply, and `document`, the
/// configuration server's (nullopt: that lookup failed to connect). Steps the frames in which
/// it acts on them, then destroys it. Needs StartGame.
void RunServices(const std::optional<std::string>& geolocation,
                 const std::optional<std::string>& document);
/// The game StartGame started.
GameSession* Session();
/// Log lines go nowhere: a fuzzer prints millions of load errors otherwise.
void QuietLog();

}  // namespace fuzz
