#pragma once
// The level map (scene 1): a horizontally scrolling row of fifty level slots. The slot nearest
// the middle is drawn largest and only slots drawn nearly full size take taps; each slot's
// button shows its number and best stars, a locked look, or a video badge on the levels held
// back behind a rewarded video (one in every block of five from level 6, drawn once per
// install). Tapping an open level shows an interstitial and opens the game scene on it.

#include <string>
#include <vector>

#include "level/main_controller.h"
#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/core/unity_event.h"
#include "platform/ui/ui.h"
#include "widgets/my_button.h"

class LevelButton;

/// The map scene's controller.
class MapLevelController : public BaseController {
 public:
  static inline MapLevelController* instance = nullptr;

  /// The scrolling content holding the level slots.
  Ref<RectTransform> content;
  /// The level buttons in level order: a button's level is its place in the list plus 1.
  std::vector<Ref<LevelButton>> levelList;
  /// The highest unlocked level, read when the map wakes.
  int curentLevel = 1;
  /// The video-locked levels have been drawn (a copy of the stored flag).
  bool _mapQC = false;

  static void Bind(Binder<MapLevelController>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Marks one level in each block of five from level 6 (6-10, 11-15, ...) as held behind a
  /// rewarded video, for `levelCount` levels, drawing from the game's seeded random source. A
  /// level the player has already reached is left open: the draw never takes progress back.
  static void DrawVideoLocks(int levelCount);
  /// Puts the slot of button `k` (0-based) at the content's anchor.
  void ScrollTo(int k);

  /// Starts opening a level: true the first time, false once a level is on its way (a second
  /// tap while the interstitial or the fade runs does nothing).
  bool BeginOpening();
  bool opening() const { return m_opening; }

 private:
  bool m_opening = false;
};

/// One level button of the map (on the slot's button object, with a CButton for its look).
class LevelButton : public Component, public MessageReceiver {
 public:
  /// The star row, hidden on a level that cannot be played.
  Ref<GameObject> stars;
  Ref<GameObject> star1;
  Ref<GameObject> star2;
  Ref<GameObject> star3;
  int level = 1;
  Ref<Text> levelText;
  /// The earned-star sprites; entries 0, 1 and 2 are used.
  std::vector<const Sprite*> sprite;

  LevelButton();
  static void Bind(Binder<LevelButton>& b);
  void Start() override;

  /// Reads the level's state and shows it: video badge, locked, or open with its best stars.
  /// A level the game does not ship yet shows locked (no video badge: a video must never
  /// unlock nothing) and says it is coming soon when tapped.
  void CheckAllMap();
  /// Opens the level: interstitial, then the game scene on it.
  void OnClick();
  /// The video badge: a rewarded video lifts the level's video lock.
  void WactchVideo();

  /// True when the game has this level's definition.
  bool shipped() const { return m_shipped; }

 private:
  bool m_shipped = true;
  bool m_videoPending = false;
};

/// Sizes the scroll content's slots by their distance from the middle of the scroll view:
/// full size within `startScale` quarter-widths, `scaleTo` beyond `endScale`, a straight line
/// between. On the scroll view's object.
class ScrollRectChildScale : public Component {
 public:
  float scaleFrom = 1.0f;
  float scaleTo = 0.5f;
  float startScale = 0.5f;
  float endScale = 1.0f;

  static void Bind(Binder<ScrollRectChildScale>& b);
  void Start() override;
  void OnDestroy() override;
  void valueChanged();

  /// The scale of a slot `d` reference pixels from the middle, with `w` the quarter width.
  float ScaleAt(float d, float w) const;

 private:
  ListenerId m_listener = 0;
  Ref<ScrollRect> m_scroll;
};

/// Lets only nearly-full-size slots be tapped: every 0.1 s, a slot scaled above 0.9 has its
/// button working and its idle wobble on, the others neither. A slot's button also has its own
/// state (a locked level stays locked whatever its size).
class SetActiveLevel : public Component {
 public:
  std::vector<Ref<GameObject>> levels;
  static constexpr float kInterval = 0.1f;
  static constexpr float kTappableScale = 0.9f;

  static void Bind(Binder<SetActiveLevel>& b);
  void Start() override;
  void SetActiveLevelList();

 private:
  Coroutine Every();
};

/// Passes the scroll view's drag notifications on to what the layout wires.
class ScrollRectDrag : public Component, public IBeginDragHandler, public IEndDragHandler {
 public:
  UnityEvent<> onBeginDrag;
  UnityEvent<> onEndDrag;

  static void Bind(Binder<ScrollRectDrag>& b);
  void OnBeginDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
};

/// Loads scene `gotoIndex` (the map's Play button opens the game scene on the current level).
class ButtonPlay : public MyButton {
 public:
  int gotoIndex = 2;
  bool useScreenFader = true;

  static void Bind(Binder<ButtonPlay>& b);
  void OnButtonClick() override;
};
