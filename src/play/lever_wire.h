#pragma once
// How a lever shows what it works: a wire in the lever's colour runs from the lever to each of
// its targets (the door, gate or trapdoor it opens, the charge it lights), with a socket of the
// same colour at both ends. A spark creeps along it now and then, from the lever to the target,
// so the player reads which way it works; when the lever flips, a bright pulse runs down the
// wire and the target flashes, and the wire then goes dim: a lever flips once. Nothing of it
// touches physics.

#include <vector>

#include "platform/core/scene.h"
#include "platform/render/render_system.h"

class LeverScripts;

/// Drawn on a lever's object (the Lever template carries it). Its alpha follows the lever's own
/// sprites, so whatever hides the lever (the level intro) hides its wire.
class LeverWire : public Drawable {
 public:
  /// Seconds of game time the pulse takes from the lever to the target after a flip, and the
  /// target's flash after it.
  static constexpr float kPulseSeconds = 0.45f;
  static constexpr float kFlashSeconds = 0.6f;
  /// Seconds of game time between two sparks of an unflipped lever.
  static constexpr float kSparkEvery = 2.4f;

  static void Bind(Binder<LeverWire>& b);

  /// The wire's colour: one of a few that read apart, picked by the lever's place among the
  /// level's levers, so two levers never share one.
  Rgba color() const;
  /// The lever's place among the level's levers (0 for the first made).
  int index() const { return m_index; }
  /// The targets' objects (door, charge), in that order; the ones the lever has.
  std::vector<GameObject*> Targets() const;
  /// The wire to target `i` as drawn now, world units, from the lever to the target.
  std::vector<Float2> Path(size_t i) const;
  /// Seconds of game time since the lever flipped; negative while it has not.
  float SinceFlip() const;

  void Start() override;
  void Update() override;
  void Draw(RenderContext& ctx) override;

 private:
  LeverScripts* Lever() const;
  float Alpha() const;
  int m_index = 0;
  double m_flippedAt = -1;
};
