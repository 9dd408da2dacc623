// Community links, the social login and share, and analytics, reached through the bridge on the
// real services object.

#include "services/community_controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "feedback/toast.h"
#include "platform/analytics/analytics.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

using Tarnix::CommunityController;
using Tarnix::FacebookController;
using Tarnix::ServiceHooks;
using Tarnix::Bridge::BridgeController;

namespace {

// Records the addresses the game tries to open instead of opening them. Hooks, settings and the
// URL handler are global, so they are put back around each test; the services object is created
// only by tests that call StartServices.
class CommunityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceHooks::Reset();
    Application::SetOpenURLHandler([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    // The handler captures this fixture, or a test's local variables, and must not outlive them.
    Application::SetOpenURLHandler(nullptr);
    ServiceHooks::Reset();
    // Loads the settings afresh so that values given to SetForTesting do not reach the next test.
    Settings::Load();
  }
  void StartServices() {
    Instantiate(Assets::LoadTemplate("Services"));
    game.Frames(2);
  }
  // Reads one JSON object per line. A line that is not complete JSON makes parse throw, so a
  // record broken across lines fails the test. A file that does not exist gives an empty list, the
  // same as no events.
  std::vector<nlohmann::json> AnalyticsLines() {
    std::vector<nlohmann::json> lines;
    std::ifstream in(Analytics::FilePath());
    for (std::string line; std::getline(in, line);)
      lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  GameHarness game;
  std::vector<std::string> opened;
};

TEST_F(CommunityTest, RatingAndSocialPagesOpenTheirLinksAndRewardsComeFirst) {
  StartServices();
  auto* bridge = BridgeController::instance;
  std::vector<std::string> order;
  // Replaces the fixture's handler so that links and rewards land in one list, which is what makes
  // their relative order checkable.
  Application::SetOpenURLHandler([&](const std::string& url) { order.push_back("open " + url); });
  bridge->RateGame(CallbackEvent([&] { order.push_back("rate reward"); }));
  bridge->ShowFacebook(CallbackEvent([&] { order.push_back("facebook reward"); }));
  bridge->ShowInstagram(CallbackEvent([&] { order.push_back("instagram reward"); }));
  bridge->ShowTwitter(CallbackEvent([&] { order.push_back("twitter reward"); }));
  // Four calls give six entries. Each social reward precedes its page, RateGame opens the store
  // without invoking its event here, and Twitter gives its reward without opening a link.
  const std::vector<std::string> expected = {
      "open https://play.google.com/store/apps/details?id=com.tarnix.grenadier",
      "facebook reward",
      "open https://www.facebook.com/tarnixgames",
      "instagram reward",
      "open https://www.instagram.com/tarnixgames/",
      "twitter reward",
  };
  EXPECT_EQ(order, expected);
}

TEST_F(CommunityTest, ThePackageIdCannotChangeTheStoreAddress) {
  EXPECT_EQ(CommunityController::StorePage("https://store.example/details", "com.a.b"),
            "https://store.example/details?id=com.a.b");
  // The reserved characters are percent-encoded, so the whole id stays the value of one parameter.
  // Unencoded, the & would begin a second parameter and the # would cut the rest off as a
  // fragment.
  EXPECT_EQ(CommunityController::StorePage("https://store.example/details", "x&y=1#top"),
            "https://store.example/details?id=x%26y%3D1%23top");
}

TEST_F(CommunityTest, LoginAndShareLogTheirOutcome) {
  // A login error logs the same line as a cancel, while a share error adds its message after the
  // prefix that a cancelled share logs alone.
  const struct {
    const char* setting;
    const char* outcome;
    bool share;
    const char* logged;
  } cases[] = {
      {"facebook.sandbox.login", "success", false, "10000000000001"},
      {"facebook.sandbox.login", "cancel", false, "Canceled Login"},
      {"facebook.sandbox.login", "error", false, "Canceled Login"},
      {"facebook.sandbox.share", "success", true, "Share succeed"},
      {"facebook.sandbox.share", "cancel", true, "Share link Error: "},
      {"facebook.sandbox.share", "error", true, "Share link Error: sandbox share error"},
  };
  StartServices();
  auto* facebook = GameObject::Find("Facebook")->GetComponent<FacebookController>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.outcome);
    Settings::SetForTesting(c.setting, "\"" + std::string(c.outcome) + "\"");
    LogCapture log;
    c.share ? facebook->ShareLink() : facebook->Login();
    EXPECT_FALSE(log.Contains(c.logged)) << "answered on a later frame";
    game.Frame();
    // Compares whole lines, because the cancel line "Share link Error: " is also the beginning of
    // the error line and a substring search would accept either.
    EXPECT_TRUE(std::find(log.Lines().begin(), log.Lines().end(), c.logged) != log.Lines().end());
  }
  Settings::SetForTesting("facebook.sandbox.share", "\"success\"");
  Settings::SetForTesting("facebook.sandbox.post_id", "\"post-9\"");
  LogCapture log;
  facebook->ShareLink();
  game.Frame();
  EXPECT_TRUE(log.Contains("post-9"));
  // When the network returns a post id, the id is logged in place of the general success line.
  EXPECT_FALSE(log.Contains("Share succeed"));
}

// The player's share (the level-complete dialog's button, through the bridge) logs the player
// in first when nobody is, and says how it ended.
TEST_F(CommunityTest, ThePlayersShareLogsInFirstAndTellsTheOutcome) {
  // The order of the rows matters. The login carries over from one case to the next: the first
  // leaves nobody logged in, the second logs in, and the last succeeds only because its login
  // outcome is not used.
  const struct {
    const char* login;
    const char* share;
    bool shared;  // the share was asked of the network
    const char* told;
  } cases[] = {
      {"cancel", "success", false, "share.failed"},
      {"success", "cancel", true, "share.failed"},
      {"success", "success", true, "share.done"},
      {"error", "success", true, "share.done"},  // logged in by the case before: no new login
  };
  StartServices();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " / " + c.share);
    Settings::SetForTesting("facebook.sandbox.login", "\"" + std::string(c.login) + "\"");
    Settings::SetForTesting("facebook.sandbox.share", "\"" + std::string(c.share) + "\"");
    LogCapture log;
    BridgeController::instance->ShareGame();
    // Login and share each answer on a later frame, so a case that needs both takes more than one.
    game.Frames(3);
    // Either line shows that the share reached the network, whatever its result. A cancelled login
    // must leave neither.
    EXPECT_EQ(log.Contains("Share succeed") || log.Contains("Share link Error"), c.shared);
    ASSERT_NE(Toast::instance, nullptr);
    EXPECT_EQ(Toast::instance->messageTransform.get()->GetComponent<Text>()->text,
              Localization::Get(c.told));
    game.Seconds(4);  // the toast goes
  }
}

TEST_F(CommunityTest, TrackedEventsAreAppendedAsJsonLines) {
  StartServices();
  auto* bridge = BridgeController::instance;
  bridge->TrackingDataGame("level_5_start");
  bridge->SentEventIAP("quelbox_coin_299");
  // A quote and a line break inside the name must be escaped when written; a raw line break would
  // split this record in two for AnalyticsLines.
  bridge->TrackingDataGame("quote\" and\nnewline");
  Analytics::LogEvent("muahang", "thoigianmua", 1);
  // Read with no frame in between, so each event has to be in the file by the time its call
  // returns.
  auto lines = AnalyticsLines();
  // The services object reports the session's start first.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["event"], Analytics::kEventAppOpen);
  // With the opening event removed, indexes 0 to 3 match the four calls above in order.
  lines.erase(lines.begin());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["event"], "level_5_start");
  EXPECT_EQ(lines[1]["event"], "quelbox_coin_299");
  EXPECT_EQ(lines[2]["event"], "quote\" and\nnewline");
  EXPECT_EQ(lines[3]["params"]["thoigianmua"], 1);
  EXPECT_TRUE(lines[3]["time"].is_number_integer());
}

TEST_F(CommunityTest, WithoutTheServicesObjectTheBridgeFallsBack) {
  // A bridge on its own: SetUp has cleared the hooks and no services object registers new ones, so
  // the calls below have nobody to handle them. They must log or do nothing, without opening a
  // link or writing an event.
  auto* bridge = GameObject::Create("Bridge")->AddComponent<BridgeController>();
  LogCapture log;
  bridge->RateGame();
  bridge->TrackingDataGame("nobody_listens");
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.Contains("BRIDGE: no community service"));
  EXPECT_TRUE(AnalyticsLines().empty());
}

}  // namespace
