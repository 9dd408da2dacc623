#pragma once
// The social network's SDK: initialisation, app activation, login, link sharing and the purchase
// report its analytics take. On the desktop a sandbox serves it (the FacebookSandbox engine
// system below): each login and share answers on a later frame, as the setting says:
//   "facebook.sandbox.login": "success" (user "facebook.sandbox.user_id"), "cancel" or "error";
//   "facebook.sandbox.share": "success" (post "facebook.sandbox.post_id", may be empty),
//                             "cancel" or "error".
// Main loop only; callbacks run on the main loop and may be dropped when the engine ends.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace Facebook {

struct LoginResult {
  bool loggedIn = false;
  bool cancelled = false;
  std::string error;   // empty when there was none
  std::string userId;  // the access token's user id when logged in
};

struct ShareResult {
  bool cancelled = false;
  std::string error;   // empty when there was none
  std::string postId;  // may be empty even on success
};

bool IsInitialized();
/// Starts the SDK (no callbacks).
void Init();
/// Records that the app came to the front.
void ActivateApp();
/// Logs in asking for publish permissions.
void LogInWithPublishPermissions(std::function<void(const LoginResult&)> done);
/// The logged-in user's id; empty when nobody is logged in.
std::string CurrentUserId();
void ShareLink(const std::string& contentUrl, const std::string& title,
               const std::string& description, std::function<void(const ShareResult&)> done);
/// Reports a purchase of `price` to the network's analytics (no currency, no parameters).
void LogPurchase(float price);

}  // namespace Facebook

/// The desktop's social SDK. One per engine.
class FacebookSandbox final : public EngineSystem {
 public:
  static FacebookSandbox& Get();

  bool initialized = false;
  int activations = 0;
  std::string userId;  // logged in when not empty

  void Later(std::function<void()> task);
  void BeginFrame() override;

 private:
  std::vector<std::function<void()>> m_tasks;
};
