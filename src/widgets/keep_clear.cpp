/*
 * Chooses between two placements by trying the first and measuring it. Awake records the authored
 * placement; Place restores it, compares the drawn rectangles and switches to the second if they
 * come too close. LateUpdate repeats this only when a fresh snapshot of the inputs differs from
 * the one Place stored.
 */
#include "widgets/keep_clear.h"

#include "platform/render/screen.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(KeepClear);

void KeepClear::Bind(Binder<KeepClear>& b) {
  b.Field("other", &KeepClear::other);
  b.Field("gap", &KeepClear::gap);
  b.Field("narrowAnchor", &KeepClear::narrowAnchor);
  b.Field("narrowPivot", &KeepClear::narrowPivot);
  b.Field("narrowPosition", &KeepClear::narrowPosition);
}

void KeepClear::Awake() {
  // Must be read before the first Place, which can overwrite these values on the transform.
  if (auto* rt = GetComponent<RectTransform>())
    m_wide = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition};
}

void KeepClear::Apply(const Placement& p) {
  auto* rt = GetComponent<RectTransform>();
  rt->anchorMin = p.anchorMin;
  rt->anchorMax = p.anchorMax;
  rt->pivot = p.pivot;
  rt->anchoredPosition = p.position;
}

KeepClear::Inputs KeepClear::CurrentInputs() const {
  Inputs in;
  in.referenceWidth = Screen::referenceWidth();
  const Screen::SafeRect safe = Screen::safeArea();
  in.safeX = safe.x;
  in.safeY = safe.y;
  in.safeWidth = safe.width;
  in.safeHeight = safe.height;
  if (GameObject* o = other.get()) {
    in.otherActive = o->activeInHierarchy();
    if (auto* otherRt = o->GetComponent<RectTransform>()) {
      in.otherPosition = otherRt->anchoredPosition;
      in.otherSize = otherRt->sizeDelta;
    }
  }
  if (auto* rt = GetComponent<RectTransform>()) in.size = rt->sizeDelta;
  return in;
}

void KeepClear::LateUpdate() {
  const Inputs in = CurrentInputs();
  // The element's own position is not compared, since Place itself writes it; m_placed lets the
  // first run through.
  if (m_placed && in == m_inputs) return;
  Place();
}

bool KeepClear::Place() {
  m_inputs = CurrentInputs();
  m_placed = true;
  auto* rt = GetComponent<RectTransform>();
  GameObject* o = other.get();
  auto* otherRt = o ? o->GetComponent<RectTransform>() : nullptr;
  if (!rt || !otherRt) return m_narrow = false;
  // Measure from the wide placement even when now narrow: testing the narrow one could find no
  // overlap and flip back at the next decision.
  Apply(m_wide);
  const Rect mine = rt->ScreenRect();
  const Rect theirs = otherRt->ScreenRect();
  // With gap 8 and theirs ending at x = 500, a left edge at 507 is too close and 508 is clear.
  // Both axes must be too close.
  m_narrow = o->activeInHierarchy() && mine.xMin() < theirs.xMax() + gap &&
             theirs.xMin() < mine.xMax() + gap && mine.yMin() < theirs.yMax() + gap &&
             theirs.yMin() < mine.yMax() + gap;
  if (m_narrow) Apply({narrowAnchor, narrowAnchor, narrowPivot, narrowPosition});
  return m_narrow;
}
