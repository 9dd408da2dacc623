/*
 * Checks the bridge between game code and the ad, purchase, community and configuration services,
 * with a fake that writes what it is asked into one ordered list of strings. A fixture builds a
 * harness, clears the service hooks and creates a bridge; a test calls Register when it wants the
 * services present, so their absence is testable too. Results are read from that list, from
 * captured log lines, from counters in callbacks and from PlayerPrefs. The hooks, the bridge
 * instance and its native actions are static, so they have to be reset or unsubscribed between
 * uses. The last test needs no bridge and covers one-shot callback events alone.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/service_hooks.h"
#include "platform/core/log.h"
#include "platform/data/prefs_store.h"
#include "state/progress.h"
#include "support/harness.h"

using Tarnix::ServiceHooks;
using Tarnix::Bridge::BridgeController;

namespace {

// Stand-ins for the services, recording what the bridge asked of them.
struct FakeServices : Tarnix::IAdsMediation,
                      Tarnix::IPurchases,
                      Tarnix::ICommunity,
                      Tarnix::IServiceConfig {
  // One list serves all four interfaces, so comparing it checks the order of calls across services
  // as well as their presence.
  std::vector<std::string> calls;
  bool showResult = true;
  // Returned as levelAllowADS, the level that the interstitial gate compares the unlocked level
  // with.
  int allow = 0;

  // The callback is dropped, here and in ShowRewarded. A closed or reward count that rises in a
  // test therefore came from the bridge itself and not from the mediation.
  bool ShowIntersitial(bool isNext, CallbackEvent) override {
    calls.push_back(isNext ? "interstitial next" : "interstitial");
    return showResult;
  }
  bool ShowRewarded(CallbackEvent, CallbackEvent) override {
    calls.push_back("rewarded");
    return showResult;
  }
  void SetHideBanner(bool hide) override { calls.push_back(hide ? "hide flag" : "show flag"); }
  void CallShowBanner() override { calls.push_back("show banner"); }
  void HideBanner() override { calls.push_back("hide banner"); }
  // Answers at once, inside the call, with the same sku, so a test can check the credited product
  // on the next line without running frames.
  void BuyProduct(const std::string& sku, UnityStringEvent done) override {
    calls.push_back("buy " + sku);
    done.Invoke(sku);
  }
  void RestorePurchases() override { calls.push_back("restore"); }
  void RateGame() override { calls.push_back("store page"); }
  void OpenFacebookTarnix() override { calls.push_back("facebook"); }
  void OpenInstagramTarnix() override { calls.push_back("instagram"); }
  int levelAllowADS() const override { return allow; }
  void LogFirstPurchase(long long) override {}

  // Points the hooks at this object without handing over ownership; they must be reset before the
  // fixture that holds it is destroyed.
  void Register() {
    ServiceHooks::mediation = this;
    ServiceHooks::purchases = this;
    ServiceHooks::community = this;
    ServiceHooks::config = this;
  }
};

class BridgeTest : public ::testing::Test {
 protected:
  // The harness is a member, so it already exists when the bridge's object is created here. Hooks
  // start empty: a test that wants services has to call Register itself.
  void SetUp() override {
    ServiceHooks::Reset();
    bridge = GameObject::Create("Bridge")->AddComponent<BridgeController>();
  }
  // Runs before the fixture's members are destroyed, so no hook is left pointing at the dead fake.
  void TearDown() override { ServiceHooks::Reset(); }

  GameHarness game;
  // Not owned: the bridge belongs to its GameObject, and the last fixture test destroys it there.
  BridgeController* bridge = nullptr;
  FakeServices services;
};

// An interstitial needs the ads switch on, a mediation, and an unlocked level strictly above
// levelAllowADS: with 3 configured, level 3 is refused and level 4 passes. A fresh player at level
// 1 passes against 0. When refused, the bridge must call the closed action itself, or a caller
// waiting on it would never go on.
TEST_F(BridgeTest, InterstitialGate) {
  struct Case {
    const char* what;
    bool canShowAds;
    int unlocked;
    int levelAllowADS;
    bool withServices;
    bool asksMediation;
  };
  const Case cases[] = {
      {"ads switched off", false, 9, 0, true, false},
      {"unlocked level equal to levelAllowADS", true, 3, 3, true, false},
      {"unlocked level below levelAllowADS", true, 2, 3, true, false},
      {"unlocked level above levelAllowADS", true, 4, 3, true, true},
      {"fresh player, no configuration yet", true, 1, 0, true, true},
      {"no services at all", true, 5, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Hooks and recorded calls outlive a loop pass, so both are cleared; otherwise the case
    // without services would still find the fake registered by the case before.
    ServiceHooks::Reset();
    services.calls.clear();
    services.allow = c.levelAllowADS;
    if (c.withServices) services.Register();
    BridgeController::SetCanShowAds(c.canShowAds);
    LevelController::SetUnlockLevel(c.unlocked);

    LogCapture log;
    int closed = 0;
    const bool shown = bridge->ShowIntersitialAd(true, CallbackEvent([&] { ++closed; }));
    // The success line is expected in refused cases too, so it marks the call and is no proof that
    // an ad was shown.
    EXPECT_EQ(log.Count("=====Intersitial Show success!====="), 1);
    if (c.asksMediation) {
      // The mediation shows one and will fire onClosed when it closes.
      EXPECT_TRUE(shown);
      EXPECT_EQ(services.calls, (std::vector<std::string>{"interstitial next"}));
      // Zero because the fake never fires the callback; a count of 1 would mean the bridge had
      // reported closing while the ad was still up.
      EXPECT_EQ(closed, 0);
    } else {
      EXPECT_FALSE(shown);
      EXPECT_TRUE(services.calls.empty());
      EXPECT_EQ(closed, 1);
    }
  }
  // No closed action at all is allowed.
  BridgeController::SetCanShowAds(false);
  EXPECT_FALSE(bridge->ShowIntersitialAd(true));
}

TEST_F(BridgeTest, RewardedVideosIgnoreTheAdsSwitchAndNeedTheMediation) {
  int rewarded = 0;
  CallbackEvent onRewarded([&] { ++rewarded; });
  EXPECT_FALSE(bridge->ShowRewardedAd(onRewarded));  // no mediation: nothing shown

  services.Register();
  BridgeController::SetCanShowAds(false);
  LogCapture log;
  EXPECT_TRUE(bridge->ShowRewardedAd(onRewarded));
  EXPECT_EQ(log.Count("=====Rewarded Show success!====="), 1);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"rewarded"}));
  // The bridge only passes the reward on: a video that was accepted but not finished must pay
  // nothing.
  EXPECT_EQ(rewarded, 0);
}

TEST_F(BridgeTest, BannerFollowsTheAdsSwitch) {
  services.Register();
  LogCapture log;
  // Relies on the ads switch reading true when nothing is stored. The hide flag must be lowered
  // before the banner is requested, and the list comparison fixes that order.
  bridge->ShowBannerAd();
  EXPECT_TRUE(log.Contains("hien quang cao banner khong  True"));
  EXPECT_TRUE(log.Contains("=====Banner Show success!====="));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"show flag", "show banner"}));

  services.calls.clear();
  // The first call logged the show line, so without clearing, the check below that it is missing
  // could not pass.
  log.Clear();
  BridgeController::SetCanShowAds(false);
  bridge->ShowBannerAd();
  EXPECT_TRUE(log.Contains("hien quang cao banner khong  False"));
  EXPECT_FALSE(log.Contains("=====Banner Show success!====="));
  EXPECT_TRUE(log.Contains("=====Banner Hide success!====="));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"hide flag", "hide banner"}));
}

TEST_F(BridgeTest, SwitchesPersistAsZeroOrOneWithTheirDefaults) {
  struct Switch {
    const char* key;
    bool (*get)();
    void (*set)(bool);
    // What the getter returns while the key is not stored: true for CanShowAds, false for the
    // other three.
    bool absent;
  };
  const Switch switches[] = {
      {"CanShowAds", BridgeController::CanShowAds, BridgeController::SetCanShowAds, true},
      {"IsFreeContinue", BridgeController::IsFreeContinue, BridgeController::SetIsFreeContinue,
       false},
      {"IsShowVipAtStart", BridgeController::IsShowVip, BridgeController::SetIsShowVip, false},
      {"IsBuyProduct", BridgeController::IsBuyProduct, BridgeController::SetIsBuyProduct, false},
  };
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.get(), s.absent);
    EXPECT_FALSE(PlayerPrefs::HasKey(s.key));  // reading writes nothing
    s.set(!s.absent);
    // The fallback of -1 tells a missing key from a stored 0. For CanShowAds the flipped value is
    // false, so 0 is expected; the others flip to true and store 1.
    EXPECT_EQ(PlayerPrefs::GetInt(s.key, -1), s.absent ? 0 : 1);
    EXPECT_EQ(s.get(), !s.absent);
    PlayerPrefs::SetInt(s.key, 2);  // only exactly 1 reads as true
    EXPECT_FALSE(s.get());
  }
  // They survive a restart: the plain store is on disk after a save.
  BridgeController::SetIsBuyProduct(true);
  // Reopens the store from the same folder. The default is false and the loop left a 2 here, which
  // also reads false, so a true afterwards can only be the value just set.
  PlayerPrefs::Close();
  PlayerPrefs::Open(game.dataDir());
  EXPECT_TRUE(BridgeController::IsBuyProduct());
}

// The operations that take a reward event, by number. A plain function: UBSan misreads calls
// made through member pointers or lambdas held in a table inside a test body.
enum class Social { Share, Facebook, Instagram, Twitter, Rate };
void CallSocial(BridgeController& bridge, Social op, CallbackEvent event) {
  switch (op) {
    case Social::Share:
      return bridge.ShareGame(event);
    case Social::Facebook:
      return bridge.ShowFacebook(event);
    case Social::Instagram:
      return bridge.ShowInstagram(event);
    case Social::Twitter:
      return bridge.ShowTwitter(event);
    case Social::Rate:
      return bridge.RateGame(event);
  }
}

TEST_F(BridgeTest, SocialRewardsFireAtOnceBeforeAnyPageAndRatingNeverRewards) {
  services.Register();
  // An alias of the fake's list: the reward callback and the page calls write into the same
  // sequence, which is how "reward" before "facebook" can be checked. Share and Twitter ask no
  // service for a page, and Rate gives "store page" with no reward.
  std::vector<std::string>& seen = services.calls;
  struct Op {
    Social op;
    const char* log;
    std::vector<std::string> expected;
  };
  const Op ops[] = {
      {Social::Share, "=====Share Success=====", {"reward"}},
      {Social::Facebook, "=====Show Facebook Success=====", {"reward", "facebook"}},
      {Social::Instagram, "=====Show Instagram Success=====", {"reward", "instagram"}},
      {Social::Twitter, "=====Show Twitter Success=====", {"reward"}},
      {Social::Rate, "=====Rate Success=====", {"store page"}},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.log);
    seen.clear();
    LogCapture log;
    CallSocial(*bridge, op.op, CallbackEvent([&] { seen.push_back("reward"); }));
    EXPECT_EQ(seen, op.expected);
    EXPECT_EQ(log.Count(op.log), 1);
    // An absent event is fine too.
    CallSocial(*bridge, op.op, CallbackEvent());
  }
}

TEST_F(BridgeTest, WithoutServicesPurchasesCreditNothingAndRatingOpensNothing) {
  LogCapture log;
  int credited = 0;
  // With no purchase service the callback must not run, although the success line is still logged;
  // crediting has to hang on the callback and never on that line.
  bridge->PurchaseProduct("quelbox_coin_099",
                          UnityStringEvent([&](const std::string&) { ++credited; }));
  bridge->RateGame(CallbackEvent([&] { ++credited; }));
  EXPECT_EQ(credited, 0);
  EXPECT_TRUE(log.Contains("=====Purchase product success!====="));
  EXPECT_TRUE(log.Contains("no purchase service"));
  EXPECT_TRUE(log.Contains("no community service"));

  services.Register();
  std::string product;
  bridge->PurchaseProduct("quelbox_coin_299",
                          UnityStringEvent([&](const std::string& id) { product = id; }));
  EXPECT_EQ(product, "quelbox_coin_299");
}

// Adding a product again neither duplicates nor moves it: the list keeps the order of first
// adding.
TEST_F(BridgeTest, NonConsumablesAreListedOnce) {
  bridge->AddNonConsumableLists("no_ads");
  bridge->AddNonConsumableLists("vip");
  bridge->AddNonConsumableLists("no_ads");
  EXPECT_EQ(bridge->NonConsumableList, (std::vector<std::string>{"no_ads", "vip"}));
}

TEST_F(BridgeTest, NativeActionsAndLogOnlyOperations) {
  LogCapture log;
  bridge->ShowNative();  // nobody subscribed: only the line
  EXPECT_TRUE(log.Contains("NATIVE -----x- show"));

  std::vector<std::string> raised;
  // The actions are static and these listeners capture a local by reference, so they must be
  // unsubscribed before the test returns; a later raise would otherwise write to a dead vector.
  auto t1 = BridgeController::ACTION_SHOW_NATIVE.Subscribe([&] { raised.push_back("show"); });
  auto t2 = BridgeController::ACTION_HIDE_NATIVE.Subscribe([&] { raised.push_back("hide"); });
  auto t3 = BridgeController::ACTION_LOAD_NATIVE.Subscribe(
      [&](int id) { raised.push_back("load " + std::to_string(id)); });
  bridge->ShowNative();
  bridge->HideNative();
  bridge->LoadNative(7);
  BridgeController::ACTION_SHOW_NATIVE.Unsubscribe(t1);
  BridgeController::ACTION_HIDE_NATIVE.Unsubscribe(t2);
  BridgeController::ACTION_LOAD_NATIVE.Unsubscribe(t3);
  EXPECT_EQ(raised, (std::vector<std::string>{"show", "hide", "load 7"}));
  EXPECT_TRUE(log.Contains("NATIVE -----x- hide"));
  EXPECT_TRUE(log.Contains("NATIVE -----x- load7"));

  bridge->PublishHighScore(1234);
  bridge->ShowLeaderBoard();
  bridge->Moregames();
  bridge->CheckTutComplete(true);
  for (const char* line :
       {"=====Publish Score:1234Success=====", "=====Show Leaderboard success!=====",
        "=====Show Moregames success!=====", "=====Tuturial success!====="})
    EXPECT_TRUE(log.Contains(line)) << line;
}

TEST_F(BridgeTest, OneBridgePerRunThatSurvivesSceneLoads) {
  EXPECT_EQ(BridgeController::instance, bridge);
  EXPECT_TRUE(bridge->gameObject()->IsPersistent());

  // A second bridge, as a scene with its own copy would bring, must give way to the first: after
  // one frame its whole GameObject is gone and the instance is unchanged.
  GameObject* second = GameObject::Create("Bridge (scene copy)");
  second->AddComponent<BridgeController>();
  game.Frame();
  EXPECT_EQ(BridgeController::instance, bridge);
  EXPECT_EQ(GameObject::Find("Bridge (scene copy)"), nullptr);

  // The Ref turns false once its object is destroyed, which makes it usable where the fixture's
  // plain pointer is not. The static instance must be cleared as well, so that nobody reaches a
  // dead bridge through it.
  Ref<BridgeController> first(bridge);
  Destroy(bridge->gameObject());
  game.Frame();
  EXPECT_FALSE(first);
  EXPECT_EQ(BridgeController::instance, nullptr);
}

}  // namespace

// Three invocations, two on the event and one on its copy, run the one-shot listener once in total
// and the ordinary one three times. The spent state therefore has to be shared between copies and
// kept per listener, not per event.
TEST(CallbackEventOnce, AOneShotListenerRunsOnceHoweverOftenAndFromWhereverItIsInvoked) {
  int once = 0, always = 0;
  CallbackEvent e = CallbackEvent::Once([&] { ++once; });
  e.AddListener([&] { ++always; });
  CallbackEvent copy = e;  // the services hand copies around; "once" is shared by them all
  e.Invoke();
  copy.Invoke();
  e.Invoke();
  EXPECT_EQ(once, 1);
  EXPECT_EQ(always, 3);

  // Invoked again from inside its own call (a network reporting while it reports).
  int nested = 0;
  CallbackEvent self;
  // The lambda captures the variable by reference, so by the time it runs it sees the assigned
  // event and invokes itself. The listener must count as spent before its body runs; marking it
  // afterwards would recurse without end.
  self = CallbackEvent::Once([&] {
    ++nested;
    self.Invoke();
  });
  self.Invoke();
  EXPECT_EQ(nested, 1);
}
