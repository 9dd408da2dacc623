/*
 * Fetches promotion texts, pictures and videos over HTTP and decides whether the promoted app's
 * icon may be shown. SetUrl stores the configuration and starts the two picture downloads;
 * MenuIcon later reads what has arrived. GetText, GetImage and GetVideo wrap the caller's callback
 * and start the Fetch coroutine, which sends the request, waits for Pending::done and passes the
 * result on. Running requests are listed in m_pending, and Release takes them off again, whether
 * they finish, are dropped early or the controller is destroyed.
 */
#include "services/cross_promotion.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/package_manager.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/crypto.h"
#include "platform/data/prefs_store.h"
#include "services/community_controller.h"

namespace fs = std::filesystem;

namespace Tarnix::CrossPromotion {

namespace {
bool Switch(const char* key) {
  // Only the exact value 1 means on: a missing key reads as 0, and a stored 2 is off as well.
  return PlayerPrefs::GetInt(key, 0) == 1;
}

Net::HttpClient* Http() {
  // Null while no engine is current, so callers must check before they use the client.
  Engine* engine = Engine::Current();
  return engine ? &engine->GetSystem<Net::HttpClient>() : nullptr;
}

// Only the address's own words, never its bytes, reach the log: a hostile address could hold
// anything.
std::string ForLog(const std::string& url) {
  std::string out;
  for (const char c : url.substr(0, 200))
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return out;
}
}  // namespace

// One download in flight. `done` is set by the HTTP client's callback on the main loop.
struct CrossPromotionController::Pending {
  Net::RequestId id = 0;
  bool done = false;
  // Set by Release. It tells the coroutine's cleanup that the record has been dealt with and the
  // owner need not be called again.
  bool released = false;
  Net::HttpResponse response;
};

bool CrossPromotionController::EnableVideoOnStart() {
  return Switch(kEnableVideoOnStartKey);
}
bool CrossPromotionController::EnableVideoOnEndgame() {
  return Switch(kEnableVideoOnEndgameKey);
}
bool CrossPromotionController::EnableIconOnMenu() {
  return Switch(kEnableIconOnMenuKey);
}
bool CrossPromotionController::EnableIconOnEndgame() {
  return Switch(kEnableIconOnEndgameKey);
}
bool CrossPromotionController::EnableBannerOnSetting() {
  return Switch(kEnableBannerOnSettingKey);
}
bool CrossPromotionController::EnableBannerOnEndGame() {
  return Switch(kEnableBannerOnEndGameKey);
}

void CrossPromotionController::Bind(Binder<CrossPromotionController>&) {}

void CrossPromotionController::Awake() {
  // A later copy leaves before it touches the hook or the cache folder, and its own OnDestroy
  // returns at once because it never became the instance.
  if (instance && instance != this) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  DontDestroyOnLoad(gameObject());
  // The hook is taken only when it is free; OnDestroy clears it only if it still points here, so
  // another implementer is left in place.
  if (!ServiceHooks::crossPromotion) ServiceHooks::crossPromotion = this;
  // A run killed in the middle of a video leaves its temporary file; nothing trusts it, and
  // it would only take space.
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception. Finished videos cannot match the test below: CacheName yields hex digits and at
  // most an alphanumeric extension, never a '-'.
  for (const auto& entry : fs::directory_iterator(CacheFolder(), ec)) {
    if (entry.path().filename().string().find(".part-") != std::string::npos) {
      fs::remove(entry.path(), ec);
    }
  }
}

void CrossPromotionController::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  if (ServiceHooks::crossPromotion == this) ServiceHooks::crossPromotion = nullptr;
  // Walks a copy, because Release erases from m_pending and would invalidate the iteration and the
  // reference it was passed.
  for (const auto& pending : std::vector(m_pending))
    Release(pending);
  m_pending.clear();
}

void CrossPromotionController::Release(const std::shared_ptr<Pending>& pending) {
  // Only a request still under way is cancelled; after `done` there is no transfer left to stop.
  if (!pending->done && !pending->released) {
    if (Net::HttpClient* http = Http()) http->Cancel(pending->id);
  }
  pending->released = true;
  std::erase(m_pending, pending);
}

void CrossPromotionController::SetUrl(const std::string& icon, const std::string& banner,
                                      const std::string& video, const std::string& videoEnd,
                                      const std::string& android, const std::string& ios,
                                      int startVideo, int endVideo, int menuIcon, int endIcon,
                                      int settingBanner, int endgameBanner, int enable) {
  iconURL = icon;
  bannerURL = banner;
  videoURL = video;
  videoURLEndgame = videoEnd;
  AndroidAppPackage = android;
  IOSAppID = ios;
  // The switches go to the preference store and outlast the run, while the addresses, ids and
  // EnableCrossPromotion live only in this object and need SetUrl again after a restart.
  PlayerPrefs::SetInt(kEnableVideoOnStartKey, startVideo);
  PlayerPrefs::SetInt(kEnableVideoOnEndgameKey, endVideo);
  PlayerPrefs::SetInt(kEnableIconOnMenuKey, menuIcon);
  PlayerPrefs::SetInt(kEnableIconOnEndgameKey, endIcon);
  PlayerPrefs::SetInt(kEnableBannerOnSettingKey, settingBanner);
  PlayerPrefs::SetInt(kEnableBannerOnEndGameKey, endgameBanner);
  PlayerPrefs::Save();
  // The pictures arrive later, so the callbacks hold a Ref and test it before writing to the
  // controller. A failed download stores a null picture over the earlier one; an empty address
  // runs no callback and keeps the earlier one.
  Ref<CrossPromotionController> self(this);
  GetImage(iconURL, [self](TextureRef picture) {
    if (self) self->appIcon = std::move(picture);
  });
  GetImage(bannerURL, [self](TextureRef picture) {
    if (self) self->appBanner = std::move(picture);
  });
  // Takes effect without waiting for the pictures; until the icon arrives, MenuIcon returns the
  // null appIcon.
  EnableCrossPromotion = enable == 1;
}

TextureRef CrossPromotionController::MenuIcon() const {
  // The in-memory flag and the stored switch are tested first, so the package manager is asked
  // only when the icon could really be shown.
  if (!EnableCrossPromotion || !EnableIconOnMenu()) return {};
  // A player who has the app already is not asked to install it.
  if (!AndroidAppPackage.empty() && CheckAppInstallation(AndroidAppPackage)) return {};
  return appIcon;
}

void CrossPromotionController::OpenPromotedApp() {
  if (!EnableCrossPromotion || AndroidAppPackage.empty()) return;
  Debug::Log("CROSS PROMOTION: opening the store page of " + ForLog(AndroidAppPackage));
  Application::OpenURL(CommunityController::StorePage(
      Settings::GetString("community.store_address"), AndroidAppPackage));
}

Net::HttpRequest CrossPromotionController::RequestFor(const std::string& url, Kind kind) {
  Net::HttpRequest request = Net::HttpRequest::FromSettings(url);
  // Settings are in seconds and the request wants milliseconds: the default 5 becomes 5000.
  request.connectTimeoutMs =
      static_cast<long>(Settings::GetFloat("crosspromotion.connect_timeout", 5) * 1000);
  // Two sets of limits serve three kinds: texts share the timeout and the size cap of pictures.
  const char* timeout =
      kind == Kind::Video ? "crosspromotion.video_timeout" : "crosspromotion.picture_timeout";
  const char* cap =
      kind == Kind::Video ? "crosspromotion.max_video_bytes" : "crosspromotion.max_picture_bytes";
  request.totalTimeoutMs = static_cast<long>(Settings::GetFloat(timeout, 20) * 1000);
  // A negative setting is raised to 0 first; cast straight to size_t it would turn into an
  // enormous cap.
  request.maxBytes = static_cast<size_t>(std::max<int64_t>(0, Settings::GetInt(cap, 0)));
  return request;
}

void CrossPromotionController::loadFileFromURL(const std::string& url, DownloadCallback callback) {
  if (url.empty()) return;
  // The empty destination makes Fetch keep the body in memory instead of writing a file.
  StartCoroutine(Fetch(url, std::move(callback), Kind::Text, {}));
}

// The address, callback and path are taken by value because the coroutine's frame outlives the
// call that started it; references to the caller's strings would dangle after the first wait.
Coroutine CrossPromotionController::Fetch(std::string url, DownloadCallback callback, Kind kind,
                                          fs::path destination) {
  auto pending = std::make_shared<Pending>();
  Net::HttpClient* http = Http();
  // Without an engine the sequence ends here and the callback is never run.
  if (!http) co_return;
  const Net::HttpRequest request = RequestFor(url, kind);
  // Captures the shared record and not the controller, so a response that comes after the
  // controller is gone still writes to live memory.
  auto finished = [pending](const Net::HttpResponse& response) {
    pending->response = response;
    pending->done = true;
  };
  pending->id = destination.empty() ? http->Get(request, finished)
                                    : http->Download(request, destination, finished);
  m_pending.push_back(pending);
  // The download is released however the sequence ends: after its callback, or cut when the
  // sequence is dropped early (its owner destroyed or the sequence stopped).
  struct Releaser {
    Releaser(CrossPromotionController* o, std::shared_ptr<Pending> p)
        : owner(o), pending(std::move(p)) {}
    ~Releaser() {
      // OnDestroy has already marked its records released, so a frame destroyed after that does
      // not reach through `owner`.
      if (!pending->released) owner->Release(pending);
    }
    CrossPromotionController* owner;
    std::shared_ptr<Pending> pending;
  };
  const Releaser releaser(this, pending);
  // The wait holds a plain pointer: the frame's own `pending` keeps the record alive.
  const Pending* watched = pending.get();
  co_await WaitUntil{[watched] { return watched->done; }};
  FinishedDownload download{std::move(url), std::move(pending->response)};
  // Released before the callback runs, so the callback sees this download gone from
  // PendingDownloads and may start another. The Releaser then finds nothing to do.
  Release(pending);
  if (callback) callback(download);
}

void CrossPromotionController::GetText(const std::string& url, TextCallback callback) {
  loadFileFromURL(url, [callback = std::move(callback)](const FinishedDownload& d) {
    if (!d.ok()) {
      Debug::LogWarning("CROSS PROMOTION: text from " + ForLog(d.url) +
                        " failed: " + d.response.message);
    }
    // A failure and an empty body both arrive as "", so the callback cannot tell them apart; only
    // the log line does.
    if (callback) callback(d.ok() ? d.response.body : std::string());
  });
}

void CrossPromotionController::GetImage(const std::string& url, ImageCallback callback) {
  if (url.empty()) return;
  StartCoroutine(Fetch(url,
                       [callback = std::move(callback)](const FinishedDownload& d) {
                         TextureRef picture;
                         if (!d.ok()) {
                           Debug::LogWarning("CROSS PROMOTION: picture from " + ForLog(d.url) +
                                             " failed: " + d.response.message);
                         } else {
                           std::string error;
                           picture = DecodePicture(d.response.body, error);
                           if (!picture) {
                             Debug::LogWarning("CROSS PROMOTION: dropped the picture from " +
                                               ForLog(d.url) + ": " + error);
                           }
                         }
                         // Runs after success and failure alike; the picture is still null when
                         // the download or the decoding failed.
                         if (callback) callback(std::move(picture));
                       },
                       Kind::Picture, {}));
}

void CrossPromotionController::GetVideo(const std::string& url, VideoCallback callback) {
  if (url.empty()) return;
  const fs::path path = CacheFolder() / CacheName(url);
  std::error_code ec;
  // A file under the cached name counts as complete and is not fetched again. If the question
  // itself fails, the video is treated as not cached and is downloaded.
  if (fs::is_regular_file(path, ec)) {
    if (callback) callback(path.string());
    return;
  }
  StartCoroutine(Fetch(
      url,
      [callback = std::move(callback)](const FinishedDownload& d) {
        if (!d.ok()) {
          Debug::LogWarning("CROSS PROMOTION: video from " + ForLog(d.url) +
                            " failed: " + d.response.message);
        }
        if (callback) callback(d.ok() ? d.response.file.string() : std::string());
      },
      Kind::Video, path));
}

bool CrossPromotionController::CheckAppInstallation(const std::string& bundleId) {
  const PackageManager::LaunchIntent intent = PackageManager::GetLaunchIntentForPackage(bundleId);
  // An error counts as not installed, so MenuIcon keeps offering the app when the lookup fails.
  if (!intent.error.empty()) {
    Debug::Log("CROSS PROMOTION: launch intent of '" + ForLog(bundleId) + "': " + intent.error);
    return false;
  }
  return intent.found;
}

fs::path CrossPromotionController::CacheFolder() {
  const fs::path folder = Paths::DataDir() / "cross_promotion";
  std::error_code ec;
  // Runs on each call and does nothing when the folder exists. A failure is not reported here; the
  // path is returned either way.
  fs::create_directories(folder, ec);
  return folder;
}

std::string CrossPromotionController::CacheName(const std::string& url) {
  // The hash covers the query too, so the same clip with "?v=1" and "?v=2" gets two cache files.
  std::string name = Crypto::ToHex(Crypto::Sha256(Crypto::AsBytes(url)));
  // The extension tells a player on another platform what kind of file it is; it is kept only
  // when it is short and plain.
  std::string path = url.substr(0, url.find_first_of("?#"));
  // With no '/' in the path, npos + 1 wraps to 0 and the whole path is the segment. For
  // "a/Clip.MP4?v=2" the path is "a/Clip.MP4" and the segment "Clip.MP4".
  const std::string segment = path.substr(path.find_last_of('/') + 1);
  const size_t dot = segment.find_last_of('.');
  // Needs one to five characters after the last dot. "Clip.MP4" has its dot at 4 and size 8, so 8
  // - 4 - 1 = 3 passes and ".mp4" is appended; "clip." and "clip.torrent" get no extension.
  if (dot != std::string::npos && dot + 1 < segment.size() && segment.size() - dot - 1 <= 5) {
    std::string ext = segment.substr(dot + 1);
    const bool plain =
        std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    if (plain) {
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      name += "." + ext;
    }
  }
  return name;
}

REGISTER_COMPONENT(CrossPromotionController);

}  // namespace Tarnix::CrossPromotion
