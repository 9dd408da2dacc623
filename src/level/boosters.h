#pragma once
// The in-level boosters bar (show path, magnet, rocket), its count labels, and the keyboard
// presentation aid.

#include <array>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "state/booster_catalogue.h"

class Button;
class Image;
class Text;
struct Sprite;

/// A count label: shows how many boosters of `boosterID` the player owns.
class BoosterNumber : public Component {
 public:
  int boosterID = 0;

  static void Bind(Binder<BoosterNumber>& b) { b.Field("boosterID", &BoosterNumber::boosterID); }

  void Refresh();
  void Start() override;
  void OnDestroy() override;

 private:
  uint64_t m_subscription = 0;
};

/// One button of the boosters bar.
class FooterBooster : public Component, public MessageReceiver {
 public:
  /// Coin price by booster id (show path, magnet, rocket): the catalogue's single items.
  static constexpr std::array<int, 3> BOOSTER_PRICE = {
      BoosterCatalogue::kPrice[0], BoosterCatalogue::kPrice[1], BoosterCatalogue::kPrice[2]};

  FooterBooster();

  Ref<BoosterNumber> boosterNumber;
  Ref<Image> _icon;
  Ref<Image> _bgCount;
  Ref<GameObject> _showCoins;
  /// [0] icon, [1] count background while the player owns some.
  std::vector<const Sprite*> _active;
  /// The same while the player owns none.
  std::vector<const Sprite*> _unactive;

  static void Bind(Binder<FooterBooster>& b);

  void CheckItemCount();
  /// Bound to the button. With one or more owned, spends one; with none, opens the in-level
  /// booster shop (DialogType::Shop) where the scene has one, else buys one for
  /// BOOSTER_PRICE[id] coins and uses it at once.
  void OnClick();
  int boosterID() const;

  void Start() override;
  void OnDestroy() override;

 private:
  uint64_t m_subscription = 0;
  Coroutine _checklai();
  /// Shows the scene's booster shop; false when the scene has none.
  bool OpenShop();
  void SetInteractable(bool on);
  void Launch(int id);
};

/// A keyboard aid for presenting the game: Space, Tab and H toggle overlays; 1, 2 and 3 press the
/// three booster buttons.
class AdmobQC : public Component {
 public:
  Ref<Image> pauseImage;
  Ref<GameObject> itemOverlay;
  Ref<GameObject> coinsOverlay;
  std::vector<Ref<FooterBooster>> boosters;

  static void Bind(Binder<AdmobQC>& b);
  void Start() override;
  void Update() override;
};
