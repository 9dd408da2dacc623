// Cross-promotion against a local HTTP server: downloads and the video cache over the real HTTP
// client, every way an address or a transfer can be hostile or go wrong, pictures that are not
// pictures, and the installed-app question.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "level/cross_promotion_card.h"
#include "platform/core/application.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/settings.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/render/png_file.h"
#include "platform/render/render_device.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"
#include "services/cross_promotion.h"
#include "services/remote_config.h"
#include "services/service_controller.h"
#include "state/scenes.h"
#include "support/harness.h"

using Tarnix::CrossPromotion::CrossPromotionController;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A body of 204800 bytes whose pattern repeats every 251 bytes: byte 0 is 0, byte 1 is 31, byte 9
// is 279 % 251 = 28. That period fits no power-of-two buffer, so a block written twice, skipped or
// shifted by such a size breaks the comparison with the cached file.
const std::string kVideo = [] {
  std::string s(200 * 1024, '\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(i * 31 % 251);
  return s;
}();

// A real PNG of 4 x 2 pixels, made with the game's own writer.
std::string Png() {
  FrameImage image;
  image.width = 4;
  image.height = 2;
  // Four bytes for each of the 8 pixels, 32 in all, the amount the width and height above call
  // for.
  image.rgba.assign(4 * 2 * 4, 200);
  // A folder of its own: the tests of this file run in parallel processes.
  const TempDir dir;
  const fs::path file = dir.path() / "picture.png";
  std::string error;
  EXPECT_TRUE(WritePng(image, file, kPngFastest, error)) << error;
  // A failed read gives an empty body, which then fails the picture checks of the test that asked.
  // The write is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  return Files::Read(file).value_or("");
}

// A server on a thread of its own that picks its behaviour from the start of the requested path.
// Tests choose a way to go wrong by choosing an address, and a path without a special prefix gets
// the whole video.
class PromoServer {
 public:
  PromoServer() {
    m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before any branch, so requests that are never answered properly count too. Tests
      // compare this number to tell a download from an answer out of the cache.
      ++hits;
      if (req.path.rfind("/silent", 0) == 0) {
        // Holds the request for up to 300 x 10 ms = 3 s, well past the 0.6 s timeouts set in
        // SetUp. The flag ends the wait early, so the server's shutdown need not sit it out.
        for (int i = 0; i < 300 && !m_stopping; ++i)
          std::this_thread::sleep_for(10ms);
        return;
      }
      if (req.path.rfind("/big", 0) == 0) {
        // The length, 4096, is sent in the header, so the client can refuse the body before
        // reading it.
        res.set_content(std::string(4096, 'x'), "video/mp4");
        return;
      }
      if (req.path.rfind("/endless", 0) == 0) {
        // A chunked answer declares no length, so only counting the bytes as they arrive can
        // reveal that the cap is passed.
        res.set_chunked_content_provider("video/mp4", [this](size_t, httplib::DataSink& sink) {
          const std::string chunk(1024, 'x');
          // The loop ends when the client hangs up, which makes the write fail, or when the server
          // stops. Otherwise it would send about 100 MB.
          for (int i = 0; i < 100000 && !m_stopping; ++i)
            if (!sink.write(chunk.data(), chunk.size())) return false;
          sink.done();
          return true;
        });
        return;
      }
      if (req.path.rfind("/cut", 0) == 0) {
        // Declares the whole video, sends half of it, then drops the connection.
        res.set_content_provider(kVideo.size(), "video/mp4",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                   // The first call, at offset 0, writes 102400 bytes. The next
                                   // comes with offset 102400, which is half the declared size,
                                   // and returning false there breaks the connection off.
                                   if (offset >= kVideo.size() / 2) return false;
                                   sink.write(kVideo.data() + offset, kVideo.size() / 2);
                                   return true;
                                 });
        return;
      }
      if (req.path.rfind("/pic/good", 0) == 0) {
        res.set_content(Png(), "image/png");
        return;
      }
      if (req.path.rfind("/pic/bad", 0) == 0) {
        // The content type claims a PNG, so nothing short of decoding the body shows that it is
        // not one.
        res.set_content("<html>this is not a picture</html>", "image/png");
        return;
      }
      if (req.path.rfind("/text", 0) == 0) {
        res.set_content("Try our other game!", "text/plain");
        return;
      }
      if (req.path.rfind("/missing", 0) == 0) {
        res.status = 404;
        return;
      }
      // The fallback for every other path, which is why tests can invent addresses such as /promo,
      // /v or /fine.
      res.set_content(kVideo, "video/mp4");
    });
    // The system picks a free port, so test processes running side by side do not collide. The
    // port is known before the thread starts, and Address() can use it from then on.
    port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // The constructor returns only when the server is listening, so a test's first request cannot
    // come too early.
    while (!m_server.is_running())
      std::this_thread::sleep_for(1ms);
  }
  ~PromoServer() {
    // The order matters: the flag releases handlers that are still sleeping or streaming, stop()
    // ends the listening loop, and join() waits for the thread. Destroying a std::thread that was
    // not joined would terminate the process.
    m_stopping = true;
    m_server.stop();
    m_thread.join();
  }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  // Atomic because the server's threads raise it while the test's thread reads it.
  std::atomic<int> hits{0};
  int port = 0;

 private:
  httplib::Server m_server;
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
};

class CrossPromotionTest : public ::testing::Test {
 protected:
  // Short timeouts keep the failure tests quick. The settings are in place before the controller
  // is created, and one frame passes before a test uses it.
  void SetUp() override {
    Settings::SetForTesting("crosspromotion.connect_timeout", "0.5");
    Settings::SetForTesting("crosspromotion.picture_timeout", "0.6");
    Settings::SetForTesting("crosspromotion.video_timeout", "0.6");
    // The cap equals the video's size exactly, so each successful download also checks that a body
    // just at the limit is accepted.
    Settings::SetForTesting("crosspromotion.max_video_bytes", std::to_string(kVideo.size()));
    Settings::SetForTesting("crosspromotion.max_picture_bytes", "65536");
    promo = GameObject::Create("CrossPromotion")->AddComponent<CrossPromotionController>();
    game.Frame();
  }
  // Reloads the settings after the values that SetUp and the tests have put over them.
  void TearDown() override { Settings::Load(); }

  // Frames (with real time between them, for the server) until `done` or 4 s.
  bool Until(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    // The limit is measured in real time, because the server answers in real time whatever the
    // game's clock says. The condition is tested first, so one that already holds costs no frame.
    while (!done() && std::chrono::steady_clock::now() - start < 4s) {
      std::this_thread::sleep_for(3ms);
      game.Frame();
    }
    // Asked once more after the loop, so a condition met by the last frame counts even if the time
    // ran out. `done` is therefore called repeatedly and must have no side effects.
    return done();
  }

  // The video's path as the callback reported it; nullopt when it never called back.
  std::optional<std::string> Video(const std::string& url) {
    // The optional keeps two outcomes apart: no value means the callback never came, while an
    // empty string means it came and reported a failure.
    std::optional<std::string> path;
    promo->GetVideo(url, [&](const std::string& p) { path = p; });
    Until([&] { return path.has_value(); });
    return path;
  }

  // Every file in the cache folder (temporary ones included).
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    // The folder has to exist, or the iterator throws. Its order is unspecified, so a test
    // expecting several files compares their number and not the list.
    for (const auto& e : fs::directory_iterator(CrossPromotionController::CacheFolder()))
      names.push_back(e.path().filename().string());
    return names;
  }

  // Members are destroyed in reverse order, so the server stops before the game goes. `promo` owns
  // nothing: it points to a component of the running game and has to be set again when a test
  // replaces the controller.
  GameHarness game;
  PromoServer server;
  CrossPromotionController* promo = nullptr;
};

TEST_F(CrossPromotionTest, AVideoIsDownloadedOnceAndThenFoundInTheCacheInTheSameCall) {
  // The capitals and the query are deliberate: the cached file must still end in plain .mp4.
  const std::string url = server.Address("/promo/trailer.MP4?v=3");
  const auto path = Video(url);
  ASSERT_TRUE(path.has_value());
  const fs::path expected =
      CrossPromotionController::CacheFolder() / CrossPromotionController::CacheName(url);
  EXPECT_EQ(*path, expected.string());
  EXPECT_EQ(fs::path(*path).extension(), ".mp4");
  EXPECT_EQ(Files::Read(*path).value_or(""), kVideo);
  // The finished video is the only file, so no temporary one stays behind after a success.
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{expected.filename().string()});
  EXPECT_EQ(server.hits, 1);

  bool calledBack = false;
  promo->GetVideo(url, [&](const std::string& p) {
    calledBack = true;
    EXPECT_EQ(p, expected.string());
  });
  EXPECT_TRUE(calledBack) << "a cached video answers before GetVideo returns";
  // A few more frames give a needless second request the chance to start before the count is
  // checked.
  game.Frames(3);
  EXPECT_EQ(server.hits, 1);

  // Another address ending in the same file name is another video, with a file of its own.
  const auto other = Video(server.Address("/elsewhere/trailer.MP4?v=3"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*other, *path);
  EXPECT_EQ(server.hits, 2);
}

TEST_F(CrossPromotionTest, NoAddressCanNameAFileOutsideTheCache) {
  const fs::path outside = game.dataDir() / "x";
  // A path outside the game's own folders. It is removed first, because a file left there by
  // something else would make the final check fail.
  const std::string absolute = (fs::temp_directory_path() / "grenadier-promo-absolute").string();
  fs::remove(absolute);
  // The forms cover plain and percent-encoded parent steps, an absolute path with a plain and an
  // encoded leading slash, a trailing slash and a backslash. All begin with /v/, so the server
  // answers each with the whole video and a file really gets written.
  const std::string hostile[] = {
      server.Address("/v/../../x"),
      server.Address("/v/..%2F..%2Fx"),
      server.Address("/v/%2E%2E/%2E%2E/x"),
      server.Address("/v/" + absolute),
      server.Address("/v/%2F" + absolute.substr(1)),
      server.Address("/v/clip.mp4/"),
      server.Address("/v/clip.m\\p4"),
  };
  for (const std::string& url : hostile) {
    SCOPED_TRACE(url);
    const auto path = Video(url);
    ASSERT_TRUE(path.has_value());
    ASSERT_FALSE(path->empty());
    EXPECT_EQ(fs::path(*path).parent_path(), CrossPromotionController::CacheFolder());
    const std::string name = fs::path(*path).filename().string();
    EXPECT_EQ(name, CrossPromotionController::CacheName(url));
    // The letters m and p are not in the allowed set, so a name ending in .mp4 would fail here.
    // Neither "clip.mp4/" nor "clip.m\p4" may therefore pass on its ending.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef."), std::string::npos) << name;
  }
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(absolute));
  // Seven addresses give seven files: no two share a name, and no temporary file is left among
  // them.
  EXPECT_EQ(CacheFiles().size(), std::size(hostile));
}

TEST_F(CrossPromotionTest, AFailedVideoLeavesNoFileAndCallsBackWithNoPath) {
  struct Case {
    const char* name;
    const char* path;
    // A piece of text that the failure has to leave in the log.
    const char* logged;
  };
  const Case cases[] = {
      {"declared length over the cap", "/big/a.mp4", "larger than 2048 bytes"},
      {"endless body over the cap", "/endless/a.mp4", "larger than 2048 bytes"},
      {"cut mid-transfer", "/cut/a.mp4", "video from"},
      {"never answers", "/silent/a.mp4", "timed out"},
      {"not found", "/missing/a.mp4", "HTTP 404"},
  };
  // With a cap of 2048, the 4096 bytes declared by /big are too many at once, and /endless passes
  // the limit with its third chunk of 1024.
  Settings::SetForTesting("crosspromotion.max_video_bytes", "2048");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cut transfer declares all 204800 bytes. Under the small cap it would be refused for its
    // size and never reach the break, so the full cap returns here and stays for the cases after
    // it.
    if (std::string(c.name) == "cut mid-transfer")
      Settings::SetForTesting("crosspromotion.max_video_bytes", std::to_string(kVideo.size()));
    // A new capture for each case, so a line logged by an earlier one cannot satisfy this one.
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const auto path = Video(server.Address(c.path));
    ASSERT_TRUE(path.has_value()) << "the sequence must end and call back";
    EXPECT_EQ(*path, "");
    // The silent path holds its request for 3 s, so finishing within 2 s shows that the client's
    // own timeout ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(CacheFiles().empty()) << CacheFiles().front();
    EXPECT_EQ(promo->PendingDownloads(), 0u);
  }
  // The same address downloads again once the server behaves: nothing was cached.
  Settings::SetForTesting("crosspromotion.max_video_bytes", std::to_string(kVideo.size()));
  const int before = server.hits;
  EXPECT_FALSE(Video(server.Address("/fine/a.mp4")).value_or("").empty());
  EXPECT_EQ(server.hits, before + 1);
}

TEST_F(CrossPromotionTest, TheTemporaryFileOfAKilledRunIsNeverTrustedAndIsSweptAtWake) {
  const std::string url = server.Address("/promo/a.mp4");
  const fs::path cached =
      CrossPromotionController::CacheFolder() / CrossPromotionController::CacheName(url);
  // Named after the cached file with a .part suffix, and given only the first 100 bytes of the
  // video.
  const fs::path leftover = cached.string() + ".part-7";
  ASSERT_TRUE(Files::WriteAtomically(leftover, kVideo.substr(0, 100)));

  // A new run's controller wakes and sweeps it; the video is then fetched whole.
  Destroy(promo->gameObject());
  // The old controller has to be gone before the next one is created, since a second controller
  // beside a living one is removed.
  game.Frame();
  promo = GameObject::Create("CrossPromotion")->AddComponent<CrossPromotionController>();
  game.Frame();
  EXPECT_FALSE(fs::exists(leftover));
  // A failed download gives an empty path and so an empty read, which cannot equal the video. One
  // comparison covers both the callback and the content.
  EXPECT_EQ(Files::Read(Video(url).value_or("")).value_or(""), kVideo);
}

TEST_F(CrossPromotionTest, ADestroyedControllerCutsItsDownloadsAndNeverCallsBack) {
  bool called = false;
  // Both addresses are silent, so the two requests are certain to be still open when the
  // controller is destroyed.
  promo->GetVideo(server.Address("/silent/a.mp4"), [&](const std::string&) { called = true; });
  promo->GetText(server.Address("/silent/t"), [&](const std::string&) { called = true; });
  EXPECT_EQ(promo->PendingDownloads(), 2u);
  Destroy(promo->gameObject());
  // `promo` must not be used after the destroy, so the wait asks the HTTP client itself.
  auto& http = game.engine().GetSystem<Net::HttpClient>();
  EXPECT_TRUE(Until([&] { return http.Pending() == 0; }));
  game.Frames(3);
  EXPECT_FALSE(called);
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(CrossPromotionTest, PicturesAreDecodedAndAPictureThatIsNotOneIsDroppedWithOneLine) {
  TextureRef good;
  // A flag of its own, because an empty texture is also a valid answer and could not show whether
  // the callback came.
  bool goodDone = false;
  promo->GetImage(server.Address("/pic/good.png"), [&](TextureRef t) {
    good = std::move(t);
    goodDone = true;
  });
  ASSERT_TRUE(Until([&] { return goodDone; }));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->width, 4);
  EXPECT_EQ(good->height, 2);

  LogCapture log;
  // Starts out holding the good texture, so finding it empty later proves that the callback handed
  // over an empty one.
  TextureRef bad = good;
  bool badDone = false;
  promo->GetImage(server.Address("/pic/bad.png"), [&](TextureRef t) {
    bad = std::move(t);
    badDone = true;
  });
  ASSERT_TRUE(Until([&] { return badDone; }));
  EXPECT_FALSE(bad);
  EXPECT_EQ(log.Count("CROSS PROMOTION"), 1);
  EXPECT_TRUE(log.Contains("dropped the picture"));

  // The starting value differs from both possible answers. Further down, the 404 has to turn the
  // text from the received sentence into an empty string, which shows that a failed text also
  // calls back.
  std::string text = "unset";
  promo->GetText(server.Address("/text"), [&](const std::string& t) { text = t; });
  ASSERT_TRUE(Until([&] { return text != "unset"; }));
  EXPECT_EQ(text, "Try our other game!");
  promo->GetText(server.Address("/missing"), [&](const std::string& t) { text = t; });
  ASSERT_TRUE(Until([&] { return text.empty(); }));
}

TEST_F(CrossPromotionTest, SetUrlStoresTheSwitchesAndFetchesIconAndBanner) {
  bool called = false;
  promo->GetImage("", [&](TextureRef) { called = true; });
  promo->GetVideo("", [&](const std::string&) { called = true; });
  promo->GetText("", [&](const std::string&) { called = true; });
  EXPECT_FALSE(called) << "an empty address downloads nothing and calls nothing";
  EXPECT_EQ(promo->PendingDownloads(), 0u);

  // The seven numbers are, in order: video on start, video at the end of a game, icon on the menu,
  // icon at the end, banner in the settings, banner at the end, and promotion itself. The last is
  // 2 here, which must not count as on.
  promo->SetUrl(server.Address("/pic/good-icon.png"), server.Address("/pic/bad-banner.png"),
                server.Address("/v/start.mp4"), server.Address("/v/end.mp4"), "com.maker.other",
                "123456", 1, 0, 0, 1, 1, 0, 2);
  EXPECT_FALSE(promo->EnableCrossPromotion) << "only 1 switches promotion on";
  EXPECT_EQ(promo->GetVideoURL(), server.Address("/v/start.mp4"));
  EXPECT_EQ(promo->GetVideoURLEndGame(), server.Address("/v/end.mp4"));
  EXPECT_TRUE(CrossPromotionController::EnableVideoOnStart());
  EXPECT_FALSE(CrossPromotionController::EnableVideoOnEndgame());
  EXPECT_FALSE(CrossPromotionController::EnableIconOnMenu());
  EXPECT_TRUE(CrossPromotionController::EnableIconOnEndgame());
  EXPECT_TRUE(CrossPromotionController::EnableBannerOnSetting());
  EXPECT_FALSE(CrossPromotionController::EnableBannerOnEndGame());
  // The switches are already saved when SetUrl returns, with no frame in between.
  EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
  EXPECT_TRUE(Until([&] { return promo->PendingDownloads() == 0; }));
  game.Frame();
  ASSERT_TRUE(promo->appIcon);
  EXPECT_EQ(promo->appIcon->width, 4);
  EXPECT_FALSE(promo->appBanner) << "the banner was not a picture";
  EXPECT_FALSE(promo->VideoPoster());

  // Empty addresses leave only the switches to change. The two icon switches trade places, so both
  // directions of overwriting are checked.
  promo->SetUrl("", "", "", "", "", "", 0, 0, 1, 0, 0, 0, 1);
  EXPECT_TRUE(promo->EnableCrossPromotion);
  EXPECT_TRUE(CrossPromotionController::EnableIconOnMenu());
  EXPECT_FALSE(CrossPromotionController::EnableIconOnEndgame());
}

TEST_F(CrossPromotionTest, AnAppIsInstalledExactlyWhenThePackageManagerCanLaunchIt) {
  // The space after the comma is part of the check: the second app must be found by its id without
  // it.
  Settings::SetForTesting("platform.installed_apps", "\"com.maker.puzzle, com.other.app\"");
  struct Case {
    const char* id;
    bool installed;
  };
  // An id has to match a whole entry. "com.maker" is only the beginning of a listed one, and a
  // trailing space or two ids joined by a comma make a different id.
  const Case cases[] = {
      {"com.maker.puzzle", true},
      {"com.other.app", true},
      {"com.maker.absent", false},
      {"com.maker", false},
      {"", false},
      {"../com.maker.puzzle", false},
      {"com.maker.puzzle ", false},
      {"com.maker.puzzle,com.other.app", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrossPromotionController::CheckAppInstallation(c.id), c.installed) << c.id;
  }
  // The same id that was found above is now absent, so the answer has to follow the current
  // setting.
  Settings::SetForTesting("platform.installed_apps", "\"\"");
  EXPECT_FALSE(CrossPromotionController::CheckAppInstallation("com.maker.puzzle"));
}

// The level map's card follows the configuration: it shows the promoted app's icon only with
// the document's switch on, a picture that arrived and an app the player does not have, and a
// tap opens the app's store page.
TEST_F(CrossPromotionTest, TheMapsCardShowsOnlyWithTheSwitchOnAndItsPicture) {
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
  game.Seconds(1.5);
  ASSERT_NE(Tarnix::ServiceController::instance, nullptr);
  auto* card = FindObjectOfType<CrossPromotionCard>();
  ASSERT_NE(card, nullptr);
  ASSERT_FALSE(card->body->activeSelf()) << "the game's own configuration shows no card";
  std::vector<std::string> opened;
  Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  // Declared after `opened` and so destroyed before it: the handler that refers to the list is
  // removed first, even when an ASSERT leaves the test early.
  struct Unhook {
    ~Unhook() { Application::SetOpenURLHandler(nullptr); }
  } unhook;

  const std::string good = server.Address("/pic/good-icon.png");
  const std::string bad = server.Address("/pic/bad-icon.png");
  struct Case {
    const char* name;
    const char* switchOn;  // the document's "crossPromotion", or nullptr for none
    std::string icon;
    const char* installed;  // platform.installed_apps
    bool shown;
  };
  // Each of the first five cases lacks one condition for showing the card. The complete one comes
  // last because the tap after the loop needs the card on screen.
  const Case cases[] = {
      {"no switch", nullptr, good, "", false},
      {"switched off", "0", good, "", false},
      {"not a picture", "1", bad, "", false},
      {"no icon address", "1", "", "", false},
      {"app installed", "1", good, "com.maker.puzzle", false},
      {"on", "1", good, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings::SetForTesting("platform.installed_apps", std::string("\"") + c.installed + "\"");
    std::string doc =
        R"({"countries": [{"code": "global"}], "crossPromotionAndroid": "com.maker.puzzle", )";
    // Without a switch the key is left out altogether, which is a different document from one with
    // the value 0.
    if (c.switchOn) doc += std::string(R"("crossPromotion": )") + c.switchOn + ", ";
    doc += R"("crossPromotionIcon": ")" + c.icon + R"("})";
    const std::optional<Tarnix::FileData> data = Tarnix::ParseFileData(doc, error);
    ASSERT_TRUE(data) << error;
    // A bad picture never sets appIcon, so the only sign of its download is a higher request
    // count. The count is taken before SetUpAds so that a quick request is not missed.
    const int hitsBefore = server.hits;
    Tarnix::ServiceController::instance->SetUpAds(*data);
    // Whatever the icon's download brings has arrived, and the card has asked again.
    if (c.switchOn && std::string(c.switchOn) == "1" && !c.icon.empty())
      Until([&] { return c.icon == bad ? server.hits > hitsBefore : promo->appIcon != nullptr; });
    game.Seconds(0.5);
    EXPECT_EQ(card->body->activeSelf(), c.shown);
    // A hidden card must hold no texture either, so an icon from an earlier case cannot linger in
    // it.
    EXPECT_EQ(static_cast<bool>(card->icon->texture), c.shown);
  }
  // The card in place: a tap opens the promoted app's page, with its id as the store's.
  const Vector2 at = card->GetComponent<RectTransform>()->ScreenRect().center();
  game.Press(at.x, at.y);
  game.Release();
  // Exactly one page for one tap, and the check also guards the access to opened[0] below.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("?id=com.maker.puzzle"), std::string::npos) << opened[0];
  Settings::SetForTesting("platform.installed_apps", "\"\"");
  // A switch of the wrong type refuses the document, as any wrong field does.
  EXPECT_FALSE(Tarnix::ParseFileData(
      R"({"countries": [{"code": "global"}], "crossPromotion": "yes"})", error));
}

// GRENADIER_PROMO_SHOTS=DIR draws the map with the card at 16:9, 20:9 and 4:3, in English and
// in German (DIR/promo-LANG-WxH.png).
TEST(CrossPromotionShots, DrawsTheMapsCardWhenAsked) {
  const char* dir = std::getenv("GRENADIER_PROMO_SHOTS");
  // An empty value counts as unset, so ordinary test runs skip the drawing.
  if (!dir || !*dir) GTEST_SKIP() << "GRENADIER_PROMO_SHOTS is not set";
  PromoServer server;
  // Ends the language override however the test leaves, including through a failed ASSERT inside
  // the loops.
  struct EndOverride {
    ~EndOverride() { Localization::UseForThisRun(""); }
  } endOverride;
  for (const char* language : {"en", "de"})
    for (const auto& [w, h] :
         {std::pair{1280, 720}, std::pair{2400, 1080}, std::pair{2048, 1536}}) {
      // A new game for each of the six pictures, so no scene, icon or screen size carries over
      // from the one before.
      GameHarness game;
      ASSERT_TRUE(Localization::UseForThisRun(language));
      Screen::SetResolution(w, h, true);
      game.AttachRenderDevice(w, h);
      std::string error;
      ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
      game.Seconds(1.5);
      const std::optional<Tarnix::FileData> data = Tarnix::ParseFileData(
          R"({"countries": [{"code": "global"}], "crossPromotion": 1, "crossPromotionIcon": ")" +
              server.Address("/pic/good-icon.png") +
              R"(", "crossPromotionAndroid": "com.maker.puzzle"})",
          error);
      ASSERT_TRUE(data) << error;
      Tarnix::ServiceController::instance->SetUpAds(*data);
      // Waits at most about 200 x 5 ms = 1 s for the icon. If it does not arrive the picture is
      // still drawn, without failing here.
      for (int i = 0; i < 200 && !CrossPromotionController::instance->appIcon; ++i) {
        std::this_thread::sleep_for(5ms);
        game.Frame();
      }
      game.Seconds(0.5);
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(RenderDevice::SavePng(
          game.Snapshot(), fs::path(dir) / ("promo-" + std::string(language) + "-" +
                                            std::to_string(w) + "x" + std::to_string(h) + ".png")));
    }
}

TEST_F(CrossPromotionTest, OneControllerPerRunSurvivesSceneLoads) {
  auto* second = GameObject::Create("Again")->AddComponent<CrossPromotionController>();
  // The reference turns empty when its object is destroyed, whereas the plain pointer `second`
  // would dangle after the next frame.
  Ref<GameObject> secondObject(second->gameObject());
  game.Frame();
  EXPECT_EQ(CrossPromotionController::instance, promo);
  EXPECT_FALSE(secondObject);
}

}  // namespace
