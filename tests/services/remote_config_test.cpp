// The service bootstrap against a local HTTP server: the geolocation lookup and the remote
// configuration over the real HTTP client, every way the network or the document can go wrong,
// and the last good configuration kept for the next start.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "bridge/bridge.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/net/curl_library.h"
#include "platform/net/http.h"
#include "services/ads_controller.h"
#include "services/remote_config.h"
#include "services/service_controller.h"
#include "support/harness.h"

using Tarnix::AdsController;
using Tarnix::ServiceController;
using namespace std::chrono_literals;

namespace {

// A remote document told apart from the game's own copy (gap 45) and the kept one (gap 77).
std::string Document(int gap, const std::string& countries) {
  return R"({"remoteAds": 1, "LevelAllowADS": 3, "timeIntersitialDefault": )" +
         std::to_string(gap) +
         R"(, "timeIntersitialBonusPurchase": 5, "timeIntersitialNext": 10,
  "timeIntersitialReplay": 15, "firstTime": 0, "showVip": 1, "countries": )" +
         countries + "}";
}
const std::string kGood = Document(33, R"([{"code": "VN", "inter": "FAN"},
            {"code": "global", "banner": "", "inter": "UNITY-ADMOB", "reward": "UNITY", "native": "ADMOB"}])");

// One server for every case; what it answers is switched per case.
class LocalServer {
 public:
  LocalServer() {
    m_server.Get("/geo/json", [this](const httplib::Request&, httplib::Response& res) {
      // A slow (or, past the client's timeout, hanging) lookup service.
      for (int i = 0; i < geoDelayMs / 10 && !m_stopping; ++i)
        std::this_thread::sleep_for(10ms);
      res.set_content(geoBody, "application/json");
    });
    m_server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (behaviour == Behaviour::Silent) {
        // Holds the connection without a byte until the client gives up or the server stops.
        for (int i = 0; i < 300 && !m_stopping; ++i)
          std::this_thread::sleep_for(10ms);
        return;
      }
      if (behaviour == Behaviour::Flood) {
        // No declared length: only the cap on what arrives can stop it.
        res.set_chunked_content_provider("application/json",
                                         [this](size_t, httplib::DataSink& sink) {
                                           const std::string chunk(1024, ' ');
                                           for (int i = 0; i < 100000 && !m_stopping; ++i)
                                             if (!sink.write(chunk.data(), chunk.size()))
                                               return false;
                                           sink.done();
                                           return true;
                                         });
        return;
      }
      if (behaviour == Behaviour::Trickle) {
        res.set_chunked_content_provider("application/json",
                                         [this](size_t, httplib::DataSink& sink) {
                                           for (int i = 0; i < 300 && !m_stopping; ++i) {
                                             if (!sink.write(" ", 1)) return false;
                                             std::this_thread::sleep_for(10ms);
                                           }
                                           sink.done();
                                           return true;
                                         });
        return;
      }
      res.set_content(configBody, "application/json");
    });
    port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
      std::this_thread::sleep_for(1ms);
  }
  ~LocalServer() {
    m_stopping = true;
    m_server.stop();
    m_thread.join();
  }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  enum class Behaviour { Answer, Silent, Trickle, Flood };
  std::atomic<Behaviour> behaviour{Behaviour::Answer};
  std::atomic<int> status{200};
  std::atomic<int> geoDelayMs{0};
  std::string configBody = kGood;  // set before a case starts, read by the server thread
  std::string geoBody = R"({"status": "success", "countryCode": "VN", "country": "Vietnam"})";
  int port = 0;

 private:
  httplib::Server m_server;
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
};

// What the run ended up with.
struct Outcome {
  int gap = -1;  // timeIntersitialDefault of the applied document; -1: none applied
  std::string inter;
  double seconds = 0;  // wall time until both lookups had settled
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  // Short enough that the silent and trickling servers (3 s) outlast it, long enough that a
  // request to a server that answers is not cut on a loaded machine (a sanitizer build).
  static constexpr double kTotalTimeout = 1.5;

  void Limits() {
    Settings::SetForTesting("net.connect_timeout", "1.0");
    Settings::SetForTesting("net.total_timeout", std::to_string(kTotalTimeout));
    Settings::SetForTesting("net.max_response_bytes", "4096");
  }

  Outcome Boot(GameHarness& game, const std::string& geo, const std::string& config) {
    Limits();
    Settings::SetForTesting("services.geolocation_address", "\"" + geo + "\"");
    Settings::SetForTesting("services.remote_config_address", "\"" + config + "\"");
    const auto start = std::chrono::steady_clock::now();
    Instantiate(Assets::LoadTemplate("Services"));
    ServiceController* services = ServiceController::instance;
    EXPECT_NE(services, nullptr);
    Outcome out;
    if (!services) return out;
    auto settled = [&] {
      return services->geolocationState() != ServiceController::Lookup::Pending &&
             services->remoteState() != ServiceController::Lookup::Pending &&
             !services->isloadDataComplete;
    };
    while (!settled() && std::chrono::steady_clock::now() - start < 5s) {
      game.Frame();
      std::this_thread::sleep_for(5ms);
    }
    game.Frames(2);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (services->ischeckS3 && services->s3Data) out.gap = services->s3Data->timeIntersitialDefault;
    if (AdsController* ads = AdsController::instance) {
      for (auto* network : ads->intersitialAds) {
        auto* c = dynamic_cast<Component*>(network);
        out.inter += (out.inter.empty() ? "" : "-") + c->gameObject()->name;
      }
    }
    return out;
  }

  LocalServer server;
};

struct Fault {
  const char* name;
  LocalServer::Behaviour behaviour;
  int status;
  std::string body;
  const char* logged;  // what the log must name
};

TEST_F(RemoteConfigTest, EveryFaultFallsBackWithinTheTimeoutAndSaysWhy) {
  const std::string big =
      Document(33, R"([{"code": "global", "inter": ")" + std::string(8000, 'X') + R"("}])");
  const Fault faults[] = {
      {"404", LocalServer::Behaviour::Answer, 404, "not here", "HTTP 404"},
      {"500", LocalServer::Behaviour::Answer, 500, "", "HTTP 500"},
      {"empty body", LocalServer::Behaviour::Answer, 200, "", "the document is empty"},
      {"malformed JSON", LocalServer::Behaviour::Answer, 200, R"({"remoteAds": 1,)",
       "the document is not JSON"},
      {"not an object", LocalServer::Behaviour::Answer, 200, "[1, 2]", "not a JSON object"},
      {"wrong number type", LocalServer::Behaviour::Answer, 200,
       R"({"remoteAds": "1", "countries": [{"code": "global"}]})", "'remoteAds' is not an integer"},
      {"wrong list type", LocalServer::Behaviour::Answer, 200,
       R"({"countries": [{"code": "global", "inter": 7}]})",
       "countries[0]: 'inter' is not a string"},
      {"countries not an array", LocalServer::Behaviour::Answer, 200, R"({"countries": {}})",
       "'countries' is not an array"},
      {"no country, no global", LocalServer::Behaviour::Answer, 200,
       Document(33, R"([{"code": "US", "inter": "FAN"}])"), "no \"global\" entry"},
      {"oversize body", LocalServer::Behaviour::Answer, 200, big, "response too large"},
      {"endless body without a length", LocalServer::Behaviour::Flood, 200, "",
       "response too large"},
      {"never answers", LocalServer::Behaviour::Silent, 200, "", "timed out"},
      {"trickles past the timeout", LocalServer::Behaviour::Trickle, 200, "", "timed out"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    GameHarness game;
    server.behaviour = f.behaviour;
    server.status = f.status;
    server.configBody = f.body;
    LogCapture log;
    const Outcome out = Boot(game, server.Address("/geo"), server.Address("/config"));
    EXPECT_EQ(out.gap, 45) << "the game's own configuration applies";
    EXPECT_EQ(out.inter, "Admob-FacebookAudienceNetwork-UnityAds");
    EXPECT_LT(out.seconds, kTotalTimeout + 1.0);
    EXPECT_TRUE(log.Contains(f.logged)) << "expected the log to name: " << f.logged << "\n"
                                        << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("using the game's own configuration 'jsonData'"));
    // The game goes on: nothing was kept, and a level's worth of frames runs.
    EXPECT_FALSE(std::filesystem::exists(Paths::DataDir() / ServiceController::kCacheFile));
    game.Seconds(1);
  }
}

TEST_F(RemoteConfigTest, NoServerAtAllFallsBackAtOnce) {
  // A port nobody listens on: bound once, then closed.
  int deadPort = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    deadPort = ntohs(addr.sin_port);
    ::close(fd);  // never listened: connections are refused
  }
  const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort);
  GameHarness game;
  LogCapture log;
  const Outcome out = Boot(game, dead + "/geo", dead + "/config");
  EXPECT_EQ(out.gap, 45);
  EXPECT_TRUE(log.Contains("Could not download config file could not connect"))
      << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("failed (could not connect)"));
  EXPECT_LT(out.seconds, 2.0);
}

TEST_F(RemoteConfigTest, TheCountrysListsComeFirstAndGlobalFillsTheRest) {
  GameHarness game;
  const Outcome out = Boot(game, server.Address("/geo"), server.Address("/config"));
  EXPECT_EQ(out.gap, 33);
  EXPECT_EQ(out.inter, "FacebookAudienceNetwork");  // VN's own interstitial list
  AdsController* ads = AdsController::instance;
  ASSERT_EQ(ads->rewardedAds.size(), 1u);  // VN has none: global's "UNITY"
  EXPECT_EQ(dynamic_cast<Component*>(ads->rewardedAds[0])->gameObject()->name, "UnityAds");
  EXPECT_EQ(ServiceController::instance->levelAllowADS(), 3);
  EXPECT_TRUE(Tarnix::Bridge::BridgeController::IsShowVip());
}

TEST_F(RemoteConfigTest, AGarbledGeolocationAnswerAppliesGlobalTwice) {
  server.geoBody = "<html>rate limited</html>";
  GameHarness game;
  LogCapture log;
  const Outcome out = Boot(game, server.Address("/geo"), server.Address("/config"));
  EXPECT_TRUE(log.Contains("the geolocation reply is not a JSON object"));
  // Both the country and the remote document are applied as they come, with "global" for a
  // country that cannot be read: the game's own copy first when the country comes first, the
  // document twice when it comes first, once when both come in the same frame. Whatever the
  // order, the remote document is what serves in the end.
  const int applied = log.Count("Inter all Networks :");
  EXPECT_TRUE(applied == 1 || applied == 2) << applied;
  EXPECT_EQ(out.gap, 33);
  EXPECT_EQ(out.inter, "UnityAds-Admob");
}

// The country lookup is slow or hangs: the document is applied as soon as it arrives, with
// "global", and again with the country's lists if the country comes after all.
TEST_F(RemoteConfigTest, ASlowCountryLookupDoesNotHoldTheDocumentBack) {
  const struct {
    const char* what;
    int geoDelayMs;
    const char* finally;  // the interstitial list in the end
  } cases[] = {
      {"hangs past the timeout", 3000, "UnityAds-Admob"},
      {"answers late", 700, "FacebookAudienceNetwork"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness game;
    server.geoDelayMs = c.geoDelayMs;
    Limits();
    Settings::SetForTesting("services.geolocation_address", "\"" + server.Address("/geo") + "\"");
    Settings::SetForTesting("services.remote_config_address",
                            "\"" + server.Address("/config") + "\"");
    Instantiate(Assets::LoadTemplate("Services"));
    ServiceController* services = ServiceController::instance;
    ASSERT_NE(services, nullptr);
    auto inter = [] {
      std::string names;
      for (auto* network : AdsController::instance->intersitialAds)
        names += (names.empty() ? "" : "-") + dynamic_cast<Component*>(network)->gameObject()->name;
      return names;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!services->ischeckS3 && std::chrono::steady_clock::now() - start < 5s) {
      game.Frame();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(services->ischeckS3);
    EXPECT_EQ(services->geolocationState(), ServiceController::Lookup::Pending)
        << "the document waited for the country";
    EXPECT_EQ(services->s3Data->timeIntersitialDefault, 33) << "the remote document, at once";
    EXPECT_EQ(inter(), "UnityAds-Admob");
    while (services->geolocationState() == ServiceController::Lookup::Pending &&
           std::chrono::steady_clock::now() - start < 5s) {
      game.Frame();
      std::this_thread::sleep_for(5ms);
    }
    game.Frames(2);
    EXPECT_EQ(inter(), c.finally);
    EXPECT_EQ(services->s3Data->timeIntersitialDefault, 33);
  }
  server.geoDelayMs = 0;
}

TEST_F(RemoteConfigTest, TheLastGoodConfigurationIsKeptAndServesTheNextStart) {
  std::string kept;
  {
    GameHarness game;
    Boot(game, server.Address("/geo"), server.Address("/config"));
    auto text = Files::Read(Paths::DataDir() / ServiceController::kCacheFile);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kGood);
    EXPECT_FALSE(std::filesystem::exists(Paths::DataDir() / "remote_config.json.tmp"));
  }
  // Next start: the server is down; the kept copy (not the game's own) applies, with the country.
  const std::string keptDoc =
      Document(77, R"([{"code": "VN", "inter": "ADMOB"}, {"code": "global", "inter": "UNITY"}])");
  for (bool serverBroken : {true, false}) {
    SCOPED_TRACE(serverBroken);
    GameHarness game;
    ASSERT_TRUE(Files::WriteAtomically(Paths::DataDir() / ServiceController::kCacheFile, keptDoc));
    server.status = serverBroken ? 500 : 200;
    server.configBody = kGood;
    LogCapture log;
    const Outcome out = Boot(game, server.Address("/geo"), server.Address("/config"));
    // The kept copy (VN's list) serves while the fetch is out; a fast server's answer can come
    // in the same frame as the country and replace it before it is ever applied.
    if (serverBroken) {
      EXPECT_TRUE(log.Contains("Inter all Networks :ADMOB"));
    }
    EXPECT_FALSE(log.Contains("using the game's own configuration"));
    // A working server replaces it at once, and the new copy is kept.
    EXPECT_EQ(out.gap, serverBroken ? 77 : 33);
    EXPECT_EQ(*Files::Read(Paths::DataDir() / ServiceController::kCacheFile),
              serverBroken ? keptDoc : kGood);
  }
}

TEST_F(RemoteConfigTest, ADamagedKeptCopyIsIgnoredWithALogLine) {
  GameHarness game;
  ASSERT_TRUE(Files::WriteAtomically(Paths::DataDir() / ServiceController::kCacheFile, "{trunc"));
  server.status = 404;
  LogCapture log;
  const Outcome out = Boot(game, server.Address("/geo"), server.Address("/config"));
  EXPECT_TRUE(log.Contains("is not usable (the document is not JSON)"));
  EXPECT_EQ(out.gap, 45);
}

TEST_F(RemoteConfigTest, TheFirstPurchaseIsReportedWithTheDaysCountedFromOne) {
  GameHarness game;
  Boot(game, "", "");
  LogCapture log;
  ServiceController::instance->LogFirstPurchase(0);
  EXPECT_TRUE(log.Contains("purchase first time: 1"));
  std::ifstream in(Paths::DataDir() / "analytics.jsonl");
  std::string line, last;
  while (std::getline(in, line))
    last = line;
  const auto event = nlohmann::json::parse(last);
  EXPECT_EQ(event["event"], "muahang");
  EXPECT_EQ(event["params"]["thoigianmua"], 1);
}

// A number the game cannot hold is refused, not wrapped: 2^64 - 1 read as signed would be -1,
// a first-time switch or a negative gap the server never sent.
TEST(RemoteConfigDocument, NumbersOutsideTheIntegerRangeAreRefusedNotWrapped) {
  const struct {
    const char* value;
    bool accepted;
    int read;
  } cases[] = {
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"0", true, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"9223372036854775808", false, 0},
      {"18446744073709551615", false, 0},
      {"1.0", false, 0},
      {"true", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    const auto data = Tarnix::ParseFileData(
        std::string(R"({"firstTime": )") + c.value + R"(, "countries": [{"code": "global"}]})",
        error);
    ASSERT_EQ(data.has_value(), c.accepted) << error;
    if (data) {
      EXPECT_EQ(data->firstTime, c.read);
    } else {
      EXPECT_EQ(error, "'firstTime' is not an integer");
    }
  }
}

TEST(HttpClient, RedirectsAreFollowedOnlyUpToTheLimitAndOnlyToHttp) {
  httplib::Server server;
  server.Get("/hop/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0)
      res.set_content("arrived", "text/plain");
    else
      res.set_redirect("/hop/" + std::to_string(n - 1));
  });
  server.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running())
    std::this_thread::sleep_for(1ms);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  GameHarness game;
  auto& http = game.engine().GetSystem<Net::HttpClient>();
  auto get = [&](const std::string& url) {
    Net::HttpRequest request;
    request.url = url;
    request.maxRedirects = 3;
    std::optional<Net::HttpResponse> answer;
    http.Get(request, [&](const Net::HttpResponse& r) { answer = r; });
    for (int i = 0; i < 400 && !answer; ++i) {
      std::this_thread::sleep_for(5ms);
      game.Frame();
    }
    return answer.value_or(Net::HttpResponse{});
  };
  EXPECT_EQ(get(base + "/hop/3").body, "arrived");
  EXPECT_EQ(get(base + "/hop/4").error, Net::HttpError::Redirects);
  EXPECT_NE(get(base + "/elsewhere").error, Net::HttpError::None);
  EXPECT_EQ(get("file:///etc/passwd").error, Net::HttpError::InvalidUrl);

  // A cancelled request never calls back, and nothing is left running.
  bool called = false;
  Net::HttpRequest request;
  request.url = base + "/hop/0";
  http.Cancel(http.Get(request, [&](const Net::HttpResponse&) { called = true; }));
  for (int i = 0; i < 100 && http.Pending() > 0; ++i) {
    std::this_thread::sleep_for(5ms);
    game.Frame();
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(http.Pending(), 0u);
  server.stop();
  thread.join();
}

// Without libcurl on the system a request fails like any other, saying why; nothing crashes and
// a download leaves nothing behind.
TEST(HttpClient, AMissingHttpLibraryFailsEachRequestWithAClearError) {
  if (!Net::CurlLibrary::OpenedAtRunTime()) GTEST_SKIP() << "libcurl is linked into this build";
  GameHarness game;
  TempDir dir;
  auto& http = game.engine().GetSystem<Net::HttpClient>();
  auto wait = [&](std::optional<Net::HttpResponse>& answer) {
    for (int i = 0; i < 400 && !answer; ++i) {
      std::this_thread::sleep_for(5ms);
      game.Frame();
    }
    return answer.value_or(Net::HttpResponse{});
  };
  Net::HttpRequest request;
  request.url = "http://127.0.0.1:1/config";  // nothing listens there
  const auto destination = dir.path() / "picture.png";

  Net::CurlLibrary::SetFileForTesting("libgrenadier-no-such-curl.so.4");
  std::optional<Net::HttpResponse> got, downloaded;
  http.Get(request, [&](const Net::HttpResponse& r) { got = r; });
  http.Download(request, destination, [&](const Net::HttpResponse& r) { downloaded = r; });
  for (std::optional<Net::HttpResponse>* answer : {&got, &downloaded}) {
    const Net::HttpResponse r = wait(*answer);
    EXPECT_EQ(r.error, Net::HttpError::Other);
    EXPECT_NE(r.message.find("libgrenadier-no-such-curl.so.4"), std::string::npos) << r.message;
    EXPECT_TRUE(r.body.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // With the library back, the same request reaches the network (and finds nobody).
  Net::CurlLibrary::SetFileForTesting("");
  got.reset();
  http.Get(request, [&](const Net::HttpResponse& r) { got = r; });
  EXPECT_EQ(wait(got).error, Net::HttpError::Connect) << wait(got).message;
}

}  // namespace

// The bound on what purchases add cannot be lifted by leaving it out, only set.
TEST(RemoteConfigDocument, TheBonusBoundDefaultsWhenAbsentAndMayNotBeNegative) {
  const struct {
    const char* bound;  // the key's text, or null to leave it out
    int read;           // -1: refused
  } cases[] = {{nullptr, Tarnix::FileData::kDefaultBonusMax}, {"0", 0}, {"600", 600}, {"-5", -1}};
  for (const auto& c : cases) {
    const std::string doc =
        std::string("{") +
        (c.bound ? std::string("\"timeIntersitialBonusMax\": ") + c.bound + ", " : std::string()) +
        R"("countries": [{"code": "global"}]})";
    SCOPED_TRACE(doc);
    std::string error;
    const auto data = Tarnix::ParseFileData(doc, error);
    if (c.read < 0) {
      EXPECT_FALSE(data);
      EXPECT_NE(error.find("timeIntersitialBonusMax"), std::string::npos);
    } else {
      ASSERT_TRUE(data) << error;
      EXPECT_EQ(data->timeIntersitialBonusMax, c.read);
    }
  }
}
