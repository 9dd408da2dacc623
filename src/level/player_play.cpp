#include "level/player_play.h"

#include <optional>

#include "widgets/utils.h"

namespace PlayerPlay {
namespace {
std::optional<Session> g_session;
}

void Begin(Session session) {
  g_session = std::move(session);
  CUtils::LoadScene(kGameScene, true);
}

const Session* Current() {
  return g_session ? &*g_session : nullptr;
}

void End() {
  g_session.reset();
}
}  // namespace PlayerPlay
