#pragma once
// Text placed in the world (titles on a scene, score popups, labels on props).

#include <string>

#include "platform/render/render_system.h"
#include "platform/render/text.h"
#include "platform/render/text_anchor.h"

/// How the lines of a text line up with each other inside its box.
enum class TextAlignment { Left, Center, Right };

template <>
struct EnumNames<TextAlignment> {
  static constexpr const char* kNames[] = {"Left", "Center", "Right"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 3;
};

/// Draws `text` (UTF-8, '\n' breaks lines) in DejaVu Sans at the object's pose: it turns and
/// scales with the object. The em height in world units is
///   fontSize * characterSize / 10 * the object's scale
/// (the defaults, 10 and 0.5, give half a world unit, 30 reference pixels with the game's
/// camera). Outline width is in world units too.
///
/// Template fields: "text", "fontSize", "characterSize", "color", "bold", "anchor" (a
/// TextAnchor name), "alignment" (Left, Center, Right), "outlineWidth", "outlineColor",
/// "enabled", "sortingLayer", "sortingOrder".
class TextMesh final : public Drawable {
 public:
  std::string text;
  float fontSize = 10.0f;
  float characterSize = 0.5f;
  Color color = Color::white();
  bool bold = false;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAlignment alignment = TextAlignment::Center;
  float outlineWidth = 0.0f;
  Color outlineColor = Color::black();

  /// The em height in world units before the object's scale.
  float emHeight() const { return fontSize * characterSize * 0.1f; }

  void Draw(RenderContext& ctx) override;
  static void Bind(Binder<TextMesh>& b);
};
