/*
 * Sells characters, boosters and coin packs, and counts coin rewards into the balance label. Taps
 * arrive as named float calls, and each purchase handler checks the id, and any price in coins,
 * before it changes stored state. The two components and the shared services reach each other
 * through static instance pointers, which are tested for null before use. Coin rewards follow one
 * chain: InstantiateCoinADD spawns a coin, PlusCoin starts AddCoins, and AddCoins divides each
 * step between m_held and the coins owed for a video. m_busy counts the coroutines still at work
 * in that chain, and IsSettled reads it.
 */
#include "ui/shop_controller.h"

#include <algorithm>
#include <memory>

#include "bridge/bridge.h"
#include "feedback/sound.h"
#include "feedback/toast.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"
#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "state/coin_packs.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/dialog.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(ShopController);
REGISTER_COMPONENT(TabBehaviour);

namespace {
// The idle shake, in reference pixels: a hundredth of a world unit would not be seen on a card.
constexpr float kShakePixels = 4.f;
// Channels are 0 to 255 values divided by 255, so 174 becomes about 0.68. ColorTimeChange sets
// this colour and ends on kRestColor, not on whatever colour the image had before.
constexpr Color kFlashColor{174 / 255.f, 167 / 255.f, 167 / 255.f, 1};
constexpr Color kRestColor{1, 1, 225 / 255.f, 1};

void PlayClick() {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
}

// An index past the end and an empty reference are both ignored, so card lists of different
// lengths can be walked with one index. A negative int cast to size_t becomes huge and fails the
// same test.
void SetShown(const std::vector<Ref<GameObject>>& list, size_t i, bool shown) {
  if (i < list.size())
    if (GameObject* o = list[i].get()) o->SetActive(shown);
}

// Gives null both for an index out of range and for an empty reference, so callers need a single
// test.
GameObject* At(const std::vector<Ref<GameObject>>& list, size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}

// Drops the fraction and turns negative amounts into 0: 499.9 gives 499, -3 gives 0.
int Whole(float amount) {
  return static_cast<int>(std::max(0.f, amount));
}
}  // namespace

// --- ShopController ------------------------------------------------------------------------------

std::array<int, 3> ShopController::BoosterContents(int item) {
  return BoosterCatalogue::Contents(item);
}

ShopController::ShopController() {
  // The string is the name the call is registered under, so renaming the method does not rename
  // the call. The id comes as a float and the cast cuts it toward zero.
  RegisterFloatCall("OnBuyCharacterClick",
                    [this](float id) { OnBuyCharacterClick(static_cast<int>(id)); });
  RegisterFloatCall("OnBuyBoosterClick",
                    [this](float id) { OnBuyBoosterClick(static_cast<int>(id)); });
  RegisterFloatCall("OnBuyRubyClick", [this](float id) { OnBuyRubyClick(static_cast<int>(id)); });
  RegisterCall("WatchVideo", [this] { WatchVideo(); });
}

void ShopController::Bind(Binder<ShopController>& b) {
  BindBase(b);
  b.Field("_coinsText", &ShopController::_coinsText);
  b.Field("_balanceText", &ShopController::_balanceText);
  b.Field("coinAdd", &ShopController::coinAdd);
}

void ShopController::Awake() {
  BaseController::Awake();
  instance = this;
  // Lets a landing coin find this screen and call PlusCoin on it.
  CoinTakeController::shop = this;
}

void ShopController::Start() {
  // The shop's own first run: the base controller's is not wanted here.
  if (Music::instance) Music::instance->Play(music);
  // The +1 is needed because the upper end of an integer Range is left out: Range(300, 501) draws
  // 300 to 500. Drawing once here makes the label and WatchVideo agree on the amount.
  coinsAds = static_cast<float>(Random::Range(kVideoCoinsMin, kVideoCoinsMax + 1));
  if (Text* label = _coinsText.get())
    label->text = Localization::Format("common.plus", Localization::Number(Whole(coinsAds)));
  ShowBalance();
  // ShowBalance has just run by hand because this subscription reports only later changes. The
  // token is kept so that OnDestroy can unsubscribe.
  m_balanceSubscription =
      CurrencyController::onBalanceChanged.Subscribe([self = Ref<ShopController>(this)] {
        if (self) self->ShowBalance();
      });
}

void ShopController::Update() {
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  // A message in front closes first; the next press leaves the shop.
  if (DialogController* dialogs = DialogController::instance)
    if (dialogs->IsDialogShowing() || !dialogs->TakeBackKey()) return;
  CUtils::LoadScene(kStartScene, true);
}

void ShopController::OnDestroy() {
  // The pointers are cleared only while they still point here, so a newer controller that has
  // already woken keeps its place.
  if (instance == this) instance = nullptr;
  if (CoinTakeController::shop == this) CoinTakeController::shop = nullptr;
  if (m_balanceSubscription)
    CurrencyController::onBalanceChanged.Unsubscribe(m_balanceSubscription);
  // Video coins the player left behind by changing scene arrive now.
  CurrencyController::SettleOwed();
}

// With 1000 coins stored and a pack of 500 just credited, the balance is 1500 and m_held is 500,
// so the label still reads 1000. It climbs as AddCoins lowers m_held.
void ShopController::ShowBalance() {
  if (Text* label = _balanceText.get())
    label->text = Localization::Number(CurrencyController::GetBalance() - m_held);
}

void ShopController::OnBuyCharacterClick(int charID) {
  PlayClick();
  if (charID < 0 || charID >= static_cast<int>(CHARACTER_PRICE.size())) return;
  TabBehaviour* tabs = TabBehaviour::instance;
  // A character is bought once: a second tap (or a tap on a card that is already owned) equips.
  if (!Tossa::Utils::GetCharacterActive(charID)) {
    const int price = CHARACTER_PRICE[static_cast<size_t>(charID)];
    // A balance equal to the price is enough: 25000 coins buy character 1 and leave 0. Nothing has
    // been written yet when this branch returns.
    if (CurrencyController::GetBalance() < price) {
      if (tabs) tabs->SetCurrentTab(kCoinPacksTab);
      return;
    }
    // The mark and the debit go to disk in the same save.
    Tossa::Utils::SetCharacterActive(charID, true);
    // A negative credit is the debit. It follows the ownership mark so that the save it makes
    // already holds the mark.
    CurrencyController::CreditBalance(-price);
    Debug::Log("SHOP: bought character " + std::to_string(charID) + " for " +
               std::to_string(price));
  }
  if (tabs) {
    // The order matters: SetCurrentCharacter shows the card's Equip button, and EquipCharacter
    // then swaps it for the Selected badge. Reversed, the equipped card would show its Equip
    // button again.
    tabs->SetCurrentCharacter(charID);
    tabs->EquipCharacter(charID);
  } else {
    Tossa::Utils::SetCharacterID(charID);
  }
  // EquipCharacter saves by itself; this save covers the branch without tabs, where only the
  // character id was set.
  CPlayerPrefs::Save();
}

void ShopController::OnBuyBoosterClick(int boosterID) {
  PlayClick();
  if (boosterID < 0 || boosterID >= static_cast<int>(BOOSTER_PRICE.size())) return;
  const int price = BOOSTER_PRICE[static_cast<size_t>(boosterID)];
  if (CurrencyController::GetBalance() < price) {
    if (Toast::instance) Toast::instance->ShowMessage(Localization::Get(kNotEnoughCoins), 1, 30);
    // SetCurrentTab also stores the tab, so the next visit starts from the coin packs unless
    // another tab is stored first.
    if (TabBehaviour::instance) TabBehaviour::instance->SetCurrentTab(kCoinPacksTab);
    return;
  }
  // One count per booster id, with zero for those the item does not contain. The counts must be
  // changed before CreditBalance, because no separate Save follows in this method.
  const std::array<int, 3> contents = BoosterContents(boosterID);
  for (int id = 0; id < 3; ++id)
    if (contents[static_cast<size_t>(id)] > 0)
      Tossa::Utils::ChangeBoosterNumber(id, contents[static_cast<size_t>(id)]);
  // The counts and the debit go to disk in the same save.
  CurrencyController::CreditBalance(-price);
  Debug::Log("SHOP: bought booster item " + std::to_string(boosterID) + " for " +
             std::to_string(price));
  if (TabBehaviour::instance) TabBehaviour::instance->effectBooster(boosterID);
}

void ShopController::OnBuyRubyClick(int rubyID) {
  PlayClick();
  constexpr int kPacks = static_cast<int>(std::size(kCoinPacks));
  if (rubyID < 0 || rubyID >= kPacks) return;
  auto* bridge = Tarnix::Bridge::BridgeController::instance;
  if (!bridge) return;
  const auto& pack = kCoinPacks[rubyID];
  const int amount = pack.coins;
  // The purchase controller has credited and saved the coins before it raises this event, and
  // raises it once per purchase; the shop only shows them arriving. A second tap while the
  // store's sheet is open is refused by the store itself.
  bridge->PurchaseProduct(
      pack.productId,
      UnityStringEvent([self = Ref<ShopController>(this), amount](const std::string&) {
        if (!self) return;  // the player has left: the coins are in the balance all the same
        // m_held rises before ShowBalance runs, so the credited coins stay out of the label until
        // AddCoins counts them in.
        self->m_held += amount;
        self->coins = static_cast<float>(amount);
        self->ShowBalance();
        self->StartCoroutine(self->InstantiateCoinADD(0.5f, static_cast<float>(amount)));
      }));
}

void ShopController::WatchVideo() {
  PlayClick();
  const int amount = Whole(coinsAds);
  Ref<ShopController> self(this);
  m_video.Show([self, amount] {
    // The promise is recorded before the coin flies. If the scene goes away during the flight,
    // SettleOwed in OnDestroy can still pay what has not been counted in.
    CurrencyController::Owe(amount);
    if (!self) {
      // The shop is gone (the player left while the video played): pay it straight in.
      CurrencyController::SettleOwed();
      return;
    }
    self->coins = static_cast<float>(amount);
    self->StartCoroutine(self->InstantiateCoinADD(0.5f, static_cast<float>(amount)));
  });
}

Coroutine ShopController::InstantiateCoinADD(float wait, float amount) {
  // Raised before the wait, so IsSettled is already false while no coin exists yet.
  ++m_busy;
  co_await WaitForSecondsRealtime{wait};
  if (CoinTakeController* flying = CoinTakeController::SpawnAtWorld(coinAdd, {0, 0, 0})) {
    flying->Carry(amount);
  } else {
    PlusCoin(0, amount);  // no coin to fly: the amount still counts in
  }
  // m_busy is held until the frame after the hand-over, so IsSettled cannot turn true in the same
  // frame that the coin or the count-up starts.
  co_await NextFrame{};
  --m_busy;
}

void ShopController::PlusCoin(float delay, float amount) {
  StartCoroutine(AddCoins(delay, amount));
}

Coroutine ShopController::AddCoins(float delay, float amount) {
  ++m_busy;
  co_await CurrencyController::CountIn(delay, Whole(amount), [this](int step) {
    // Pack coins are in the balance already: showing them is all there is to do. Video coins
    // come out of the promise, which never pays more than is owed.
    const int shown = std::min(step, m_held);
    // Held pack coins are used up first: a step of 30 with 20 held shows 20 and takes 10 from the
    // promise. When a pack and a video count in together, either one's steps may drain m_held, but
    // the totals still add up.
    m_held -= shown;
    if (step > shown) CurrencyController::CreditOwed(step - shown);
    // Lowering m_held does not touch the stored balance, so the balance subscription cannot be
    // relied on to refresh the label here.
    ShowBalance();
  });
  --m_busy;
}

bool ShopController::IsSettled() const {
  // The object search covers the flight itself, when the spawning coroutine may have ended and
  // AddCoins has not begun.
  return m_busy == 0 && !m_video.showing() && m_held == 0 &&
         FindObjectOfType<CoinTakeController>() == nullptr;
}

// --- TabBehaviour --------------------------------------------------------------------------------

TabBehaviour::TabBehaviour() {
  RegisterFloatCall("TabChanged", [this](float i) { TabChanged(static_cast<int>(i)); });
  RegisterFloatCall("EquipCharacter", [this](float i) { EquipCharacter(static_cast<int>(i)); });
}

void TabBehaviour::Bind(Binder<TabBehaviour>& b) {
  b.Field("tabButtons", &TabBehaviour::tabButtons);
  b.Field("tabContents", &TabBehaviour::tabContents);
  b.Field("selectedTabs", &TabBehaviour::selectedTabs);
  b.Field("BuyCharacterArray", &TabBehaviour::BuyCharacterArray);
  b.Field("EquidCharacterArray", &TabBehaviour::EquidCharacterArray);
  b.Field("_Selected", &TabBehaviour::_Selected);
  b.Field("_buttonChars", &TabBehaviour::_buttonChars);
  b.Field("_buttonPacks", &TabBehaviour::_buttonPacks);
  b.Field("_buttonItems", &TabBehaviour::_buttonItems);
}

void TabBehaviour::Awake() {
  instance = this;
}

void TabBehaviour::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void TabBehaviour::Start() {
  // Must come before the tabs are shown, because ShowEquip reads the owned and equipped flags that
  // a first run sets here.
  Deafault();
  currentTab = CurrencyController::GetTabShop();
  // A stored tab this layout does not have opens the first one.
  if (currentTab < 0 || currentTab >= static_cast<int>(tabButtons.size())) currentTab = 0;
  for (int i = 0; i < static_cast<int>(tabButtons.size()); ++i) {
    if (i == currentTab) {
      TabSelected(i);
      GameObject* content = At(tabContents, static_cast<size_t>(i));
      if (content && content->name == kCharacterContent) ShowEquip();
    } else {
      TabUnselected(i);
    }
  }
  StartCoroutine(ShakeEverySecond());
}

Coroutine TabBehaviour::ShakeEverySecond() {
  for (;;) {
    co_await WaitForSeconds{1};
    Efffect();
  }
}

// Runs its body once per stored game: character 0 becomes owned and equipped, and the flag tested
// at the top is written in the same save as that grant.
void TabBehaviour::Deafault() {
  if (Tossa::Utils::GetDefaultGame()) return;
  Tossa::Utils::SetCharacterActive(0, true);
  Tossa::Utils::SetCharacterEquip(0, true);
  SetShown(BuyCharacterArray, 0, false);
  SetShown(EquidCharacterArray, 0, false);
  Tossa::Utils::SetDefaultGame();
  CPlayerPrefs::Save();
}

// Switches the view without storing the choice; SetCurrentTab is the variant that stores it. An
// index that matches no tab hides them all.
void TabBehaviour::TabChanged(int index) {
  PlayClick();
  currentTab = index;
  for (int i = 0; i < static_cast<int>(tabButtons.size()); ++i) {
    if (i == index)
      TabSelected(i);
    else
      TabUnselected(i);
  }
}

void TabBehaviour::SetCurrentTab(int index) {
  CurrencyController::SetTabShop(index);
  CPlayerPrefs::Save();
  TabChanged(index);
}

void TabBehaviour::TabSelected(int index) {
  const auto i = static_cast<size_t>(index);
  SetShown(tabContents, i, true);
  SetShown(selectedTabs, i, true);
  GameObject* content = At(tabContents, i);
  // The character page is recognised by its object's name, so renaming that object stops the cards
  // from being refreshed when the tab opens.
  if (content && content->name == kCharacterContent) ShowEquip();
}

void TabBehaviour::TabUnselected(int index) {
  SetShown(tabContents, static_cast<size_t>(index), false);
  SetShown(selectedTabs, static_cast<size_t>(index), false);
}

// Each card shows exactly one of three states: not owned gives Buy, owned but not equipped gives
// Equip, and owned and equipped gives Selected.
void TabBehaviour::ShowEquip() {
  for (size_t i = 0; i < EquidCharacterArray.size(); ++i) {
    const int id = static_cast<int>(i);
    const bool owned = Tossa::Utils::GetCharacterActive(id);
    const bool equipped = Tossa::Utils::GetCharacterEquip(id);
    SetShown(BuyCharacterArray, i, !owned);
    SetShown(EquidCharacterArray, i, owned && !equipped);
    SetShown(_Selected, i, owned && equipped);
  }
}

void TabBehaviour::SetCurrentCharacter(int index) {
  PlayClick();
  Tossa::Utils::SetCharacterActive(index, true);
  SetShown(EquidCharacterArray, static_cast<size_t>(index), true);
  SetShown(BuyCharacterArray, static_cast<size_t>(index), false);
}

// charID must already be owned, which the purchase path ensures through SetCurrentCharacter. The
// loop clears the equipped flag of the other owned characters, so one stays equipped, and skips
// unowned cards so that their Buy buttons remain.
void TabBehaviour::EquipCharacter(int charID) {
  PlayClick();
  for (size_t i = 0; i < EquidCharacterArray.size(); ++i) {
    const int id = static_cast<int>(i);
    if (!Tossa::Utils::GetCharacterActive(id)) continue;
    if (id == charID) {
      Tossa::Utils::SetCharacterEquip(id, true);
      SetShown(EquidCharacterArray, i, false);
      SetShown(_Selected, i, true);
      if (GameObject* badge = At(_Selected, i))
        if (auto* anim = badge->GetComponent<Animator>()) anim->SetTrigger("Active");
      Tossa::Utils::SetCharacterID(id);
    } else {
      Tossa::Utils::SetCharacterEquip(id, false);
      SetShown(EquidCharacterArray, i, true);
      SetShown(_Selected, i, false);
    }
  }
  CPlayerPrefs::Save();
}

void TabBehaviour::Efffect() {
  for (const auto* list : {&_buttonChars, &_buttonPacks}) {
    if (list->empty()) continue;
    // One card is drawn from each list before its visibility is checked, so a pick on a closed tab
    // means no shake from that list this second.
    GameObject* pick =
        At(*list, static_cast<size_t>(Random::Range(0, static_cast<int>(list->size()))));
    if (pick && pick->activeInHierarchy())
      Tween::ShakePosition(pick, {kShakePixels, kShakePixels, kShakePixels}, 1, {.isLocal = true});
  }
}

void TabBehaviour::effectBooster(int index) {
  StartCoroutine(ColorTimeChange(index));
}

Coroutine TabBehaviour::ColorTimeChange(int index) {
  GameObject* button = At(_buttonItems, static_cast<size_t>(index));
  // Held as a Ref because the image may be destroyed during the wait; it is tested again before
  // the resting colour is set.
  Ref<Image> image;
  if (button && button->transform()->childCount() > 0)
    image = button->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
  if (!image) co_return;
  image->color = kFlashColor;
  co_await WaitForSeconds{0.05f};
  if (image) image->color = kRestColor;
}
