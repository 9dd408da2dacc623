#pragma once
// How a level is presented when the game scene opens: the level's background picked by level
// number, and the intro that zooms and darkens that background while the level's props and
// enemies are held invisible, then shows them.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

class SpriteRenderer;
class SkeletonAnimation;
class TerrainPiece;
struct Sprite;

/// The level intro. It runs on real time (3 s from the scene's first frame), so a pause does not
/// hold it; the game rules and the clock do not wait for it.
///
/// When the layout leaves `_target`, `_enemy` and `_map` empty, they are gathered from the level
/// layout (the object tagged "Topographic") as soon as it exists: every terrain piece, every
/// enemy (tag "Eliminate") and every other object drawing a sprite. Props and terrain are hidden
/// while the background zooms, enemies too, and all of them come back at the end: the terrain
/// with the props (left transparent it would leave the level floating in the air), each with
/// the colour it was designed with.
class CreateLevelAnim : public Component, public MessageReceiver {
 public:
  /// The background picture (a SpriteRenderer on it) that zooms from 1 to 2 and darkens to
  /// kDarkTo.
  Ref<GameObject> BackGround;
  std::vector<Ref<GameObject>> _target;
  std::vector<Ref<GameObject>> _enemy;
  std::vector<Ref<GameObject>> _map;

  /// Seconds of real time the zoom and the darkening take.
  static constexpr float kDuration = 3.0f;
  static constexpr float kZoomTo = 2.0f;
  /// Only a touch darker than the picture as drawn: the field the level is played on then reads
  /// about as bright as the map the player came from (darker, the sky of every block looked dull
  /// beside it), while the props still stand out against it.
  static constexpr float kDarkTo = 0.92f;

  CreateLevelAnim();
  static void Bind(Binder<CreateLevelAnim>& b);
  void Start() override;

  /// Tween steps: the background's scale and brightness.
  void Scale(float a);
  void ColorBG(float a);
  /// Shows the props, the enemies and the terrain.
  void ChangeAlpha();
  /// Fades the level in again over 3 s of real time (bound by layouts that want it).
  void ShowLevel();
  /// Shows or hides every prop, terrain piece and enemy object.
  void ChangeObject(bool _bool);

  /// True once the props and enemies have been shown.
  bool revealed() const { return m_revealed; }

 private:
  Coroutine HideWhenLaidOut();
  void Gather();
  void SetLevelAlpha(float alpha);

  struct Tinted {
    Ref<SpriteRenderer> sprite;
    Color designed;
  };
  struct TintedTerrain {
    Ref<TerrainPiece> piece;
    Color designed;
  };
  std::vector<Tinted> m_sprites;
  std::vector<TintedTerrain> m_terrain;
  std::vector<Ref<SkeletonAnimation>> m_skeletons;
  bool m_gathered = false;
  bool m_revealed = false;
};

/// Shows the background of the current level: `sprites[GetLevelIndex(level)]` on `image`.
class BackgroundChanger : public Component {
 public:
  /// The background picture.
  Ref<SpriteRenderer> image;
  std::vector<const Sprite*> sprites;
  /// Ascending; entry i is the first level that shows sprites[i].
  std::vector<int> levelIndexes;

  static void Bind(Binder<BackgroundChanger>& b);
  void Start() override;

  /// The index of the last threshold not above `level`; 0 when every threshold is above it.
  int GetLevelIndex(int level) const;
};
