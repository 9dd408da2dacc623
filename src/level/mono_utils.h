#pragma once
// The game scene's HUD owner and registry: the level clock, the grenade kinds and buttons, and
// the templates and sprites the gameplay uses (effects, magnet, rocket, coin, popups).

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/data/localization.h"
#include "play/play_hud.h"
#include "widgets/rewarded_offer.h"

class Text;

class MonoUtils : public Component, public MessageReceiver, public PlayHud {
 public:
  MonoUtils();
  static inline MonoUtils* instance = nullptr;

  /// Whole seconds left on the clock, truncated toward zero from `_time`.
  int time = 180;
  /// Seconds left on the clock (game time); it stops at 0.
  float _time = 180;
  /// The clock runs.
  bool isTime = false;
  Ref<Text> timeText;
  /// Shows which level is being played ("Level 12"), under the clock.
  Ref<Text> levelText;
  Ref<GameObject> _btnWatchVid;
  static void Bind(Binder<MonoUtils>& b);

  /// One clock tick (the thrower calls it every physics step).
  void showTime() override;
  /// "{0:D2}:{1:D2}" of the minutes and seconds of `time`, each with the sign of `time`.
  static std::string secondsToString(int time);
  int GetTime() const { return time; }
  /// Seconds of game time the clock has run this attempt: the time the attempt took, whatever
  /// the video added to the clock.
  float GetElapsed() const { return m_elapsed; }
  bool GetIsTime() const { return isTime; }
  void SetIsTime(bool value) { isTime = value; }
  /// While a first-time tip is on screen the clock stands still, whatever isTime says (the
  /// player loses no second reading it), and a touch that goes down is the tip's.
  void SetTipShowing(bool showing) { m_tipShowing = showing; }
  bool TipShowing() const override { return m_tipShowing; }
  /// Dims the clock label while the player aims, and restores it.
  void AlphaTimeChange() override;
  void AlphaTimeDefault() override;
  /// A grenade kind ran out: true for the level kind, false for the hero kind.
  void FinishGame(bool levelKind) override;
  /// Highlights the selection frame of button 0 (`first`) or 1.
  void GrenadeSelect(bool first);
  /// A grenade button was tapped: 0 the level kind, 1 the hero kind.
  void ShootingClick(int value);
  /// The more-time button: a rewarded video for 60 more seconds, once per attempt.
  void WatchVideo();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  /// The more-time video: one at a time, paid once.
  RewardedOffer m_video;
  void SetClockAlpha(float alpha);
  void SelectKind(bool level);
  /// Writes the clock's text when the seconds it shows (or the language) changed.
  void ShowClock();

  float m_elapsed = 0;
  int m_shownTime = -1;
  SystemLanguage m_shownLanguage{};
  bool m_tipShowing = false;
};
