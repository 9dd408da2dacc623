// Unity Ads served by the sandbox network; everything on the main loop.

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "platform/ads/sandbox.h"
#include "platform/ads/sandbox_internal.h"
#include "platform/ads/unity_ads.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace UnityAdsSdk {

namespace {
// A placement with no entry yet starts as Unknown. IsReady starts a load from Unknown and Failed,
// so Loading is what keeps repeated polling from sending a second request.
enum class PlacementState { Unknown, Loading, Ready, Failed };

struct Placement {
  PlacementState state = PlacementState::Unknown;
  // Bumped whenever the placement starts over, so an answer for an older load is dropped.
  int generation = 0;
};

bool g_initialized = false;
std::vector<IUnityAdsListener*> g_listeners;
std::map<std::string, Placement> g_placements;
// One strip is shared by whatever placement the banner code shows.
int g_banner = 0;  // the banner strip showing, 0 when none
std::string g_bannerPlacement;

AdSandbox::Network& Net() {
  return AdSandbox::UnityAds();
}

// Splits a comma-separated setting and drops empty items. Spaces are kept: "a,,b" gives "a" and
// "b", while "a, b" gives "a" and " b".
std::vector<std::string> SettingList(const char* key) {
  std::vector<std::string> out;
  std::stringstream in(Settings::GetString(key));
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

bool IsRewardedPlacement(const std::string& placementId) {
  const auto list = SettingList("ads.sandbox.unity.rewarded_placements");
  return std::find(list.begin(), list.end(), placementId) != list.end();
}

// Calls each listener still added when its turn comes.
template <class Fn>
void Notify(Fn fn) {
  // Listeners may add or remove listeners while being called, which would invalidate a loop over
  // g_listeners itself. One added during the round waits for the next event.
  const std::vector<IUnityAdsListener*> snapshot = g_listeners;
  for (IUnityAdsListener* l : snapshot)
    if (std::find(g_listeners.begin(), g_listeners.end(), l) != g_listeners.end()) fn(*l);
}

void Finish(const std::string& placementId, ShowResult result) {
  // With repeatEvents set the same result goes out in two full rounds, so a listener that removes
  // itself in the first is not called in the second.
  const int times = Net().settings().repeatEvents ? 2 : 1;
  for (int i = 0; i < times; ++i)
    Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidFinish(placementId, result); });
}

void Load(const std::string& placementId) {
  Placement& p = g_placements[placementId];
  p.state = PlacementState::Loading;
  // The callback carries this number. If a second load raises it from 1 to 2 before the first is
  // answered, the answer holding 1 no longer matches and is dropped.
  const int generation = ++p.generation;
  const AdSandbox::Format format = IsRewardedPlacement(placementId)
                                       ? AdSandbox::Format::Rewarded
                                       : AdSandbox::Format::Interstitial;
  Net().RequestLoad(format, [placementId, generation](const AdSandbox::LoadResult& result) {
    // Looked up with find, since operator[] would bring back an entry that ResetUnityAds has
    // cleared.
    auto it = g_placements.find(placementId);
    if (it == g_placements.end() || it->second.generation != generation) return;
    if (result.filled) {
      // The state changes before the listeners hear of it, so one that calls IsReady or Show from
      // its callback sees Ready.
      it->second.state = PlacementState::Ready;
      Notify([&](IUnityAdsListener& l) { l.OnUnityAdsReady(placementId); });
    } else {
      // Asked again later, the placement loads again.
      it->second.state = PlacementState::Failed;
      Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidError(result.message); });
    }
  });
}
}  // namespace

void AddListener(IUnityAdsListener* listener) {
  if (listener && std::find(g_listeners.begin(), g_listeners.end(), listener) == g_listeners.end())
    g_listeners.push_back(listener);
}

void RemoveListener(IUnityAdsListener* listener) {
  std::erase(g_listeners, listener);
}

void Initialize(const std::string& gameId, bool testMode) {
  AdSandbox::EnsureDriver();
  // Later calls stop here, so the configured placements are requested once per start.
  if (g_initialized) return;
  g_initialized = true;
  Debug::Log("UNITY SANDBOX: started for game " + gameId + (testMode ? " (test mode)" : ""));
  for (const std::string& placement : SettingList("ads.sandbox.unity.placements"))
    Load(placement);
}

// More than a query: asking about an unknown or failed placement starts its load. Before
// Initialize, or for an empty name, it answers false and requests nothing.
bool IsReady(const std::string& placementId) {
  if (!g_initialized || placementId.empty()) return false;
  Placement& p = g_placements[placementId];
  if (p.state == PlacementState::Unknown || p.state == PlacementState::Failed) Load(placementId);
  // Read again because Load has changed the state, and would have made it Ready if the network
  // answered at once.
  return g_placements[placementId].state == PlacementState::Ready;
}

void Show(const std::string& placementId) {
  if (!IsReady(placementId)) {
    // Listeners get the error first and then a Failed finish, so code waiting for a result is
    // released. The IsReady call above has already asked for a new ad where none was loading.
    Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidError(placementId + " is not ready"); });
    Finish(placementId, ShowResult::Failed);
    return;
  }
  const bool rewarded = IsRewardedPlacement(placementId);
  AdSandbox::FullScreenHandlers handlers;
  handlers.onClosed = [placementId](bool completed) {
    // The next load starts before the finish is reported, so a listener that asks IsReady from its
    // callback does not start another.
    Load(placementId);
    Finish(placementId, completed ? ShowResult::Finished : ShowResult::Skipped);
  };
  if (!AdSandbox::ShowFullScreen(
          Net(), rewarded ? AdSandbox::Format::Rewarded : AdSandbox::Format::Interstitial,
          std::move(handlers))) {
    Finish(placementId, ShowResult::Failed);
    return;
  }
  // No request is running yet. The state makes IsReady answer false, without loading, while the ad
  // is on screen.
  g_placements[placementId].state = PlacementState::Loading;  // shown: a new one loads at close
  Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidStart(placementId); });
}

namespace Banner {
void SetPosition(BannerPosition) {}

void Show(const std::string& placementId) {
  // When this returns early, IsReady may have started the load, so a later call can succeed.
  if (!IsReady(placementId)) return;
  // Showing a second placement reuses the strip and changes just the name remembered for Hide.
  if (g_banner == 0) g_banner = AdSandbox::AddBanner(Net());
  g_bannerPlacement = placementId;
  AdSandbox::SetBannerVisible(g_banner, true);
}

void Hide(bool destroy) {
  if (g_banner == 0) return;
  // A hidden strip keeps its id for the next Show. A destroyed one is removed and its placement
  // loaded afresh.
  if (!destroy) {
    AdSandbox::SetBannerVisible(g_banner, false);
    return;
  }
  AdSandbox::RemoveBanner(g_banner);
  g_banner = 0;
  if (!g_bannerPlacement.empty()) Load(g_bannerPlacement);
}
}  // namespace Banner

}  // namespace UnityAdsSdk

namespace AdSandbox::detail {
void ResetUnityAds() {
  // Lets the next Initialize request the configured placements again. Listeners have to be added
  // anew.
  UnityAdsSdk::g_initialized = false;
  UnityAdsSdk::g_listeners.clear();
  UnityAdsSdk::g_placements.clear();
  UnityAdsSdk::g_banner = 0;
  UnityAdsSdk::g_bannerPlacement.clear();
}
}  // namespace AdSandbox::detail
