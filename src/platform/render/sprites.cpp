/*
 * Turns the JSON sprite recipes into triangle meshes and appends those meshes to draw batches. A
 * load parses the text, reads the palette, then tessellates the sprites on several threads, each
 * with its own reader, and replaces the library's sprites only once all of them have succeeded.
 * Reading methods return false on the first problem, and the reader keeps its message together
 * with the JSON path that was open at that moment. At draw time a finished mesh is transformed,
 * tinted and copied into a batch, with its anti-aliasing fringe sized for the screen.
 */
#include "platform/render/sprites.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace {
using Json = nlohmann::json;

// A paint as written in the file; gradients get their axis from the shape they fill.
struct PaintSpec {
  Rgba from;
  Rgba to;
  bool gradient = false;
  // True when the recipe gave 'from' and 'to'; start and end are then used as written and angle is
  // ignored.
  bool explicitAxis = false;
  Float2 start;
  Float2 end;
  // In degrees. The default of 90 runs the gradient along y, with the first colour at the smallest
  // y.
  float angle = 90.0f;

  // Projects the points on the gradient's direction and puts the two colours at the smallest and
  // largest projection. At 90 degrees, points with y from 2 to 5 give lo 2 and hi 5, so `from`
  // sits at (0, 2) and `to` at (0, 5).
  Paint Resolve(std::span<const Float2> points) const {
    if (!gradient) return Paint::Solid(from);
    if (explicitAxis) return Paint::Linear(from, start, to, end);
    // Span the shape along the axis so c0 and c1 land on its two extremes.
    const float radians = angle * 3.14159265f / 180.0f;
    const Float2 axis{std::cos(radians), std::sin(radians)};
    float lo = 0.0f;
    float hi = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
      const float t = points[i].x * axis.x + points[i].y * axis.y;
      // The first point seeds both ends; starting from 0 instead would stretch the gradient to the
      // origin for a shape that lies wholly on one side of it.
      lo = i == 0 ? t : std::min(lo, t);
      hi = i == 0 ? t : std::max(hi, t);
    }
    return Paint::Linear(from, axis * lo, to, axis * hi);
  }
};

struct OutlineSpec {
  PaintSpec paint;
  float width = 0.0f;
};

// Reads one recipe file into sprites, stopping at the first error, which it words as
// "<json path>: <what is wrong>".
class RecipeReader {
 public:
  // Empty until something fails; meaningful to the caller only after a read returned false.
  std::string error;

  // `out` is touched only after all sprites were read, so a failure leaves it as it was. `root`
  // must outlive the call's worker threads, which read it through pointers.
  bool ReadFile(const Json& root,
                std::map<std::string, std::unique_ptr<Sprite>, std::less<>>& out) {
    if (!root.is_object()) return Fail("expected an object of sprites");
    if (auto it = root.find("palette"); it != root.end()) {
      Scope scope(*this, "palette");
      // Has to come before the chunks are made, since each one gets a copy of the finished
      // palette.
      if (!ReadPalette(*it)) return false;
    }
    // Flattened to a list so that a sprite has an index to be dealt out by. The Json object
    // iterates in key order, so indices follow the names.
    std::vector<std::pair<std::string, const Json*>> entries;
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "palette") entries.emplace_back(it.key(), &it.value());
    // A file of no sprites parses, but every picture that names one would then fail to load,
    // each blaming its own file: the file to fix is this one.
    if (entries.empty()) return Fail("holds no sprites (every picture is drawn from this file)");
    // Tessellating is most of the cost of a start, and each sprite stands alone: they are read in
    // a few chunks side by side, each by its own reader (with the palette), and the first error
    // in file order is the one reported, as a single reader would report it.
    // Sprite i goes to chunk i % n, so the big recipes (the backdrops) spread over the chunks.
    struct Chunk {
      // Its own path, palette and error, so the threads share nothing that they write to.
      RecipeReader reader;
      std::vector<std::unique_ptr<Sprite>> sprites;  // by entry index; null where not read
      // SIZE_MAX stands for "no failure", as no entry can have that index.
      size_t failedAt = SIZE_MAX;
    };
    // hardware_concurrency may report 0 when it does not know; the clamp turns that into one
    // chunk, which runs on the calling thread.
    const size_t n = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // No more chunks than sprites: three sprites on eight cores make three chunks. The vector must
    // not grow after this, because the jobs hold references into it.
    std::vector<Chunk> chunks(std::min(n, std::max<size_t>(entries.size(), 1)));
    for (Chunk& chunk : chunks) {
      chunk.reader.m_palette = m_palette;
      chunk.sprites.resize(entries.size());
    }
    // With 10 sprites and 4 chunks, chunk 1 reads entries 1, 5 and 9. It writes only to its own
    // chunk, and the entries are only read, so no lock is needed.
    auto readChunk = [&entries, count = chunks.size()](Chunk& chunk, size_t first) {
      for (size_t i = first; i < entries.size(); i += count) {
        Scope scope(chunk.reader, entries[i].first);
        auto sprite = std::make_unique<Sprite>();
        sprite->name = entries[i].first;
        if (!chunk.reader.ReadSprite(*entries[i].second, *sprite)) {
          // Indices rise within a chunk, so stopping here makes failedAt the chunk's lowest
          // failing index, which the comparison between chunks below depends on.
          chunk.failedAt = i;
          return;
        }
        chunk.sprites[i] = std::move(sprite);
      }
    };
    // Declared after the chunks, the entries and the lambda, so it is destroyed before them. A
    // future from std::async waits in its destructor, so even when an exception leaves this method
    // no thread outlives the data it uses.
    std::vector<std::future<void>> jobs;
    for (size_t c = 1; c < chunks.size(); ++c)
      jobs.push_back(std::async(std::launch::async, readChunk, std::ref(chunks[c]), c));
    // The calling thread does a share of the work too, after the others were launched so that they
    // run alongside it.
    readChunk(chunks[0], 0);
    // Waits for the job and rethrows an exception thrown in it. The results may be looked at only
    // after this loop.
    for (auto& job : jobs)
      job.get();
    // The lowest index wins: if chunk 0 failed at entry 8 and chunk 1 at entry 5, entry 5 is
    // reported, whichever thread finished first.
    const Chunk* failed = nullptr;
    for (const Chunk& chunk : chunks)
      if (chunk.failedAt != SIZE_MAX && (!failed || chunk.failedAt < failed->failedAt))
        failed = &chunk;
    if (failed) {
      error = failed->reader.error;
      return false;
    }
    // Must use the same i % n rule by which the sprites were dealt out; the slot for i is null in
    // the other chunks.
    for (size_t i = 0; i < entries.size(); ++i)
      out[entries[i].first] = std::move(chunks[i % chunks.size()].sprites[i]);
    return true;
  }

 private:
  // Adds one step to the reader's path for as long as it lives. Fail has to be called while the
  // scopes of the faulty value are still open, or the message points at its parent.
  struct Scope {
    RecipeReader& reader;
    Scope(RecipeReader& r, std::string key) : reader(r) { reader.m_path.push_back(std::move(key)); }
    // Array elements appear by their index, so the third point of a shape ends in "/points/2".
    Scope(RecipeReader& r, size_t index) : reader(r) {
      reader.m_path.push_back(std::to_string(index));
    }
    ~Scope() { reader.m_path.pop_back(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Keys and indices from the root down to the value being read; pushed and popped only by Scope.
  std::vector<std::string> m_path;
  std::map<std::string, Rgba, std::less<>> m_palette;

  // Writes the path as a JSON pointer. '~' and '/' inside a key are escaped, since a bare '/'
  // would look like another level: the key "a/b" becomes "/a~1b".
  std::string Pointer() const {
    if (m_path.empty()) return "/";
    std::string out;
    for (const std::string& key : m_path) {
      out += '/';
      for (char c : key) {
        if (c == '~') {
          out += "~0";
        } else if (c == '/') {
          out += "~1";
        } else {
          out += c;
        }
      }
    }
    return out;
  }

  // Returns false in all cases, so callers can write `return Fail(...)`. Only the first message is
  // kept; a later call cannot overwrite it.
  bool Fail(const std::string& message) {
    if (error.empty()) error = Debug::Printable(Pointer() + ": " + message);
    return false;
  }

  // Rejects a field that the shape or object does not take. Without this a misspelt optional field
  // would count as missing and quietly leave its default in place.
  bool CheckFields(const Json& object, std::initializer_list<std::string_view> allowed,
                   std::string_view what) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
      std::string list;
      for (std::string_view name : allowed)
        list += (list.empty() ? "" : ", ") + std::string(name);
      // Opened here so that the path ends in the offending key, not in the object that holds it.
      Scope scope(*this, it.key());
      return Fail("unknown field (" + std::string(what) + " takes " + list + ")");
    }
    return true;
  }

  // Null means the key is missing. A key written with the JSON value null gives a non-null
  // pointer, which the type checks of the readers then refuse.
  static const Json* Field(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  // `out` is written only on success.
  bool Number(const Json& value, float& out) {
    if (!value.is_number()) return Fail("expected a number");
    const double d = value.get<double>();
    // Beyond a float's range the conversion is undefined, not infinity.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
      return Fail("number out of range: it does not fit a float (at most about 3.4e38)");
    out = static_cast<float>(d);
    return true;
  }

  enum class Range { Any, Positive, NonNegative };

  // Reads a number field; a missing optional one leaves `out` as it was.
  bool NumberField(const Json& object, std::string_view key, float& out, bool required,
                   Range range = Range::Any) {
    const Json* value = Field(object, key);
    if (!value) return required ? Fail("missing field '" + std::string(key) + "'") : true;
    Scope scope(*this, std::string(key));
    if (!Number(*value, out)) return false;
    // Tested on the converted float, not on the number in the file: 1e-60 rounds to 0 and is
    // refused as a width or radius. `out` already holds the refused value by then, so callers must
    // give up on false.
    if (range == Range::Positive && !(out > 0.0f)) return Fail("expected a number above 0");
    if (range == Range::NonNegative && !(out >= 0.0f))
      return Fail("expected a number of 0 or more");
    return true;
  }

  bool Point(const Json& value, Float2& out) {
    if (!value.is_array() || value.size() != 2) return Fail("expected [x, y]");
    for (size_t i = 0; i < 2; ++i) {
      Scope scope(*this, i);
      if (!Number(value[i], i == 0 ? out.x : out.y)) return false;
    }
    return true;
  }

  // A missing optional point succeeds and leaves `out` alone, so the caller's initial value is the
  // default. `positive` asks for both coordinates to be above 0, as sizes and radii need.
  bool PointField(const Json& object, std::string_view key, Float2& out, bool required,
                  bool positive = false) {
    const Json* value = Field(object, key);
    if (!value) return required ? Fail("missing field '" + std::string(key) + "'") : true;
    Scope scope(*this, std::string(key));
    if (!Point(*value, out)) return false;
    if (positive && !(out.x > 0.0f && out.y > 0.0f)) return Fail("expected two numbers above 0");
    return true;
  }

  // `minimum` is what the shape needs to exist: 3 points for a polygon, 2 for a polyline.
  bool Points(const Json& object, std::vector<Float2>& out, size_t minimum) {
    const Json* value = Field(object, "points");
    if (!value) return Fail("missing field 'points'");
    Scope scope(*this, "points");
    if (!value->is_array()) return Fail("expected an array of [x, y] points");
    if (value->size() < minimum) {
      return Fail("expected at least " + std::to_string(minimum) + " points");
    }
    out.resize(value->size());
    for (size_t i = 0; i < value->size(); ++i) {
      Scope item(*this, i);
      if (!Point((*value)[i], out[i])) return false;
    }
    return true;
  }

  // Optional; a missing field keeps the value that `out` came with, which callers use to pass in a
  // computed default. Bounds are inclusive, and 12.0 is refused because it is stored as a
  // floating-point number.
  bool IntField(const Json& object, std::string_view key, int& out, int lo, int hi) {
    const Json* value = Field(object, key);
    if (!value) return true;
    Scope scope(*this, std::string(key));
    // Unsigned values are compared as unsigned first: one above the range of long long would turn
    // negative in the signed comparisons. The cast needs `hi` to be 0 or more.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(hi)) ||
        value->get<long long>() < lo || value->get<long long>() > hi) {
      return Fail("expected a whole number from " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    }
    out = value->get<int>();
    return true;
  }

  bool BoolField(const Json& object, std::string_view key, bool& out) {
    const Json* value = Field(object, key);
    if (!value) return true;
    Scope scope(*this, std::string(key));
    if (!value->is_boolean()) return Fail("expected true or false");
    out = value->get<bool>();
    return true;
  }

  // Value of one hex digit in either case, or -1 for another character.
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads pairs of digits after the first character. "#ff8000" gives 255, 128 and 0 at i = 0, 2
  // and 4, and alpha keeps its preset 255; nine characters add a fourth pair that replaces it.
  static std::optional<Rgba> ParseHex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      const int hi = Hex(text[i + 1]);
      const int lo = i + 2 < text.size() ? Hex(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // A leading '#' decides for hex before the palette is asked, so a palette name that starts with
  // '#' can never be reached.
  bool Colour(const Json& value, Rgba& out) {
    if (!value.is_string())
      return Fail("expected a colour ('#rrggbb', '#rrggbbaa' or a palette name)");
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.empty() && text[0] == '#') {
      if (auto c = ParseHex(text)) {
        out = *c;
        return true;
      }
      return Fail("'" + text + "' is not a colour: expected '#rrggbb' or '#rrggbbaa'");
    }
    if (auto it = m_palette.find(text); it != m_palette.end()) {
      out = it->second;
      return true;
    }
    return Fail("unknown colour '" + text + "' (not in the palette)");
  }

  bool ReadPalette(const Json& palette) {
    if (!palette.is_object()) return Fail("expected an object of named colours");
    for (auto it = palette.begin(); it != palette.end(); ++it) {
      Scope scope(*this, it.key());
      if (!it.value().is_string() || !ParseHex(it.value().get_ref<const std::string&>())) {
        return Fail("expected '#rrggbb' or '#rrggbbaa'");
      }
      m_palette[it.key()] = *ParseHex(it.value().get_ref<const std::string&>());
    }
    return true;
  }

  // A string is one flat colour, an object a gradient. The axis is only recorded here;
  // PaintSpec::Resolve works it out once the shape's points are known.
  bool ReadPaint(const Json& value, PaintSpec& out) {
    if (value.is_string()) {
      if (!Colour(value, out.from)) return false;
      out.to = out.from;
      return true;
    }
    if (!value.is_object()) return Fail("expected a colour or a gradient object");
    if (!CheckFields(value, {"linear", "angle", "from", "to"}, "a gradient")) return false;
    const Json* stops = Field(value, "linear");
    if (!stops) return Fail("missing field 'linear'");
    {
      // Closed before 'from' and 'to' are checked, so complaints about those name the gradient
      // object and not its colours.
      Scope scope(*this, "linear");
      if (!stops->is_array() || stops->size() != 2) return Fail("expected two colours");
      for (size_t i = 0; i < 2; ++i) {
        Scope item(*this, i);
        if (!Colour((*stops)[i], i == 0 ? out.from : out.to)) return false;
      }
    }
    out.gradient = true;
    const bool hasFrom = Field(value, "from") != nullptr;
    const bool hasTo = Field(value, "to") != nullptr;
    // One end alone gives no axis, and an angle next to two explicit ends would be ignored, so
    // both are refused.
    if (hasFrom != hasTo) return Fail("'from' and 'to' go together");
    if (hasFrom && Field(value, "angle")) return Fail("give either 'angle' or 'from' and 'to'");
    out.explicitAxis = hasFrom;
    // The fields are optional, so those left out pass and keep PaintSpec's defaults.
    return PointField(value, "from", out.start, false) && PointField(value, "to", out.end, false) &&
           NumberField(value, "angle", out.angle, false);
  }

  // `out` stays empty when an optional paint is missing, which is how the shapes tell "no fill"
  // from a fill. With `required`, success means that `out` holds a value.
  bool PaintField(const Json& object, std::string_view key, std::optional<PaintSpec>& out,
                  bool required) {
    const Json* value = Field(object, key);
    if (!value) return required ? Fail("missing field '" + std::string(key) + "'") : true;
    Scope scope(*this, std::string(key));
    PaintSpec paint;
    if (!ReadPaint(*value, paint)) return false;
    out = paint;
    return true;
  }

  // An outline is optional as a whole, but once given it needs both its colour and a width above
  // 0.
  bool OutlineField(const Json& object, std::optional<OutlineSpec>& out) {
    const Json* value = Field(object, "outline");
    if (!value) return true;
    Scope scope(*this, "outline");
    if (!value->is_object()) return Fail("expected { \"color\": ..., \"width\": ... }");
    if (!CheckFields(*value, {"color", "width"}, "an outline")) return false;
    OutlineSpec outline;
    std::optional<PaintSpec> paint;
    if (!PaintField(*value, "color", paint, true)) return false;
    outline.paint = *paint;
    if (!NumberField(*value, "width", outline.width, true, Range::Positive)) return false;
    out = outline;
    return true;
  }

  // Fill, then outline, of a closed outline of points.
  bool FillAndOutline(MeshBuilder& mesh, const std::vector<Float2>& points,
                      const std::optional<PaintSpec>& fill,
                      const std::optional<OutlineSpec>& outline) {
    if (!fill && !outline) return Fail("a shape needs a 'fill' or an 'outline'");
    // An outline hides the fill's edge, so that edge needs no anti-aliasing fringe of its own.
    if (fill && !mesh.FillPolygon(points, fill->Resolve(points), !outline)) {
      return Fail("the shape has no area");
    }
    // After the fill, because triangles are painted in order and the stroke has to cover the
    // fill's edge. A gradient in it spans the shape's points, not the stroke's outer rim.
    if (outline) mesh.Stroke(points, true, outline->width, outline->paint.Resolve(points), true);
    return true;
  }

  // Appends one shape to `mesh`, so later shapes of a sprite lie over earlier ones. Each kind
  // checks its field names first, then reads all values, and only then adds triangles.
  bool ReadShape(const Json& shape, MeshBuilder& mesh) {
    if (!shape.is_object()) return Fail("expected a shape object");
    const Json* kindValue = Field(shape, "kind");
    if (!kindValue) return Fail("missing field 'kind'");
    if (!kindValue->is_string()) {
      Scope scope(*this, "kind");
      return Fail("expected a shape kind");
    }
    const std::string& kind = kindValue->get_ref<const std::string&>();
    // Also takes the 'color' of polylines and arcs, where it is required; that is why those two
    // use it without testing it.
    std::optional<PaintSpec> fill;
    std::optional<OutlineSpec> outline;

    if (kind == "polygon") {
      if (!CheckFields(shape, {"kind", "points", "fill", "outline"}, "a polygon")) return false;
      std::vector<Float2> points;
      if (!Points(shape, points, 3) || !PaintField(shape, "fill", fill, false) ||
          !OutlineField(shape, outline)) {
        return false;
      }
      return FillAndOutline(mesh, points, fill, outline);
    }
    if (kind == "polyline") {
      if (!CheckFields(shape, {"kind", "points", "width", "color", "closed", "round"},
                       "a polyline")) {
        return false;
      }
      std::vector<Float2> points;
      float width = 0.0f;
      bool closed = false;
      bool round = true;
      if (!Points(shape, points, 2) || !NumberField(shape, "width", width, true, Range::Positive) ||
          !PaintField(shape, "color", fill, true) || !BoolField(shape, "closed", closed) ||
          !BoolField(shape, "round", round)) {
        return false;
      }
      mesh.Stroke(points, closed, width, fill->Resolve(points), round);
      return true;
    }
    if (kind == "circle" || kind == "ellipse") {
      const bool circle = kind == "circle";
      if (circle ? !CheckFields(shape,
                                {"kind", "center", "radius", "segments", "fill", "outline", "ring"},
                                "a circle")
                 : !CheckFields(shape,
                                {"kind", "center", "radii", "rotation", "segments", "fill",
                                 "outline", "ring"},
                                "an ellipse")) {
        return false;
      }
      Float2 centre;
      Float2 radii;
      float rotation = 0.0f;
      float ring = 0.0f;
      if (!PointField(shape, "center", centre, false)) return false;
      if (circle) {
        if (!NumberField(shape, "radius", radii.x, true, Range::Positive)) return false;
        radii.y = radii.x;
      } else if (!PointField(shape, "radii", radii, true, true) ||
                 !NumberField(shape, "rotation", rotation, false)) {
        return false;
      }
      // Enough segments for the larger radius; a 'segments' field then replaces the number, within
      // 3 to 256.
      int segments = SegmentsFor(std::max(radii.x, radii.y));
      if (!IntField(shape, "segments", segments, 3, 256) ||
          !PaintField(shape, "fill", fill, false) || !OutlineField(shape, outline) ||
          !NumberField(shape, "ring", ring, false, Range::Positive)) {
        return false;
      }
      // Asks whether the field is there, because `ring` holds 0 both before reading and when it is
      // missing.
      if (Field(shape, "ring")) {
        if (!fill) return Fail("a ring is painted with 'fill', which is missing");
        // The ring's outer edge sits on the radius.
        const float half = std::min(ring, std::min(radii.x, radii.y)) * 0.5f;
        // The stroke runs along the middle of the band. Radius 1 with ring 0.2 gives half 0.1, a
        // path at 0.9 and a band from 0.8 to 1. A ring wider than the smaller radius is cut to it:
        // radii 3 and 2 with ring 5 give half 1.
        const auto mid =
            EllipsePoints(centre, {radii.x - half, radii.y - half}, rotation, segments);
        mesh.Stroke(mid, true, half * 2.0f, fill->Resolve(mid), false);
        if (outline) {
          // A ring has two edges, so it gets two outlines: at radius 1 and ring 0.2, one at 1 and
          // one at 0.8.
          const auto outer = EllipsePoints(centre, radii, rotation, segments);
          const auto inner =
              EllipsePoints(centre, {radii.x - 2 * half, radii.y - 2 * half}, rotation, segments);
          mesh.Stroke(outer, true, outline->width, outline->paint.Resolve(outer), false);
          mesh.Stroke(inner, true, outline->width, outline->paint.Resolve(inner), false);
        }
        return true;
      }
      return FillAndOutline(mesh, EllipsePoints(centre, radii, rotation, segments), fill, outline);
    }
    if (kind == "box") {
      if (!CheckFields(shape, {"kind", "center", "size", "radius", "rotation", "fill", "outline"},
                       "a box")) {
        return false;
      }
      Float2 centre;
      Float2 size;
      float radius = 0.0f;
      float rotation = 0.0f;
      if (!PointField(shape, "center", centre, false) ||
          !PointField(shape, "size", size, true, true) ||
          !NumberField(shape, "radius", radius, false, Range::NonNegative) ||
          !NumberField(shape, "rotation", rotation, false) ||
          !PaintField(shape, "fill", fill, false) || !OutlineField(shape, outline)) {
        return false;
      }
      // Each corner is a quarter circle and gets a quarter of a full circle's segments: 40 give
      // 10, while 100 give 25 and are cut to 16. A radius of 0 still passes 4.
      const int corner = std::clamp(SegmentsFor(radius) / 4, 4, 16);
      return FillAndOutline(mesh, RoundedBoxPoints(centre, size, radius, rotation, corner), fill,
                            outline);
    }
    if (kind == "arc") {
      if (!CheckFields(shape,
                       {"kind", "center", "radius", "radii", "start", "end", "width", "color",
                        "segments", "round"},
                       "an arc")) {
        return false;
      }
      Float2 centre;
      Float2 radii;
      float start = 0.0f;
      float end = 0.0f;
      float width = 0.0f;
      bool round = true;
      // With neither field, the 'radii' branch below reports the missing one.
      if (Field(shape, "radius") && Field(shape, "radii"))
        return Fail("give either 'radius' or 'radii'");
      if (Field(shape, "radius")) {
        if (!NumberField(shape, "radius", radii.x, true, Range::Positive)) return false;
        radii.y = radii.x;
      } else if (!PointField(shape, "radii", radii, true, true)) {
        return false;
      }
      if (!PointField(shape, "center", centre, false) ||
          !NumberField(shape, "start", start, true) || !NumberField(shape, "end", end, true) ||
          !NumberField(shape, "width", width, true, Range::Positive) ||
          !PaintField(shape, "color", fill, true) || !BoolField(shape, "round", round)) {
        return false;
      }
      // The part of a full turn that the arc covers, whichever way it runs: from 90 to 0 degrees
      // is 0.25, like 0 to 90.
      const float sweep = std::abs(end - start) / 360.0f;
      // A circle of 48 segments gives a quarter arc 12. The floor of 2 keeps a short arc bent; a
      // recipe that wants a straight piece can ask for 1 through 'segments'.
      int segments = std::max(
          2, static_cast<int>(std::lround(SegmentsFor(std::max(radii.x, radii.y)) * sweep)));
      if (!IntField(shape, "segments", segments, 1, 256)) return false;
      const auto points = ArcPoints(centre, radii, start, end, segments);
      mesh.Stroke(points, false, width, fill->Resolve(points), round);
      return true;
    }
    // Reached only when no kind matched, as each branch above returns.
    Scope scope(*this, "kind");
    return Fail("unknown shape kind '" + kind + "' (polygon, polyline, circle, ellipse, box, arc)");
  }

  // Fills `sprite` from one recipe. 'size' and 'shapes' are required; without 'pivot' the sprite
  // keeps the pivot it was constructed with. On false the sprite is half filled and has to be
  // thrown away, as ReadFile does.
  bool ReadSprite(const Json& value, Sprite& sprite) {
    if (!value.is_object()) return Fail("expected a sprite object");
    if (!CheckFields(value, {"size", "pivot", "note", "shapes"}, "a sprite")) return false;
    if (!PointField(value, "size", sprite.size, true, true) ||
        !PointField(value, "pivot", sprite.pivot, false)) {
      return false;
    }
    if (const Json* note = Field(value, "note")) {
      Scope scope(*this, "note");
      if (!note->is_string()) return Fail("expected text");
      sprite.note = note->get<std::string>();
    }
    const Json* shapes = Field(value, "shapes");
    if (!shapes) return Fail("missing field 'shapes'");
    Scope scope(*this, "shapes");
    if (!shapes->is_array() || shapes->empty()) return Fail("expected a non-empty array of shapes");
    MeshBuilder mesh(true);
    for (size_t i = 0; i < shapes->size(); ++i) {
      Scope item(*this, i);
      if (!ReadShape((*shapes)[i], mesh)) return false;
    }
    // Taken once all shapes are in, so the shift to the pivot below covers the whole sprite.
    sprite.mesh = mesh.Take();
    // Recipes are drawn around the centre of the size box; the cache puts the pivot at 0.
    const Float2 pivot{(sprite.pivot.x - 0.5f) * sprite.size.x,
                       (sprite.pivot.y - 0.5f) * sprite.size.y};
    // The pivot is a fraction of the size box. Size 2 x 4 with pivot (0.5, 0) gives the offset (0,
    // -2); subtracting it raises the sprite by 2, so the bottom of the box lies at y = 0. Fringes
    // are offsets from the position and need no shift.
    for (MeshVertex& v : sprite.mesh.vertices)
      v.position = v.position - pivot;
    // The bounds move with the vertices, or they would describe the mesh where it was before.
    sprite.mesh.boundsMin = sprite.mesh.boundsMin - pivot;
    sprite.mesh.boundsMax = sprite.mesh.boundsMax - pivot;
    return true;
  }
};
}  // namespace

// The flip is rightmost and so acts first, in the sprite's own frame. The mesh has its pivot at 0,
// so the sprite mirrors in place there before it is scaled, turned and moved.
Affine2 SpriteToWorld(const SpritePlacement& p) {
  return Affine2::TRS(p.position, p.rotation, p.scale) *
         Affine2::Scale({p.flipX ? -1.0f : 1.0f, p.flipY ? -1.0f : 1.0f});
}

// Adds the mesh to what `out` already holds, in drawing order. With a fully transparent tint or no
// triangles the batch stays untouched.
void AppendMesh(const Mesh& mesh, const Affine2& localToScreen, Rgba tint, TriangleBatch& out,
                float fringePixels) {
  if (tint.a == 0 || mesh.indices.empty()) return;
  // The batch has one vertex list for all its meshes, so this mesh's indices are moved up by the
  // vertices already there: after 10 vertices, index 3 becomes 13.
  const int base = static_cast<int>(out.vertices.size());
  // The default colour counts as "no tint", which saves a multiplication per vertex.
  const bool white = tint == Rgba{};
  // Fringe offsets are turned in the mesh's frame but sized on screen: one mesh unit covers
  // sqrt(|det|) pixels on average, so this many units make `fringePixels` pixels.
  const float det = std::abs(localToScreen.Determinant());
  // At 100 pixels per mesh unit det is 10000, so one fringe pixel is 0.01 units. det is taken
  // without its sign because a mirrored placement has a negative one; a placement squashed to
  // nothing gets no fringe instead of a division by zero.
  const float fringe = det > 0.0f ? fringePixels / std::sqrt(det) : 0.0f;
  // Written through raw pointers into resized storage: this runs for every sprite every frame.
  const size_t vertexCount = mesh.vertices.size();
  out.vertices.resize(static_cast<size_t>(base) + vertexCount);
  // Fetched after the resize, which may move the storage.
  RenderVertex* dst = out.vertices.data() + base;
  const MeshVertex* src = mesh.vertices.data();
  const Affine2& m = localToScreen;
  for (size_t i = 0; i < vertexCount; ++i) {
    const float x = src[i].position.x + src[i].fringe.x * fringe;
    const float y = src[i].position.y + src[i].fringe.y * fringe;
    dst[i].position = {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
    dst[i].color = white ? src[i].color : Multiply(src[i].color, tint);
    dst[i].uv = {};
  }
  const size_t indexBase = out.indices.size();
  const size_t indexCount = mesh.indices.size();
  out.indices.resize(indexBase + indexCount);
  int* idst = out.indices.data() + indexBase;
  const int* isrc = mesh.indices.data();
  for (size_t i = 0; i < indexCount; ++i)
    idst[i] = isrc[i] + base;
}

// The placement acts before the view: mesh to world, then world to screen. The fringe width is
// left at AppendMesh's default.
void AppendSprite(const Sprite& sprite, const SpritePlacement& placement,
                  const Affine2& worldToScreen, TriangleBatch& out) {
  AppendMesh(sprite.mesh, worldToScreen * SpriteToWorld(placement), placement.tint, out);
}

bool SpriteLibrary::LoadDefault() {
  return LoadFile(Paths::AssetDir() / "sprites.json");
}

// A file that cannot be read fails with the reason in m_lastError and the log, and the sprites
// already loaded stay.
bool SpriteLibrary::LoadFile(const std::filesystem::path& file) {
  std::string why;
  const std::optional<std::string> text = Files::ReadBounded(file, why);
  if (!text) {
    m_lastError = "SPRITES: " + file.filename().string() + ": " + why;
    Debug::LogError(m_lastError);
    return false;
  }
  return LoadFromText(*text, file.filename().string());
}

// `fileLabel` only names the source in messages. On any failure the previous sprites stay in use.
bool SpriteLibrary::LoadFromText(std::string_view text, std::string_view fileLabel) {
  const std::string prefix = "SPRITES: " + std::string(fileLabel) + ": ";
  Json root;
  std::string error;
  if (!JsonFile::Parse(text, root, error)) {
    m_lastError = prefix + error;
    Debug::LogError(m_lastError);
    return false;
  }
  // Collected apart from m_sprites, so a recipe that fails halfway cannot leave a mix of old and
  // new.
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites;
  RecipeReader reader;
  if (!reader.ReadFile(root, sprites)) {
    m_lastError = prefix + reader.error;
    Debug::LogError(m_lastError);
    return false;
  }
  // Destroys the sprites of the previous load, so pointers handed out by Find before a successful
  // reload must not be used after it.
  m_sprites = std::move(sprites);
  m_lastError.clear();
  return true;
}

// Null for an unknown name. The library keeps ownership; the pointer holds until the next
// successful load.
const Sprite* SpriteLibrary::Find(std::string_view name) const {
  auto it = m_sprites.find(name);
  return it == m_sprites.end() ? nullptr : it->second.get();
}

// In name order, since the map is sorted by name; the pages of the contact sheets count on that
// order.
std::vector<std::string> SpriteLibrary::Names() const {
  std::vector<std::string> names;
  names.reserve(m_sprites.size());
  for (const auto& [name, sprite] : m_sprites)
    names.push_back(name);
  return names;
}
