#pragma once
// ButtonLurchController: the little "lurch" a button makes when it is pressed, played in real time
// so it also runs while the game is paused, and the button's own click event `onClicked`.
//
// When it wakes it loads the clip "Lurch" (assets/clips/Lurch.json) and adds it, once-only, on
// layer 100, to the object's Animation (adding one when missing). Two ways to take the pointer:
//  - event-trigger mode (animateonEventTrigger, the default): the object gets an Image (a fully
//    transparent one when it has none, so it can be hit) and an EventTrigger whose pointer-down
//    entry plays the lurch and whose click entry raises onClicked;
//  - polling mode (animateonEventTrigger off), for buttons the event system does not reach: each
//    frame while canLurch is set, a press of the primary pointer strictly inside the button's
//    rectangle (compared in world space through the main camera) plays the lurch and marks
//    `handon`; a release inside while `handon` raises onClicked. A press or release outside never
//    clicks.
//
// Clock: the lurch advances by real time at the end of each frame (the game's time scale is
// ignored); once it has run its length it stops one frame later, or starts over if the clip loops
// (a once clip, as added, never does).

#include "platform/anim/animation.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/core/unity_event.h"
#include "platform/ui/event_system.h"

class ButtonLurchController : public Component {
 public:
  static constexpr const char* kClipName = "Lurch";
  static constexpr int kLayer = 100;

  /// Raised on a click (see the top of the file). Subscribe with AddListener or wire it in a
  /// template.
  UnityEvent<> onClicked;
  /// The Animation playing the lurch; found or added when the controller wakes.
  Ref<Animation> anim;
  /// The press clip, loaded when the controller wakes (null when it fails to load).
  const AnimationClip* clip = nullptr;
  bool animateonEventTrigger = true;
  bool canLurch = true;
  /// The current press started on the button (polling mode).
  bool handon = false;

  /// Rewinds the lurch and plays it in real time.
  void onPointerEnter(PointerEventData& data);
  /// Raises onClicked.
  void onPointerClicked(PointerEventData& data);

  /// True when `world` (world units) lies strictly inside the button's rectangle as the main camera
  /// sees it; false without a RectTransform or a main camera.
  bool ContainsWorldPoint(Vector3 world) const;
  /// True while the real-time lurch runs.
  bool isLurching() const { return m_playing != 0; }

  /// Fields "onClicked", "animateonEventTrigger", "canLurch".
  static void Bind(Binder<ButtonLurchController>& b);
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  Coroutine PlayRealtime();
  bool PointerInside() const;
  void RestoreClip();

  CoroutineHandle m_playing = 0;
};
