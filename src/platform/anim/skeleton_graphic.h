#pragma once
// SkeletonGraphic: a skeleton drawn inside a user-interface canvas (a character standing on a
// dialog, a coin flying to a counter), the canvas counterpart of SkeletonAnimation.
//
// The skeleton's root sits at the centre of the element's rectangle, y up, and one skeleton unit
// (a world metre) is `pixelsPerUnit` reference pixels; the element's own scale and rotation act
// on top. It draws in its canvas's hierarchy order like any other graphic, so it can stand in
// front of a dialog's panel. Clock: real time when `unscaledTime` (the default: dialogs animate
// while the game is paused), else game time; advanced in Update. Events, skins and colour work
// as for SkeletonAnimation (skeleton.h).
//
// Template fields: "skeletonDataAsset", "initialSkinName", "animationName", "loop",
// "timeScale", "pixelsPerUnit", "unscaledTime", "color", "raycastTarget", "enabled".

#include <string>

#include "platform/anim/skeleton.h"
#include "platform/ui/ui_canvas.h"

class SkeletonGraphic final : public Graphic {
 public:
  const SkeletonData* skeletonDataAsset = nullptr;
  std::string initialSkinName;
  std::string animationName;
  bool loop = true;
  float timeScale = 1;
  /// Reference pixels per skeleton unit.
  float pixelsPerUnit = 60;
  bool unscaledTime = true;

  Skeleton& skeleton() { return m_skeleton; }
  AnimationState& state() { return m_state; }
  bool valid() const { return m_skeleton.data() != nullptr; }

  /// (Re)builds the skeleton from `data` with the initial skin and animation.
  void Initialize(const SkeletonData* data);

  void Awake() override;
  void Update() override;
  void Draw(GraphicContext& ctx) override;

  static void Bind(Binder<SkeletonGraphic>& b);

 private:
  Skeleton m_skeleton;
  AnimationState m_state;
};
