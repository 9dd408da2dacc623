/*
 * Keeps the boosters bar in step with the stored counts and turns a tap into a booster's effect.
 * Labels and buttons both subscribe to onBoosterNumberChanged, pick out their own booster id and
 * redraw from the stored count. OnClick decides what a tap does: it spends an owned booster, opens
 * the shop or takes coins, and Launch then carries out the effect of a booster that was spent or
 * bought. The keyboard aid calls the same OnClick.
 */
#include "level/boosters.h"

#include "feedback/sound.h"
#include "feedback/toast.h"
#include "level/main_controller.h"
#include "platform/core/log.h"
#include "platform/data/localization.h"
#include "platform/render/render_system.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "widgets/dialog.h"

REGISTER_COMPONENT(BoosterNumber);
REGISTER_COMPONENT(FooterBooster);
REGISTER_COMPONENT(AdmobQC);

// --- BoosterNumber -------------------------------------------------------------------------

void BoosterNumber::Refresh() {
  if (auto* label = GetComponent<Text>())
    label->text = Localization::Number(Tossa::Utils::GetBoosterNumber(boosterID));
}

void BoosterNumber::Start() {
  m_subscription =
      Tossa::Utils::onBoosterNumberChanged.Subscribe([ref = Ref<BoosterNumber>(this)](int id) {
        if (ref && id == ref->boosterID) ref->Refresh();
      });
  // Draws the starting count without waiting for a change to be announced.
  Refresh();
}

void BoosterNumber::OnDestroy() {
  Tossa::Utils::onBoosterNumberChanged.Unsubscribe(m_subscription);
}

// --- FooterBooster -------------------------------------------------------------------------

FooterBooster::FooterBooster() {
  RegisterCall("OnClick", [this] { OnClick(); });
}

void FooterBooster::Bind(Binder<FooterBooster>& b) {
  b.Field("boosterNumber", &FooterBooster::boosterNumber);
  b.Field("_icon", &FooterBooster::_icon);
  b.Field("_bgCount", &FooterBooster::_bgCount);
  b.Field("_showCoins", &FooterBooster::_showCoins);
  b.Field("_active", &FooterBooster::_active);
  b.Field("_unactive", &FooterBooster::_unactive);
}

int FooterBooster::boosterID() const {
  // With no label bound, the button acts as booster 0.
  return boosterNumber ? boosterNumber->boosterID : 0;
}

void FooterBooster::Start() {
  CheckItemCount();
  // Boosters bought in the in-level shop change the count while this button waits: its look
  // (price badge or count) follows.
  m_subscription =
      Tossa::Utils::onBoosterNumberChanged.Subscribe([ref = Ref<FooterBooster>(this)](int id) {
        if (ref && id == ref->boosterID()) ref->CheckItemCount();
      });
}

void FooterBooster::OnDestroy() {
  Tossa::Utils::onBoosterNumberChanged.Unsubscribe(m_subscription);
}

void FooterBooster::CheckItemCount() {
  const bool owned = Tossa::Utils::GetBoosterNumber(boosterID()) >= 1;
  // Each list may be short or hold nulls. With one entry only the icon changes, and the count
  // background keeps the sprite it has.
  const auto& look = owned ? _active : _unactive;
  if (_icon && look.size() > 0 && look[0]) _icon->sprite = look[0];
  if (_bgCount && look.size() > 1 && look[1]) _bgCount->sprite = look[1];
  if (_showCoins) _showCoins->SetActive(!owned);
}

void FooterBooster::SetInteractable(bool on) {
  if (auto* button = GetComponent<Button>()) button->interactable = on;
}

// Locks the button for two seconds after a use. Boosters 0 and 1 come through here; booster 2 is
// switched off by OnClick instead, and nothing in this class switches it on again.
Coroutine FooterBooster::_checklai() {
  SetInteractable(false);
  co_await WaitForSeconds{2};
  SetInteractable(true);
}

void FooterBooster::Launch(int id) {
  GrenadeController* registry = GrenadeController::instance;
  switch (id) {
    case 0:
      if (ShootScripts* thrower = ShootScripts::instance) {
        thrower->ShowPath();
        thrower->_isShowPath = true;
      }
      break;
    case 1:
      if (registry) registry->Creator();
      break;
    case 2:
      if (registry) registry->Fly();
      break;
    default:
      break;
  }
}

bool FooterBooster::OpenShop() {
  DialogController* dialogs = DialogController::instance;
  constexpr auto kShop = static_cast<size_t>(DialogType::Shop);
  // The list is indexed by dialog type, so it must be longer than the shop's index and hold an
  // entry there. Otherwise the false result sends OnClick on to the direct purchase with coins.
  if (!dialogs || dialogs->baseDialogs.size() <= kShop || !dialogs->baseDialogs[kShop])
    return false;
  // Over nothing else: with a dialog already in front (a second shop included) the tap does
  // nothing; no shop is even made, since making one stops the level's time.
  if (!dialogs->IsDialogShowing())
    dialogs->ShowDialog(DialogType::Shop, DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
  // True even when another dialog kept the shop from opening: the tap counts as handled, and
  // OnClick does not go on to charge coins.
  return true;
}

void FooterBooster::OnClick() {
  MainController* main = MainController::instance;
  if (main && main->status == MainController::Status::Completed) return;
  const int id = boosterID();
  if (Tossa::Utils::GetBoosterNumber(id) >= 1) {
    if (Sound::instance) Sound::instance->Play(Sound::Others::UseItem, 1);
    // Ids outside 0 to 2 stop here, before any count changes: Launch has no effect for them and
    // BOOSTER_PRICE has no entry.
    if (id < 0 || id > 2) return;
    // The count drops before the look is redrawn. With one booster owned it goes from 1 to 0, so
    // CheckItemCount picks the unowned sprites and shows the price badge.
    Tossa::Utils::ChangeBoosterNumber(id, -1);
    if (id == 2) SetInteractable(false);
    CheckItemCount();
    Launch(id);
    if (id != 2) StartCoroutine(_checklai());
    return;
  }
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  if (id < 0 || id > 2) return;
  if (OpenShop()) return;
  const int price = BOOSTER_PRICE[static_cast<size_t>(id)];
  // A balance equal to the price is enough; only a smaller one is turned down.
  if (CurrencyController::GetBalance() < price) {
    if (Toast::instance)
      Toast::instance->ShowMessage(Localization::Get("boosters.not_enough"), 1, 30);
    return;
  }
  // A bought booster is used at once; the stored count stays 0.
  Launch(id);
  if (id == 2) {
    SetInteractable(false);
  } else {
    StartCoroutine(_checklai());
  }
  // Crediting a negative amount takes the price off the balance.
  CurrencyController::CreditBalance(-price);
}

// --- AdmobQC -------------------------------------------------------------------------------

void AdmobQC::Bind(Binder<AdmobQC>& b) {
  b.Field("pauseImage", &AdmobQC::pauseImage);
  b.Field("itemOverlay", &AdmobQC::itemOverlay);
  b.Field("coinsOverlay", &AdmobQC::coinsOverlay);
  b.Field("boosters", &AdmobQC::boosters);
}

void AdmobQC::Start() {
  if (pauseImage) pauseImage->color.a = 0;
  if (itemOverlay) itemOverlay->SetActive(false);
  if (coinsOverlay) coinsOverlay->SetActive(false);
}

void AdmobQC::Update() {
  // Space flips the image's alpha between 0 and 1 and leaves its object active, unlike the two
  // overlays, which are switched on and off as objects.
  if (Input::GetKeyDown(KeyCode::Space) && pauseImage)
    pauseImage->color.a = pauseImage->color.a > 0.5f ? 0.0f : 1.0f;
  if (Input::GetKeyDown(KeyCode::Tab) && itemOverlay)
    itemOverlay->SetActive(!itemOverlay->activeSelf());
  if (Input::GetKeyDown(KeyCode::H) && coinsOverlay)
    coinsOverlay->SetActive(!coinsOverlay->activeSelf());
  static const KeyCode keys[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3};
  static const char* const lines[] = {"hhihihihih", "hahahahahâ", "hehehehehehe"};
  for (size_t i = 0; i < 3; ++i) {
    if (!Input::GetKeyDown(keys[i])) continue;
    Debug::Log(lines[i]);
    // The keys and log lines are fixed at three, but the scene may bind fewer boosters, so the
    // index is checked before use.
    if (i < boosters.size() && boosters[i]) boosters[i]->OnClick();
  }
}
