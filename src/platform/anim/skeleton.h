#pragma once
// Skeletal animation: characters drawn as posed vector parts (sprites from assets/sprites.json)
// hung on a tree of bones, animated by named animations with events at set times.
//
//   auto* anim = obj->GetComponent<SkeletonAnimation>();
//   anim->state().SetAnimation(0, "attack", false);
//   anim->state().Event.AddListener([this](TrackEntry&, SkeletonEvent& e) {
//     if (e.name == "attack") Release();
//   });
//   anim->skeleton().SetSkin("character_02");
//   anim->skeleton().SetColor({1, 1, 1, 0});   // invisible, until set back
//
// Units: world units (metres, y up) and degrees counter-clockwise, relative to the parent bone;
// the skeleton's root sits at its object's pose. Clock: game time, scaled by the component's
// timeScale (and each track entry's), advanced in the component's Update.
//
// Events: an event at time t of an animation fires in the Update whose time step crosses t
// (the window (previous time, new time]; a fresh entry's first step includes time 0). It fires
// once, also when one step jumps past it, and once per loop for looping animations, in time
// order, interleaved with Complete (raised each time a loop ends, or once when a non-looping
// animation reaches its end; the last pose is then held). Listeners run inside Update; they may
// set another animation (the old entry's remaining events of that step are then dropped), change
// the skin or colour, and destroy objects.
//
// Assets: assets/skeletons/NAME.json (see SkeletonData for the format).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/easing.h"
#include "platform/core/unity_event.h"
#include "platform/render/render_system.h"

struct Sprite;

// --- Data --------------------------------------------------------------------------------

/// How a key moves on to the next one.
struct KeyCurve {
  enum class Kind { Linear, Eased, Stepped } kind = Kind::Linear;
  EaseType ease = EaseType::Linear;
};

struct BoneData {
  std::string name;
  int parent = -1;  ///< index into SkeletonData::bones; parents come before their children
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  ///< setup pose, local
  const Sprite* sprite = nullptr;  ///< the part drawn at the bone (pivot on the bone's origin)
  Color color = Color::white();
};

struct SkinData {
  std::string name;
  /// Per bone (same indices as SkeletonData::bones): replaces the bone's sprite when
  /// `replaces[i]` (a null sprite hides the part).
  std::vector<bool> replaces;
  std::vector<const Sprite*> sprites;
  /// Per bone: multiplies the part's colour.
  std::vector<Color> tints;
  /// Sprites an animation asks for, drawn as this skin's own version instead ("swap": a head
  /// that an animation changes keeps the skin's look).
  std::map<const Sprite*, const Sprite*> swaps;
};

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct SkeletonAnimationData {
  struct FloatKey {
    float time;
    float value[2];
    KeyCurve curve;
  };
  struct SpriteKey {
    float time;
    const Sprite* sprite;  ///< null hides the part
  };
  struct BoneTimeline {
    int bone = -1;
    std::vector<FloatKey> rotate;     ///< degrees added to the setup rotation
    std::vector<FloatKey> translate;  ///< added to the setup position
    std::vector<FloatKey> scale;      ///< multiplies the setup scale
    std::vector<SpriteKey> sprite;    ///< replaces the part
  };
  struct EventKey {
    float time;
    int event;  ///< index into SkeletonData::events
  };

  std::string name;
  /// Seconds; one loop of a looping animation.
  float duration = 0;
  std::vector<BoneTimeline> timelines;
  /// Sorted by time.
  std::vector<EventKey> events;
};

/// One skeleton asset, loaded from JSON and cached for the process.
///
///   { "bones": [ {"name": "root"},
///                {"name": "hip", "parent": "root", "x": 0, "y": 0.47, "rotation": 0,
///                 "scale": 1 or [sx, sy], "sprite": "thrower_torso", "color": "#ffffff"} ...],
///     "drawOrder": ["arm_back", "torso", "head", ...],   (bones, first painted first; default:
///                                                         every bone with a sprite, in order)
///     "events": {"attack": {"int": 0, "float": 0, "string": ""}},
///     "skins": {"character_01": {},
///               "character_02": {"tint": {"torso": "#70e070"}, "sprites": {"head": null},
///                                "swap": {"thrower_head_lost": "thrower_head_lost_02"}}},
///     "defaultSkin": "character_01",
///     "animations": {
///       "idle": {"duration": 1.6,
///                "bones": {"torso": {"rotate": [[0, 0], [0.8, 2, "easeInOutSine"], [1.6, 0]],
///                                    "translate": [[t, x, y(, curve)]...],
///                                    "scale": [[t, sx, sy(, curve)]...]}},
///                "sprites": {"head": [[0, "thrower_head_lost"], [1, null]]},
///                "events": [{"name": "attack", "time": 0.3}]}}}
/// A key's curve ("linear" by default, an ease name from easing.h, or "stepped") shapes the way
/// to the next key. Keys run in time order within 0..duration (duration defaults to the last
/// key's or event's time). Unknown bones, sprites, events, curves or fields are load errors
/// naming the file and the JSON path.
class SkeletonData {
 public:
  /// assets/skeletons/NAME.json, loaded once. Null with `error` set when it fails.
  static const SkeletonData* Load(const std::string& name, std::string& error);
  /// Loads from JSON in memory (tests); `file` names it in errors. Kept for the process.
  static const SkeletonData* FromJson(const std::string& file, const Json& json,
                                      std::string& error);

  const std::string& name() const { return m_name; }
  const std::vector<BoneData>& bones() const { return m_bones; }
  /// Bone indices in painting order.
  const std::vector<int>& drawOrder() const { return m_drawOrder; }
  const std::vector<EventData>& events() const { return m_events; }
  const std::string& defaultSkin() const { return m_defaultSkin; }

  int FindBone(std::string_view name) const;
  const SkinData* FindSkin(std::string_view name) const;
  const SkeletonAnimationData* FindAnimation(std::string_view name) const;
  std::vector<std::string> AnimationNames() const;
  std::vector<std::string> SkinNames() const;

 private:
  friend struct SkeletonParser;
  std::string m_name;
  std::vector<BoneData> m_bones;
  std::vector<int> m_drawOrder;
  std::vector<EventData> m_events;
  std::map<std::string, SkinData, std::less<>> m_skins;
  std::map<std::string, SkeletonAnimationData, std::less<>> m_animations;
  std::string m_defaultSkin;
};

// --- Pose ----------------------------------------------------------------------------------

/// A bone's current pose.
struct Bone {
  const BoneData* data = nullptr;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  ///< local
  /// Bone space -> skeleton space (world units, the skeleton's root at its object's origin).
  Affine2 world;

  Vector2 skeletonPosition() const { return {world.tx, world.ty}; }
  /// Degrees counter-clockwise in skeleton space.
  float skeletonRotation() const;
};

class Skeleton {
 public:
  Skeleton() = default;
  explicit Skeleton(const SkeletonData* data);

  const SkeletonData* data() const { return m_data; }
  std::vector<Bone>& bones() { return m_bones; }
  const std::vector<Bone>& bones() const { return m_bones; }
  Bone* FindBone(std::string_view name);

  /// Takes the skin's sprites and tints (see SkinData); false (and a logged line) for an
  /// unknown name. The pose is not reset.
  bool SetSkin(std::string_view name);
  const std::string& skinName() const { return m_skin ? m_skin->name : m_noSkin; }

  /// Multiplies every part's colour, alpha included: alpha 0 makes the figure invisible.
  void SetColor(Color c) { m_color = c; }
  Color GetColor() const { return m_color; }

  /// Mirrors the whole figure (-1) about its root.
  float scaleX = 1;
  float scaleY = 1;

  /// The part currently drawn at bone `i` (the skin's or an animation's choice); null for none.
  const Sprite* attachment(int i) const { return m_attachments[i]; }
  void SetAttachment(int i, const Sprite* sprite) { m_attachments[i] = sprite; }
  /// `sprite` as the current skin draws it (its swap, or the sprite itself).
  const Sprite* SkinVersion(const Sprite* sprite) const;
  /// The colour bone `i`'s part is drawn with (skeleton x bone x skin colour).
  Color PartColor(int i) const;

  void SetBonesToSetupPose();
  /// Sprites back to the skin's (or the bones') own.
  void SetSlotsToSetupPose();
  void UpdateWorldTransform();

 private:
  const SkeletonData* m_data = nullptr;
  const SkinData* m_skin = nullptr;
  std::vector<Bone> m_bones;
  std::vector<const Sprite*> m_attachments;
  Color m_color = Color::white();
  std::string m_noSkin;
};

// --- Animation state -----------------------------------------------------------------------

struct SkeletonEvent {
  std::string name;
  /// Seconds into the animation.
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  const EventData* data = nullptr;
};

/// One animation playing (or queued) on a track. Owned by the AnimationState: a pointer stays
/// valid while the entry is current or queued, and during callbacks about it.
struct TrackEntry {
  const SkeletonAnimationData* animation = nullptr;
  int trackIndex = 0;
  bool loop = false;
  float timeScale = 1;
  /// Seconds since the entry started (scaled), past the end and across loops.
  float trackTime = 0;
  /// Queued entries: seconds of the previous entry's track time at which this one starts.
  float delay = 0;

  const std::string& animationName() const;
  float duration() const { return animation ? animation->duration : 0; }
  /// The time inside the animation (wrapped for loops, held at the end otherwise).
  float animationTime() const;
  /// True once a non-looping entry has reached its end (or a looping one its first loop's).
  bool IsComplete() const { return trackTime >= duration(); }

  UnityEvent<TrackEntry&> Start;
  UnityEvent<TrackEntry&> End;
  UnityEvent<TrackEntry&> Complete;
  UnityEvent<TrackEntry&, SkeletonEvent&> Event;

 private:
  friend class AnimationState;
  bool m_fresh = true;
  std::shared_ptr<TrackEntry> m_next;
};

/// What plays on a skeleton: one entry per track (the game uses track 0), each with its queue.
class AnimationState {
 public:
  AnimationState() = default;
  explicit AnimationState(const SkeletonData* data) : m_data(data) {}

  /// Starts `name` on `track` at once, replacing (and ending) what played there. Null, with a
  /// logged line, when the skeleton has no such animation (the track is then left as it was).
  TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
  /// Queues `name` after what plays on `track`: `delay` seconds after it started, or with
  /// delay <= 0 when it completes (plus `delay`); at once on an empty track.
  TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay = 0);
  TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  /// Multiplies every track's speed.
  float timeScale = 1;

  /// Advances every track by `delta` seconds, raising events (see the top of the file).
  void Update(float delta);
  /// Poses `skeleton` for the current times (bones and parts from the setup pose up).
  void Apply(Skeleton& skeleton) const;

  UnityEvent<TrackEntry&> Start;
  UnityEvent<TrackEntry&> End;
  UnityEvent<TrackEntry&> Complete;
  UnityEvent<TrackEntry&, SkeletonEvent&> Event;

 private:
  std::shared_ptr<TrackEntry> Make(int track, std::string_view name, bool loop);
  void Begin(int track, std::shared_ptr<TrackEntry> entry);
  /// Raises the events and completions of `entry` in (from, to]; false when a listener replaced
  /// the entry.
  bool Fire(const std::shared_ptr<TrackEntry>& entry, float from, float to);

  const SkeletonData* m_data = nullptr;
  std::vector<std::shared_ptr<TrackEntry>> m_tracks;
};

// --- Component -----------------------------------------------------------------------------

/// A skeleton drawn in the world at its object's pose (World pass), animated in Update.
/// Template fields: "skeletonDataAsset" (a name in assets/skeletons), "initialSkinName",
/// "animationName" (started on track 0 when the object wakes), "loop", "timeScale", "color",
/// "enabled", "sortingLayer", "sortingOrder".
class SkeletonAnimation final : public Drawable {
 public:
  const SkeletonData* skeletonDataAsset = nullptr;
  std::string initialSkinName;
  std::string animationName;
  bool loop = true;
  /// Multiplies game time for this figure.
  float timeScale = 1;
  /// The skeleton's colour when the object wakes.
  Color color = Color::white();

  Skeleton& skeleton() { return m_skeleton; }
  AnimationState& state() { return m_state; }
  bool valid() const { return m_skeleton.data() != nullptr; }

  /// (Re)builds the skeleton from `data` with the initial skin, colour and animation.
  void Initialize(const SkeletonData* data);
  /// A bone's position in world units (the object's origin when unknown).
  Vector3 BoneWorldPosition(std::string_view bone) const;
  /// A bone's rotation in world degrees.
  float BoneWorldRotation(std::string_view bone) const;

  void Awake() override;
  void Update() override;
  void Draw(RenderContext& ctx) override;

  static void Bind(Binder<SkeletonAnimation>& b);

 private:
  Skeleton m_skeleton;
  AnimationState m_state;
};

/// Keeps its object on a bone of a skeleton (a hand point that follows the throwing arm), from
/// LateUpdate. Template fields: "skeletonAnimation", "boneName", "followBoneRotation".
class BoneFollower final : public Component {
 public:
  Ref<SkeletonAnimation> skeletonAnimation;
  std::string boneName;
  bool followBoneRotation = false;

  void LateUpdate() override;
  static void Bind(Binder<BoneFollower>& b);
};

/// A skeleton field in a template: the asset's name, loaded (and checked) with the template.
template <>
struct FieldCodec<const SkeletonData*> {
  static Applier<const SkeletonData*> Parse(const Json& j, LoadContext& ctx);
};
