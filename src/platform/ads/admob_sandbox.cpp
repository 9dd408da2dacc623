// AdMob served by the sandbox network. Loads and shows are asked on the main thread; every
// event is raised on the sandbox's worker thread, as the real SDK may raise them on its own.

#include <atomic>
#include <mutex>

#include "platform/ads/admob.h"
#include "platform/ads/sandbox.h"
#include "platform/ads/sandbox_internal.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace AdMobSdk {

namespace detail {
// Shared between an ad object and the callbacks still under way for it. Pending loads, shows and
// posted events each hold a shared_ptr to this state, so it outlives the ad object. A late
// callback therefore finds `detached` set instead of freed memory.
struct AdState {
  // Guards the handlers and `detached`; held while a handler runs, so that detaching waits for
  // a handler in flight and no handler runs after it.
  std::recursive_mutex mutex;
  // One-way: once set it is never cleared, so a detached state raises no more events.
  bool detached = false;
  Handler onLoaded, onClosed, onRewarded;
  MessageHandler onFailed;
  std::function<void(std::shared_ptr<NativeAd>)> onNative;

  // Atomic because the worker thread sets it while the main thread reads and clears it without
  // taking the mutex.
  std::atomic<bool> loaded{false};
  std::string unitId;
  // Main thread only.
  int banner = 0;
  // Remembers the caller's last Hide or Show even while no banner is loaded, so that a load
  // finishing later respects it.
  bool hidden = false;

  // Called by the destructors of the ad objects. Taking the lock blocks until a handler running on
  // the worker has returned, so a slow handler delays the destruction of its ad. Dropping the
  // handlers also releases whatever they captured, although callbacks may keep the state itself
  // alive longer.
  void Detach() {
    std::lock_guard lock(mutex);
    detached = true;
    onLoaded = onClosed = onRewarded = nullptr;
    onFailed = nullptr;
    onNative = nullptr;
  }
  bool IsDetached() {
    std::lock_guard lock(mutex);
    return detached;
  }
};

struct NativeState {
  std::string headline, body, advertiser, price, store, callToAction;
  double stars = 0;
  std::vector<TextureRef> images;
  TextureRef icon, adChoices;
};
}  // namespace detail

namespace {
using detail::AdState;
using StatePtr = std::shared_ptr<AdState>;

AdSandbox::Network& Net() {
  return AdSandbox::AdMob();
}

bool g_initialized = false;
// Counts the native ads made since the last reset, and so numbers their headlines and pictures.
int g_nativeCount = 0;
AdState* g_rewarded = nullptr;  // the shared rewarded video's state, for a new run

// Hands one event to the worker thread (twice when the sandbox plays a faulty SDK). `pick`
// chooses the handler under the state's lock; `before` runs there first (state the event
// carries, such as "loaded").
template <class Pick, class Call>
void Raise(const StatePtr& state, Pick pick, Call call, bool repeatable = true) {
  // With `repeatEvents` on, a close or a reward arrives twice, so game code must not grant a
  // reward per event without a check of its own. Load results are raised once whatever the
  // setting.
  const int times = repeatable && Net().settings().repeatEvents ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    AdSandbox::detail::AdMobThread().Post([state, pick, call] {
      // The lock is taken anew for each posted copy, so a Detach between two copies drops the
      // second. The handler is picked here and not when posting, so one set or cleared in the
      // meantime is what counts.
      std::lock_guard lock(state->mutex);
      if (state->detached) return;
      auto& handler = pick(*state);
      if (handler) call(handler);
    });
  }
}

// Success doesn't go through Raise because `loaded` must turn true under the same lock, just
// before the handler runs: a handler that asks IsLoaded then gets true. The flag is set even when
// no handler is.
void RaiseLoadResult(const StatePtr& state, const AdSandbox::LoadResult& result) {
  if (result.filled) {
    AdSandbox::detail::AdMobThread().Post([state] {
      std::lock_guard lock(state->mutex);
      if (state->detached) return;
      state->loaded = true;
      if (state->onLoaded) state->onLoaded();
    });
  } else {
    // The message is copied into the callback, since `result` is only a reference and the event
    // runs later on another thread.
    Raise(
        state, [](AdState& s) -> MessageHandler& { return s.onFailed; },
        [msg = result.message](MessageHandler& h) { h(msg); }, false);
  }
}

void RaiseClosed(const StatePtr& state) {
  Raise(
      state, [](AdState& s) -> Handler& { return s.onClosed; }, [](Handler& h) { h(); });
}

StatePtr NewState(const std::string& unitId) {
  auto state = std::make_shared<AdState>();
  state->unitId = unitId;
  return state;
}

// A full-screen ad of `format`; an ad that cannot be put in front closes at once, so whoever
// waits for its close is not left waiting.
void ShowFullScreen(const StatePtr& state, AdSandbox::Format format) {
  // Tests and uses up the ad in one step. After one load, a first Show gets true and goes on; a
  // second finds false, logs the warning and raises no close event.
  if (!state->loaded.exchange(false)) {
    Debug::LogWarning("ADMOB SANDBOX: show asked with no ad loaded; nothing shown");
    return;
  }
  AdSandbox::FullScreenHandlers handlers;
  if (format == AdSandbox::Format::Rewarded) {
    handlers.onCompleted = [state] {
      Raise(
          state, [](AdState& s) -> Handler& { return s.onRewarded; }, [](Handler& h) { h(); });
    };
  }
  // The close is raised whatever the flag says, so a close alone doesn't mean that a reward was
  // earned; that comes only from onCompleted.
  handlers.onClosed = [state](bool) { RaiseClosed(state); };
  if (!AdSandbox::ShowFullScreen(Net(), format, std::move(handlers))) RaiseClosed(state);
}

// The first ad after a reset has n = 1: headline "AdMob test ad #1", picture number 1 and icon
// number 2. The AdChoices logo is number 0 for each ad. The counter is a plain int, so this must
// stay off the worker thread.
std::shared_ptr<detail::NativeState> MakeNative() {
  const int n = ++g_nativeCount;
  auto ad = std::make_shared<detail::NativeState>();
  ad->headline = "AdMob test ad #" + std::to_string(n);
  ad->body = "A native ad from the sandbox network, with generated pictures.";
  ad->advertiser = "Sandbox Advertiser";
  ad->price = "Free";
  ad->store = "Google Play";
  ad->callToAction = "Install";
  ad->stars = 4.5;
  ad->images.push_back(AdSandbox::GeneratePicture(Net(), 400, 200, n));
  ad->icon = AdSandbox::GeneratePicture(Net(), 96, 96, n + 1);
  ad->adChoices = AdSandbox::GeneratePicture(Net(), 24, 24, 0);
  return ad;
}
}  // namespace

void Initialize(const std::string& appId) {
  // Comes before the early return, so a repeated call still makes sure that the driver exists.
  AdSandbox::EnsureDriver();
  if (g_initialized) return;
  g_initialized = true;
  Debug::Log("ADMOB SANDBOX: started for " + appId);
}

void SetAppPauseOnFullScreenAd(bool /*pause*/) {
  // A desktop window keeps running under the test ad, which takes every touch itself.
}

// Banner ---------------------------------------------------------------------------------------

BannerView::BannerView(const std::string& adUnitId) : m_state(NewState(adUnitId)) {
  m_state->banner = AdSandbox::AddBanner(Net());
}
BannerView::~BannerView() {
  // Detaching first makes a load that finishes later stop at its IsDetached check, before it
  // touches the removed banner.
  m_state->Detach();
  AdSandbox::RemoveBanner(m_state->banner);
}
void BannerView::SetOnAdLoaded(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onLoaded = std::move(handler);
}
void BannerView::SetOnAdFailedToLoad(MessageHandler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onFailed = std::move(handler);
}
void BannerView::LoadAd(const AdRequest&) {
  StatePtr state = m_state;
  Net().RequestLoad(AdSandbox::Format::Banner, [state](const AdSandbox::LoadResult& result) {
    if (state->IsDetached()) return;
    // A loaded banner shows itself unless it was hidden.
    if (result.filled) AdSandbox::SetBannerVisible(state->banner, !state->hidden);
    RaiseLoadResult(state, result);
  });
}
// Before a load has finished this only clears the wish to hide; the load result then puts the
// banner on the screen.
void BannerView::Show() {
  m_state->hidden = false;
  if (m_state->loaded) AdSandbox::SetBannerVisible(m_state->banner, true);
}
// Works before loading too: after Hide and then LoadAd, a filled result leaves the banner
// invisible until Show is called.
void BannerView::Hide() {
  m_state->hidden = true;
  AdSandbox::SetBannerVisible(m_state->banner, false);
}

// Interstitial ---------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(const std::string& adUnitId) : m_state(NewState(adUnitId)) {}
InterstitialAd::~InterstitialAd() {
  m_state->Detach();
}
void InterstitialAd::SetOnAdLoaded(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onLoaded = std::move(handler);
}
void InterstitialAd::SetOnAdClosed(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onClosed = std::move(handler);
}
void InterstitialAd::SetOnAdFailedToLoad(MessageHandler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onFailed = std::move(handler);
}
void InterstitialAd::LoadAd(const AdRequest&) {
  StatePtr state = m_state;
  Net().RequestLoad(AdSandbox::Format::Interstitial,
                    [state](const AdSandbox::LoadResult& r) { RaiseLoadResult(state, r); });
}
// Turns true on the worker thread, so it can still be false shortly after the network has
// answered.
bool InterstitialAd::IsLoaded() const {
  return m_state->loaded;
}
void InterstitialAd::Show() {
  ShowFullScreen(m_state, AdSandbox::Format::Interstitial);
}

// Rewarded video -------------------------------------------------------------------------------

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  static RewardBasedVideoAd instance;
  return instance;
}
// The unit id starts empty because this object serves the whole app; each LoadAd brings its own.
RewardBasedVideoAd::RewardBasedVideoAd() : m_state(NewState("")) {
  g_rewarded = m_state.get();
}
void RewardBasedVideoAd::SetOnAdLoaded(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onLoaded = std::move(handler);
}
void RewardBasedVideoAd::SetOnAdRewarded(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onRewarded = std::move(handler);
}
void RewardBasedVideoAd::SetOnAdFailedToLoad(MessageHandler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onFailed = std::move(handler);
}
void RewardBasedVideoAd::SetOnAdClosed(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onClosed = std::move(handler);
}
// Waits for a running handler through the lock, as Detach does, but leaves `detached` false: the
// object is shared and never replaced, so the next owner can set handlers and receive events
// again.
void RewardBasedVideoAd::ClearHandlers() {
  std::lock_guard lock(m_state->mutex);
  m_state->onLoaded = m_state->onClosed = m_state->onRewarded = nullptr;
  m_state->onFailed = nullptr;
}
void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
  m_state->unitId = adUnitId;
  StatePtr state = m_state;
  Net().RequestLoad(AdSandbox::Format::Rewarded,
                    [state](const AdSandbox::LoadResult& r) { RaiseLoadResult(state, r); });
}
bool RewardBasedVideoAd::IsLoaded() const {
  return m_state->loaded;
}
void RewardBasedVideoAd::Show() {
  ShowFullScreen(m_state, AdSandbox::Format::Rewarded);
}

// Native ---------------------------------------------------------------------------------------

NativeAd::NativeAd(std::shared_ptr<const detail::NativeState> state) : m_state(std::move(state)) {}
std::string NativeAd::GetHeadlineText() const {
  return m_state->headline;
}
std::string NativeAd::GetBodyText() const {
  return m_state->body;
}
std::string NativeAd::GetAdvertiserText() const {
  return m_state->advertiser;
}
std::vector<TextureRef> NativeAd::GetImageTextures() const {
  return m_state->images;
}
TextureRef NativeAd::GetIconTexture() const {
  return m_state->icon;
}
std::string NativeAd::GetPrice() const {
  return m_state->price;
}
double NativeAd::GetStarRating() const {
  return m_state->stars;
}
std::string NativeAd::GetStore() const {
  return m_state->store;
}
std::string NativeAd::GetCallToActionText() const {
  return m_state->callToAction;
}
TextureRef NativeAd::GetAdChoicesLogoTexture() const {
  return m_state->adChoices;
}
// Here the answer depends only on `obj` being non-null.
bool NativeAd::RegisterIconImageGameObject(GameObject* obj) {
  return obj != nullptr;
}
bool NativeAd::RegisterCallToActionGameObject(GameObject* obj) {
  return obj != nullptr;
}
std::string NativeAd::ToString() const {
  return "NativeAd(" + m_state->headline + ")";
}

AdLoader::AdLoader(const std::string& adUnitId) : m_state(NewState(adUnitId)) {}
AdLoader::~AdLoader() {
  m_state->Detach();
}
void AdLoader::SetOnUnifiedNativeAdLoaded(std::function<void(std::shared_ptr<NativeAd>)> handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onNative = std::move(handler);
}
void AdLoader::SetOnAdFailedToLoad(MessageHandler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->onFailed = std::move(handler);
}
// Native ads don't use `loaded`: each filled request builds a new ad and hands it straight to the
// handler, which must keep the shared_ptr if it wants the ad to last.
void AdLoader::LoadAd(const AdRequest&) {
  StatePtr state = m_state;
  Net().RequestLoad(AdSandbox::Format::Native, [state](const AdSandbox::LoadResult& result) {
    if (!result.filled) return RaiseLoadResult(state, result);
    // Built in the load callback, before posting, so that the worker thread only delivers a
    // finished ad.
    auto ad = std::make_shared<NativeAd>(MakeNative());
    AdSandbox::detail::AdMobThread().Post([state, ad] {
      std::lock_guard lock(state->mutex);
      if (!state->detached && state->onNative) state->onNative(ad);
    });
  });
}

}  // namespace AdMobSdk

namespace AdSandbox::detail {
// Created on first use and shared by all the AdMob formats, so a handler that blocks holds up the
// events of other ads too.
EventThread& AdMobThread() {
  static EventThread thread;
  return thread;
}
// Waiting comes first: a load event still queued could otherwise set `loaded` again after it is
// cleared below.
void ResetAdMob() {
  AdMobThread().WaitIdle();
  AdMobSdk::g_initialized = false;
  AdMobSdk::g_nativeCount = 0;
  // Instance() also creates the shared object if nothing has used it yet, which sets `g_rewarded`;
  // the next line relies on that and must stay after this one.
  AdMobSdk::RewardBasedVideoAd::Instance().ClearHandlers();
  AdMobSdk::g_rewarded->loaded = false;
}
}  // namespace AdSandbox::detail
