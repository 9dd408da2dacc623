#pragma once
// The Audience Network SDK, as the game uses it: banners, interstitials and rewarded videos.
// On a desktop the sandbox network serves it (sandbox.h).
//
// An ad registered with a scene object raises its events on the main loop, and only while that
// object lives: once it is destroyed (or the ad is disposed) the ad's events are dropped.

#include <functional>
#include <memory>
#include <string>

class GameObject;

namespace AudienceNetworkSdk {

using Handler = std::function<void()>;
using ErrorHandler = std::function<void(const std::string& error)>;

namespace detail {
struct AdState;
}

/// The 50-unit-high banner size.
enum class AdSize { BannerHeight50 };
enum class AdPosition { Bottom };

class AdView {
 public:
  AdView(const std::string& placementId, AdSize size);
  /// Disposes the banner.
  ~AdView();
  AdView(const AdView&) = delete;
  AdView& operator=(const AdView&) = delete;

  void Register(GameObject* owner);
  void SetOnAdViewLoaded(Handler handler);
  void SetOnAdViewDidFailWithError(ErrorHandler handler);
  void LoadAd();
  /// Puts a loaded banner on the screen at `position`; false when none is loaded.
  bool Show(AdPosition position);

 private:
  std::shared_ptr<detail::AdState> m_state;
};

class InterstitialAd {
 public:
  explicit InterstitialAd(const std::string& placementId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void Register(GameObject* owner);
  void SetOnInterstitialAdDidLoad(Handler handler);
  void SetOnInterstitialAdDidClose(Handler handler);
  void SetOnInterstitialAdDidFailWithError(ErrorHandler handler);
  void LoadAd();
  /// Shows a loaded ad (it can then be loaded again); false when none is loaded.
  bool Show();

 private:
  std::shared_ptr<detail::AdState> m_state;
};

class RewardedVideoAd {
 public:
  explicit RewardedVideoAd(const std::string& placementId);
  ~RewardedVideoAd();
  RewardedVideoAd(const RewardedVideoAd&) = delete;
  RewardedVideoAd& operator=(const RewardedVideoAd&) = delete;

  void Register(GameObject* owner);
  void SetOnRewardedVideoAdDidLoad(Handler handler);
  void SetOnRewardedVideoAdDidClose(Handler handler);
  /// The video played to its end (the reward is earned); raised before the close.
  void SetOnRewardedVideoAdComplete(Handler handler);
  void SetOnRewardedVideoAdDidFailWithError(ErrorHandler handler);
  void LoadAd();
  bool Show();

 private:
  std::shared_ptr<detail::AdState> m_state;
};

}  // namespace AudienceNetworkSdk
