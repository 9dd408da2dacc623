#pragma once
// The AdMob SDK, as the game uses it: banners, interstitials, the shared rewarded video and
// native ads. On a desktop the sandbox network serves it (sandbox.h); a phone build links the
// vendor's SDK behind the same declarations.
//
// @warning The SDK may raise its events on a thread of its own, not on the main loop. A handler
// must only record what happened (atomic flags, a guarded queue) and leave everything else to
// the main loop. Handlers may run until the object they were set on is destroyed (or, for the
// shared rewarded video, until ClearHandlers returns); once that has returned none of them runs
// again, so a handler may safely point at its owner while the owner holds the object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/texture2d.h"

class GameObject;

namespace AdMobSdk {

using Handler = std::function<void()>;
using MessageHandler = std::function<void(const std::string& message)>;

namespace detail {
struct AdState;
struct NativeState;
}  // namespace detail

/// The request a load sends (targeting would go here; the game sends an empty one).
struct AdRequest {};

/// Starts the SDK with the app id (`ca-app-pub-…~…`). Calling it again changes nothing.
void Initialize(const std::string& appId);
/// Where the platform supports it, the app pauses while a full-screen ad is in front.
void SetAppPauseOnFullScreenAd(bool pause);

/// A standard-size banner anchored at the bottom of the screen.
class BannerView {
 public:
  explicit BannerView(const std::string& adUnitId);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void SetOnAdLoaded(Handler handler);
  void SetOnAdFailedToLoad(MessageHandler handler);
  void LoadAd(const AdRequest& request);
  /// A loaded banner shows itself; Hide takes it off the screen, Show puts it back.
  void Show();
  void Hide();

 private:
  std::shared_ptr<detail::AdState> m_state;
};

class InterstitialAd {
 public:
  explicit InterstitialAd(const std::string& adUnitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void SetOnAdLoaded(Handler handler);
  void SetOnAdClosed(Handler handler);
  void SetOnAdFailedToLoad(MessageHandler handler);
  void LoadAd(const AdRequest& request);
  /// True once loaded and until shown (an interstitial shows once).
  bool IsLoaded() const;
  void Show();

 private:
  std::shared_ptr<detail::AdState> m_state;
};

/// The SDK's one rewarded-video object, shared by the whole app.
class RewardBasedVideoAd {
 public:
  static RewardBasedVideoAd& Instance();

  void SetOnAdLoaded(Handler handler);
  /// The reward is earned (the video played far enough).
  void SetOnAdRewarded(Handler handler);
  void SetOnAdFailedToLoad(MessageHandler handler);
  void SetOnAdClosed(Handler handler);
  /// Removes every handler; none runs once this returns.
  void ClearHandlers();
  void LoadAd(const AdRequest& request, const std::string& adUnitId);
  bool IsLoaded() const;
  void Show();

 private:
  RewardBasedVideoAd();
  std::shared_ptr<detail::AdState> m_state;
};

/// One loaded unified native ad.
class NativeAd {
 public:
  std::string GetHeadlineText() const;
  std::string GetBodyText() const;
  std::string GetAdvertiserText() const;
  std::vector<TextureRef> GetImageTextures() const;
  TextureRef GetIconTexture() const;
  std::string GetPrice() const;
  double GetStarRating() const;
  std::string GetStore() const;
  std::string GetCallToActionText() const;
  TextureRef GetAdChoicesLogoTexture() const;
  /// Makes `obj` the ad's icon (clicks on it open the ad); false when it cannot.
  bool RegisterIconImageGameObject(GameObject* obj);
  /// Makes `obj` the ad's call-to-action; false when it cannot.
  bool RegisterCallToActionGameObject(GameObject* obj);
  /// A short text form, for the log.
  std::string ToString() const;

  explicit NativeAd(std::shared_ptr<const detail::NativeState> state);

 private:
  std::shared_ptr<const detail::NativeState> m_state;
};

/// Loads unified native ads for one ad unit.
class AdLoader {
 public:
  explicit AdLoader(const std::string& adUnitId);
  ~AdLoader();
  AdLoader(const AdLoader&) = delete;
  AdLoader& operator=(const AdLoader&) = delete;

  void SetOnUnifiedNativeAdLoaded(std::function<void(std::shared_ptr<NativeAd>)> handler);
  void SetOnAdFailedToLoad(MessageHandler handler);
  /// Requests one ad; every call requests a new one.
  void LoadAd(const AdRequest& request);

 private:
  std::shared_ptr<detail::AdState> m_state;
};

}  // namespace AdMobSdk
