/*
 * Sets up display and storage, loads a scene in the background behind a progress bar and answers
 * the back key. Loading splits its work: the LoadAsync coroutine watches the operation and decides
 * when the new scene may activate, while Update moves the drawn bar towards the progress. The two
 * share m_op, m_shown and m_releasing. DevelopmentOnly stands apart and changes saved data at
 * start, in builds that have its switches.
 */
#include "level/first_scene.h"

#include <algorithm>
#include <cmath>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "state/currency.h"
#include "state/records_ahead.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/dialog.h"
#include "widgets/screen_fader.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(Loading);
REGISTER_COMPONENT(FirstSceneController);
REGISTER_COMPONENT(DevelopmentOnly);

namespace {
constexpr float kHeldProgress = 0.9f;
}  // namespace

// --- Loading -----------------------------------------------------------------------------------

Loading::Loading() {
  // The call delivers a float, which is cut to a whole scene number.
  RegisterFloatCall("LoadLevel", [this](float scene) { LoadLevel(static_cast<int>(scene)); });
}

void Loading::Bind(Binder<Loading>& b) {
  b.Field("bar", &Loading::bar);
  b.Field("percent", &Loading::percent);
}

void Loading::Start() {
  LoadAsyncGame(kMenuScene);
}

void Loading::LoadLevel(int scene) {
  LoadAsyncGame(scene);
}

void Loading::LoadAsyncGame(int scene) {
  StartCoroutine(LoadAsync(scene));
}

Coroutine Loading::LoadAsync(int scene) {
  RecordsAhead::ForScene(scene);
  m_op = SceneManager::LoadSceneAsync(scene);
  // With no operation the coroutine ends, and Update stays idle because it tests m_op too.
  if (!m_op) co_return;
  // Set before the first wait, so that the new scene cannot take over until the release below.
  m_op->allowSceneActivation = false;
  // The bar starts where the load already is, so the first frame drawn shows it under way.
  m_shown = std::max(m_shown, m_op->progress);
  ShowBar();
  while (!m_op->isDone) {
    // The m_releasing test lets this run once; without it each further frame of waiting would
    // start another fade.
    if (m_op->progress >= kHeldProgress && !m_releasing) {
      m_releasing = true;
      // The fade's callback holds the operation weakly: it does not keep it alive, and does
      // nothing if it is gone by the time the fade ends.
      std::weak_ptr<AsyncOperation> op = m_op;
      auto release = [op] {
        if (auto o = op.lock()) o->allowSceneActivation = true;
      };
      if (ScreenFader::instance)
        ScreenFader::instance->FadeOut(release);
      else
        release();
    }
    co_await NextFrame{};
  }
}

void Loading::Update() {
  if (!m_op) return;
  // The load's 0.9 means ready; the rest of the bar fills while the screen fades out. The bar
  // never goes back and moves at a steady pace however the load jumps.
  const float target = m_releasing ? 1.0f : std::min(m_op->progress, kHeldProgress);
  // At 60 frames a second one step is at most 3 / 60 = 0.05, so a load that jumps from 0.2 to 0.9
  // takes about 14 frames to show. The outer max keeps the bar in place if the target falls below
  // it.
  m_shown = std::max(m_shown, std::min(target, m_shown + kBarSpeed * Time::unscaledDeltaTime()));
  ShowBar();
}

void Loading::ShowBar() {
  if (bar) {
    bar->fillAmount = m_shown;
    // A plain image grows from the left instead, keeping its rounded ends whole.
    if (bar->type == ImageType::Simple)
      if (auto* rt = bar->GetComponent<RectTransform>()) rt->anchorMax.x = m_shown;
  }
  if (percent)
    percent->text = Localization::Format(
        "loading.percent", Localization::Number(static_cast<int>(std::lround(m_shown * 100))));
}

// --- FirstSceneController ----------------------------------------------------------------------

int FirstSceneController::ResolutionWidth(int width, int height) {
  // Without a usable height there is no aspect ratio, so the width is returned unchanged.
  if (height <= 0) return width;
  // The cast comes before the division: in integers 2400 / 1080 would be cut to 2 and give 1440,
  // not 1600.
  return static_cast<int>(std::lround(static_cast<double>(width) / height * kHeight));
}

void FirstSceneController::Awake() {
  instance = this;
  Application::SetTargetFrameRate(kFrameRate);
  Screen::SetResolution(ResolutionWidth(Screen::width(), Screen::height()), kHeight, true);
  CPlayerPrefs::useRijndael(true);
  if (!CUtils::IsGameInitialzied()) CUtils::SetInitGame();
  CUtils::SetAndroidVersion(kAndroidVersion);
  CUtils::SetIOSVersion(kIOSVersion);
  CUtils::SetWindowsPhoneVersion(kWindowsPhoneVersion);
}

void FirstSceneController::Update() {
  AskToQuitOnBackKey();
}

void FirstSceneController::OnDestroy() {
  // Leaves the pointer alone if another controller has replaced this one.
  if (instance == this) instance = nullptr;
}

void AskToQuitOnBackKey() {
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  DialogController* dialogs = DialogController::instance;
  if (!dialogs || !QuitGame::instance) return;
  if (dialogs->IsDialogShowing(DialogType::QuitGame)) return;
  // A dialog on screen takes the press (it closes); the press is one action.
  if (dialogs->IsDialogShowing() || !dialogs->TakeBackKey()) return;
  QuitGame::instance->ShowConfirmDialog();
}

// --- DevelopmentOnly ---------------------------------------------------------------------------

void DevelopmentOnly::Bind(Binder<DevelopmentOnly>& b) {
  b.Field("setCoin", &DevelopmentOnly::setCoin);
  b.Field("Coins", &DevelopmentOnly::Coins);
  b.Field("clearAllPrefs", &DevelopmentOnly::clearAllPrefs);
}

void DevelopmentOnly::Start() {
  // A field set in the scene and a setting count alike: either one turns a switch on, and a
  // setting of false does not override the field.
  const bool coins = setCoin || Settings::GetBool("dev.setCoin");
  const bool clear = clearAllPrefs || Settings::GetBool("dev.clearAllPrefs");
  if (!kBuiltIn) {
    if (coins || clear)
      Debug::LogWarning(
          "DEV: this build has no development switches; dev.setCoin and "
          "dev.clearAllPrefs do nothing");
    return;
  }
  if (coins) {
    const int64_t amount = Settings::Has("dev.coins") ? Settings::GetInt("dev.coins") : Coins;
    // Both ends of the range are accepted. The check is made on the 64-bit value, before the cast
    // to int, so an amount that is too large is refused and not cut down to some other number.
    if (amount < 0 || amount > CurrencyController::kMaxBalance) {
      Debug::LogError("DEV: dev.coins " + std::to_string(amount) + " is not a balance (0 to " +
                      std::to_string(CurrencyController::kMaxBalance) + "); the coins are kept");
    } else {
      Debug::Log("DEV: coin balance set to " + std::to_string(amount));
      CurrencyController::SetBalance(static_cast<int>(amount));
    }
  }
  if (clear) {
    Debug::Log("DEV: every saved entry deleted");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
  }
}
