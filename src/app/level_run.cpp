#include "app/level_run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "level/boosters.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "level/player_play.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/rigidbody2d.h"
#include "play/attacks.h"
#include "play/enemy.h"
#include "play/grenade.h"
#include "play/score_meter.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "ui/complete_dialog.h"
#include "widgets/screen_fader.h"

bool ParseThrows(const std::string& text, std::vector<ScriptedThrow>& out, std::string& error) {
  out.clear();
  size_t start = 0;
  // With <= an empty text, or one ending in a comma, still gives a last empty item. That item has
  // one part instead of two or three, so the list is rejected.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // angle:length, or angle:length:delay with the seconds to wait once a grenade is in hand.
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
      const size_t colon = item.find(':', from);
      parts.push_back(item.substr(from, colon == std::string::npos ? colon : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    // Plain decimals (no hex, no "inf"), each within the range a level's stored solution has.
    auto number = [](const std::string& s, double& v) {
      // from_chars stops at the first character that does not fit, so the end pointer must reach
      // the end of the string: "0x10" stops at the x and fails. It does accept "inf" and "nan",
      // which isfinite turns away.
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
      return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
    };
    ScriptedThrow t;
    double angle = 0, length = 0, delay = 0;
    // The part count is tested first, so parts[1] and parts[2] are read only when they exist.
    bool ok =
        (parts.size() == 2 || parts.size() == 3) && number(parts[0], angle) &&
        std::fabs(angle) <= kMaxAimDegrees && number(parts[1], length) && length >= 0 &&
        length <= 1 &&
        (parts.size() == 2 || (number(parts[2], delay) && delay >= 0 && delay <= kMaxThrowDelay));
    if (ok) {
      // The cast drops a fraction: 45.9 aims at 45.
      t.angle = static_cast<int>(angle);
      t.length = static_cast<float>(length);
      t.delay = static_cast<float>(delay);
    }
    if (!ok) {
      error =
          "--throws needs items like 45:0.6 or 45:0.6:2 (angle in degrees, -3600 to 3600 : "
          "length 0..1 [: seconds to wait, 0 to 180]), not '" +
          item + "'";
      // `out` still holds the throws parsed before the bad item, so callers must go by the return
      // value.
      return false;
    }
    out.push_back(t);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

std::string LevelResult::ToJson() const {
  nlohmann::json j = {{"level", level},
                      {"won", won},
                      {"stars", stars},
                      {"score", score},
                      {"kills", kills},
                      {"grenades_left", grenades_left},
                      {"time_left", time_left},
                      {"game_seconds", game_seconds},
                      {"coins_paid", coins_paid},
                      {"balance", balance},
                      {"stars_stored", stars_stored},
                      {"best_score", best_score}};
  return j.dump();
}

std::string AttemptKit::Name() const {
  std::string name = character > 0 ? "hero " + std::to_string(character) : "";
  if (magnet) name += name.empty() ? "magnet" : " + magnet";
  return name;
}

namespace {
// After the game scene's first frame: whether its controller is there and loaded its level.
bool LevelLoaded(std::string& error) {
  MainController* main = MainController::instance;
  if (!main) {
    error = "LEVEL: the game scene has no MainController";
    return false;
  }
  if (main->levelFailed()) {
    error = main->loadError();
    return false;
  }
  return true;
}
}  // namespace

bool OpenPlayerLevel(GameSession& session, const std::filesystem::path& file, std::string& error) {
  // No shipped level has number 0: a game scene that played the pack instead of the session
  // fails to load rather than passing a shipped level's result off as this level's.
  LevelController::SetCurrentLevel(0);
  PlayerPlay::End();
  PlayerPlay::Begin({file, kMenuScene, false});
  // The scene loads at the end of this frame; its controller loads the level on its first run.
  session.Step();
  if (SceneManager::GetActiveSceneIndex() != kGameScene) {
    error = "LEVEL: " + file.filename().string() + ": the game scene did not open";
    return false;
  }
  if (ScreenFader::instance) ScreenFader::instance->Uncover();
  session.Step();
  return LevelLoaded(error);
}

bool OpenLevel(GameSession& session, int level, std::string& error, const AttemptKit& kit) {
  LevelController::SetCurrentLevel(level);
  // The level builds the equipped character's thrower when it loads.
  if (kit.character > 0) {
    Tossa::Utils::SetCharacterActive(kit.character, true);
    Tossa::Utils::SetCharacterID(kit.character);
  }
  if (!SceneManager::LoadSceneNow(kGameScene, error)) return false;
  // Opened directly, the level has no scene before it to fade from: it shows (and takes
  // input) at once.
  if (ScreenFader::instance) ScreenFader::instance->Uncover();
  // The controller loads the level on its first run, in the first frame.
  session.Step();
  if (!LevelLoaded(error)) return false;
  if (kit.empty()) return true;
  // The player picks the kit once the intro has shown the level, as they could not before.
  if (!WaitForLevelShown(session)) {
    error = "LEVEL: the level never showed after its intro";
    return false;
  }
  // The thrower takes its hero stock on its own first run, and the layout with its enemies
  // (where the magnet goes) is made on the registry's: a frame or so after the level load.
  auto ready = [&] {
    ShootScripts* t = ShootScripts::instance;
    return t && t->slot._grenade && (kit.character == 0 || t->_GrenadeCountHero > 0) &&
           (!kit.magnet || !FindObjectsOfType<EliminateScript>().empty());
  };
  for (int i = 0; i < 10 && !ready(); ++i)
    session.Step();
  if (!ready() || !MonoUtils::instance || !GrenadeController::instance) {
    error = "LEVEL: the game scene has no thrower to hand the kit to";
    return false;
  }
  // As a player would: tap the hero grenade button, then the magnet booster.
  if (kit.character > 0) MonoUtils::instance->ShootingClick(1);
  if (kit.magnet) {
    FooterBooster* magnet = nullptr;
    for (FooterBooster* b : FindObjectsOfType<FooterBooster>())
      if (b->boosterID() == 1) magnet = b;
    if (!magnet) {
      error = "LEVEL: the game scene has no magnet booster button";
      return false;
    }
    magnet->OnClick();
  }
  return true;
}

namespace {
bool ReadyToThrow() {
  ShootScripts* thrower = ShootScripts::instance;
  // The stored solutions wait for the intro to show the level, as a player must.
  return thrower && thrower->TakesThrows() && thrower->slot._grenade &&
         !thrower->slot._grenade->shoot;
}
}  // namespace

bool WaitForLevelShown(GameSession& session, double maxSeconds) {
  const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
  while (!(ShootScripts::instance && ShootScripts::instance->TakesThrows())) {
    if (Time::realtimeSinceStartupAsDouble() >= end) return false;
    session.Step();
  }
  return true;
}

LevelResult PlayThrows(GameSession& session, const std::vector<ScriptedThrow>& throws,
                       double maxSeconds, const std::function<void()>& onFrame,
                       const std::function<bool()>& stop) {
  size_t next = 0;
  double readySince = -1;
  const double start = Time::timeAsDouble();
  // Game time alone is no bound: a layout that opens a pause dialog holds the game clock for
  // ever. The unscaled clock (the manual clock, headless) and the wall clock also end the run;
  // both leave room for slow motion and for a slow (sanitizer) build.
  const double unscaledStart = Time::realtimeSinceStartupAsDouble();
  const double unscaledLimit = maxSeconds * 2 + 10;
  const auto wallEnd = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kMaxWallSeconds));
  auto completed = [] {
    return MainController::instance &&
           MainController::instance->status == MainController::Status::Completed;
  };
  auto outOfTime = [&] {
    const double unscaled = Time::realtimeSinceStartupAsDouble() - unscaledStart;
    if (unscaled < unscaledLimit && std::chrono::steady_clock::now() < wallEnd) return false;
    Debug::LogWarning("LEVEL: the attempt was stopped after " +
                      std::to_string(static_cast<int>(unscaled)) + " s with " +
                      std::to_string(static_cast<int>(Time::timeAsDouble() - start)) +
                      " s of game time (is the game clock held, time scale " +
                      std::to_string(Time::timeScale()) + "?)");
    return true;
  };
  while (!completed() && Time::timeAsDouble() - start < maxSeconds && !(stop && stop()) &&
         !Application::isQuitting() && !outOfTime()) {
    if (next < throws.size() && ReadyToThrow()) {
      if (readySince < 0) readySince = Time::timeAsDouble();
      if (Time::timeAsDouble() - readySince + 1e-9 >= throws[next].delay) {
        ShootScripts* thrower = ShootScripts::instance;
        thrower->AimAt(throws[next].angle, throws[next].length);
        if (!thrower->ReleaseAim())
          Debug::Log("LEVEL: throw " + std::to_string(next + 1) +
                     " cancelled: a release below length 0.1 throws nothing");
        ++next;
        readySince = -1;
      }
    }
    session.Step();
    if (onFrame) onFrame();
  }
  LevelResult r;
  r.bodies_hash = BodiesHash();
  r.completed = completed();
  r.game_seconds = Time::timeAsDouble() - start;
  if (MainController* main = MainController::instance) {
    r.level = main->level;
    r.won = r.completed && main->isWin;
    r.stars = main->numStars;
    r.score = main->progress ? static_cast<int>(main->progress->Current()) : 0;
  }
  if (ShootScripts* thrower = ShootScripts::instance) {
    r.kills = thrower->_eliminateDestroy;
    r.grenades_left = thrower->_GrenadeCount + thrower->_GrenadeCountHero;
  }
  if (MonoUtils::instance) r.time_left = MonoUtils::instance->time;
  return r;
}

uint64_t BodiesHash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  for (Rigidbody2D* body : FindObjectsOfType<Rigidbody2D>(true)) {
    const Vector3 p = body->transform()->position();
    mix(p.x);
    mix(p.y);
    mix(body->transform()->eulerZ());
  }
  return h;
}

bool SettleCompletion(GameSession& session, LevelResult& result, int balanceBefore,
                      double maxSeconds, const std::function<void()>& onFrame) {
  // Measured in real time, unlike the limit in PlayThrows, so the wait ends even if game time
  // stands still.
  const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
  bool settled = false;
  if (result.completed) {
    // The dialog starts on the frame after the completion step.
    session.Step();
    if (onFrame) onFrame();
    while (Time::realtimeSinceStartupAsDouble() < end && !Application::isQuitting()) {
      CompleteDialog* dialog = CompleteDialog::instance;
      // Having no dialog counts as settled. With one, coins still owed must also reach 0, or the
      // balance read below would miss them.
      if (!dialog || (dialog->IsSettled() && CurrencyController::GetOwed() == 0)) {
        settled = true;
        break;
      }
      session.Step();
      if (onFrame) onFrame();
    }
  }
  // Filled in on every path, including an attempt that did not complete or a dialog that timed
  // out. A balance of 100 before and 130 now gives 30 coins paid.
  result.balance = CurrencyController::GetBalance();
  result.coins_paid = result.balance - balanceBefore;
  result.stars_stored = LevelController::GetNumStar(result.level, 0);
  result.best_score = LevelController::GetHightScore(result.level, 0);
  return settled;
}
