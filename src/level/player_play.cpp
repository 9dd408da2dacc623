/*
 * Hands a player level session, an edit request and a test-play's winning throws from one scene to
 * the next, through file-level slots that outlive the scene change.
 */
#include "level/player_play.h"

#include <optional>

#include "state/progress.h"
#include "widgets/utils.h"

namespace PlayerPlay {
namespace {
std::optional<Session> g_session;
std::optional<std::vector<Attack>> g_proof;
std::optional<std::filesystem::path> g_edit;
}  // namespace

void Begin(Session session) {
  // Stored before the load is requested, so the new scene finds it.
  g_session = std::move(session);
  CUtils::LoadScene(kGameScene, true);
}

const Session* Current() {
  return g_session ? &*g_session : nullptr;
}

void End() {
  g_session.reset();
}

void Leave() {
  // Copied out first, because End destroys the session.
  const int scene = g_session ? g_session->returnScene : kMenuScene;
  End();
  CUtils::LoadScene(scene, true);
}

int CharacterID() {
  return g_session && g_session->testPlay ? 0 : Tossa::Utils::GetCharacterID();
}

void Edit(const std::filesystem::path& path) {
  EditNext(path);
  CUtils::LoadScene(kEditorScene, true);
}

void EditNext(const std::filesystem::path& path) {
  g_edit = path;
}

std::optional<std::filesystem::path> TakeEditRequest() {
  auto path = std::move(g_edit);
  // Moving from an optional leaves it engaged, so without the reset a second take would return a
  // moved-from path.
  g_edit.reset();
  return path;
}

void SetProof(std::vector<Attack> throws) {
  g_proof = std::move(throws);
}

std::optional<std::vector<Attack>> TakeProof() {
  auto proof = std::move(g_proof);
  g_proof.reset();
  return proof;
}
}  // namespace PlayerPlay
