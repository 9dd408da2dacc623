#pragma once
// The level map's card promoting another of the maker's apps: its icon and a line inviting the
// player to try it; a tap opens the app's store page. It shows only while the configuration
// switches promotion on and the icon has arrived (the cross-promotion service decides, through
// the bridge's hooks); otherwise the card is not there at all and takes no taps.

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

class RawImage;

/// On a holder object. Template fields: "body" (the card, shown and hidden; default: the
/// holder's first child) and "icon" (the RawImage that shows the app's icon).
class CrossPromotionCard final : public Component, public MessageReceiver {
 public:
  Ref<GameObject> body;
  Ref<RawImage> icon;

  CrossPromotionCard();
  void Start() override;
  void Update() override;
  /// Bound to the card's button.
  void Open();
  /// Asks the service again now (otherwise a few times a second, in real time).
  void Refresh();

  static void Bind(Binder<CrossPromotionCard>& b);

 private:
  float m_sinceRefresh = 0;
};
