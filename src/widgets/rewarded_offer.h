#pragma once
// RewardedOffer: a rewarded video a screen offers (the complete dialog's prize, the shop's free
// coins, the HUD's extra time). One mechanism for every such button, so none forgets a case:
//  - a second tap while its video is up starts nothing;
//  - the reward runs at most once per video, however often the network reports it;
//  - a tap that shows nothing tells the player so (the "no video" toast) and may be tried again.
//
// The reward and close actions may run after the screen is gone (a video outlives the dialog
// that asked for it): they must hold the screen by a Ref and check it, never by `this`. The
// offer's own state is shared with them, so an offer destroyed with its screen stays sound.
// Main loop only.

#include <functional>
#include <memory>

class RewardedOffer {
 public:
  /// Asks the bridge for a video. True when a video is up (this tap's or one already showing);
  /// false when nothing could be shown.
  bool Show(std::function<void()> onRewarded, std::function<void()> onClosed = {});
  /// A video of this offer is up and has not paid or closed yet.
  bool showing() const { return *m_showing; }

 private:
  std::shared_ptr<bool> m_showing = std::make_shared<bool>(false);
};
