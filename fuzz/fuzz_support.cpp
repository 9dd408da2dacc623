/*
 * Builds the temporary folders and the one headless game that fuzz targets share for the life of
 * the process. StartGame ties it together: it quiets the log, sets up the overlay and the data
 * folder, starts the session on them and warms up either a level or the templates. RunServices and
 * Session then work on the session it leaves in g_session, so they come after it. A set-up step
 * that cannot work aborts, so that a broken environment is not mistaken for a clean run.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "app/level_run.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene.h"
#include "services/service_controller.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {
fs::path MakeTempDir(const char* tag) {
  // The process id keeps fuzzers running side by side apart. Ids are reused, so whatever an
  // earlier process left under the same name is cleared first.
  fs::path dir = fs::temp_directory_path() /
                 ("grenadier-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
}  // namespace

// The two folders are removed at exit. Their paths are never destroyed: a static's destructor
// runs before an exit handler registered during its initialisation, which would then remove
// nothing and leave the folders behind.
const fs::path& AssetOverlay(std::initializer_list<const char*> writable) {
  // The lambda runs on the first call only, so that call's `writable` list is the one that counts;
  // a plain AssetOverlay() made before StartGame would leave its folders as links.
  static const fs::path* const root = [&] {
    // Must be read before SetAssetDir below, after which AssetDir() names the overlay itself.
    const fs::path real = Paths::AssetDir();
    fs::path dir = MakeTempDir("assets");
    for (const auto& entry : fs::directory_iterator(real)) {
      const std::string name = entry.path().filename().string();
      bool copy = false;
      for (const char* w : writable)
        copy = copy || name == w;
      if (!copy) {
        fs::create_symlink(entry.path(), dir / name);
        continue;
      }
      fs::create_directories(dir / name);
      for (const auto& inner : fs::directory_iterator(entry.path()))
        fs::create_symlink(inner.path(), dir / name / inner.path().filename());
    }
    for (const char* w : writable)
      fs::create_directories(dir / w);
    Paths::SetAssetDir(dir);
    std::atexit([] {
      // The error_code overload does not throw out of the exit handler, and remove_all deletes the
      // links without following them to the real assets.
      std::error_code ec;
      fs::remove_all(*root, ec);
    });
    return new fs::path(dir);
  }();
  return *root;
}

const fs::path& DataDir() {
  static const fs::path* const dir = [] {
    fs::path d = MakeTempDir("data");
    Paths::SetDataDir(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*dir, ec);
    });
    return new fs::path(d);
  }();
  return *dir;
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::error_code ec;
  fs::remove(path, ec);  // a link to a real asset must not be written through
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

namespace {
std::unique_ptr<GameSession> g_session;
}

void StartGame(std::initializer_list<const char*> writable, bool playLevel) {
  QuietLog();
  AssetOverlay(writable);
  g_session = std::make_unique<GameSession>();
  SessionConfig config;
  config.dataDir = DataDir();
  config.startScene = -1;
  std::string error;
  if (!g_session->Start(config, error)) std::abort();
  if (playLevel) {
    if (OpenLevel(*g_session, 1, error)) PlayThrows(*g_session, {{45, 0.6f, 0}}, 0.5);
  } else {
    for (const auto& entry : fs::directory_iterator(Paths::AssetDir() / "templates"))
      Assets::TryLoadTemplate(entry.path().stem().string(), error);
    Assets::ClearCache();
  }
  // Exit handlers run in reverse order, so the session, registered last, goes before the two
  // folders it uses.
  std::atexit([] { g_session.reset(); });
}

void RunServices(const std::optional<std::string>& geolocation,
                 const std::optional<std::string>& document) {
  // Only nullopt becomes a failed connection; an empty string is still a 200 reply, with an empty
  // body.
  auto answer = [](const std::optional<std::string>& body) {
    Net::HttpResponse r;
    if (body) {
      r.status = 200;
      r.body = *body;
    } else {
      r.error = Net::HttpError::Connect;
      r.message = "could not connect";
    }
    return r;
  };
  GameObject* services = Instantiate(Assets::LoadTemplate("Services"));
  if (!services || !Tarnix::ServiceController::instance) std::abort();
  Tarnix::ServiceController::instance->DeliverForTesting(answer(geolocation), answer(document));
  // The answers, then the fresh document waiting for the country, then a frame of the ads.
  for (int i = 0; i < 3; ++i)
    g_session->Step();
  Destroy(services);
  g_session->Step();
}

GameSession* Session() {
  return g_session.get();
}

void QuietLog() {
  // The static's initialiser runs once, so a target may call this for every input.
  static bool done = [] { return Debug::SetLogFile("/dev/null"); }();
  (void)done;
}

}  // namespace fuzz
