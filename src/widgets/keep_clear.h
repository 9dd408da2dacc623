#pragma once
// KeepClear: a HUD element that moves out of another's way on screens too narrow for both.
// Every element is anchored to its corner or edge, so on a 4:3 tablet the top bar's centre and
// its right-hand corner come closer than on a phone; where the element's own placement would
// touch `other` (within `gap`), it takes its second placement instead, laid out beside it, and
// on a wider screen it goes back. Decided from the rectangles as they are drawn, again whenever
// the view's shape, the safe area, or either element's own placement or visibility changes (the
// HUD's parents are its canvas, which moves only with the view), not every frame for nothing.

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

class RectTransform;

/// On an element with a RectTransform. Template fields: "other" (the element to keep clear of),
/// "gap" (reference pixels, default 8), and the second placement: "narrowAnchor" (both anchors),
/// "narrowPivot", "narrowPosition".
class KeepClear final : public Component {
 public:
  Ref<GameObject> other;
  float gap = 8;
  Vector2 narrowAnchor{0.5f, 0.5f};
  Vector2 narrowPivot{0.5f, 0.5f};
  Vector2 narrowPosition;

  void Awake() override;
  void Start() override { Place(); }
  void LateUpdate() override;
  /// Puts the element where it fits now; true when that is its second placement.
  bool Place();
  bool narrow() const { return m_narrow; }

  static void Bind(Binder<KeepClear>& b);

 private:
  struct Placement {
    Vector2 anchorMin, anchorMax, pivot, position;
  };
  void Apply(const Placement& p);

  // What the last decision was made on.
  struct Inputs {
    int referenceWidth = 0;
    float safeX = 0, safeY = 0, safeWidth = 0, safeHeight = 0;
    bool otherActive = false;
    Vector2 otherPosition, otherSize, size;
    bool operator==(const Inputs&) const = default;
  };
  Inputs CurrentInputs() const;

  Placement m_wide{};
  bool m_narrow = false;
  bool m_placed = false;
  Inputs m_inputs{};
};
