#include "level/level_tips.h"

#include <algorithm>
#include <functional>

#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "level/tutorial_hand.h"
#include "platform/core/time.h"
#include "platform/render/render_system.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/mechanisms.h"
#include "play/props.h"
#include "play/thrower.h"
#include "state/secure_prefs.h"
#include "state/tips.h"
#include "widgets/localized_text.h"

REGISTER_COMPONENT(LevelTips);

namespace {
constexpr const char* kLayoutTag = "Topographic";
// Where the first card's top sits (reference pixels from the top of the safe area, under the
// clock and the level number), and the step to the next card.
constexpr float kFirstCardTop = 116, kCardStep = 72;
// Room kept between a card and a button above it.
constexpr float kButtonGap = 8;

bool HasTag(Transform* t, const char* tag) {
  if (!t) return false;
  if (t->gameObject()->CompareTag(tag)) return true;
  for (int i = 0; i < t->childCount(); ++i)
    if (HasTag(t->GetChild(i), tag)) return true;
  return false;
}

template <class T>
bool Holds(GameObject* layout, const std::function<bool(T*)>& which = {}) {
  for (T* c : layout->GetComponentsInChildren<T>())
    if (!which || which(c)) return true;
  return false;
}

struct Mechanism {
  const char* name;
  const char* icon;  // "" for none
  std::function<bool(GameObject*)> in;
};

// In the order the pack brings them, so a level with two new ones lists the simpler first.
const std::vector<Mechanism>& Mechanisms() {
  static const std::vector<Mechanism> table = {
      {"drum", "drum", [](GameObject* l) { return HasTag(l->transform(), "Box Drum"); }},
      {"arrow_box", "box_arrow", [](GameObject* l) { return Holds<ExplosionArrow>(l); }},
      {"bomb", "bomb", [](GameObject* l) { return Holds<ExplosionBomb>(l); }},
      {"lever", "tip_lever", [](GameObject* l) { return Holds<LeverScripts>(l); }},
      {"platform", "platform",
       [](GameObject* l) {
         return Holds<DoorScripts>(l, [](DoorScripts* d) { return d->type == DoorType::Platform; });
       }},
      {"fan", "fan", [](GameObject* l) { return Holds<AirScripts>(l); }},
      {"plank", "plank", [](GameObject* l) { return Holds<WoodScripts>(l); }},
      {"pit", "", [](GameObject* l) { return Holds<GroundCollider2D>(l); }},
      {"crate", "box_wood", [](GameObject* l) { return HasTag(l->transform(), "Box Wood"); }},
      {"bonus_box", "box_start", [](GameObject* l) { return HasTag(l->transform(), "StartBox"); }},
      {"wheel", "wheel", [](GameObject* l) { return HasTag(l->transform(), "wheel"); }},
      {"stock", "box_stock", [](GameObject* l) { return HasTag(l->transform(), "Stock"); }},
      {"charge", "charge",
       [](GameObject* l) {
         return Holds<LeverScripts>(l, [](LeverScripts* lever) { return bool(lever->Charge); });
       }},
  };
  return table;
}
// The thrower is aiming, or has a throw under way (the grenade is leaving the hand or gone).
bool Busy(const ShootScripts& t) {
  return t.aiming || t.ischeckFirstClick || !t.slot._grenade || t.slot._grenade->shoot;
}
}  // namespace

void LevelTips::Bind(Binder<LevelTips>& b) {
  b.Field("card", &LevelTips::card);
}

std::vector<LevelTips::Tip> LevelTips::MechanismTips(GameObject* layout) {
  std::vector<Tip> out;
  if (!layout) return out;
  for (const Mechanism& m : Mechanisms())
    if (m.in(layout))
      out.push_back({m.name, std::string("tip.") + m.name, *m.icon ? FindSprite(m.icon) : nullptr});
  return out;
}

void LevelTips::Start() {
  StartCoroutine(ShowWhenLevelShown());
}

Coroutine LevelTips::ShowWhenLevelShown() {
  co_await WaitUntil{[] {
    return MainController::instance && MainController::instance->LevelShown() &&
           ShootScripts::instance && GameObject::FindWithTag(kLayoutTag);
  }};
  MainController* main = MainController::instance;
  if (!main || main->status != MainController::Status::Playing) co_return;
  // The tips teach the pack. A player's own level (a test-play from the editor, one from the
  // map's strip) brings none: its maker placed what it holds.
  if (main->playsPlayerLevel()) co_return;
  // A throw made the moment the level showed (a scripted one) is under way: a tip now would only
  // cover its flight. It shows on a later attempt.
  if (Busy(*ShootScripts::instance)) co_return;
  std::vector<Tip> tips;
  const bool hand = main->level == 1 && !Tips::Seen(kHand);
  if (hand) tips.push_back({kHand, "tip.hand", nullptr});
  for (Tip& t : MechanismTips(GameObject::FindWithTag(kLayoutTag)))
    if (!Tips::Seen(t.name) && static_cast<int>(tips.size()) < kMaxCards + (hand ? 1 : 0))
      tips.push_back(std::move(t));
  if (tips.empty()) co_return;

  if (hand) {
    ShootScripts* thrower = ShootScripts::instance;
    GameObject* o = GameObject::Create("TutorialHand");
    auto* drawing = o->AddComponent<TutorialHand>();
    drawing->pivot = {thrower->startPosition.x, thrower->startPosition.y};
    drawing->baseAim = thrower->angel;
    // Over the level's objects; the HUD still draws over it.
    drawing->sortingLayer = 10;
    m_objects.emplace_back(o);
    m_handShowing = true;
  }
  for (size_t i = 0; i < tips.size(); ++i)
    Show(tips[i], static_cast<int>(i));
  KeepClearOfTopButtons();
  m_showing = std::move(tips);
  m_shownAt = Time::realtimeSinceStartupAsDouble();
  if (MonoUtils::instance) MonoUtils::instance->SetTipShowing(true);
}

void LevelTips::Show(const Tip& tip, int row) {
  GameObject* o = card ? Instantiate(card) : nullptr;
  if (!o) return;
  m_objects.emplace_back(o);
  if (Transform* panel = o->transform()->Find("Panel"))
    if (auto* rect = panel->gameObject()->GetComponent<RectTransform>())
      rect->anchoredPosition.y = kFirstCardTop + kCardStep * static_cast<float>(row);
  if (Transform* icon = o->transform()->Find("Panel/Icon")) {
    if (tip.icon) {
      if (auto* image = icon->gameObject()->GetComponent<Image>()) image->sprite = tip.icon;
    } else {
      icon->gameObject()->SetActive(false);
      // The line takes the icon's room too.
      if (Transform* text = o->transform()->Find("Panel/Text"))
        if (auto* rect = text->gameObject()->GetComponent<RectTransform>()) {
          rect->anchoredPosition.x = 0;
          rect->sizeDelta.x = -40;
        }
    }
  }
  if (Transform* text = o->transform()->Find("Panel/Text"))
    if (auto* label = text->gameObject()->GetComponent<LocalizedText>()) {
      label->key = tip.key;
      label->Apply();
    }
}

void LevelTips::KeepClearOfTopButtons() {
  std::vector<RectTransform*> panels;
  for (Ref<GameObject>& o : m_objects)
    if (o)
      if (Transform* panel = o->transform()->Find("Panel"))
        if (auto* rect = panel->gameObject()->GetComponent<RectTransform>()) panels.push_back(rect);
  if (panels.empty()) return;
  const Rect first = panels.front()->ScreenRect(), last = panels.back()->ScreenRect();
  // On a narrow screen the HUD moves buttons of the top corners down under the bar (the more
  // time button goes under the coins): the cards go below whatever button of the screen's top
  // half they would cover, so every button stays in sight and to hand.
  float down = 0;
  for (Button* button : FindObjectsOfType<Button>()) {
    const RectTransform* rect = button->GetComponent<RectTransform>();
    if (!rect) continue;
    const Rect b = rect->ScreenRect();
    const bool beside = b.xMax() < first.xMin() || b.xMin() > first.xMax();
    if (beside || b.yMin() > Canvas::kReferenceHeight / 2 || b.yMax() < first.yMin() ||
        b.yMin() > last.yMax() + down)
      continue;
    down = std::max(down, b.yMax() + kButtonGap - first.yMin());
  }
  if (down <= 0) return;
  for (RectTransform* rect : panels)
    rect->anchoredPosition.y += down;
}

void LevelTips::LateUpdate() {
  if (m_showing.empty()) return;
  ShootScripts* thrower = ShootScripts::instance;
  const bool touched = Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began;
  // A scripted run aims and throws without touching, within one frame: its throw puts the
  // tips away as a finger's touch would.
  const bool aimed = thrower && Busy(*thrower);
  const bool timedOut =
      !m_handShowing && Time::realtimeSinceStartupAsDouble() - m_shownAt >= kCardSeconds;
  const bool over = MainController::instance &&
                    MainController::instance->status != MainController::Status::Playing;
  if (touched || aimed || timedOut || over) PutAway();
}

void LevelTips::PutAway() {
  for (const Tip& t : m_showing)
    Tips::MarkSeen(t.name);
  CPlayerPrefs::Save();
  for (Ref<GameObject>& o : m_objects)
    if (o) Destroy(o.get());
  m_objects.clear();
  m_showing.clear();
  m_handShowing = false;
  if (MonoUtils::instance) MonoUtils::instance->SetTipShowing(false);
}
