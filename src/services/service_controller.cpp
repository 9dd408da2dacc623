#include "services/service_controller.h"

#include "bridge/bridge.h"
#include "platform/analytics/analytics.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"
#include "services/ads_controller.h"
#include "services/community_controller.h"
#include "services/cross_promotion.h"
#include "services/iap_controller.h"

namespace Tarnix {

namespace {
constexpr const char* kGeolocationSetting = "services.geolocation_address";
constexpr const char* kRemoteConfigSetting = "services.remote_config_address";
}  // namespace

void ServiceController::Bind(Binder<ServiceController>& b) {
  b.Field("levelAllowADS", &ServiceController::levelAllowADSValue);
  b.Field("remoteConfigString", &ServiceController::remoteConfigString);
}

void ServiceController::Awake() {
  // A second copy leaves before it touches the hook or starts a lookup, and the instance test in
  // OnDestroy keeps its removal from clearing the first copy's registration.
  if (instance && instance != this) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i)
    t->GetChild(i)->gameObject()->SetActive(true);
  DontDestroyOnLoad(gameObject());
  ServiceHooks::config = this;

  // The last good document is read now so that it can serve before the new fetch returns.
  const auto cachePath = Paths::DataDir() / kCacheFile;
  // With no kept file nothing is logged, as on a first run. An unusable one leaves m_lastGood
  // empty, so ApplyFallback moves on to the bundled resource.
  if (auto text = Files::Read(cachePath)) {
    std::string error;
    m_lastGood = ParseFileData(*text, error);
    if (!m_lastGood)
      Debug::LogWarning("REMOTE CONFIG: the kept configuration " + cachePath.string() +
                        " is not usable (" + error + "); ignored");
  }

  LoadNetWordLocal();
  // Our configuration layer has no dependencies to resolve: it is always available.
  Analytics::LogEvent(Analytics::kEventAppOpen);
  FetchDataAsync();
}

void ServiceController::Start() {
  Application::SetTargetFrameRate(60);
}

void ServiceController::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  if (ServiceHooks::config == this) ServiceHooks::config = nullptr;
  // Both callbacks capture `this`, so a request still under way must not outlive the component.
  if (Net::HttpClient* http = Http()) {
    http->Cancel(m_geoRequest);
    http->Cancel(m_fetchRequest);
  }
}

Net::HttpClient* ServiceController::Http() const {
  Engine* engine = Engine::Current();
  return engine ? &engine->GetSystem<Net::HttpClient>() : nullptr;
}

AdsController* ServiceController::Advertisement() const {
  return GetComponentInChildren<AdsController>();
}
IAPController* ServiceController::Inapp() const {
  return GetComponentInChildren<IAPController>();
}
CommunityController* ServiceController::Communnity() const {
  return GetComponentInChildren<CommunityController>();
}
FacebookController* ServiceController::Facebook() const {
  return GetComponentInChildren<FacebookController>();
}

// --- Geolocation ---------------------------------------------------------------------------------

void ServiceController::LoadNetWordLocal() {
  // While this is Pending, Update holds back a fetched document.
  m_geo = Lookup::Pending;
  std::string address = Settings::GetString(kGeolocationSetting);
  if (address.empty()) {
    // A missing address becomes a failed response, so it takes the same route through Update as a
    // network failure and the fallback is not applied from inside Awake.
    Net::HttpResponse none;
    none.error = Net::HttpError::InvalidUrl;
    none.message = std::string("no geolocation address is set (") + kGeolocationSetting + ")";
    m_geoAnswer = none;
    return;
  }
  // Trailing slashes are dropped so that adding "/json" does not produce a double slash.
  while (!address.empty() && address.back() == '/')
    address.pop_back();
  m_geoRequest = Http()->Get(Net::HttpRequest::FromSettings(address + "/json"),
                             [this](const Net::HttpResponse& r) { m_geoAnswer = r; });
}

void ServiceController::OnGeolocation(const Net::HttpResponse& response) {
  m_geoRequest = 0;
  if (!response.ok()) {
    Debug::Log("Could not download config file " + std::string(Net::ToString(response.error)) +
               ": " + response.message);
    m_geo = Lookup::Failed;
    ApplyFallback();
    return;
  }
  Debug::Log(response.body);
  std::string error;
  auto code = ParseCountryCode(response.body, error);
  if (!code) {
    Debug::Log(error);
    m_geo = Lookup::Failed;
    ApplyFallback();
    return;
  }
  countryCode = *code;
  Debug::Log("load file s3");
  m_geo = Lookup::Done;
  if (m_lastGood && !ischeckS3 && !isloadDataComplete) {
    Debug::Log("REMOTE CONFIG: using the last good configuration until the new one arrives");
    m_fallbackApplied = true;
    s3Data = m_lastGood;
    SetUpAds(*s3Data);
  } else if (ischeckS3 && s3Data && !isloadDataComplete && m_appliedCountry != countryCode &&
             s3Data->Find(countryCode)) {
    // The configuration went out with "global" while the country was unknown; now its own
    // lists can serve.
    Debug::Log("REMOTE CONFIG: applying the configuration again for " + countryCode);
    SetUpAds(*s3Data);
  }
  Settle();
}

// --- Remote configuration ------------------------------------------------------------------------

void ServiceController::FetchDataAsync() {
  Debug::Log("Fetching data...");
  m_remote = Lookup::Pending;
  const std::string address = Settings::GetString(kRemoteConfigSetting);
  if (address.empty()) {
    Net::HttpResponse none;
    none.error = Net::HttpError::InvalidUrl;
    none.message = std::string("no configuration address is set (") + kRemoteConfigSetting + ")";
    m_fetchAnswer = none;
    return;
  }
  m_fetchRequest = Http()->Get(Net::HttpRequest::FromSettings(address),
                               [this](const Net::HttpResponse& r) { m_fetchAnswer = r; });
}

void ServiceController::FetchComplete(const Net::HttpResponse& response) {
  m_fetchRequest = 0;
  if (!response.ok()) {
    Debug::Log("Fetch encountered an error.");
    Debug::LogWarning("REMOTE CONFIG: fetch of '" + remoteConfigString + "' failed (" +
                      Net::ToString(response.error) + "): " + response.message);
    // Set before Settle, which tests it.
    m_remote = Lookup::Failed;
    Settle();
    return;
  }
  Debug::Log("Fetch completed successfully!");
  GetData(response.body);
}

// Only stores the document; Update applies it once geolocation has ended. The file is written
// after parsing succeeds, so an invalid reply cannot replace the last good one.
void ServiceController::GetData(const std::string& text) {
  Debug::Log(text);
  std::string error;
  auto data = ParseFileData(text, error);
  if (!data) {
    Debug::LogWarning("REMOTE CONFIG: '" + remoteConfigString +
                      "' is not a valid configuration: " + error);
    m_remote = Lookup::Failed;
    Settle();
    return;
  }
  m_remote = Lookup::Done;
  s3Data = std::move(data);
  m_lastGood = s3Data;
  const auto cachePath = Paths::DataDir() / kCacheFile;
  // The raw text is kept, and the next run parses it by the same rules. A failed write costs only
  // that later run, since m_lastGood already holds the document in memory.
  if (!Files::WriteAtomically(cachePath, text))
    Debug::LogWarning("REMOTE CONFIG: could not keep the configuration in " + cachePath.string());
  isloadDataComplete = true;
}

void ServiceController::Update() {
  // Answers are acted on here, once every service child has woken and started, so that a
  // configuration always finds the mediation controller and its adapters ready.
  if (m_geoAnswer) {
    const Net::HttpResponse answer = std::move(*m_geoAnswer);
    m_geoAnswer.reset();
    OnGeolocation(answer);
  }
  if (m_fetchAnswer) {
    const Net::HttpResponse answer = std::move(*m_fetchAnswer);
    m_fetchAnswer.reset();
    FetchComplete(answer);
  }
  // A fresh document is applied at once, with "global" while the country is still unknown (a
  // slow lookup must not keep the ads unconfigured); the country's answer applies it again.
  if (isloadDataComplete) {
    isloadDataComplete = false;
    Debug::Log("thanh cong roi");
    if (s3Data) SetUpAds(*s3Data);
  }
}

void ServiceController::Settle() {
  // The fallback, too, serves at once rather than wait for the country.
  if (m_remote == Lookup::Failed && m_geo != Lookup::Failed && !ischeckS3) ApplyFallback();
}

void ServiceController::ApplyFallback() {
  // A fetched document that is waiting wins over the fallback, and Update applies it in the same
  // pass.
  if (m_fallbackApplied || isloadDataComplete) return;
  // Set before the attempt, so a missing or invalid bundled resource is not tried again.
  m_fallbackApplied = true;
  if (m_lastGood) {
    Debug::Log("REMOTE CONFIG: using the last good configuration");
    s3Data = m_lastGood;
    SetUpAds(*s3Data);
    return;
  }
  LoadJsonLocal(kLocalResource);
}

bool ServiceController::LoadJsonLocal(const std::string& fileName) {
  auto text = Assets::LoadText(fileName);
  if (!text) {
    Debug::LogError("REMOTE CONFIG: the resource '" + fileName + "' is missing");
    return false;
  }
  // The game's own document is the same for the whole run; each scene's services object used
  // to parse it again (a good part of a headless attempt's start).
  static std::string parsedText;
  static std::optional<FileData> parsed;
  std::string error;
  std::optional<FileData> data;
  if (parsed && parsedText == *text) {
    data = parsed;
  } else {
    data = ParseFileData(*text, error);
    if (data) {
      parsedText = *text;
      parsed = data;
    }
  }
  if (!data) {
    Debug::LogError("REMOTE CONFIG: the resource '" + fileName +
                    "' is not a valid configuration: " + error);
    return false;
  }
  Debug::Log("REMOTE CONFIG: using the game's own configuration '" + fileName + "'");
  s3Data = std::move(data);
  SetUpAds(*s3Data);
  return true;
}

void ServiceController::SetUpAds(const FileData& model) {
  ischeckS3 = true;
  m_appliedCountry = countryCode;
  const Country* global = model.Find("global");
  if (!global) return;  // ParseFileData refuses such a document
  const Country* local = countryCode.empty() ? nullptr : model.Find(countryCode);
  const Country& chosen = local ? *local : *global;
  auto pick = [&](const std::string Country::*field) {
    return !(chosen.*field).empty() ? chosen.*field : global->*field;
  };
  if (AdsController* ads = Advertisement())
    ads->SetAdsData(pick(&Country::banner), pick(&Country::inter), pick(&Country::reward),
                    pick(&Country::native), model.remoteAds,
                    static_cast<float>(model.timeIntersitialDefault),
                    static_cast<float>(model.timeIntersitialBonusPurchase),
                    static_cast<float>(model.timeIntersitialNext),
                    static_cast<float>(model.timeIntersitialReplay), model.firstTime);
  Bridge::BridgeController::SetIsShowVip(model.showVip == 1);
  ApplyCrossPromotion(model);
  // A configuration is applied at any moment of play: what it stored must not wait for the
  // next save point.
  PlayerPrefs::Save();
  levelAllowADSValue = model.LevelAllowADS;
}

void ServiceController::ApplyCrossPromotion(const FileData& model) {
  auto* promo = CrossPromotion::CrossPromotionController::instance;
  if (!promo) return;
  const bool on = model.crossPromotion == 1 && !model.crossPromotionIcon.empty();
  if (!on) {
    promo->EnableCrossPromotion = false;
    return;
  }
  // The same document arrives twice (the global lists, then the country's): its icon is
  // fetched once.
  if (promo->EnableCrossPromotion && promo->iconURL == model.crossPromotionIcon &&
      promo->AndroidAppPackage == model.crossPromotionAndroid &&
      promo->IOSAppID == model.crossPromotionIOS)
    return;
  // Only the map's icon card: no videos (none play here) and no banners.
  promo->SetUrl(model.crossPromotionIcon, "", "", "", model.crossPromotionAndroid,
                model.crossPromotionIOS, 0, 0, 1, 0, 0, 0, 1);
}

// The interface counts whole days from 0, while the event counts from 1: a purchase on the first
// day is sent as 1.
void ServiceController::LogFirstPurchase(long long time) {
  Analytics::LogEvent("muahang", "thoigianmua", static_cast<int64_t>(time + 1));
  Debug::Log("purchase first time: " + std::to_string(time + 1));
}

REGISTER_COMPONENT(ServiceController);

}  // namespace Tarnix
