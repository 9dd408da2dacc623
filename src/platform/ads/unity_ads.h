#pragma once
// The Unity Ads SDK, as the game uses it. The network loads the game's placements by itself
// once initialised; the game asks whether a placement is ready and shows it, and hears back
// through a listener. On a desktop the sandbox network serves it (sandbox.h). Listeners are
// called on the main loop.

#include <string>

namespace UnityAdsSdk {

/// How a shown placement ended. The SDK reports it as a number; a value outside these three
/// may reach a listener from a newer SDK.
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

class IUnityAdsListener {
 public:
  virtual ~IUnityAdsListener() = default;
  virtual void OnUnityAdsReady(const std::string& placementId) = 0;
  virtual void OnUnityAdsDidError(const std::string& message) = 0;
  virtual void OnUnityAdsDidStart(const std::string& placementId) = 0;
  virtual void OnUnityAdsDidFinish(const std::string& placementId, ShowResult showResult) = 0;
};

/// A listener must be removed before it is destroyed.
void AddListener(IUnityAdsListener* listener);
void RemoveListener(IUnityAdsListener* listener);
void Initialize(const std::string& gameId, bool testMode);
bool IsReady(const std::string& placementId);
void Show(const std::string& placementId);

enum class BannerPosition { BottomCenter };
namespace Banner {
void SetPosition(BannerPosition position);
void Show(const std::string& placementId);
/// Takes the banner off the screen; with `destroy` it is gone and loads anew.
void Hide(bool destroy);
}  // namespace Banner

}  // namespace UnityAdsSdk
