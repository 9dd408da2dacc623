#pragma once
// CrossPromotionController holds what the game needs to promote another app of the maker: an
// icon, a banner picture and two videos fetched from web addresses, the promoted app's store
// ids, and six switches saying where promotion may appear. It downloads texts, pictures and
// videos over HTTP (platform/net/http.h: a worker thread, results on the main loop), keeps the
// videos in a cache in the data folder, and tells whether an app is installed. One controller
// per run, kept across scene loads; a later one destroys itself. Screens use it; the game's own
// code does not call it.
//
// Everything that arrives is treated as untrusted:
//  - a cached video is named after a hash of its whole address (plus a short extension when the
//    address ends in one), never after the address's own text, so no address can name a file
//    outside the cache folder or another address's file;
//  - a video is streamed to a temporary file, synced and renamed into place only once it is
//    whole, so a cut transfer or a killed game never leaves a file under the cached name; the
//    temporary files of a killed run are removed when the controller wakes;
//  - every download has a size cap enforced while receiving, timeouts, a redirect limit and TLS
//    verification (settings "crosspromotion.*" and "net.max_redirects");
//  - a picture that does not decode is dropped with one log line: the callback gets no picture.
//
// Videos are not played on this platform; the file is kept for a platform that can play it and
// a screen shows the banner picture in its place.
//
// Main loop only; several downloads may run at once, each in its own timed sequence.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/scene.h"
#include "platform/net/http.h"
#include "platform/render/texture2d.h"

namespace Tarnix::CrossPromotion {

/// A finished download: what `loadFileFromURL` hands its callback.
struct FinishedDownload {
  std::string url;
  Net::HttpResponse response;
  bool ok() const { return response.ok(); }
};

class CrossPromotionController : public Component, public ICrossPromotion {
 public:
  /// The single controller; null before it wakes and after it is destroyed.
  static inline CrossPromotionController* instance = nullptr;

  std::string iconURL;
  std::string bannerURL;
  std::string videoURL;
  std::string videoURLEndgame;
  std::string AndroidAppPackage;
  std::string IOSAppID;
  /// The downloaded pictures; null until they arrive (and when they do not decode).
  TextureRef appIcon;
  TextureRef appBanner;
  /// Promotion as a whole; true only after SetUrl(..., enable = 1).
  bool EnableCrossPromotion = false;

  // The six switches: ints in the plain preference store, 1 = on, absent = off.
  static constexpr const char* kEnableVideoOnStartKey = "EnableVideoOnStart";
  static constexpr const char* kEnableVideoOnEndgameKey = "EnableVideoOnEndgame";
  static constexpr const char* kEnableIconOnMenuKey = "EnableIconOnMenu";
  static constexpr const char* kEnableIconOnEndgameKey = "EnableIconOnEndgame";
  static constexpr const char* kEnableBannerOnSettingKey = "EnableBannerOnSetting";
  static constexpr const char* kEnableBannerOnEndGameKey = "EnableBannerOnEndGame";
  static bool EnableVideoOnStart();
  static bool EnableVideoOnEndgame();
  static bool EnableIconOnMenu();
  static bool EnableIconOnEndgame();
  static bool EnableBannerOnSetting();
  static bool EnableBannerOnEndGame();

  using TextCallback = std::function<void(const std::string&)>;
  using ImageCallback = std::function<void(TextureRef)>;
  using VideoCallback = std::function<void(const std::string& path)>;
  using DownloadCallback = std::function<void(const FinishedDownload&)>;

  static void Bind(Binder<CrossPromotionController>& b);
  void Awake() override;
  void OnDestroy() override;

  /// Stores the addresses, ids and switches, starts the icon and banner downloads side by side,
  /// and switches promotion on when `enable` is 1 (any other value: off).
  void SetUrl(const std::string& icon, const std::string& banner, const std::string& video,
              const std::string& videoEnd, const std::string& android, const std::string& ios,
              int startVideo, int endVideo, int menuIcon, int endIcon, int settingBanner,
              int endgameBanner, int enable);
  // ICrossPromotion: the map's card.
  /// The icon, while promotion is on, the icon on the menu is switched on, it has arrived and
  /// the promoted app is not installed.
  TextureRef MenuIcon() const override;
  /// The promoted app's page in the store (the game's own store address with the app's package
  /// id, percent-encoded: the id comes from the configuration server).
  void OpenPromotedApp() override;

  const std::string& GetVideoURL() const { return videoURL; }
  const std::string& GetVideoURLEndGame() const { return videoURLEndgame; }
  /// What a screen shows where a video would play: no video plays on this platform, so the
  /// banner picture stands for both videos (null until it has arrived).
  TextureRef VideoPoster() const { return appBanner; }

  /// The response text ("" when the download failed). An empty address: no callback.
  void GetText(const std::string& url, TextCallback callback);
  /// The decoded picture; null when the download failed or the bytes are not a picture.
  void GetImage(const std::string& url, ImageCallback callback);
  /// The cached file's path, in the same call when it is cached already; otherwise after the
  /// download, or "" when it failed (nothing is left under the cached name then).
  void GetVideo(const std::string& url, VideoCallback callback);
  /// Whether `bundleId` has a launch intent on this device; false when the question fails.
  static bool CheckAppInstallation(const std::string& bundleId);

  /// Downloads `url` into memory and hands the finished download to `callback` (a timed
  /// sequence); an empty address ends at once without a callback. Stopping the sequence early
  /// cuts the transfer.
  void loadFileFromURL(const std::string& url, DownloadCallback callback);

  /// The folder videos are cached in (under the data folder).
  static std::filesystem::path CacheFolder();
  /// The cached file name of an address: a hash of the whole address, plus its extension when
  /// its last path segment ends in a short alphanumeric one.
  static std::string CacheName(const std::string& url);

  /// Downloads started and not yet finished or released (tests).
  size_t PendingDownloads() const { return m_pending.size(); }

 private:
  struct Pending;
  enum class Kind { Text, Picture, Video };
  Coroutine Fetch(std::string url, DownloadCallback callback, Kind kind,
                  std::filesystem::path destination);
  void Release(const std::shared_ptr<Pending>& pending);
  static Net::HttpRequest RequestFor(const std::string& url, Kind kind);

  std::vector<std::shared_ptr<Pending>> m_pending;
};

}  // namespace Tarnix::CrossPromotion
