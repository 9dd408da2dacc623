#pragma once
// Plain shapes drawn straight into a triangle batch in world units: what a component that draws
// a few lines and dots of its own (a lever's wire, a platform's rail, the tutorial's hand) needs
// without a sprite recipe.

#include <vector>

#include "platform/render/render_types.h"

/// A segment from `a` to `b`, `width` wide, square ends.
void AppendSegment(TriangleBatch& out, const Affine2& toScreen, Float2 a, Float2 b, float width,
                   Rgba color);
/// A line through `points`, `width` wide, with a disc at every joint and both ends so bends and
/// ends are round.
void AppendPolyline(TriangleBatch& out, const Affine2& toScreen, const std::vector<Float2>& points,
                    float width, Rgba color);
/// A filled disc.
void AppendDisc(TriangleBatch& out, const Affine2& toScreen, Float2 centre, float radius,
                Rgba color);
/// A ring between `radius - width / 2` and `radius + width / 2`.
void AppendRing(TriangleBatch& out, const Affine2& toScreen, Float2 centre, float radius,
                float width, Rgba color);
/// `color` with its alpha multiplied by `alpha` (0..1).
Rgba Faded(Rgba color, float alpha);
