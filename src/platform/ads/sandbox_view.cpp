// The sandbox's scene object: it pumps the sandbox networks every frame and draws their test
// ads over everything else (a full-screen ad with its close button, banner strips).

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ads/sandbox.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace AdSandbox {

namespace {
// Above every canvas of the game: a real full-screen ad covers the game, dialogs included.
constexpr int kSortingOrder = 30000;
// The standard 320 x 50 banner at a phone's usual density for this screen height.
constexpr float kBannerWidth = 480;
// Both sides are the standard size times 1.5: 320 becomes 480 and 50 becomes 75.
constexpr float kBannerHeight = 75;
// Strips are built once, in Awake. Further visible banners stay in the sandbox's list but are not
// drawn until an older one goes.
constexpr int kMaxBanners = 3;

// Matches the display name given to the Network constructor, not its settings key. An unmatched
// name gets the last colour.
Color NetworkColor(const std::string& network) {
  if (network == "Audience Network") return {0.09f, 0.47f, 0.95f, 1};
  if (network == "Unity Ads") return {0.16f, 0.16f, 0.18f, 1};
  return {0.20f, 0.62f, 0.33f, 1};  // AdMob
}

// The size is added to the span between the anchors, so anchors {0, 0} and {1, 1} with size {0, 0}
// fill the parent. Y grows downwards: the close button at anchor y 0 sits near the top, and
// banners at anchor y 1 sit at the bottom.
RectTransform* AddRect(GameObject* obj, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 position, Vector2 size) {
  auto* rt = obj->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

GameObject* Child(GameObject* parent, const char* name) {
  GameObject* obj = GameObject::Create(name);
  obj->transform()->SetParent(parent->transform(), false);
  return obj;
}

// Anchored to the middle of the parent's top edge, so the y of `position` is the distance from
// that edge down to the label's top.
Text* AddLabel(GameObject* parent, const char* name, Vector2 position, Vector2 size, int fontSize,
               bool bold = false) {
  GameObject* obj = Child(parent, name);
  AddRect(obj, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, position, size);
  auto* text = obj->AddComponent<Text>();
  text->fontSize = fontSize;
  text->bold = bold;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color::white();
  return text;
}

class AdSandboxDriver final : public Component {
 public:
  // EnsureDriver reads this to avoid a second driver. OnDestroy clears it only if it still points
  // to the object being destroyed, so a newer driver stays registered.
  static inline AdSandboxDriver* instance = nullptr;

  void Awake() override {
    instance = this;
    auto* canvas = gameObject()->AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    // The banners make the game's safe area smaller; they themselves sit at the screen's edge.
    canvas->ignoreSafeArea = true;
    BuildFullScreen();
    for (int i = 0; i < kMaxBanners; ++i)
      BuildBanner(i);
    Sync();
  }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
    TakeBackKey(false);
    Screen::ClearBannerStrip();
  }
  void Update() override {
    Pump(Time::realtimeSinceStartupAsDouble());
    Sync();
  }
  // After every Update: an ad a component showed this frame is in front in this frame's picture.
  void LateUpdate() override { Sync(); }

 private:
  void BuildFullScreen() {
    GameObject* panel = Child(gameObject(), "FullScreenAd");
    AddRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The backdrop takes every touch: nothing of the game underneath can be played.
    panel->AddComponent<Image>()->color = {0.06f, 0.06f, 0.09f, 0.96f};

    GameObject* card = Child(panel, "Card");
    AddRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {820, 470});
    m_card = card->AddComponent<Image>();
    m_card->cornerRadius = 28;
    GameObject* stripe = Child(card, "Stripe");
    AddRect(stripe, {0, 0}, {1, 0}, {0.5f, 0}, {0, 150}, {0, 120});
    stripe->AddComponent<Image>()->color = {1, 1, 1, 0.14f};

    m_title = AddLabel(card, "Title", {0, 40}, {780, 60}, 46, true);
    m_format = AddLabel(card, "Format", {0, 100}, {780, 44}, 32);
    AddLabel(card, "Note", {0, 180}, {780, 60}, 24)->text =
        "A test ad from the sandbox network: nothing is bought or tracked.";
    m_countdown = AddLabel(card, "Countdown", {0, 300}, {780, 56}, 36, true);
    m_hint = AddLabel(card, "Hint", {0, 360}, {780, 40}, 24);

    GameObject* close = Child(panel, "Close");
    AddRect(close, {1, 0}, {1, 0}, {1, 0}, {-28, 28}, {150, 72});
    auto* closeImage = close->AddComponent<Image>();
    closeImage->color = {0.92f, 0.92f, 0.95f, 1};
    closeImage->cornerRadius = 36;
    auto* button = close->AddComponent<Button>();
    // Captures nothing: the click closes whichever ad is on the stage. The panel itself disappears
    // at the next Sync.
    button->onClick.AddListener([] { CloseFullScreen(); });
    GameObject* label = Child(close, "Label");
    AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* text = label->AddComponent<Text>();
    text->text = "Close  X";
    text->fontSize = 28;
    text->bold = true;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {0.12f, 0.12f, 0.16f, 1};
    m_panel = panel;
  }

  void BuildBanner(int slot) {
    GameObject* strip = Child(gameObject(), "Banner");
    // Slots stack upwards with a gap of 4: slot 0 at 0, slot 1 at -79 and slot 2 at -158.
    AddRect(strip, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -slot * (kBannerHeight + 4)},
            {kBannerWidth, kBannerHeight});
    strip->AddComponent<Image>()->cornerRadius = 6;
    GameObject* label = Child(strip, "Label");
    AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* text = label->AddComponent<Text>();
    text->fontSize = 24;
    text->bold = true;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::white();
    m_banners[slot] = strip;
    m_bannerTexts[slot] = text;
  }

  // A phone's back key closes a full-screen ad as its close button does (a rewarded video
  // closed before its end earns nothing), and the game behind never hears that press.
  void TakeBackKey(bool take) {
    Engine* engine = Engine::Current();
    InputSystem* input = engine ? engine->FindSystem<InputSystem>() : nullptr;
    if (!input) return;
    if (take && m_backHandler == 0) {
      m_backHandler = input->AddBackHandler([] { CloseFullScreen(); });
    } else if (!take && m_backHandler != 0) {
      input->RemoveBackHandler(m_backHandler);
      m_backHandler = 0;
    }
  }

  void Sync() {
    const std::optional<FullScreenAd> ad = ShowingFullScreen();
    m_panel->SetActive(ad.has_value());
    TakeBackKey(ad.has_value());
    if (ad) {
      m_card->color = NetworkColor(ad->network);
      m_title->text = ad->network + " test ad";
      m_format->text = ad->format == Format::Rewarded ? "Rewarded video" : "Interstitial";
      if (ad->format == Format::Rewarded) {
        const int left = static_cast<int>(std::ceil(ad->secondsLeft - 1e-6));
        m_countdown->text =
            ad->completed ? "Reward earned" : "Reward in " + std::to_string(left) + " s";
        m_hint->text =
            ad->completed ? "Close the ad to collect it." : "Closing the video now earns nothing.";
      } else {
        m_countdown->text = "Thanks for playing!";
        m_hint->text = "The game goes on when you close the ad.";
      }
    }
    const std::vector<std::string> banners = VisibleBanners();
    for (int i = 0; i < kMaxBanners; ++i) {
      const bool on = i < static_cast<int>(banners.size());
      m_banners[i]->SetActive(on);
      if (!on) continue;
      m_banners[i]->GetComponent<Image>()->color = NetworkColor(banners[i]);
      m_bannerTexts[i]->text = banners[i] + " test banner";
    }
    // While banners show, their strip is no place for the game's buttons.
    const int shown = std::min(static_cast<int>(banners.size()), kMaxBanners);
    if (shown > 0)
      Screen::SetBannerStrip(false, shown * (kBannerHeight + 4));
    else
      Screen::ClearBannerStrip();
  }

  GameObject* m_panel = nullptr;
  int m_backHandler = 0;
  Image* m_card = nullptr;
  Text* m_title = nullptr;
  Text* m_format = nullptr;
  Text* m_countdown = nullptr;
  Text* m_hint = nullptr;
  GameObject* m_banners[kMaxBanners] = {};
  Text* m_bannerTexts[kMaxBanners] = {};
};
}  // namespace

void EnsureDriver() {
  // Without a running engine no driver is made, and loads are answered only if someone calls Pump
  // directly.
  if (AdSandboxDriver::instance || !Engine::Current()) return;
  GameObject* obj = GameObject::Create("AdSandbox");
  // Keeps the driver across scene changes, so loads in flight and a running countdown go on being
  // pumped.
  DontDestroyOnLoad(obj);
  obj->AddComponent<AdSandboxDriver>();
}

}  // namespace AdSandbox
