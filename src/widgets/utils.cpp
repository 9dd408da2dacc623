/*
 * Static helpers over the scene manager, the screen fader, the bridge and the preference store.
 * Scene changes all go through LoadScene, which requests the scene's records before it picks a
 * faded or a direct load. The flags and counters live only in CPlayerPrefs, under fixed string
 * keys.
 */
#include "widgets/utils.h"

#include <chrono>
#include <ctime>

#include "bridge/bridge.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "state/records_ahead.h"
#include "state/secure_prefs.h"
#include "widgets/screen_fader.h"

void CUtils::LoadScene(int sceneIndex, bool useScreenFader) {
  // The fade and the load give the workers time to have the scene's records ready.
  RecordsAhead::ForScene(sceneIndex);
  if (useScreenFader && ScreenFader::instance) {
    ScreenFader::instance->GotoScene(sceneIndex);
    // GotoScene loads the scene itself once the fade ends, so falling through would request a
    // second load.
    return;
  }
  SceneManager::LoadScene(sceneIndex);
}

void CUtils::ReloadScene(bool useScreenFader) {
  LoadScene(SceneManager::GetActiveSceneIndex(), useScreenFader);
}

void CUtils::RateGame() {
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->RateGame(CallbackEvent([] {}));
  // Written right after the request, without waiting for the callback, which is empty.
  CPlayerPrefs::SetBool("rate_game", true);
}

bool CUtils::IsGameRated() {
  return CPlayerPrefs::GetBool("rate_game", false);
}

double CUtils::GetCurrentTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double utc = std::chrono::duration<double>(now.time_since_epoch()).count();
  // tm_gmtoff is the local offset in seconds east of UTC, daylight saving included. At UTC+2 it
  // adds 7200, so the result jumps by an hour when the clocks change.
  return utc + static_cast<double>(local.tm_gmtoff);
}

double CUtils::GetCurrentTimeInDays() {
  // For example, 129600 s gives 1.5, noon on the second day.
  return GetCurrentTime() / 86400.0;
}

double CUtils::GetCurrentTimeInMills() {
  return GetCurrentTime() * 1000.0;
}

std::vector<Transform*> CUtils::GetChildren(Transform* parent) {
  std::vector<Transform*> children;
  if (!parent) return children;
  children.reserve(static_cast<size_t>(parent->childCount()));
  for (int i = 0; i < parent->childCount(); ++i)
    children.push_back(parent->GetChild(i));
  return children;
}

int CUtils::IncreaseNumofEnterScene(const std::string& sceneName) {
  const std::string key = "numof_enter_scene_" + sceneName;
  // A scene without a stored count starts from 0, so its first call returns 1.
  const int count = CPlayerPrefs::GetInt(key, 0) + 1;
  CPlayerPrefs::SetInt(key, count);
  return count;
}

void CUtils::SetInitGame() {
  CPlayerPrefs::SetBool("init_game", true);
}

bool CUtils::IsGameInitialzied() {
  return CPlayerPrefs::GetBool("init_game", false);
}

void CUtils::SetAndroidVersion(const std::string& version) {
  CPlayerPrefs::SetString("android_version", version);
}

void CUtils::SetIOSVersion(const std::string& version) {
  CPlayerPrefs::SetString("ios_version", version);
}

void CUtils::SetWindowsPhoneVersion(const std::string& version) {
  CPlayerPrefs::SetString("wp_version", version);
}
