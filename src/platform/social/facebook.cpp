/*
 * Stands in for the network by queueing each login and share as a task on FacebookSandbox.
 * BeginFrame runs the queued tasks, and each builds its result from settings and passes it to the
 * caller's callback. Init and ActivateApp change the shared sandbox state at once, and LogPurchase
 * only writes a log line.
 */
#include "platform/social/facebook.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"

FacebookSandbox& FacebookSandbox::Get() {
  return Engine::Get().GetSystem<FacebookSandbox>();
}

void FacebookSandbox::Later(std::function<void()> task) {
  m_tasks.push_back(std::move(task));
}

void FacebookSandbox::BeginFrame() {
  // Tasks queued by these callbacks wait for the next frame.
  auto tasks = std::move(m_tasks);
  // A moved-from vector is valid but not guaranteed empty, so this makes sure no task runs twice.
  m_tasks.clear();
  for (auto& task : tasks)
    task();
}

namespace Facebook {

bool IsInitialized() {
  return FacebookSandbox::Get().initialized;
}

void Init() {
  FacebookSandbox::Get().initialized = true;
  Debug::Log("FACEBOOK: initialised (sandbox)");
}

void ActivateApp() {
  ++FacebookSandbox::Get().activations;
  Debug::Log("FACEBOOK: app activated");
}

void LogInWithPublishPermissions(std::function<void(const LoginResult&)> done) {
  // The outcome is fixed when login is asked for, while the user id is read when the task runs.
  const std::string outcome = Settings::GetString("facebook.sandbox.login", "success");
  FacebookSandbox::Get().Later([outcome, done = std::move(done)] {
    LoginResult result;
    auto& sandbox = FacebookSandbox::Get();
    if (outcome == "success") {
      result.loggedIn = true;
      sandbox.userId = Settings::GetString("facebook.sandbox.user_id", "");
      result.userId = sandbox.userId;
    } else if (outcome == "cancel") {
      result.cancelled = true;
    } else {
      result.error = "sandbox login error";
    }
    if (done) done(result);
  });
}

std::string CurrentUserId() {
  return FacebookSandbox::Get().userId;
}

void ShareLink(const std::string& contentUrl, const std::string& title,
               const std::string& description, std::function<void(const ShareResult&)> done) {
  Debug::Log("FACEBOOK: share " + contentUrl + " \"" + title + "\" \"" + description + "\"");
  const std::string outcome = Settings::GetString("facebook.sandbox.share", "success");
  FacebookSandbox::Get().Later([outcome, done = std::move(done)] {
    ShareResult result;
    if (outcome == "cancel") {
      result.cancelled = true;
    } else if (outcome == "error") {
      result.error = "sandbox share error";
    } else {
      // An unrecognised setting ends up here as a success, whereas in login it counts as an error.
      result.postId = Settings::GetString("facebook.sandbox.post_id", "");
    }
    if (done) done(result);
  });
}

void LogPurchase(float price) {
  Debug::Log("FACEBOOK: purchase reported: " + std::to_string(price));
}

}  // namespace Facebook
