/*
 * Plays the ad networks against real time: loads and late reports are queued with a due time, and
 * nothing queued runs until Pump is called with a clock value that has reached it. Pump first lets
 * the three networks answer, then advances the countdown of the one full-screen ad held in
 * g_stage. ShowFullScreen fills that stage and holds the game's time; CloseFullScreen empties it
 * and releases the time. Banners are a separate list of ids. Reset clears the stage, the banners
 * and the queues, and reads the settings again.
 */
#include "platform/ads/sandbox.h"

#include "platform/ads/sandbox_internal.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"

namespace AdSandbox {

namespace {
// SplitMix64: a small, well-mixed generator, the same on every machine.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

FillMode ParseFill(const std::string& text, const std::string& key) {
  if (text == "always") return FillMode::Always;
  if (text == "never") return FillMode::Never;
  if (text == "seeded") return FillMode::Seeded;
  Debug::LogError("ADS SANDBOX: " + key + " must be \"always\", \"never\" or \"seeded\", not \"" +
                  text + "\"; filling always");
  return FillMode::Always;
}

struct Stage {
  bool showing = false;
  FullScreenAd ad;
  double shownAt = 0;
  double rewardSeconds = 0;
  FullScreenHandlers handlers;
  // The game's time held while this ad is in front.
  bool holding = false;
};

struct Banner {
  int id;
  std::string network;
  bool visible;
};

Stage g_stage;
std::vector<Banner> g_banners;
// Not set back by Reset, so an id kept by an ad from before a reset matches no later banner.
// Counting from 1 leaves 0 free for an ad without one.
int g_nextBanner = 1;

double Now() {
  return Time::realtimeSinceStartupAsDouble();
}
}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::Banner:
      return "banner";
    case Format::Interstitial:
      return "interstitial";
    case Format::Rewarded:
      return "rewarded video";
    case Format::Native:
      return "native";
  }
  return "?";
}

Network::Network(std::string name, std::string key)
    : m_name(std::move(name)), m_key(std::move(key)) {
  ReadSettings();
}

void Network::ReadSettings() {
  const std::string prefix = "ads.sandbox." + m_key + ".";
  NetworkSettings s;
  s.fill = ParseFill(Settings::GetString(prefix + "fill", "always"), prefix + "fill");
  s.fillRate = std::clamp(Settings::GetFloat(prefix + "fill_rate", 1.0), 0.0, 1.0);
  s.seed = static_cast<uint64_t>(Settings::GetInt(prefix + "seed", 1));
  s.latency = Settings::GetFloat(prefix + "latency", 0.5);
  s.failureCode = static_cast<int>(Settings::GetInt(prefix + "failure_code", 3));
  s.rewardedSeconds = std::max(0.0, Settings::GetFloat(prefix + "rewarded_seconds", 5.0));
  s.repeatEvents = Settings::GetBool(prefix + "repeat_events", false);
  s.repeatDelay = std::max(0.0, Settings::GetFloat(prefix + "repeat_delay", 0.0));
  m_settings = s;
  // Seeding again starts the draws over: the same seed gives the same fills for the same order of
  // loads.
  m_rng = s.seed;
}

bool Network::DrawFill() {
  switch (m_settings.fill) {
    case FillMode::Always:
      return true;
    case FillMode::Never:
      return false;
    case FillMode::Seeded:
      break;
  }
  // The top 53 bits scaled by 2^-53 give a double from 0 up to but not including 1, so a rate of 1
  // always fills and a rate of 0 never does. A shifted value of 2^52 gives 0.5, which fills at a
  // rate of 0.6 but not at 0.5.
  const double draw = static_cast<double>(NextRandom(m_rng) >> 11) * 0x1.0p-53;
  return draw < m_settings.fillRate;
}

void Network::RequestLoad(Format format, std::function<void(const LoadResult&)> answer) {
  ++m_requested[static_cast<int>(format)];
  LoadResult result;
  // Drawn at the request, not at the answer, so latency does not change which loads fill; in
  // seeded mode a load that will not answer uses up a draw too.
  result.filled = DrawFill();
  if (!result.filled) {
    result.code = m_settings.failureCode;
    result.message = m_name + " sandbox: no fill (code " + std::to_string(result.code) + ")";
  }
  if (m_settings.latency < 0) {
    // A load that never answers: the ad simply stays unavailable.
    Debug::Log("ADS SANDBOX: " + m_name + " " + FormatName(format) + " load will never answer");
    return;
  }
  // Even with a latency of 0 the answer waits for a pump, so it does not run inside the call that
  // asked for it.
  m_pending.push_back({Now() + m_settings.latency, std::move(result), std::move(answer)});
}

void Network::Later(double seconds, std::function<void()> run) {
  m_later.emplace_back(Now() + std::max(0.0, seconds), std::move(run));
}

void Network::Pump(double now) {
  // Answers may ask for new loads; those wait for a later pump.
  std::vector<Pending> due;
  // Entries not yet due move to the front and due ones to the back, each group in its old order.
  // At now = 2.0, due times 1.5, 3.0 and 1.8 leave 3.0 queued and take out 1.5, then 1.8.
  auto split = std::stable_partition(m_pending.begin(), m_pending.end(),
                                     [now](const Pending& p) { return p.due > now + 1e-9; });
  std::move(split, m_pending.end(), std::back_inserter(due));
  // Erased before the answers run, since an answer may push to m_pending and invalidate the
  // iterators.
  m_pending.erase(split, m_pending.end());
  for (Pending& p : due)
    p.answer(p.result);
  // Late reports are taken out the same way, but after the load answers, so a repeat due in the
  // same pump can find its ad already loaded again.
  std::vector<std::function<void()>> later;
  auto rest = std::stable_partition(m_later.begin(), m_later.end(),
                                    [now](const auto& l) { return l.first > now + 1e-9; });
  for (auto it = rest; it != m_later.end(); ++it)
    later.push_back(std::move(it->second));
  m_later.erase(rest, m_later.end());
  for (auto& run : later)
    run();
}

void Network::Reset() {
  m_pending.clear();
  m_later.clear();
  std::fill(std::begin(m_requested), std::end(m_requested), 0);
  ReadSettings();
}

Network& AdMob() {
  static Network network("AdMob", "admob");
  return network;
}
Network& AudienceNetwork() {
  static Network network("Audience Network", "fan");
  return network;
}
Network& UnityAds() {
  static Network network("Unity Ads", "unity");
  return network;
}

bool ShowFullScreen(const Network& network, Format format, FullScreenHandlers handlers) {
  EnsureDriver();
  if (g_stage.showing) {
    Debug::LogWarning(std::string("ADS SANDBOX: ") + network.name() + " " + FormatName(format) +
                      " not shown: " + g_stage.ad.network + " " + FormatName(g_stage.ad.format) +
                      " is in front");
    return false;
  }
  g_stage = Stage{};
  g_stage.showing = true;
  g_stage.ad.network = network.name();
  g_stage.ad.format = format;
  g_stage.shownAt = Now();
  g_stage.rewardSeconds = format == Format::Rewarded ? network.settings().rewardedSeconds : 0.0;
  g_stage.ad.secondsLeft = g_stage.rewardSeconds;
  // Other formats start out completed, so Pump skips their countdown and onClosed reports true for
  // them.
  g_stage.ad.completed = format != Format::Rewarded;
  g_stage.handlers = std::move(handlers);
  // A phone pauses the game under a full-screen ad: its clock and physics stand still until
  // the ad closes, so an ad never costs the player play.
  Time::Hold(true);
  g_stage.holding = true;
  Debug::Log("ADS SANDBOX: showing " + network.name() + " " + FormatName(format));
  // A video with nothing to watch is earned at once.
  if (format == Format::Rewarded && g_stage.rewardSeconds <= 0) Pump(Now());
  return true;
}

std::optional<FullScreenAd> ShowingFullScreen() {
  if (!g_stage.showing) return std::nullopt;
  return g_stage.ad;
}

void CloseFullScreen() {
  if (!g_stage.showing) return;
  // The stage is emptied before onClosed runs, so that handler may show the next ad without being
  // refused, and a second close finds nothing to do.
  Stage closing = std::move(g_stage);
  g_stage = Stage{};
  // The game runs again before anything waiting for the close hears of it.
  if (closing.holding) Time::Hold(false);
  Debug::Log("ADS SANDBOX: closed " + closing.ad.network + " " + FormatName(closing.ad.format) +
             (closing.ad.completed ? "" : " before the end"));
  if (closing.handlers.onClosed) closing.handlers.onClosed(closing.ad.completed);
}

int AddBanner(const Network& network) {
  EnsureDriver();
  g_banners.push_back({g_nextBanner, network.name(), false});
  return g_nextBanner++;
}

void SetBannerVisible(int id, bool visible) {
  for (Banner& b : g_banners)
    if (b.id == id) b.visible = visible;
}

void RemoveBanner(int id) {
  std::erase_if(g_banners, [id](const Banner& b) { return b.id == id; });
}

std::vector<std::string> VisibleBanners() {
  std::vector<std::string> out;
  for (const Banner& b : g_banners)
    if (b.visible) out.push_back(b.network);
  return out;
}

TextureRef GeneratePicture(const Network& network, int width, int height, int variant) {
  auto tex = std::make_shared<Texture2D>();
  tex->width = std::max(1, width);
  tex->height = std::max(1, height);
  tex->rgba.resize(static_cast<size_t>(tex->width) * tex->height * 4);
  // Each network has its own pair of colours.
  uint8_t a[3] = {66, 133, 244}, b[3] = {52, 168, 83};
  if (network.key() == "fan") {
    a[0] = 24, a[1] = 119, a[2] = 242, b[0] = 120, b[1] = 60, b[2] = 200;
  } else if (network.key() == "unity") {
    a[0] = 40, a[1] = 40, a[2] = 40, b[0] = 230, b[1] = 230, b[2] = 230;
  }
  // Widths run 6, 10, 14, 18, 22 and the band slope has three values, so variants counted up from
  // 0 give 15 different patterns before they repeat.
  const int stripe = 6 + (variant % 5) * 4;
  for (int y = 0; y < tex->height; ++y) {
    for (int x = 0; x < tex->width; ++x) {
      const float t = static_cast<float>(x + y) / static_cast<float>(tex->width + tex->height);
      const bool band = ((x + y * (variant % 3 + 1)) / stripe) % 2 == 0;
      uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * tex->width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const float v = a[c] + (b[c] - a[c]) * t;
        p[c] = static_cast<uint8_t>(std::clamp(band ? v : v * 0.85f, 0.0f, 255.0f));
      }
      p[3] = 255;
    }
  }
  return tex;
}

void Pump(double now) {
  AdMob().Pump(now);
  AudienceNetwork().Pump(now);
  UnityAds().Pump(now);
  if (g_stage.showing && !g_stage.ad.completed) {
    // An ad shown at 10 with 5 seconds to watch has 3 left at 12. Real time is used because the
    // game's own clock is held meanwhile.
    g_stage.ad.secondsLeft = std::max(0.0, g_stage.shownAt + g_stage.rewardSeconds - now);
    if (g_stage.ad.secondsLeft <= 1e-9) {
      g_stage.ad.secondsLeft = 0;
      // Set before the handler is called, so the reward is told once, and a close made inside the
      // handler reports the ad as completed.
      g_stage.ad.completed = true;
      Debug::Log("ADS SANDBOX: " + g_stage.ad.network + " rewarded video watched to the end");
      if (g_stage.handlers.onCompleted) {
        // The handler may close the ad; keep it alive for the call.
        auto onCompleted = g_stage.handlers.onCompleted;
        onCompleted();
      }
    }
  }
}

void WaitForAdMobEvents() {
  detail::AdMobThread().WaitIdle();
}

void Reset() {
  detail::ResetAdMob();
  detail::ResetAudienceNetwork();
  detail::ResetUnityAds();
  AdMob().Reset();
  AudienceNetwork().Reset();
  UnityAds().Reset();
  // The ad in front goes without its onClosed, so the hold on the game's time must be released
  // here or it would outlast the ad.
  if (g_stage.holding) Time::Hold(false);
  g_stage = Stage{};
  g_banners.clear();
}

}  // namespace AdSandbox
