#pragma once
// A sprite drawn in the world at its object's pose.

#include "platform/render/render_system.h"

/// Draws `sprite` with its pivot at the object's position, turned and scaled as the object is.
/// Template fields: "sprite" (a name from assets/sprites.json; unknown names fail the load),
/// "color" (a tint, alpha included), "flipX", "flipY", "widenWithView", "enabled", "sortingLayer",
/// "sortingOrder".
class SpriteRenderer final : public Drawable {
 public:
  /// Null draws nothing.
  const Sprite* sprite = nullptr;
  /// Multiplies every colour of the sprite; white draws it as designed, alpha fades it.
  Color color = Color::white();
  /// Mirror across the vertical (flipX) or horizontal (flipY) line through the pivot.
  bool flipX = false;
  bool flipY = false;
  /// For backdrops drawn for the 16:9 view: stretched sideways by as much as the view is wider
  /// than 16:9 (a 20:9 phone: by 1.25), and upwards and downwards by as much as it is narrower
  /// (a 4:3 tablet, which sees more of the world above and below: by 1.33), so no edge of the
  /// picture shows. Unchanged on 16:9.
  bool widenWithView = false;

  void Draw(RenderContext& ctx) override;
  static void Bind(Binder<SpriteRenderer>& b);
};
