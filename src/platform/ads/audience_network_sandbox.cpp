// Audience Network served by the sandbox network; everything on the main loop.

#include "platform/ads/audience_network.h"
#include "platform/ads/sandbox.h"
#include "platform/ads/sandbox_internal.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace AudienceNetworkSdk {

namespace detail {
// Shared by an ad object and the callbacks it leaves in the network's queues. Those callbacks hold
// the StatePtr, so a load answered after the ad object is destroyed still finds a live state, sees
// disposed set and calls no handler.
struct AdState {
  std::string placementId;
  bool disposed = false;
  bool registered = false;
  Ref<GameObject> owner;
  Handler onLoaded, onClosed, onCompleted;
  ErrorHandler onFailed;
  bool loaded = false;
  int banner = 0;

  // Events reach the ad only while it is neither disposed nor left by its registered owner.
  bool Listening() const { return !disposed && (!registered || owner); }
};
}  // namespace detail

namespace {
using detail::AdState;
using StatePtr = std::shared_ptr<AdState>;

AdSandbox::Network& Net() {
  return AdSandbox::AudienceNetwork();
}

// The driver's per-frame Pump is what delivers load answers and late repeats, so it is set up
// before the ad can ask for anything.
StatePtr NewState(const std::string& placementId) {
  AdSandbox::EnsureDriver();
  auto state = std::make_shared<AdState>();
  state->placementId = placementId;
  return state;
}

void RaiseOnce(const StatePtr& state, Handler AdState::*which) {
  Handler handler = (*state).*which;  // a copy: the handler may replace itself
  if (state->Listening() && handler) handler();
}

// Calls the handler once, or twice with repeatEvents on: a repeatDelay of 0 repeats it before this
// returns, one of 2 queues the repeat for the first pump at least 2 real seconds later. The repeat
// tests Listening and looks up the handler afresh, so an ad disposed in between stays silent.
void Raise(const StatePtr& state, Handler AdState::*which) {
  RaiseOnce(state, which);
  const AdSandbox::NetworkSettings& s = Net().settings();
  if (!s.repeatEvents) return;
  if (s.repeatDelay <= 0) return RaiseOnce(state, which);
  Net().Later(s.repeatDelay, [state, which] { RaiseOnce(state, which); });
}

void Load(const StatePtr& state, AdSandbox::Format format) {
  Net().RequestLoad(format, [state](const AdSandbox::LoadResult& result) {
    if (!state->Listening()) return;
    // Set before the handler runs, so onLoaded may show the ad straight away. A failed answer also
    // clears a fill left from an earlier load.
    state->loaded = result.filled;
    if (result.filled) {
      Handler handler = state->onLoaded;
      if (handler) handler();
    } else {
      ErrorHandler handler = state->onFailed;
      if (handler) handler(result.message);
    }
  });
}

bool ShowFullScreen(const StatePtr& state, AdSandbox::Format format) {
  if (!state->loaded) return false;
  // One fill pays for one showing: a second Show returns false until another load fills. The fill
  // is spent even when another ad is in front and this one closes unseen.
  state->loaded = false;
  AdSandbox::FullScreenHandlers handlers;
  if (format == AdSandbox::Format::Rewarded)
    handlers.onCompleted = [state] { Raise(state, &AdState::onCompleted); };
  // The watched-to-the-end flag is dropped here, so a rewarded video closed early raises only
  // onClosed; the reward is told by onCompleted alone.
  handlers.onClosed = [state](bool) { Raise(state, &AdState::onClosed); };
  // An ad that cannot be put in front closes at once, so nobody waits for it.
  if (!AdSandbox::ShowFullScreen(Net(), format, std::move(handlers)))
    Raise(state, &AdState::onClosed);
  return true;
}
}  // namespace

AdView::AdView(const std::string& placementId, AdSize) : m_state(NewState(placementId)) {
  m_state->banner = AdSandbox::AddBanner(Net());
}
AdView::~AdView() {
  m_state->disposed = true;
  AdSandbox::RemoveBanner(m_state->banner);
}
void AdView::Register(GameObject* owner) {
  m_state->registered = true;
  m_state->owner = owner;
}
void AdView::SetOnAdViewLoaded(Handler handler) {
  m_state->onLoaded = std::move(handler);
}
void AdView::SetOnAdViewDidFailWithError(ErrorHandler handler) {
  m_state->onFailed = std::move(handler);
}
void AdView::LoadAd() {
  Load(m_state, AdSandbox::Format::Banner);
}
bool AdView::Show(AdPosition) {
  // Unlike a full-screen show, this leaves loaded set, so a banner may be shown again without a
  // new load.
  if (!m_state->loaded) return false;
  AdSandbox::SetBannerVisible(m_state->banner, true);
  return true;
}

InterstitialAd::InterstitialAd(const std::string& placementId) : m_state(NewState(placementId)) {}
// Destroying the object does not take down an ad in front; that stays until it is closed, and the
// close then reaches no handler of this object.
InterstitialAd::~InterstitialAd() {
  m_state->disposed = true;
}
void InterstitialAd::Register(GameObject* owner) {
  m_state->registered = true;
  m_state->owner = owner;
}
void InterstitialAd::SetOnInterstitialAdDidLoad(Handler handler) {
  m_state->onLoaded = std::move(handler);
}
void InterstitialAd::SetOnInterstitialAdDidClose(Handler handler) {
  m_state->onClosed = std::move(handler);
}
void InterstitialAd::SetOnInterstitialAdDidFailWithError(ErrorHandler handler) {
  m_state->onFailed = std::move(handler);
}
void InterstitialAd::LoadAd() {
  Load(m_state, AdSandbox::Format::Interstitial);
}
bool InterstitialAd::Show() {
  return ShowFullScreen(m_state, AdSandbox::Format::Interstitial);
}

RewardedVideoAd::RewardedVideoAd(const std::string& placementId) : m_state(NewState(placementId)) {}
RewardedVideoAd::~RewardedVideoAd() {
  m_state->disposed = true;
}
void RewardedVideoAd::Register(GameObject* owner) {
  m_state->registered = true;
  m_state->owner = owner;
}
void RewardedVideoAd::SetOnRewardedVideoAdDidLoad(Handler handler) {
  m_state->onLoaded = std::move(handler);
}
void RewardedVideoAd::SetOnRewardedVideoAdDidClose(Handler handler) {
  m_state->onClosed = std::move(handler);
}
void RewardedVideoAd::SetOnRewardedVideoAdComplete(Handler handler) {
  m_state->onCompleted = std::move(handler);
}
void RewardedVideoAd::SetOnRewardedVideoAdDidFailWithError(ErrorHandler handler) {
  m_state->onFailed = std::move(handler);
}
void RewardedVideoAd::LoadAd() {
  Load(m_state, AdSandbox::Format::Rewarded);
}
bool RewardedVideoAd::Show() {
  return ShowFullScreen(m_state, AdSandbox::Format::Rewarded);
}

}  // namespace AudienceNetworkSdk

namespace AdSandbox::detail {
// Nothing to forget here: ad state lives with each ad object, and the network's queues are cleared
// by its own Reset.
void ResetAudienceNetwork() {}
}  // namespace AdSandbox::detail
