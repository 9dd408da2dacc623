#pragma once
// CButton: the look of a level button on the level map: its images switch between active and
// inactive sprites, the button is clickable only while active, and a video badge marks levels that
// a rewarded video unlocks.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"

class CButton : public Component {
 public:
  // Editor fields: one active and one inactive sprite per image.
  std::vector<Ref<Image>> images;
  std::vector<const Sprite*> activeSprites;
  std::vector<const Sprite*> inactiveSprites;
  Ref<GameObject> _buttonVideo;
  Ref<Button> button;
  bool isActive = true;
  /// An object with an Image: the lock icon.
  Ref<GameObject> iconlock;

  /// Stores `isActive`; the button is interactable exactly when active. Then, for each image i: the
  /// lock icon's image shows activeSprites[i], the Image on the first child of images[i] shows
  /// activeSprites[i] when active and inactiveSprites[i] otherwise, and _buttonVideo is shown
  /// exactly when `isLevelQC`. Missing objects and sprites are skipped.
  void SetActiveSprite(bool isActive, bool isLevelQC);

  static void Bind(Binder<CButton>& b);
};
