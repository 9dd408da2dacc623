#pragma once
// Animation clips: curves over time for properties of an object and its descendants, played by
// the Animator state machine (animator.h) and by the legacy Animation component (animation.h).
//
// A clip asset is assets/clips/NAME.json:
//   { "length": 0.25,                   (seconds; default: the last key's time)
//     "wrapMode": "once",               (once, loop, pingPong or clampForever)
//     "note": "free text for whoever lays out objects for the clip",
//     "curves": [
//       { "path": "Window",             (a descendant by path from the animated object; "" itself)
//         "property": "scale",
//         "ease": "easeOutBack",        (the curve between keys, default linear; "stepped" holds)
//         "keys": [[0, 0.6], [0.25, 1]] (time, value[, curve of this key's segment]) }, ...] }
// Properties and their values:
//   position [x, y], position.x, position.y   Transform local position (for interface elements an
//                                             offset in reference pixels, y down; ui_canvas.h)
//   scale (a number: x and y alike, or [x, y]), scale.x, scale.y   Transform local scale
//   rotation                                  Transform local z rotation, degrees
//   alpha                                     the object's CanvasGroup, else its Graphic (Image,
//                                             Text), else its skeleton's colour, else its
//                                             SpriteRenderer's colour
//   color [r, g, b(, a)] or "#rrggbb(aa)"     Graphic, skeleton or SpriteRenderer colour
//   active                                    the object's active flag (value > 0.5)
// A curve whose path leads nowhere, or whose object lacks the component, is skipped when played
// (as an object may be laid out without it). Malformed files are load errors naming the file and
// the JSON path.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/easing.h"

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
template <>
struct EnumNames<WrapMode> {
  static constexpr const char* names[] = {"default", "once", "loop", "pingPong", "clampForever"};
  static constexpr int count = 5;
};

class AnimationClip {
 public:
  enum class Property {
    Position,
    PositionX,
    PositionY,
    Scale,
    ScaleX,
    ScaleY,
    Rotation,
    Alpha,
    Color,
    Active
  };
  struct Key {
    float time = 0;
    float value[4] = {0, 0, 0, 0};
    EaseType ease = EaseType::Linear;
    bool stepped = false;
  };
  struct Curve {
    std::string path;
    Property property = Property::Position;
    /// Values per key: 1 (a number), 2 (x, y) or 4 (a colour).
    int dims = 1;
    std::vector<Key> keys;
    /// The value at `time` (seconds, clamped to the keys).
    void Evaluate(float time, float out[4]) const;
  };
  /// A curve and the object it animates.
  struct Binding {
    const Curve* curve = nullptr;
    Ref<GameObject> target;
  };

  /// assets/clips/NAME.json, loaded once. Null with `error` set when it fails.
  static const AnimationClip* Load(const std::string& name, std::string& error);
  /// A clip from JSON in memory (inline clips of controllers, tests); `file` names it in errors.
  /// Kept for the process.
  static const AnimationClip* FromJson(const std::string& file, const Json& json,
                                       std::string& error);
  /// Parses a clip inside a larger file (an inline state clip): errors go through `ctx`.
  static const AnimationClip* Parse(const Json& json, LoadContext& ctx, std::string name);

  const std::string& name() const { return m_name; }
  /// Seconds.
  float length() const { return m_length; }
  WrapMode wrapMode() const { return m_wrapMode; }
  bool isLooping() const {
    return m_wrapMode == WrapMode::Loop || m_wrapMode == WrapMode::PingPong;
  }
  const std::vector<Curve>& curves() const { return m_curves; }

  /// Seconds of play -> the time inside the clip for `mode` (Default: the clip's own mode).
  float WrapTime(float time, WrapMode mode = WrapMode::Default) const;

  /// The objects the curves animate below `root`.
  std::vector<Binding> Bind(GameObject* root) const;
  /// Sets every bound property to its value at `time` (seconds inside the clip, not wrapped).
  void Apply(const std::vector<Binding>& bindings, float time) const;
  /// Bind and Apply in one: poses `root` at `time`.
  void SampleAnimation(GameObject* root, float time) const;

 private:
  std::string m_name;
  float m_length = 0;
  WrapMode m_wrapMode = WrapMode::Once;
  std::vector<Curve> m_curves;
};

/// A clip field in a template: the clip's name (assets/clips/NAME.json), loaded with the
/// template.
template <>
struct FieldCodec<const AnimationClip*> {
  static Applier<const AnimationClip*> Parse(const Json& j, LoadContext& ctx);
};
