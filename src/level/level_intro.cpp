/*
 * Plays a level's opening: the background changes size and shade while the level's objects are
 * held invisible, and then they are shown in their designed colours. Start launches two tweens
 * that call Scale and ColorBG by name, and a coroutine that hides the layout once it exists.
 * ChangeAlpha ends the hiding. SetLevelAlpha touches only what Gather has recorded, so Gather has
 * to come first. BackgroundChanger works on its own and picks the background sprite for the
 * current level.
 */
#include "level/level_intro.h"

#include <functional>

#include "platform/anim/skeleton.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/terrain_piece.h"
#include "state/progress.h"

REGISTER_COMPONENT(CreateLevelAnim);
REGISTER_COMPONENT(BackgroundChanger);

namespace {
constexpr const char* kLayoutTag = "Topographic";
constexpr const char* kEnemyTag = "Eliminate";

// Multiplies the alpha instead of replacing it, so a piece designed at 0.5 goes to 0 when hidden
// and returns to 0.5, not to 1.
Color WithAlpha(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

// Every object below `root` (itself included), enemies' subtrees left out: their figures fade
// as skeletons.
void ForEachProp(Transform* root, const std::function<void(GameObject*)>& visit) {
  if (!root || root->gameObject()->CompareTag(kEnemyTag)) return;
  visit(root->gameObject());
  for (int i = 0; i < root->childCount(); ++i)
    ForEachProp(root->GetChild(i), visit);
}

void ForEachEnemy(Transform* root, const std::function<void(GameObject*)>& visit) {
  if (!root) return;
  if (root->gameObject()->CompareTag(kEnemyTag)) {
    visit(root->gameObject());
    // The walk stops at an enemy, so a tagged object inside another enemy gets no visit of its
    // own.
    return;
  }
  for (int i = 0; i < root->childCount(); ++i)
    ForEachEnemy(root->GetChild(i), visit);
}
}  // namespace

// --- CreateLevelAnim ---------------------------------------------------------------------------

CreateLevelAnim::CreateLevelAnim() {
  // The tweens find these methods by the registered strings, so a name changed here must change in
  // the ValueFromTo calls too. ChangeAlpha is registered both without an argument and with a
  // float, whose value it ignores.
  RegisterFloatCall("Scale", [this](float a) { Scale(a); });
  RegisterFloatCall("ColorBG", [this](float a) { ColorBG(a); });
  RegisterCall("ChangeAlpha", [this] { ChangeAlpha(); });
  RegisterFloatCall("ChangeAlpha", [this](float) { ChangeAlpha(); });
  RegisterCall("ShowLevel", [this] { ShowLevel(); });
  RegisterFloatCall("ChangeObject", [this](float v) { ChangeObject(v != 0); });
}

void CreateLevelAnim::Bind(Binder<CreateLevelAnim>& b) {
  b.Field("BackGround", &CreateLevelAnim::BackGround);
  b.Field("_target", &CreateLevelAnim::_target);
  b.Field("_enemy", &CreateLevelAnim::_enemy);
  b.Field("_map", &CreateLevelAnim::_map);
}

void CreateLevelAnim::Start() {
  // The background moves from the first frame; the level's objects are hidden as soon as the
  // layout is there (the game scene spawns it on its second frame), before they are ever drawn.
  LevelController::ValueFromTo(this, 1, kZoomTo, kDuration, "Scale", "easeInCubic");
  LevelController::ValueFromTo(this, 1, kDarkTo, kDuration, "ColorBG", "ChangeAlpha",
                               "easeInOutQuad");
  StartCoroutine(HideWhenLaidOut());
}

Coroutine CreateLevelAnim::HideWhenLaidOut() {
  // One filled list is enough to turn off the search of the layout for all three; the objects
  // named in the scene are then used as they are, with no wait.
  const bool fromLayout = _target.empty() && _enemy.empty() && _map.empty();
  if (fromLayout) {
    // A level that never lays out (a broken file) leaves nothing to hide.
    for (int frame = 0; frame < 10 && !GameObject::FindWithTag(kLayoutTag); ++frame)
      co_await NextFrame{};
  }
  // ChangeAlpha may have run during the wait. Hiding the level now would leave it invisible, since
  // the reveal has already happened.
  if (m_revealed) co_return;
  Gather();
  SetLevelAlpha(0);
}

void CreateLevelAnim::Gather() {
  // Recording happens once. A second pass after SetLevelAlpha(0) would save the zeroed alphas as
  // the designed ones, and the level could not be brought back.
  if (m_gathered) return;
  m_gathered = true;
  if (_target.empty() && _enemy.empty() && _map.empty()) {
    if (GameObject* layout = GameObject::FindWithTag(kLayoutTag)) {
      ForEachProp(layout->transform(), [this](GameObject* o) {
        // The two tests are independent: an object with both components goes into both lists, and
        // each of its parts is hidden.
        if (o->GetComponent<TerrainPiece>()) _map.emplace_back(o);
        if (o->GetComponent<SpriteRenderer>()) _target.emplace_back(o);
      });
      ForEachEnemy(layout->transform(), [this](GameObject* o) { _enemy.emplace_back(o); });
    }
  }
  for (auto& t : _target)
    if (t)
      if (auto* sprite = t->GetComponent<SpriteRenderer>())
        m_sprites.push_back({sprite, sprite->color});
  // A block's seams, rivets and strata are pieces of their own on its object: they hide with it.
  for (auto& m : _map)
    if (m)
      for (TerrainPiece* piece : m->GetComponents<TerrainPiece>())
        m_terrain.push_back({piece, piece->vertexColor});
  for (auto& e : _enemy)
    if (e)
      if (auto* figure = e->GetComponentInChildren<SkeletonAnimation>())
        m_skeletons.emplace_back(figure);
}

void CreateLevelAnim::SetLevelAlpha(float alpha) {
  for (auto& s : m_sprites)
    if (s.sprite) s.sprite->color = WithAlpha(s.designed, alpha);
  for (auto& t : m_terrain)
    if (t.piece) t.piece->vertexColor = WithAlpha(t.designed, alpha);
  // Figures get plain white with the given alpha; unlike sprites and terrain, they have no
  // designed colour saved.
  for (auto& figure : m_skeletons)
    if (figure) figure->skeleton().SetColor({1, 1, 1, alpha});
}

void CreateLevelAnim::Scale(float a) {
  if (BackGround) BackGround->transform()->SetLocalScale({a, a, a});
}

void CreateLevelAnim::ColorBG(float a) {
  if (!BackGround) return;
  // The same value goes to red, green and blue with full opacity: 1 leaves the sprite's colours as
  // drawn, and 0.5 halves their brightness.
  if (auto* sprite = BackGround->GetComponent<SpriteRenderer>()) sprite->color = {a, a, a, 1};
}

void CreateLevelAnim::ChangeAlpha() {
  // Gathers first in case the layout has not been recorded yet. Setting m_revealed then tells a
  // HideWhenLaidOut that is still waiting to leave the level visible.
  Gather();
  m_revealed = true;
  SetLevelAlpha(1);
}

void CreateLevelAnim::ShowLevel() {
  LevelController::ValueFromTo(this, 0, 1, kDuration, "ChangeAlpha", "easeInCubic");
}

void CreateLevelAnim::ChangeObject(bool _bool) {
  // Switches whole objects on or off and leaves their alpha alone. The lists hold something only
  // if the scene filled them or Gather has run.
  for (auto* list : {&_target, &_map, &_enemy})
    for (auto& o : *list)
      if (o) o->SetActive(_bool);
}

// --- BackgroundChanger -------------------------------------------------------------------------

void BackgroundChanger::Bind(Binder<BackgroundChanger>& b) {
  b.Field("image", &BackgroundChanger::image);
  b.Field("sprites", &BackgroundChanger::sprites);
  b.Field("levelIndexes", &BackgroundChanger::levelIndexes);
}

void BackgroundChanger::Start() {
  const int i = GetLevelIndex(LevelController::GetCurrentLevel());
  // The index is never negative, so only the upper end is checked; with too few sprites the image
  // keeps the one it has.
  if (image && i < static_cast<int>(sprites.size()))
    image->sprite = sprites[static_cast<size_t>(i)];
}

// Each entry is the first level of a background, in ascending order, and the search from the end
// finds the last one not above the level. With entries 1, 11 and 21, level 15 fails on 21, passes
// on 11 and gives 1. An empty list, or a level below every entry, gives 0.
int BackgroundChanger::GetLevelIndex(int level) const {
  for (int i = static_cast<int>(levelIndexes.size()) - 1; i >= 0; --i)
    if (levelIndexes[static_cast<size_t>(i)] <= level) return i;
  return 0;
}
