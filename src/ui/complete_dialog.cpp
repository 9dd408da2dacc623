#include "ui/complete_dialog.h"

#include <algorithm>
#include <cmath>

#include "bridge/bridge.h"
#include "feedback/sound.h"
#include "feedback/toast.h"
#include "level/mono_utils.h"
#include "level/player_play.h"
#include "platform/anim/animator.h"
#include "platform/anim/skeleton_graphic.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"
#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/coin_take_controller.h"
#include "widgets/localized_text.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(CompleteDialog);

namespace {
constexpr int kLastLevel = kShippedLevels;

// Drops the fraction and turns zero or negative amounts into 0. Owing and crediting both round
// through here, so 12.7 is owed as 12 and counted in as 12.
int Whole(float amount) {
  return amount > 0 ? static_cast<int>(amount) : 0;
}

// The order is not numeric: 2 gives character_04 and 3 gives character_03. An unknown id gives
// null, and Start then leaves the skin as it is.
const char* SkinFor(int character) {
  switch (character) {
    case 0:
      return "character_01";
    case 1:
      return "character_02";
    case 2:
      return "character_04";
    case 3:
      return "character_03";
    default:
      return nullptr;
  }
}
}  // namespace

CompleteDialog::CompleteDialog() {
  RegisterCall("MenuClick", [this] { MenuClick(); });
  RegisterCall("WatchVideoX2", [this] { WatchVideoX2(); });
  RegisterCall("ShopClick", [this] { ShopClick(); });
}

void CompleteDialog::Bind(Binder<CompleteDialog>& b) {
  b.template Inherit<Dialog>();
  b.Field("skeletonAnimation", &CompleteDialog::skeletonAnimation);
  b.Field("starsAnim", &CompleteDialog::starsAnim);
  b.Field("scoreAnim", &CompleteDialog::scoreAnim);
  b.Field("coinsPos", &CompleteDialog::coinsPos);
  b.Field("scoreText", &CompleteDialog::scoreText);
  b.Field("_objectDestroy", &CompleteDialog::_objectDestroy);
  b.Field("_GrenadeCount", &CompleteDialog::_GrenadeCount);
  b.Field("_time", &CompleteDialog::_time);
  b.Field("complete", &CompleteDialog::complete);
  b.Field("fail", &CompleteDialog::fail);
  b.Field("_BGSprite", &CompleteDialog::_BGSprite);
  b.Field("_spriteBG", &CompleteDialog::_spriteBG);
  b.Field("starHidden", &CompleteDialog::starHidden);
  b.Field("_coinX2", &CompleteDialog::_coinX2);
  b.Field("_x2", &CompleteDialog::_x2);
  b.Field("videoButton", &CompleteDialog::videoButton);
  b.Field("coinTemplate", &CompleteDialog::coinTemplate);
  b.Field("shakeAmount", &CompleteDialog::shakeAmount);
  b.Field("shakeDuration", &CompleteDialog::shakeDuration);
  b.Field("pixelsPerUnit", &CompleteDialog::pixelsPerUnit);
  b.Field("numStars", &CompleteDialog::numStars);
  b.Field("score", &CompleteDialog::score);
  b.Field("isWin", &CompleteDialog::isWin);
}

void CompleteDialog::Awake() {
  instance = this;
  CoinTakeController::dialog = this;
  if (skeletonAnimation) skeleton = &skeletonAnimation->skeleton();
}

void CompleteDialog::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (CoinTakeController::dialog == this) CoinTakeController::dialog = nullptr;
  // The player left (next level, menu, replay, quitting) before the count-up was over: what was
  // promised arrives now.
  CurrencyController::SettleOwed();
}

void CompleteDialog::Start() {
  Debug::Log("Win");
  DrawRewards();
  currentlevel = LevelController::GetCurrentLevel();
  coins = 0;
  if (isWin && !PlayerPlay::Current()) DecideReward();
  if (PlayerPlay::Current()) ShowForPlayerLevel();

  ShootScripts* thrower = ShootScripts::instance;
  if (_objectDestroy && thrower)
    _objectDestroy->text = Localization::Number(thrower->_eliminateDestroy);
  if (_GrenadeCount && thrower) _GrenadeCount->text = Localization::Number(thrower->_GrenadeCount);
  // The time the attempt really took (a video's extra minute is not time spent).
  if (_time && MonoUtils::instance)
    _time->text = MonoUtils::secondsToString(
        static_cast<int>(std::ceil(MonoUtils::instance->GetElapsed() - 1e-3f)));

  if (const char* skin = SkinFor(PlayerPlay::CharacterID()); skin && skeleton)
    skeleton->SetSkin(skin);

  if (_BGSprite && _spriteBG.size() >= 2) _BGSprite->sprite = _spriteBG[isWin ? 0 : 1];
  if (complete) complete->SetActive(isWin);
  if (fail) fail->SetActive(!isWin);
  if (videoButton) videoButton->interactable = false;

  if (isWin) {
    if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "win", true);
    if (_coinX2) _coinX2->text = "";
    if (complete) {
      const float px = shakeAmount * pixelsPerUnit;
      Tween::ShakePosition(complete.get(), {px, px, px}, shakeDuration, {.isLocal = true});
    }
    if (MonoUtils::instance && MonoUtils::instance->_effecVictory)
      Spawn(MonoUtils::instance->_effecVictory, gameObject());
    StartCoroutine(StarAnimation());
    StartCoroutine(ScoreAnimation());
    if (!PlayerPlay::Current()) StartCoroutine(ShowRate());
  } else {
    if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "lose", true);
  }

  if (_x2) {
    // 1 star: four times the reward, 2 stars three times, 3 stars twice; the layout's own
    // label, for any other count, says twice.
    const int times = numStars >= 1 && numStars <= 3 ? 5 - numStars : 2;
    _x2->text = Localization::Format("complete.prize", Localization::Number(times));
  }
}

void CompleteDialog::ShowForPlayerLevel() {
  // What has no meaning on a player's own level goes: the coins and their prize video (it pays
  // nothing), the next level of the game, the shop. Menu leads back where the level came from,
  // and says so when that is the editor.
  static const char* const kHidden[] = {"Window/Complete/Reward", "Window/Complete/Video",
                                        "Window/Complete/Next",   "Window/Complete/Shop",
                                        "Window/Complete/Share",  "Window/Fail/Shop"};
  for (const char* path : kHidden)
    if (Transform* t = transform()->Find(path)) t->gameObject()->SetActive(false);
  if (PlayerPlay::Current()->returnScene != kEditorScene) return;
  for (const char* path : {"Window/Complete/Menu/Label", "Window/Fail/Menu/Label"})
    if (Transform* t = transform()->Find(path))
      if (auto* label = t->gameObject()->GetComponent<LocalizedText>()) {
        label->key = "complete.to_editor";
        label->Apply();
      }
}

void CompleteDialog::Spawn(const Template* effect, GameObject* at) {
  if (!effect || !at) return;
  // Effects are interface objects: as children of their anchor they draw in this dialog.
  Instantiate(effect, at->transform(), false);
}

void CompleteDialog::playStartSound() {
  if (Sound::instance) Sound::instance->PlayStar(Sound::Others::Star, 1);
}

Coroutine CompleteDialog::StarAnimation() {
  ++m_busy;
  co_await WaitForSecondsRealtime{0.7f};
  static const char* const kTriggers[] = {"one", "two", "three"};
  if (starsAnim && numStars != 0) starsAnim->SetTrigger(kTriggers[std::clamp(numStars, 1, 3) - 1]);
  if (!PlayerPlay::Current()) PlusCoins();
  const Template* effect = MonoUtils::instance ? MonoUtils::instance->_effectStar : nullptr;
  auto pop = [this, effect](int i) {
    if (i < static_cast<int>(starHidden.size()))
      Spawn(effect, starHidden[static_cast<size_t>(i)].get());
    playStartSound();
  };
  // The second star half a second after the first, the third 1.1 s after the second.
  static const float kGaps[] = {0, 0.5f, 1.1f};
  const int shown = numStars >= 1 && numStars <= 3 ? numStars : 0;
  if (shown > 0) pop(0);
  for (int i = 1; i < shown; ++i) {
    co_await WaitForSecondsRealtime{kGaps[i]};
    pop(i);
  }
  --m_busy;
}

// A first win pays in full. On a replay with a best of 2, three stars pay all of r3, while two
// stars with r2 at 200 pay 20. A best other than 2 or 3 counts as 1, so a one-star replay pays a
// tenth.
float CompleteDialog::RewardFor(int stars, bool played, int best, float r1, float r2, float r3) {
  if (stars < 1 || stars > 3) return 0;
  const float full = stars == 1 ? r1 : stars == 2 ? r2 : r3;
  if (!played) return full;
  // A replay pays a tenth, except for beating the best star count so far.
  const bool better = stars > (best == 2 || best == 3 ? best : 1);
  return better ? full : full * 0.1f;
}

void CompleteDialog::SetResult(const AttemptResult& result) {
  numStars = result.numStars;
  score = result.score;
  isWin = result.isWin;
  // A player's own level pays nothing and keeps its stars itself (the game scene stored them).
  if (PlayerPlay::Current()) return;
  // A win's stars, played mark and coins are the player's the moment the attempt completes:
  // decided and saved now, before the dialog has shown a frame, so a player who quits at once
  // (or a game killed then) keeps them all.
  if (isWin) DecideReward();
}

void CompleteDialog::DrawRewards() {
  if (m_rewardsDrawn) return;
  m_rewardsDrawn = true;
  _coinsVsStar1 = static_cast<float>(Random::Range(kReward1Min, kReward1Max + 1));
  _coinsVsStar2 = static_cast<float>(Random::Range(kReward2Min, kReward2Max + 1));
  _coinsVsStar3 = static_cast<float>(Random::Range(kReward3Min, kReward3Max + 1));
}

void CompleteDialog::DecideReward() {
  if (m_rewardDecided) return;
  m_rewardDecided = true;
  DrawRewards();
  currentlevel = LevelController::GetCurrentLevel();
  const bool played = LevelController::GetLevelPlayed(currentlevel);
  const int best = LevelController::GetNumStar(currentlevel, 0);
  const float amount =
      RewardFor(numStars, played, best, _coinsVsStar1, _coinsVsStar2, _coinsVsStar3);
  if (!played) LevelController::SetLevelPlayed(currentlevel, true);
  LevelController::SetNumStar(currentlevel, numStars);
  if (amount > 0) _coins = amount;
  // The played mark, the stars and the promise of the coins reach the disk in one save; the
  // coin that flies later only shows them arriving.
  CurrencyController::Owe(Whole(amount));
  CPlayerPrefs::Save();
}

void CompleteDialog::PlusCoins() {
  // Shown, not decided, here: the reward was stored when the attempt completed.
  if (m_rewardShown) return;
  m_rewardShown = true;
  DecideReward();
  if (_coins > 0) {
    static const float kWaits[] = {0.25f, 1.0f, 1.35f};
    PlusCoinWithStar(_coins, kWaits[numStars - 1]);
  }
  ShowX2Coins(_coins);
}

void CompleteDialog::PlusCoinWithStar(float amount, float wait) {
  coins = amount;
  StartCoroutine(InstantiateCoinADD(wait, 0, amount));
}

void CompleteDialog::ShowX2Coins(float reward) {
  if (numStars == 1) coinsPlus = 3 * reward;
  if (numStars == 2) coinsPlus = 2 * reward;
  if (numStars == 3) coinsPlus = reward;
  m_shared->bonus = coinsPlus;
  if (_coinX2)
    _coinX2->text = Localization::Format("complete.bonus",
                                         Localization::Number(std::floor(coinsPlus), "#,##0.##"));
  if (videoButton) videoButton->interactable = Whole(coinsPlus) > 0;
}

Coroutine CompleteDialog::InstantiateCoinADD(float wait, int anchor, float amount) {
  ++m_busy;
  co_await WaitForSecondsRealtime{wait + 1};
  const Template* coin = MonoUtils::instance && MonoUtils::instance->coinAdd
                             ? MonoUtils::instance->coinAdd
                             : coinTemplate;
  GameObject* at = anchor < static_cast<int>(coinsPos.size())
                       ? coinsPos[static_cast<size_t>(anchor)].get()
                       : nullptr;
  Vector2 point{Canvas::referenceWidth() / 2, Canvas::kReferenceHeight / 2};
  if (at)
    if (auto* rect = at->GetComponent<RectTransform>()) point = rect->ScreenPosition();
  if (CoinTakeController* flying = CoinTakeController::Spawn(coin, point)) {
    flying->Carry(amount);
  } else {
    // No coin to fly: the promised amount still arrives.
    PlusCoin(0, amount);
  }
  // The coin starts its count-up when it first runs, next frame.
  co_await NextFrame{};
  --m_busy;
}

void CompleteDialog::PlusCoin(float delay, float amount) {
  StartCoroutine(AddCoins(delay, amount));
}

Coroutine CompleteDialog::AddCoins(float delay, float amount) {
  ++m_busy;
  co_await CurrencyController::CountIn(delay, Whole(amount));
  --m_busy;
}

Coroutine CompleteDialog::ScoreAnimation() {
  ++m_busy;
  co_await WaitForSecondsRealtime{0.4f};
  // Scores below 52 would make no progress in 52 steps: they count one point at a time.
  const int step = std::max(1, score / 52);
  int counter = 0;
  while (counter < score) {
    // The cap makes the last number exact: a score of 1000 counts by 19, reaches 988 after 52
    // steps and shows 1000 on the next.
    counter = std::min(counter + step, score);
    if (scoreText) scoreText->text = std::to_string(counter);
    co_await WaitForSecondsRealtime{0.03f};
  }
  if (scoreAnim) scoreAnim->SetTrigger("animate");
  --m_busy;
}

Coroutine CompleteDialog::ShowRate() {
  ++m_busy;
  co_await WaitForSecondsRealtime{1};
  // Levels 10, 20, 30 and so on qualify. The lower bound excludes level 0, which would pass the
  // remainder test.
  const bool milestone = currentlevel >= 10 && currentlevel % 10 == 0;
  const double since = CUtils::GetCurrentTime() - Tossa::Utils::GetAskRateTime();
  if (!CUtils::IsGameRated() && milestone && since > kAskRateAgain && DialogController::instance) {
    DialogController* dialogs = DialogController::instance;
    dialogs->ShowDialog(dialogs->GetDialog(DialogType::Rate), DialogShow::NOT_REPLACE_CURRENT);
  }
  --m_busy;
}

void CompleteDialog::WatchVideoX2() {
  // One bonus per win: once a video has paid, the button is gone and nothing starts another.
  if (m_bonusPaid) return;
  Ref<CompleteDialog> self(this);
  std::shared_ptr<Shared> shared = m_shared;
  m_video.Show([self, shared] {
    if (self) {
      self->OnBonusGranted();
    } else {
      // The dialog is gone (the player left while the video played): pay it straight in.
      CurrencyController::CreditBalance(Whole(shared->bonus));
    }
  });
}

void CompleteDialog::OnBonusGranted() {
  if (m_bonusPaid) return;
  m_bonusPaid = true;
  // The prize of one win is multiplied once.
  if (videoButton) videoButton->gameObject()->SetActive(false);
  coins = coinsPlus;
  CurrencyController::Owe(Whole(coinsPlus));
  StartCoroutine(InstantiateCoinADD(0.5f, 1, coinsPlus));
}

bool CompleteDialog::IsSettled() const {
  return m_busy == 0 && !m_video.showing() && FindObjectOfType<CoinTakeController>() == nullptr;
}

void CompleteDialog::MenuClick() {
  // Menu and Shop share this flag and it is not reset, so a second tap on either cannot start
  // another scene load.
  if (m_leaving) return;
  m_leaving = true;
  Ref<CompleteDialog> self(this);
  // With a bridge, this runs as the ad's callback, by which time the dialog may be gone, so it
  // goes through a Ref. Without one it is called directly.
  auto go = [self] {
    if (self) self->GotoMenu();
  };
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->ShowIntersitialAd(true, CallbackEvent(go));
  else
    go();
}

void CompleteDialog::MoveLevelOn() {
  if (currentlevel < kLastLevel + 1) {
    LevelController::SetCurrentLevel(currentlevel + 1);
    // The unlock is only ever raised here: replaying level 3 with 20 unlocked makes 4 current and
    // leaves 20.
    if (currentlevel + 1 > LevelController::GetUnlockLevel())
      LevelController::SetUnlockLevel(currentlevel + 1);
  } else {
    LevelController::SetCurrentLevel(kLastLevel);
    LevelController::SetUnlockLevel(kLastLevel);
  }
  CPlayerPrefs::Save();
}

void CompleteDialog::ShopClick() {
  if (m_leaving || PlayerPlay::Current()) return;
  m_leaving = true;
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  // The shop is a way to the map: the level moves on as Menu moves it, so a won level's unlock
  // is not lost to the visit, and the shop's back button returns to the map.
  MoveLevelOn();
  LevelController::SetSceneCurrent(kMenuScene);
  CPlayerPrefs::Save();
  Close();
  CUtils::LoadScene(kShopScene, true);
  Time::SetTimeScale(1);
}

void CompleteDialog::GotoMenu() {
  if (PlayerPlay::Current()) {
    // Back to where the player level was opened from; the game's own levels do not move on.
    Close();
    PlayerPlay::Leave();
    Time::SetTimeScale(1);
    return;
  }
  MoveLevelOn();
  Close();
  CUtils::LoadScene(kMenuScene, true);
  Time::SetTimeScale(1);
}
