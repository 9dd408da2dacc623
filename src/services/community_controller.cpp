/*
 * Opens the store and social pages named in the settings, and runs a login and a link share
 * through the Facebook SDK. A player's share goes from ShareAsPlayer, through a login if nobody is
 * logged in, to ShareLink and OnShare; m_tellPlayer is carried across these callbacks and decides
 * whether a toast reports the result. Each SDK callback holds a Ref to the controller and does
 * nothing once that object is gone.
 */
#include "services/community_controller.h"

#include <cstdio>
#include <utility>

#include "feedback/toast.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/data/localization.h"

namespace Tarnix {

// Letters, digits and . _ - ~ pass unchanged and every other byte becomes % and two hex digits, so
// "a b&c" gives "a%20b%26c".
std::string CommunityController::StorePage(const std::string& address,
                                           const std::string& packageId) {
  std::string encoded;
  for (const unsigned char c : packageId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      // Room for '%', two digits and the terminator. The unsigned char keeps bytes above 127
      // positive, so they too fit in two digits.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  return address + "?id=" + encoded;
}

void CommunityController::Bind(Binder<CommunityController>&) {}

void CommunityController::Awake() {
  urlAndroid = StorePage(Settings::GetString("community.store_address"),
                         Settings::GetString("community.package_id"));
  urlIOS = Settings::GetString("community.ios_store_prefix");
  urlFacebook = Settings::GetString("community.facebook_page");
  urlInstagram = Settings::GetString("community.instagram_page");
  if (!ServiceHooks::community) ServiceHooks::community = this;
}

void CommunityController::Start() {
  url = urlAndroid;
}

void CommunityController::OnDestroy() {
  if (ServiceHooks::community == this) ServiceHooks::community = nullptr;
}

void CommunityController::RateGame() {
  Debug::Log("COMMUNITY: store page " + url);
  Application::OpenURL(url);
}

void CommunityController::OpenFacebookTarnix() {
  Debug::Log("COMMUNITY: Facebook page " + urlFacebook);
  Application::OpenURL(urlFacebook);
}

void CommunityController::OpenInstagramTarnix() {
  Debug::Log("COMMUNITY: Instagram page " + urlInstagram);
  Application::OpenURL(urlInstagram);
}

void FacebookController::Bind(Binder<FacebookController>&) {}

void FacebookController::Awake() {
  if (!ServiceHooks::social) ServiceHooks::social = this;
  // The SDK may already be initialized when this object wakes; Init is then left out and only the
  // activation is reported.
  if (Facebook::IsInitialized())
    Facebook::ActivateApp();
  else
    Facebook::Init();
}

void FacebookController::OnDestroy() {
  if (ServiceHooks::social == this) ServiceHooks::social = nullptr;
}

void FacebookController::ShareAsPlayer() {
  // Set before either path, because OnShare reads it when the share ends.
  m_tellPlayer = true;
  if (!Facebook::CurrentUserId().empty()) return ShareLink();
  Facebook::LogInWithPublishPermissions(
      [self = Ref<FacebookController>(this)](const Facebook::LoginResult& result) {
        if (!self) return;
        self->OnLogin(result);
        if (result.loggedIn) {
          self->ShareLink();
        } else {
          // A failed login never reaches OnShare, so the flag is cleared and the player told here;
          // left set, it would make a later bare ShareLink show a toast.
          self->m_tellPlayer = false;
          TellPlayer(Localization::Get("share.failed"));
        }
      });
}

void FacebookController::Login() {
  Facebook::LogInWithPublishPermissions(
      [self = Ref<FacebookController>(this)](const Facebook::LoginResult& result) {
        if (self) self->OnLogin(result);
      });
}

void FacebookController::ShareLink() {
  Facebook::ShareLink(Settings::GetString("facebook.share_url"), Localization::Get(kShareTitle),
                      Localization::Get(kShareDescription),
                      [self = Ref<FacebookController>(this)](const Facebook::ShareResult& result) {
                        if (self) self->OnShare(result);
                      });
}

void FacebookController::OnLogin(const Facebook::LoginResult& result) {
  if (result.loggedIn)
    Debug::Log(Facebook::CurrentUserId());
  else
    Debug::Log("Canceled Login");
}

void FacebookController::OnShare(const Facebook::ShareResult& result) {
  // A missing postId alone is no failure: without a cancel or an error the share still counts as
  // done.
  const bool failed = result.cancelled || !result.error.empty();
  if (failed) {
    Debug::Log("Share link Error: " + result.error);
  } else if (!result.postId.empty()) {
    Debug::Log(result.postId);
  } else {
    Debug::Log("Share succeed");
  }
  // Reads and clears the flag in one step, so each request by the player brings one message.
  if (std::exchange(m_tellPlayer, false))
    TellPlayer(Localization::Get(failed ? "share.failed" : "share.done"));
}

void FacebookController::TellPlayer(const std::string& message) {
  if (!Toast::instance) {
    if (const Template* tmpl = Assets::LoadTemplate("Toast")) Instantiate(tmpl);
  }
  // Checked again because the template may not have loaded; the message is then dropped.
  if (Toast::instance) Toast::instance->ShowMessage(message, 1.5f, 30);
}

REGISTER_COMPONENT(CommunityController);
REGISTER_COMPONENT(FacebookController);

}  // namespace Tarnix
