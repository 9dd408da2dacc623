#pragma once
// The sandbox ad networks: what serves the ad SDK headers of this folder (admob.h,
// audience_network.h, unity_ads.h) on a desktop, in tests and in headless runs. Game code never
// includes this header; the SDK headers are all it sees. Tests and tools include it to steer the
// networks and to play the player in front of a test ad.
//
// Each network answers a load after a latency (real seconds) with a fill or a failure code, as
// its settings say ("ads.sandbox.<network>.*" in assets/settings.json, overridable from the data
// folder's settings.json):
//   fill              "always", "never" or "seeded" (a repeatable draw against fill_rate)
//   fill_rate         0..1, the share of seeded draws that fill
//   seed              the seed of that draw (each network has its own, so ads never move the
//                     game's own random numbers)
//   latency           real seconds from a load to its answer; negative: loads never answer
//   failure_code      the code (and message) a load without fill reports
//   rewarded_seconds  how long a rewarded video plays before the reward is earned
//   repeat_events     true: every close and reward event is reported twice, as a faulty SDK
//                     might, so the game's guards against paying twice can be seen working
//   repeat_delay      real seconds between such a report and its repeat (0: right after it);
//                     a late repeat arrives after the ad may have loaded again
//
// A full-screen ad (interstitial, rewarded video) covers the screen with a test ad naming its
// network and format, and a close button; the rewarded one counts down and may be closed early,
// which earns nothing. One full-screen ad shows at a time, and while it is in front the game's
// time is held (Time::Hold), as a phone pauses the app under one. Banners are strips at the bottom
// of the screen. Everything here runs on the main thread; a network that calls back from another
// thread (the AdMob sandbox) hands its events to its own worker thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/texture2d.h"

namespace AdSandbox {

enum class FillMode { Always, Never, Seeded };
enum class Format { Banner, Interstitial, Rewarded, Native };
/// "banner", "interstitial", "rewarded video", "native".
const char* FormatName(Format format);

struct NetworkSettings {
  FillMode fill = FillMode::Always;
  double fillRate = 1.0;
  uint64_t seed = 1;
  /// Real seconds; negative: a load never answers.
  double latency = 0.5;
  int failureCode = 3;
  /// Real seconds a rewarded video plays before its reward is earned.
  double rewardedSeconds = 5.0;
  /// Plays a faulty SDK that reports every close and reward event twice.
  bool repeatEvents = false;
  /// Real seconds between a report and its repeat (0: at once).
  double repeatDelay = 0;
};

/// The answer to one load.
struct LoadResult {
  bool filled = false;
  /// 0 with a fill, the network's failure code without.
  int code = 0;
  std::string message;
};

/// One sandbox network: its settings and its loads in flight.
class Network {
 public:
  Network(std::string name, std::string key);
  /// "AdMob", "Audience Network", "Unity Ads": what its test ads say.
  const std::string& name() const { return m_name; }
  /// "admob", "fan", "unity": the settings' middle part.
  const std::string& key() const { return m_key; }

  /// The settings in force; tests may change them. ResetForTesting reads them again.
  NetworkSettings& settings() { return m_settings; }
  const NetworkSettings& settings() const { return m_settings; }
  void ReadSettings();

  /// Queues a load of `format`; `answer` runs on the main thread in the first Pump at least
  /// `latency` real seconds later (never, with a negative latency). The fill is drawn now.
  void RequestLoad(Format format, std::function<void(const LoadResult&)> answer);
  /// Loads asked for and not answered yet.
  int pendingLoads() const { return static_cast<int>(m_pending.size()); }
  /// Loads asked for since the last reset, per format.
  int loadsRequested(Format format) const { return m_requested[static_cast<int>(format)]; }

  /// Runs `run` on the main thread in the first Pump at least `seconds` real seconds from now
  /// (a report the network sends late).
  void Later(double seconds, std::function<void()> run);

  /// Runs the answers that are due at real time `now`.
  void Pump(double now);
  void Reset();

 private:
  struct Pending {
    double due;
    LoadResult result;
    std::function<void(const LoadResult&)> answer;
  };
  bool DrawFill();

  std::string m_name;
  std::string m_key;
  NetworkSettings m_settings;
  uint64_t m_rng = 0;
  std::vector<Pending> m_pending;
  std::vector<std::pair<double, std::function<void()>>> m_later;
  int m_requested[4] = {0, 0, 0, 0};
};

Network& AdMob();
Network& AudienceNetwork();
Network& UnityAds();

/// The full-screen ad in front, as the test ad shows it.
struct FullScreenAd {
  std::string network;
  Format format = Format::Interstitial;
  /// Real seconds left before the reward is earned (rewarded videos; 0 once earned).
  double secondsLeft = 0;
  bool completed = false;
};

struct FullScreenHandlers {
  /// A rewarded video played to its end (the reward is earned); runs once, before the close.
  std::function<void()> onCompleted;
  /// The player closed the ad; `completed` says whether it was watched to the end (always true
  /// for an interstitial).
  std::function<void(bool completed)> onClosed;
};

/// Shows a full-screen test ad of `network`. False, with nothing shown and no handler called,
/// while another full-screen ad is in front.
bool ShowFullScreen(const Network& network, Format format, FullScreenHandlers handlers);
std::optional<FullScreenAd> ShowingFullScreen();
/// What the close button does: the ad goes and its onClosed runs.
void CloseFullScreen();

/// A banner strip at the bottom of the screen; ids from AddBanner.
int AddBanner(const Network& network);
void SetBannerVisible(int id, bool visible);
void RemoveBanner(int id);
/// Networks of the banners showing now, oldest first.
std::vector<std::string> VisibleBanners();

/// A generated picture for native ads: a gradient in the network's colours with a simple
/// pattern; `variant` picks the pattern, so every ad looks a little different.
TextureRef GeneratePicture(const Network& network, int width, int height, int variant);

/// Blocks until the AdMob sandbox's worker thread has raised every event handed to it so far.
void WaitForAdMobEvents();

/// Runs what is due (load answers, rewarded countdowns) at real time `now`. The sandbox's own
/// scene object calls it every frame; tests may call it directly.
void Pump(double now);
/// Makes sure the sandbox's scene object (which pumps and draws the test ads) exists in the live
/// engine. The SDK entry points call it.
void EnsureDriver();
/// A new run: drops every load in flight, the ad in front and the banners, forgets what the SDKs
/// were told, and reads the settings again. Each game session calls it at start.
void Reset();

}  // namespace AdSandbox
