#pragma once
// CommunityController opens the game's store page (for rating) and the maker's social pages with
// the platform's link opener (platform/core/application.h: the browser or the store app; logged
// in a headless run). FacebookController offers a login and a link share through the social SDK
// (platform/social/facebook.h). Both live on children of the services object ("Communnity" and
// "Facebook") for the whole run; the community controller registers itself as the bridge's
// community service. Main loop only.
//
// Every address is a deployment setting (assets/settings.json, "community.*" and
// "facebook.share_url"). The store page is built from the store's address and the game's
// package id, which is percent-encoded into the query so an id cannot add to the address.

#include <string>

#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/social/facebook.h"

namespace Tarnix {

class CommunityController : public Component, public ICommunity {
 public:
  /// The link settings, read when the object wakes.
  std::string urlAndroid;    // the store page: store address + "?id=" + package id
  std::string urlIOS;        // the iOS store's app-link prefix; no operation opens it
  std::string urlFacebook;   // the maker's Facebook page
  std::string urlInstagram;  // the maker's Instagram account
  /// The rating link; set to urlAndroid when the object first runs.
  std::string url;

  static void Bind(Binder<CommunityController>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void RateGame() override;
  void OpenFacebookTarnix() override;
  void OpenInstagramTarnix() override;

  /// `address` + "?id=" + the percent-encoded package id.
  static std::string StorePage(const std::string& address, const std::string& packageId);
};

/// Registers itself as the bridge's social service. The bridge's share logs the player in first
/// when nobody is, and the player hears how the share ended.
class FacebookController : public Component, public ISocial {
 public:
  // Text keys of the shared link's title and description.
  static constexpr const char* kShareTitle = "share.title";
  static constexpr const char* kShareDescription = "share.description";

  static void Bind(Binder<FacebookController>& b);
  void Awake() override;
  void OnDestroy() override;

  void Login();
  /// Logs in (when nobody is), then shares; the player is told the outcome.
  void ShareAsPlayer();
  void Share() override { ShareAsPlayer(); }
  /// The bare share, as the SDK does it.
  void ShareLink();
  void OnLogin(const Facebook::LoginResult& result);
  void OnShare(const Facebook::ShareResult& result);

 private:
  static void TellPlayer(const std::string& message);
  bool m_tellPlayer = false;  // the share under way was the player's, through the bridge
};

}  // namespace Tarnix
