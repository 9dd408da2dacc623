#pragma once
// ServiceController: the root of the services object, alive for the whole run.
//
// When it wakes it switches its service children on and starts two lookups side by side, each on
// the HTTP client's worker (platform/net/http.h): the player's country from a geolocation service,
// and the ad configuration document from the configuration server (both addresses are settings;
// an empty one means no lookup). The document picked for the player's country goes to the
// mediation controller and the bridge, always on the main loop.
//
// Which configuration applies, and when:
//   - geolocation fails: the fallback at once, with the "global" entry; a remote document that
//     arrives later is applied again over it;
//   - geolocation succeeds: the last good remote document kept in the data folder (if any) at
//     once, with the country; then the fresh remote document when it arrives;
//   - the remote document fails (no server, an error status, a timeout, an oversize or unreadable
//     body) and nothing applies yet: the fallback, with the country if one was found.
// The fallback is the last good remote document, else the game's own "jsonData" resource. A
// document never waits for the geolocation answer: while the country is unknown it is applied
// with "global", and again with the country's lists once the country arrives (if the document
// has an entry for it). Every fault is logged with what was wrong.
//
// It also reports the first purchase to analytics ("muahang"). Main loop only.

#include <optional>
#include <string>

#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/net/http.h"
#include "services/remote_config.h"

namespace Tarnix {

class AdsController;
class IAPController;
class CommunityController;
class FacebookController;

class ServiceController final : public Component, public IServiceConfig {
 public:
  static inline ServiceController* instance = nullptr;

  std::string countryCode;
  std::optional<FileData> s3Data;
  bool ischeckS3 = false;
  std::string remoteConfigString = "mobile_ads_android";
  bool isloadDataComplete = false;
  /// Editor value until a configuration sets it.
  int levelAllowADSValue = 0;

  /// Where the last good remote document is kept, in the data folder.
  static constexpr const char* kCacheFile = "remote_config.json";
  static constexpr const char* kLocalResource = "jsonData";

  static void Bind(Binder<ServiceController>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  AdsController* Advertisement() const;
  IAPController* Inapp() const;
  CommunityController* Communnity() const;
  FacebookController* Facebook() const;

  // IServiceConfig.
  int levelAllowADS() const override { return levelAllowADSValue; }
  void LogFirstPurchase(long long time) override;

  /// Starts the geolocation lookup again.
  void LoadNetWordLocal();
  /// Starts a remote fetch.
  void InitializeFirebase() { FetchDataAsync(); }
  void FetchDataAsync();
  /// Applies the game's own resource `fileName`; false (logged) when it is missing or invalid.
  bool LoadJsonLocal(const std::string& fileName);
  void SetUpAds(const FileData& model);
  /// The map's cross-promotion card: switched on (and its icon fetched) or off by the document.
  void ApplyCrossPromotion(const FileData& model);

  /// Hands over the answers of the two lookups as if the network had brought them; each is
  /// acted on in the next Update, as a real one is. For the fuzz targets, which feed the
  /// geolocation reply and the document to the game without a server; with no address set
  /// (the default), no real answer comes after them.
  void DeliverForTesting(std::optional<Net::HttpResponse> geolocation,
                         std::optional<Net::HttpResponse> document) {
    if (geolocation) m_geoAnswer = std::move(geolocation);
    if (document) m_fetchAnswer = std::move(document);
  }

  enum class Lookup { Pending, Done, Failed };
  Lookup geolocationState() const { return m_geo; }
  Lookup remoteState() const { return m_remote; }

 private:
  void OnGeolocation(const Net::HttpResponse& response);
  void FetchComplete(const Net::HttpResponse& response);
  void GetData(const std::string& text);
  /// The last good remote document, else jsonData; once per run at most.
  void ApplyFallback();
  void Settle();
  Net::HttpClient* Http() const;

  Lookup m_geo = Lookup::Pending;
  Lookup m_remote = Lookup::Pending;
  std::optional<FileData> m_lastGood;
  std::string m_appliedCountry;  // the country the applied configuration was picked for
  bool m_fallbackApplied = false;
  std::optional<Net::HttpResponse> m_geoAnswer;
  std::optional<Net::HttpResponse> m_fetchAnswer;
  Net::RequestId m_geoRequest = 0;
  Net::RequestId m_fetchRequest = 0;
};

}  // namespace Tarnix
