/*
 * Checks how sprite recipes in JSON become meshes and how those are placed on the screen. A bad
 * recipe has to fail with one precise log line and leave the library as it was, while the game's
 * own recipe file must load silently and hold the sprites listed here. Below the library,
 * Triangulate is tested on concave and awkward outlines by summing areas. The last tests append
 * sprites through a camera at the origin and compare vertex positions and colours, passing over
 * the transparent vertices of the soft edge.
 */
#include "platform/render/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/render/tessellate.h"

namespace {
// Leaves exactly one sprite behind, `dot`; the palette is not a sprite and does not appear among
// the names.
constexpr const char* kGood = R"({
  "palette": {"ink": "#102030"},
  "dot": {"size": [1, 1], "shapes": [{"kind": "circle", "radius": 0.5, "fill": "ink"}]}
})";

// Wraps one sprite's shape list in a file.
std::string WithShapes(const std::string& shapes) {
  // The caller separates several shapes with commas. The sprite is named grenade, so error paths
  // start with /grenade/shapes and a zero-based index.
  return R"({"palette": {"ink": "#102030"}, "grenade": {"size": [0.3, 0.36], "shapes": [)" +
         shapes + "]}}";
}

struct BadRecipe {
  std::string json;
  std::string message;  // the whole line after "SPRITES: test.json: "
};

// Paths in the messages are JSON pointers. Two good circles ahead of a bad one give
// /grenade/shapes/2, and a slash inside a name is written ~1, so the sprite `a/b` appears as
// /a~1b. In the syntax error, column 25 is the second of the two commas.
TEST(SpriteLibrary, ABadRecipeIsOneLineNamingFileAndPathAndLoadsNothing) {
  const std::string circle = R"({"kind": "circle", "radius": 0.1, "fill": "ink"})";
  const BadRecipe cases[] = {
      {"{\"dot\": {\"size\": [1, 1],,}}", "parse error at line 1, column 25"},
      {"[]", "/: expected an object of sprites"},
      {WithShapes(circle + "," + circle +
                  R"(, {"kind": "circle", "radius": "big", "fill": "ink"})"),
       "/grenade/shapes/2/radius: expected a number"},
      {WithShapes(R"({"kind": "circel", "radius": 0.1})"),
       "/grenade/shapes/0/kind: unknown shape kind 'circel' (polygon, polyline, circle, ellipse, "
       "box, arc)"},
      {WithShapes(R"({"kind": "circle", "radus": 0.1, "fill": "ink"})"),
       "/grenade/shapes/0/radus: unknown field (a circle takes kind, center, radius, segments, "
       "fill, outline, ring)"},
      {WithShapes(R"({"kind": "circle", "fill": "ink"})"),
       "/grenade/shapes/0: missing field 'radius'"},
      {WithShapes(R"({"kind": "circle", "radius": -0.1, "fill": "ink"})"),
       "/grenade/shapes/0/radius: expected a number above 0"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1, "fill": "#12345"})"),
       "/grenade/shapes/0/fill: '#12345' is not a colour: expected '#rrggbb' or '#rrggbbaa'"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1, "fill": "olive"})"),
       "/grenade/shapes/0/fill: unknown colour 'olive' (not in the palette)"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1, "fill": {"linear": ["ink"]}})"),
       "/grenade/shapes/0/fill/linear: expected two colours"},
      {WithShapes(
           R"({"kind": "box", "size": [1, 1], "fill": {"linear": ["ink", "ink"], "to": [0, 1]}})"),
       "/grenade/shapes/0/fill: 'from' and 'to' go together"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1})"),
       "/grenade/shapes/0: a shape needs a 'fill' or an 'outline'"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1, "outline": {"color": "ink"}})"),
       "/grenade/shapes/0/outline: missing field 'width'"},
      {WithShapes(R"({"kind": "polygon", "points": [[0, 0], [1, 1]], "fill": "ink"})"),
       "/grenade/shapes/0/points: expected at least 3 points"},
      {WithShapes(R"({"kind": "polygon", "points": [[0, 0], [1, 1], [2, "2"]], "fill": "ink"})"),
       "/grenade/shapes/0/points/2/1: expected a number"},
      {WithShapes(R"({"kind": "polygon", "points": [[0, 0], [1, 1], [2, 2]], "fill": "ink"})"),
       "/grenade/shapes/0: the shape has no area"},
      {WithShapes(R"({"kind": "circle", "radius": 0.1, "segments": 2, "fill": "ink"})"),
       "/grenade/shapes/0/segments: expected a whole number from 3 to 256"},
      {WithShapes(
           R"({"kind": "polyline", "points": [[0, 0], [1, 1]], "width": 0.1, "color": "ink", "closed": 1})"),
       "/grenade/shapes/0/closed: expected true or false"},
      {WithShapes(
           R"({"kind": "arc", "radius": 1, "radii": [1, 1], "start": 0, "end": 90, "width": 0.1, "color": "ink"})"),
       "/grenade/shapes/0: give either 'radius' or 'radii'"},
      {R"({"grenade": {"size": [0.3, 0], "shapes": []}})",
       "/grenade/size: expected two numbers above 0"},
      {R"({"grenade": {"size": [0.3, 0.3], "shapes": []}})",
       "/grenade/shapes: expected a non-empty array of shapes"},
      {R"({"grenade": {"size": [0.3, 0.3], "pivot": 0.5, "shapes": []}})",
       "/grenade/pivot: expected [x, y]"},
      {R"({"palette": {"ink": "black"}, "a": {"size": [1, 1], "shapes": []}})",
       "/palette/ink: expected '#rrggbb' or '#rrggbbaa'"},
      {R"({"a/b": {"size": [1, 1], "shape": []}})",
       "/a~1b/shape: unknown field (a sprite takes size, pivot, note, shapes)"},
  };
  for (const BadRecipe& c : cases) {
    SCOPED_TRACE(c.json);
    SpriteLibrary library;
    // Loaded first so that there is something for the failed load to spoil. The capture starts
    // only afterwards and therefore sees nothing but the lines of the bad load.
    ASSERT_TRUE(library.LoadFromText(kGood, "good.json"));
    LogCapture capture;
    EXPECT_FALSE(library.LoadFromText(c.json, "test.json"));
    const std::string expected = "SPRITES: test.json: " + c.message;
    // Compares only the beginning, so an error may carry more text after the expected part, such
    // as a parser's own details.
    EXPECT_EQ(library.LastError().substr(0, expected.size()), expected);
    // Stops here if nothing was logged, since the next check reads the first line.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find(expected), std::string::npos);
    // Nothing of the bad file got in, and what was loaded before is still there.
    EXPECT_EQ(library.Names(), std::vector<std::string>{"dot"});
    // Matters most when earlier shapes of the sprite were good: a sprite that is half read must
    // not turn up in the library.
    EXPECT_EQ(library.Find("grenade"), nullptr);
  }
}

TEST(SpriteLibrary, AMissingFileIsAnErrorNamingIt) {
  SpriteLibrary library;
  LogCapture capture;
  EXPECT_FALSE(library.LoadFile("/nonexistent/sprites.json"));
  // The prefix carries only the bare file name, while the reason gives the full path.
  EXPECT_TRUE(capture.Contains("SPRITES: sprites.json: cannot open /nonexistent/sprites.json"));
}

TEST(SpriteLibrary, TheGamesRecipesLoadWithEverySpriteTheGameDraws) {
  SpriteLibrary library;
  LogCapture capture;
  ASSERT_TRUE(library.LoadDefault()) << library.LastError();
  // A good load logs nothing, so a warning about any recipe in the file fails here too.
  EXPECT_TRUE(capture.Lines().empty());
  // A sprite missing from this list is not checked at all; a name that the recipe file does not
  // have fails the test.
  const char* needed[] = {"sky",
                          "ground",
                          "earth",
                          "wall",
                          "platform",
                          "thrower_head",
                          "thrower_head_lost",
                          "thrower_torso",
                          "thrower_upper_arm",
                          "thrower_forearm",
                          "thrower_leg",
                          "grenade",
                          "grenade_hero_1",
                          "grenade_hero_2",
                          "grenade_hero_3",
                          "trajectory_dot",
                          "aim_arrow",
                          "power_gauge_bg",
                          "power_gauge_fill",
                          "enemy_head",
                          "enemy_head_dead",
                          "enemy_body",
                          "enemy_limb",
                          "drum",
                          "wheel",
                          "plank",
                          "box_wood",
                          "box_start",
                          "box_stock",
                          "bomb",
                          "box_arrow",
                          "lever_base",
                          "lever_handle",
                          "door",
                          "fan",
                          "fan_blades",
                          "magnet",
                          "rocket",
                          "coin",
                          "star",
                          "star_empty",
                          "explosion_puff_1",
                          "explosion_puff_2",
                          "explosion_puff_3",
                          "button_green",
                          "button_blue",
                          "button_orange",
                          "button_red",
                          "button_grey",
                          "dialog_panel",
                          "lock",
                          "icon_pause"};
  for (const char* name : needed) {
    SCOPED_TRACE(name);
    const Sprite* sprite = library.Find(name);
    // Ends the whole test at the first missing sprite, because the lines below read through the
    // pointer; names after it stay unchecked in that run.
    ASSERT_NE(sprite, nullptr);
    EXPECT_GT(sprite->mesh.TriangleCount(), 0);
    // The drawing stays close to the nominal box: outlines may overhang it a little, art that
    // spills far outside means a recipe drawn in the wrong units or around the wrong origin.
    const Float2 lo{-sprite->pivot.x * sprite->size.x, -sprite->pivot.y * sprite->size.y};
    // The pivot is a fraction of the size, so the box runs from -pivot * size to that plus size.
    // With the pivot in the middle and a size of 0.3 x 0.36, it spans -0.15 to 0.15 and -0.18 to
    // 0.18, and the slack is 0.1 + 0.036 = 0.136.
    const Float2 hi = lo + sprite->size;
    const float slack = 0.1f + 0.1f * std::max(sprite->size.x, sprite->size.y);
    EXPECT_GE(sprite->mesh.boundsMin.x, lo.x - slack);
    EXPECT_GE(sprite->mesh.boundsMin.y, lo.y - slack);
    EXPECT_LE(sprite->mesh.boundsMax.x, hi.x + slack);
    EXPECT_LE(sprite->mesh.boundsMax.y, hi.y + slack);
  }
  // A character is about 1.6 tall and a grenade about 0.3: the camera shows 12 vertically.
  EXPECT_NEAR(library.Find("grenade")->size.y, 0.36f, 0.1f);
  // Twelve units at 60 pixels each are the full 720 rows, so a smaller sky would leave a strip
  // uncovered.
  EXPECT_NEAR(library.Find("sky")->size.y, 12.0f, 1e-4f);
}

// Positive when the corners run counter-clockwise with y up: (0, 0), (1, 0), (0, 1) gives 0.5. The
// sign is what exposes a triangle that is turned over.
float TriangleArea(Float2 a, Float2 b, Float2 c) {
  return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Counts the edges that a ray from the point towards larger x crosses; an odd number means inside.
// This works for either winding and for concave outlines.
bool InsidePolygon(Float2 p, const std::vector<Float2>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // An edge counts only if its ends lie on different sides of the ray's height. That leaves out
    // horizontal edges, which would divide by zero, and counts a corner shared by two edges
    // properly.
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
      inside = !inside;
    }
  }
  return inside;
}

TEST(Tessellate, EarClippingCoversConcavePolygonsExactly) {
  struct Case {
    const char* name;
    std::vector<Float2> polygon;
  };
  // Ten corners, 36 degrees apart and starting at the top, alternate between radius 1 and 0.38, so
  // every second one is a concave notch.
  std::vector<Float2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 3.14159265f * (0.5f + 0.2f * static_cast<float>(i));
    const float r = i % 2 == 0 ? 1.0f : 0.38f;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // The same L is given in both windings, yet the triangles must come out counter-clockwise each
  // time. The last two shapes have corners that add no area, on a straight edge or repeated, and
  // these must not produce flat triangles.
  const Case cases[] = {
      {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"L shape clockwise", {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}},
      {"U shape", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"five-point star", star},
      {"comb",
       {{0, 0},
        {5, 0},
        {5, 2},
        {4, 2},
        {4, 1},
        {3, 1},
        {3, 2},
        {2, 2},
        {2, 1},
        {1, 1},
        {1, 2},
        {0, 2}}},
      {"collinear points on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}},
      {"repeated point", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> indices;
    ASSERT_TRUE(Triangulate(c.polygon, indices));
    ASSERT_EQ(indices.size() % 3, 0u);
    float covered = 0.0f;
    for (size_t t = 0; t < indices.size(); t += 3) {
      const Float2 a = c.polygon[indices[t]];
      const Float2 b = c.polygon[indices[t + 1]];
      const Float2 d = c.polygon[indices[t + 2]];
      const float area = TriangleArea(a, b, d);
      EXPECT_GT(area, 0.0f) << "triangle " << t / 3 << " is flat or turned over";
      // Together the checks show an exact cover: each triangle has a positive area and its centre
      // inside, and the sum has to match the polygon. A gap would make the sum too small, an
      // overlap too large. The L, for example, has to add up to 3.
      covered += area;
      // No triangle pokes outside the polygon (as it would across a concave notch).
      EXPECT_TRUE(InsidePolygon({(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3}, c.polygon));
    }
    // SignedArea2 gives twice the area with a sign that follows the winding, so it is made
    // positive and halved.
    EXPECT_NEAR(covered, std::abs(SignedArea2(c.polygon)) * 0.5f, 1e-4f);
  }
  // Points on one line and fewer than three points are refused, and the output stays empty, so a
  // caller never gets part of a result.
  std::vector<int> none;
  EXPECT_FALSE(Triangulate(std::vector<Float2>{{0, 0}, {1, 1}, {2, 2}}, none));
  EXPECT_FALSE(Triangulate(std::vector<Float2>{{0, 0}, {1, 1}}, none));
  EXPECT_TRUE(none.empty());
}

TEST(SpriteLibrary, PlacementPutsThePivotOnItsWorldPointAndAppliesFlipsAndTint) {
  // A 1 x 1 red square with its pivot at the bottom-left corner.
  SpriteLibrary library;
  ASSERT_TRUE(library.LoadFromText(R"({"sq": {"size": [1, 1], "pivot": [0, 0], "shapes": [
      {"kind": "box", "size": [1, 1], "fill": "#ff0000"}]}})",
                                   "test.json"));
  const Sprite& sq = *library.Find("sq");
  // World (0, 0) falls on pixel (640, 360), and one unit up means 60 pixels less in y.
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});  // 60 pixels per unit, y down
  struct Box {
    float x, y, w, h;
  };
  struct Case {
    const char* name;
    SpritePlacement placement;
    Box expected;  // the square's extent in reference pixels
  };
  // Because the pivot is a corner, turns and flips swing the square around that corner. Unturned
  // it covers y from 300 to 360. A quarter turn counter-clockwise moves it to the left of the
  // pivot, to x from 580 to 640, and a flip in y hangs it below, from 360 to 420.
  const Case cases[] = {
      {"at the centre", {}, {640, 300, 60, 60}},
      {"moved", {{2.0f, -1.0f}}, {760, 360, 60, 60}},
      {"scaled", {{}, 0.0f, {2.0f, 0.5f}}, {640, 330, 120, 30}},
      {"turned a quarter", {{}, 90.0f}, {580, 300, 60, 60}},
      {"flipped in x", {{}, 0.0f, {1.0f, 1.0f}, true}, {580, 300, 60, 60}},
      {"flipped in y", {{}, 0.0f, {1.0f, 1.0f}, false, true}, {640, 360, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleBatch batch;
    AppendSprite(sq, c.placement, camera, batch);
    // With no vertices the extremes below would keep their starting values and the messages would
    // show meaningless numbers.
    ASSERT_FALSE(batch.Empty());
    // The fringe reaches a pixel beyond the edge; the solid vertices sit on it.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const RenderVertex& v : batch.vertices) {
      // Fully transparent vertices form the outer rim of the soft edge and would widen the
      // measured box.
      if (v.color.a == 0) continue;
      x0 = std::min(x0, v.position.x);
      y0 = std::min(y0, v.position.y);
      x1 = std::max(x1, v.position.x);
      y1 = std::max(y1, v.position.y);
    }
    EXPECT_NEAR(x0, c.expected.x, 1e-3f);
    EXPECT_NEAR(y0, c.expected.y, 1e-3f);
    EXPECT_NEAR(x1 - x0, c.expected.w, 1e-3f);
    EXPECT_NEAR(y1 - y0, c.expected.h, 1e-3f);
  }
  TriangleBatch tinted;
  SpritePlacement half;
  half.tint = {255, 255, 255, 128};
  AppendSprite(sq, half, camera, tinted);
  // The tint multiplies each channel: red stays 255 * 255 / 255, and alpha becomes 255 * 128 / 255
  // = 128. This relies on the first vertex being a solid one.
  EXPECT_EQ(tinted.vertices[0].color, (Rgba{255, 0, 0, 128}));
  TriangleBatch hidden;
  // A tint with no alpha is skipped altogether instead of adding invisible triangles to the batch.
  half.tint.a = 0;
  AppendSprite(sq, half, camera, hidden);
  EXPECT_TRUE(hidden.Empty());
}

// An angle of 90 degrees points the axis up, so the first colour belongs at the bottom and the
// second at the top.
TEST(SpriteLibrary, GradientsRunFromFirstToSecondColourAlongTheAxis) {
  SpriteLibrary library;
  ASSERT_TRUE(library.LoadFromText(R"({"g": {"size": [2, 2], "shapes": [{"kind": "box",
      "size": [2, 2], "fill": {"linear": ["#000000", "#ffffff"], "angle": 90}}]}})",
                                   "test.json"));
  for (const MeshVertex& v : library.Find("g")->mesh.vertices) {
    if (v.color.a == 0) continue;
    // Only the two end colours can occur, because the box's solid vertices sit at its lower and
    // upper edges, y = -1 and y = 1. A vertex in between would need a mixed grey here.
    const uint8_t expected = v.position.y > 0 ? 255 : 0;
    EXPECT_EQ(v.color.r, expected) << "at y = " << v.position.y;
  }
}
}  // namespace
