/*
 * Runs the level map, from choosing the levels held behind a video to loading the game scene. The
 * controller publishes itself, draws the video locks and scrolls the row in Awake, so the buttons
 * can use its list and the stored marks from their Start. Scrolling resizes the slots, and a
 * separate timer reads those sizes to decide which buttons react. A tap is checked against the
 * level's state, then against the controller's latch, and the level is stored as current just
 * before the scene loads. The Play button applies the same open rule to the stored current level.
 */
#include "level/level_map.h"

#include <algorithm>
#include <cmath>

#include "bridge/bridge.h"
#include "feedback/toast.h"
#include "level/first_scene.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/data/localization.h"
#include "play/attacks.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/button_lurch_controller.h"
#include "widgets/c_button.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(MapLevelController);
REGISTER_COMPONENT(LevelButton);
REGISTER_COMPONENT(ScrollRectChildScale);
REGISTER_COMPONENT(SetActiveLevel);
REGISTER_COMPONENT(ScrollRectDrag);
REGISTER_COMPONENT(ButtonPlay);

namespace {
// Video locks start with the block 6-10; levels 1-5 are always free.
constexpr int kFirstVideoBlockEnd = 8;
constexpr float kToastSeconds = 1.0f;
constexpr int kToastFontSize = 34;

// Does nothing when no Toast exists, so callers need no check of their own.
void ShowToast(const std::string& message) {
  if (Toast::instance) Toast::instance->ShowMessage(message, kToastSeconds, kToastFontSize);
}

// The centre of an element on screen, reference pixels.
Vector2 ScreenCentre(const RectTransform* rt) {
  // Takes the rectangle's own centre through the element's transform, so the result is the visual
  // middle wherever the pivot sits.
  const Vector2 c = rt->rect().center();
  const Float2 p = rt->LocalToScreen().Apply({c.x, c.y});
  return {p.x, p.y};
}
}  // namespace

// --- MapLevelController ------------------------------------------------------------------------

void MapLevelController::Bind(Binder<MapLevelController>& b) {
  BindBase(b);
  b.Field("content", &MapLevelController::content);
  b.Field("levelList", &MapLevelController::levelList);
}

void MapLevelController::Awake() {
  instance = this;
  BaseController::Awake();
  _mapQC = LevelController::GetCheckQC();
  if (!_mapQC) {
    // The flag goes with the marks: they reach the disk in one save, so the draw happens once.
    _mapQC = true;
    LevelController::SetCheckQC(true);
    DrawVideoLocks(static_cast<int>(levelList.size()));
  }
  curentLevel = LevelController::GetUnlockLevel();
  // The unlocked level can lie past the end of the row: 51 with fifty slots gives index 49, the
  // last one. An empty list gives -1, which ScrollTo refuses.
  ScrollTo(std::min(curentLevel - 1, static_cast<int>(levelList.size()) - 1));
}

void MapLevelController::DrawVideoLocks(int levelCount) {
  const int reached = LevelController::GetUnlockLevel();
  // The loop only acts on numbers one past a block's end, so the first one used is 11, for the
  // block 6-10. With 50 levels the last is 51 (46 is below 50), for 46-50; 56 would need a level
  // 51 and ends the loop.
  for (int i = kFirstVideoBlockEnd; i - 5 < levelCount; ++i) {
    if (i % 5 != 1) continue;
    // The upper end is left out: for i = 11 the draw is from 6 to 10.
    const int level = Random::Range(i - 5, i);
    // A draw that lands on a reached level is not repeated, so that block gets no lock at all.
    // With level 8 reached, drawing 7 leaves 6-10 without a video level.
    if (level <= reached) continue;
    LevelController::SetUnlockLevelQC(level, false);
  }
}

void MapLevelController::ScrollTo(int k) {
  if (!content || k < 0 || k >= static_cast<int>(levelList.size()) ||
      !levelList[static_cast<size_t>(k)])
    return;
  // The list holds the buttons, while the row is laid out by their parents, the slots, so the
  // parent's position is the one to scroll to.
  Transform* slot = levelList[static_cast<size_t>(k)]->transform()->parent();
  auto* slotRect = slot ? slot->gameObject()->GetComponent<RectTransform>() : nullptr;
  if (!slotRect) return;
  // The slot's x in the content's own space: from the content's pivot to the slot's centre.
  const Vector2 contentPivot = content->ScreenPosition();
  const float scale = content->transform()->localScale().x;
  // Screen distance is divided by the content's scale to get the content's own units: 300 pixels
  // at scale 0.5 is 600, and the content moves to -600. A zero scale is replaced by 1 to keep the
  // division valid.
  const float x = (ScreenCentre(slotRect).x - contentPivot.x) / (scale != 0 ? scale : 1);
  content->anchoredPosition = {-x, 0};
}

void MapLevelController::Start() {
  BaseController::Start();
  Debug::Log("current level   " + std::to_string(curentLevel));
}

void MapLevelController::Update() {
  AskToQuitOnBackKey();
}

void MapLevelController::OnDestroy() {
  // Clears the pointer only while it still names this controller, so a map that woke in the
  // meantime keeps its own registration.
  if (instance == this) instance = nullptr;
}

// The latch is not released again: it lasts as long as this controller, and a newly loaded map
// starts with a fresh one.
bool MapLevelController::BeginOpening() {
  if (m_opening) return false;
  m_opening = true;
  return true;
}

// --- LevelButton -------------------------------------------------------------------------------

LevelButton::LevelButton() {
  RegisterCall("OnClick", [this] { OnClick(); });
  RegisterCall("WactchVideo", [this] { WactchVideo(); });
}

void LevelButton::Bind(Binder<LevelButton>& b) {
  b.Field("stars", &LevelButton::stars);
  b.Field("star1", &LevelButton::star1);
  b.Field("star2", &LevelButton::star2);
  b.Field("star3", &LevelButton::star3);
  b.Field("level", &LevelButton::level);
  b.Field("levelText", &LevelButton::levelText);
  b.Field("sprite", &LevelButton::sprite);
}

void LevelButton::Start() {
  CheckAllMap();
}

// Runs at Start and again after a reward, so it first hides the stars and then lets the first
// matching state decide the look: not shipped, video offered, not open, open. The order matters,
// since each earlier case returns before the stars are shown.
void LevelButton::CheckAllMap() {
  if (MapLevelController* map = MapLevelController::instance) {
    const auto& list = map->levelList;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [this](const Ref<LevelButton>& b) { return b.get() == this; });
    // The place in the list wins over the number set in the layout: index 0 becomes level 1. A
    // button that is not in the list, or has no map, keeps its layout number.
    if (it != list.end()) level = static_cast<int>(it - list.begin()) + 1;
  }
  if (levelText) levelText->text = std::to_string(level);
  m_shipped = Attacks::Exists(level);
  CButton* look = GetComponent<CButton>();
  auto setLook = [look](bool active, bool video) {
    if (look) look->SetActiveSprite(active, video);
  };
  if (stars) stars->SetActive(false);
  if (!m_shipped) {
    setLook(false, false);
    // Locked to look at, but a tap still reaches OnClick, which says the level is coming.
    if (auto* button = GetComponent<Button>()) button->interactable = true;
    return;
  }
  // The video badge only where watching opens the level; a level beyond the player's progress
  // looks locked whatever its video mark says.
  if (LevelController::IsVideoOffered(level)) {
    setLook(false, true);
    return;
  }
  if (!LevelController::IsLevelOpen(level)) {
    setLook(false, false);
    return;
  }
  setLook(true, false);
  if (stars) stars->SetActive(true);
  auto show = [this](const Ref<GameObject>& place, size_t spriteIndex) {
    // A place that is not wired, or a sprite list that is too short, leaves the layout's picture
    // as it is.
    if (!place || spriteIndex >= sprite.size()) return;
    if (auto* image = place->GetComponent<Image>()) image->sprite = sprite[spriteIndex];
  };
  // Places not named in the matching case keep the layout's sprite; with no stars earned, that is
  // the whole row.
  switch (LevelController::GetNumStar(level, 0)) {
    case 3:
      show(star1, 0);
      show(star2, 1);
      show(star3, 2);
      break;
    case 2:
      show(star1, 1);
      show(star2, 2);
      break;
    case 1:
      show(star1, 0);
      break;
    default:
      break;
  }
}

void LevelButton::OnClick() {
  if (!m_shipped) {
    ShowToast(Localization::Format("map.coming_soon", level));
    return;
  }
  // The size rule and the button's look normally keep these taps out; a level that is not
  // open never opens, whatever let the tap through.
  if (!LevelController::IsLevelOpen(level)) return;
  MapLevelController* map = MapLevelController::instance;
  // The latch is taken last, after the shipped and open checks, so a refused tap does not use up
  // the map's single opening.
  if (map && !map->BeginOpening()) return;
  // The number is copied because the callback may run after the interstitial, and it must not
  // depend on this button still existing.
  const int chosen = level;
  auto open = [chosen] {
    LevelController::SetCurrentLevel(chosen);
    CUtils::LoadScene(kGameScene, true);
  };
  // Without a bridge there is no ad to wait for, and the level opens at once.
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->ShowIntersitialAd(true, CallbackEvent(open));
  else
    open();
}

void LevelButton::WactchVideo() {
  if (!m_shipped || !LevelController::IsVideoOffered(level) || m_videoPending) return;
  auto* bridge = Tarnix::Bridge::BridgeController::instance;
  const int chosen = level;
  // The callbacks hold a Ref and test it before use, since the button can be destroyed while the
  // video plays.
  Ref<LevelButton> self(this);
  // The reward may come after the map has gone: it is stored whatever, and shown if the button
  // is still there. Granting it twice changes nothing.
  CallbackEvent onRewarded([self, chosen] {
    LevelController::SetUnlockLevelQC(chosen, true);
    CPlayerPrefs::Save();
    if (self) {
      self->m_videoPending = false;
      self->CheckAllMap();
    }
  });
  // Closing the video only allows another try; the unlock comes from the reward callback alone.
  CallbackEvent onClosed([self] {
    if (self) self->m_videoPending = false;
  });
  // Set before the call, so a callback that runs inside ShowRewardedAd can clear it. Set
  // afterwards, it would stay true and block every later tap on the badge.
  m_videoPending = true;
  if (!bridge || !bridge->ShowRewardedAd(onRewarded, onClosed)) {
    m_videoPending = false;
    ShowToast(Localization::Get("map.no_video"));
  }
}

// --- ScrollRectChildScale ----------------------------------------------------------------------

void ScrollRectChildScale::Bind(Binder<ScrollRectChildScale>& b) {
  b.Field("scaleTo", &ScrollRectChildScale::scaleTo);
  b.Field("startScale", &ScrollRectChildScale::startScale);
  b.Field("endScale", &ScrollRectChildScale::endScale);
}

void ScrollRectChildScale::Start() {
  m_scroll = GetComponent<ScrollRect>();
  if (m_scroll)
    m_listener = m_scroll->onValueChanged.AddListener([this](Vector2) { valueChanged(); });
  // Sizes the row once at the start, as the listener only hears of later scrolling.
  valueChanged();
}

void ScrollRectChildScale::OnDestroy() {
  // The listener captures this component, so it must be removed before the component goes; an id
  // of 0 means none was added.
  if (m_scroll && m_listener) m_scroll->onValueChanged.RemoveListener(m_listener);
  m_listener = 0;
}

// With w = 200 and the default fields, a slot 150 away has r = 0.75, halfway between 0.5 and 1,
// and gets 1 + 0.5 * (0.5 - 1) = 0.75. The two early returns also cover equal startScale and
// endScale, so the last line never divides by zero for them.
float ScrollRectChildScale::ScaleAt(float d, float w) const {
  if (w <= 0) return scaleFrom;
  const float r = d / w;
  if (r <= startScale) return scaleFrom;
  if (r >= endScale) return scaleTo;
  return scaleFrom + (d - startScale * w) / ((endScale - startScale) * w) * (scaleTo - scaleFrom);
}

void ScrollRectChildScale::valueChanged() {
  auto* view = GetComponent<RectTransform>();
  if (!m_scroll || !view || !m_scroll->content) return;
  const float mid = ScreenCentre(view).x;
  // The unit of distance is a quarter of the view's width: in a view 800 wide, w is 200.
  const float w = view->ScreenRect().width * 0.25f;
  Transform* content = m_scroll->content->transform();
  for (int i = 0; i < content->childCount(); ++i) {
    Transform* child = content->GetChild(i);
    auto* rt = child->gameObject()->GetComponent<RectTransform>();
    if (!rt) continue;
    const float s = ScaleAt(std::fabs(mid - ScreenCentre(rt).x), w);
    child->SetLocalScale({s, s, s});
  }
}

// --- SetActiveLevel ----------------------------------------------------------------------------

void SetActiveLevel::Bind(Binder<SetActiveLevel>& b) {
  b.Field("levels", &SetActiveLevel::levels);
}

void SetActiveLevel::Start() {
  StartCoroutine(Every());
}

Coroutine SetActiveLevel::Every() {
  while (true) {
    // The wait comes first, so for the first interval the buttons stay as the layout and their own
    // Start left them.
    co_await WaitForSeconds{kInterval};
    SetActiveLevelList();
  }
}

void SetActiveLevel::SetActiveLevelList() {
  for (auto& slot : levels) {
    if (!slot) continue;
    // With ScrollRectChildScale's default fields the size passes 0.9 while the slot's centre is
    // within 0.6 quarter-widths of the middle. Exactly 0.9 does not count.
    const bool tappable = slot->transform()->localScale().x > kTappableScale;
    // The button's own `interactable` is the level's state (CButton); the size rule works on
    // the component, so neither undoes the other.
    for (Button* button : slot->GetComponentsInChildren<Button>(true))
      static_cast<Component*>(button)->SetEnabled(tappable);
    for (ButtonLurchController* lurch : slot->GetComponentsInChildren<ButtonLurchController>(true))
      lurch->canLurch = tappable;
  }
}

// --- ScrollRectDrag ----------------------------------------------------------------------------

void ScrollRectDrag::Bind(Binder<ScrollRectDrag>& b) {
  b.Field("onBeginDrag", &ScrollRectDrag::onBeginDrag);
  b.Field("onEndDrag", &ScrollRectDrag::onEndDrag);
}

void ScrollRectDrag::OnBeginDrag(PointerEventData&) {
  onBeginDrag.Invoke();
}

void ScrollRectDrag::OnEndDrag(PointerEventData&) {
  onEndDrag.Invoke();
}

// --- ButtonPlay --------------------------------------------------------------------------------

void ButtonPlay::Bind(Binder<ButtonPlay>& b) {
  b.template Inherit<MyButton>();
  b.Field("gotoIndex", &ButtonPlay::gotoIndex);
  b.Field("useScreenFader", &ButtonPlay::useScreenFader);
}

void ButtonPlay::OnButtonClick() {
  MyButton::OnButtonClick();
  // Only the game scene depends on a level; any other target loads without these checks.
  if (gotoIndex == kGameScene) {
    // PLAY opens the current level only by the rule every way into a level follows: a level
    // the game does not ship, or one not open, stays shut and says why.
    const int level = LevelController::GetCurrentLevel();
    if (!Attacks::Exists(level)) {
      ShowToast(Localization::Format("map.coming_soon", level));
      return;
    }
    if (!LevelController::IsLevelOpen(level)) {
      ShowToast(Localization::Format(
          LevelController::IsVideoOffered(level) ? "map.video_locked" : "map.locked", level));
      return;
    }
  }
  CUtils::LoadScene(gotoIndex, useScreenFader);
}
