/*
 * Requests a video from the bridge and tracks it in a shared flag that the request sets and either
 * callback clears.
 */
#include "widgets/rewarded_offer.h"

#include "bridge/bridge.h"
#include "feedback/toast.h"

bool RewardedOffer::Show(std::function<void()> onRewarded, std::function<void()> onClosed) {
  // The callbacks passed with this call are dropped; those of the running video stay in force.
  if (*m_showing) return true;
  auto* bridge = Tarnix::Bridge::BridgeController::instance;
  std::shared_ptr<bool> showing = m_showing;
  *showing = true;
  CallbackEvent rewarded = CallbackEvent::Once([showing, onRewarded = std::move(onRewarded)] {
    *showing = false;
    if (onRewarded) onRewarded();
  });
  CallbackEvent closed([showing, onClosed = std::move(onClosed)] {
    *showing = false;
    if (onClosed) onClosed();
  });
  if (bridge && bridge->ShowRewardedAd(rewarded, closed)) return true;
  *showing = false;
  Toast::ShowNoVideo();
  return false;
}
