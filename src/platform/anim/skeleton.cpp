/*
 * Turns skeleton JSON into bones, skins and timelines, plays animations on tracks and draws the
 * resulting pose. The parser fills a SkeletonData that is then kept for the process, because
 * skeletons and track entries hold plain pointers into it. On every update SkeletonAnimation first
 * lets the AnimationState move its track clocks and fire events, then has it rebuild the pose from
 * the setup pose, ending with the world matrices that drawing and bone followers read. One index
 * means the same bone in the data, the pose, the attachments and the skins.
 */
#include "platform/anim/skeleton.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/sprites.h"

// --- Loading -------------------------------------------------------------------------------

struct SkeletonParser {
  // The checks in this parser count on ctx.Fail not returning: the code after them uses the value
  // without testing it again. ParseSkeleton catches the error.
  LoadContext& ctx;
  SkeletonData& out;

  static void CheckKeys(const Json& j, LoadContext& ctx, std::initializer_list<const char*> keys) {
    detail::CheckKeys(j, ctx, keys);
  }

  float Number(const Json& j) { return detail::JsonFloat(j, ctx); }

  std::string String(const Json& j, const char* what) {
    if (!j.is_string()) ctx.Fail(std::string("expected ") + what + " (a string)");
    return j.get<std::string>();
  }

  // JSON null is a valid answer and means no sprite, which is how a skin or a sprite key hides a
  // part. An unknown name is an error.
  const Sprite* SpriteNamed(const Json& j) {
    if (j.is_null()) return nullptr;
    std::string name = String(j, "a sprite name");
    const Sprite* s = FindSprite(name);
    if (!s) ctx.Fail(UnknownSpriteError(name));
    return s;
  }

  // The codec gives back an applier, not a colour, so it is run once on a local colour with a
  // context that has no object.
  Color ColorOf(const Json& j) {
    Applier<Color> apply = FieldCodec<Color>::Parse(j, ctx);
    Color c;
    InstantiateContext ic(static_cast<GameObject*>(nullptr));
    apply(c, ic);
    return c;
  }

  int BoneNamed(const Json& j) {
    std::string name = String(j, "a bone name");
    int i = out.FindBone(name);
    if (i < 0) ctx.Fail("unknown bone '" + name + "'");
    return i;
  }

  // Same lookup as BoneNamed, for a bone that is named by an object's key and not by a string
  // value.
  int BoneKey(const std::string& key) {
    int i = out.FindBone(key);
    if (i < 0) ctx.Fail("unknown bone '" + key + "'");
    return i;
  }

  // The curve belongs to the key that starts a segment and shapes the way to the next key; on the
  // last key it has no effect.
  KeyCurve Curve(const Json& j) {
    std::string name = String(j, "a curve name");
    KeyCurve c;
    if (name == "linear") return c;
    if (name == "stepped") {
      c.kind = KeyCurve::Kind::Stepped;
      return c;
    }
    auto ease = ParseEaseType(name);
    if (!ease) ctx.Fail("unknown curve '" + name + "' (linear, stepped or an ease name)");
    c.kind = KeyCurve::Kind::Eased;
    c.ease = *ease;
    return c;
  }

  // The order of the sections matters. Bones come first because the rest looks them up by name and
  // sizes its arrays by their count, skins come before defaultSkin, and declared events come
  // before the animations that refer to them.
  void Parse(const Json& j) {
    CheckKeys(j, ctx, {"bones", "drawOrder", "events", "skins", "defaultSkin", "animations"});
    {
      PathSegment seg(ctx, "bones");
      if (!j.contains("bones") || !j["bones"].is_array() || j["bones"].empty())
        ctx.Fail("expected an array of bones (at least the root)");
      const Json& bones = j["bones"];
      for (size_t i = 0; i < bones.size(); ++i) {
        PathSegment b(ctx, std::to_string(i));
        ParseBone(bones[i]);
      }
    }
    if (j.contains("drawOrder")) {
      PathSegment seg(ctx, "drawOrder");
      if (!j["drawOrder"].is_array()) ctx.Fail("expected an array of bone names");
      for (size_t i = 0; i < j["drawOrder"].size(); ++i) {
        PathSegment b(ctx, std::to_string(i));
        // A list given here is final: a bone left out of it is not drawn, even if it has a sprite.
        out.m_drawOrder.push_back(BoneNamed(j["drawOrder"][i]));
      }
    } else {
      // Without a list, the bones with a sprite of their own are drawn in file order. A bone that
      // gets its sprite only from a skin or an animation is not among them, so such a skeleton
      // needs an explicit drawOrder.
      for (size_t i = 0; i < out.m_bones.size(); ++i)
        if (out.m_bones[i].sprite) out.m_drawOrder.push_back(static_cast<int>(i));
    }
    if (j.contains("events")) {
      PathSegment seg(ctx, "events");
      if (!j["events"].is_object()) ctx.Fail("expected an object of events by name");
      for (auto& [name, e] : j["events"].items()) {
        PathSegment k(ctx, name);
        CheckKeys(e, ctx, {"int", "float", "string"});
        EventData d;
        d.name = name;
        if (e.contains("int")) {
          PathSegment f(ctx, "int");
          if (!e["int"].is_number_integer()) ctx.Fail("expected an integer");
          d.intValue = e["int"].get<int>();
        }
        if (e.contains("float")) {
          PathSegment f(ctx, "float");
          d.floatValue = Number(e["float"]);
        }
        if (e.contains("string")) {
          PathSegment f(ctx, "string");
          d.stringValue = String(e["string"], "a string");
        }
        out.m_events.push_back(std::move(d));
      }
    }
    if (j.contains("skins")) {
      PathSegment seg(ctx, "skins");
      if (!j["skins"].is_object()) ctx.Fail("expected an object of skins by name");
      for (auto& [name, s] : j["skins"].items()) {
        PathSegment k(ctx, name);
        ParseSkin(name, s);
      }
    }
    if (j.contains("defaultSkin")) {
      PathSegment seg(ctx, "defaultSkin");
      out.m_defaultSkin = String(j["defaultSkin"], "a skin name");
      if (!out.FindSkin(out.m_defaultSkin)) ctx.Fail("unknown skin '" + out.m_defaultSkin + "'");
    }
    if (j.contains("animations")) {
      PathSegment seg(ctx, "animations");
      if (!j["animations"].is_object()) ctx.Fail("expected an object of animations by name");
      for (auto& [name, a] : j["animations"].items()) {
        PathSegment k(ctx, name);
        ParseAnimation(name, a);
      }
    }
  }

  // The bone is appended only at the end, so the lookups inside see just the bones before it.
  void ParseBone(const Json& b) {
    CheckKeys(
        b, ctx,
        {"name", "parent", "x", "y", "rotation", "scale", "scaleX", "scaleY", "sprite", "color"});
    BoneData d;
    {
      PathSegment s(ctx, "name");
      if (!b.contains("name")) ctx.Fail("a bone needs a name");
      d.name = String(b["name"], "the bone's name");
      if (out.FindBone(d.name) >= 0) ctx.Fail("a second bone named '" + d.name + "'");
    }
    if (b.contains("parent")) {
      PathSegment s(ctx, "parent");
      std::string p = String(b["parent"], "the parent bone's name");
      // A parent therefore has a lower index than its children. This rules out cycles and lets
      // UpdateWorldTransform work in a single forward pass.
      d.parent = out.FindBone(p);
      if (d.parent < 0) ctx.Fail("parent '" + p + "' is not a bone listed before this one");
    } else if (!out.m_bones.empty()) {
      ctx.Fail("only the first bone (the root) may have no parent");
    }
    auto num = [&](const char* key, float& field) {
      if (!b.contains(key)) return;
      PathSegment s(ctx, key);
      field = Number(b[key]);
    };
    num("x", d.x);
    num("y", d.y);
    num("rotation", d.rotation);
    num("scaleX", d.scaleX);
    num("scaleY", d.scaleY);
    // Read after scaleX and scaleY, so it overrides them when both are given. A single number such
    // as 2 sets both axes; [2, 3] sets x to 2 and y to 3.
    if (b.contains("scale")) {
      PathSegment s(ctx, "scale");
      const Json& v = b["scale"];
      if (v.is_array() && v.size() == 2) {
        PathSegment i0(ctx, "0");
        d.scaleX = Number(v[0]);
        d.scaleY = Number(v[1]);
      } else {
        d.scaleX = d.scaleY = Number(v);
      }
    }
    if (b.contains("sprite")) {
      PathSegment s(ctx, "sprite");
      d.sprite = SpriteNamed(b["sprite"]);
    }
    if (b.contains("color")) {
      PathSegment s(ctx, "color");
      d.color = ColorOf(b["color"]);
    }
    out.m_bones.push_back(std::move(d));
  }

  // The arrays run parallel to the bones, so all bones must have been parsed by now. A bone the
  // skin does not mention keeps its sprite and gets a white tint, which changes nothing.
  void ParseSkin(const std::string& name, const Json& s) {
    CheckKeys(s, ctx, {"tint", "sprites", "swap"});
    SkinData skin;
    skin.name = name;
    const size_t n = out.m_bones.size();
    skin.replaces.assign(n, false);
    skin.sprites.assign(n, nullptr);
    skin.tints.assign(n, Color::white());
    if (s.contains("tint")) {
      PathSegment seg(ctx, "tint");
      if (!s["tint"].is_object()) ctx.Fail("expected an object of colours by bone");
      for (auto& [bone, c] : s["tint"].items()) {
        PathSegment k(ctx, bone);
        skin.tints[BoneKey(bone)] = ColorOf(c);
      }
    }
    if (s.contains("sprites")) {
      PathSegment seg(ctx, "sprites");
      if (!s["sprites"].is_object()) ctx.Fail("expected an object of sprites by bone");
      for (auto& [bone, sp] : s["sprites"].items()) {
        PathSegment k(ctx, bone);
        const int i = BoneKey(bone);
        // A separate flag is needed because a null sprite is a real replacement that hides the
        // part, not a sign that the skin has nothing to say.
        skin.replaces[i] = true;
        skin.sprites[i] = SpriteNamed(sp);
      }
    }
    if (s.contains("swap")) {
      PathSegment seg(ctx, "swap");
      if (!s["swap"].is_object()) ctx.Fail("expected an object of sprites by sprite");
      for (auto& [from, to] : s["swap"].items()) {
        PathSegment k(ctx, from);
        // Keyed by the sprite, not by the bone, and looked up through SkinVersion when an
        // animation sets a sprite. The setup pose does not go through swaps; it uses the
        // replacements above.
        skin.swaps[SpriteNamed(Json(from))] = SpriteNamed(to);
      }
    }
    out.m_skins[name] = std::move(skin);
  }

  // [t, v...(, curve)] with `dims` values.
  std::vector<SkeletonAnimationData::FloatKey> Keys(const Json& j, int dims, float& last) {
    if (!j.is_array()) ctx.Fail("expected an array of keys");
    std::vector<SkeletonAnimationData::FloatKey> keys;
    for (size_t i = 0; i < j.size(); ++i) {
      PathSegment seg(ctx, std::to_string(i));
      const Json& k = j[i];
      // Time plus the values: with one value a key has 2 entries, or 3 with a curve; with two
      // values it has 3, or 4 with a curve.
      const size_t n = static_cast<size_t>(dims) + 1;
      if (!k.is_array() || (k.size() != n && k.size() != n + 1))
        ctx.Fail(dims == 1 ? "expected a key [time, value] or [time, value, curve]"
                           : "expected a key [time, x, y] or [time, x, y, curve]");
      SkeletonAnimationData::FloatKey key{};
      key.time = Number(k[0]);
      if (key.time < 0) ctx.Fail("key times start at 0");
      // Equal times are allowed and make a jump: from that moment on, Sample goes by the later of
      // the two keys.
      if (!keys.empty() && key.time < keys.back().time) ctx.Fail("keys must be in time order");
      for (int d = 0; d < dims; ++d)
        key.value[d] = Number(k[d + 1]);
      // Doubled so that Sample can handle two values whatever the timeline holds.
      if (dims == 1) key.value[1] = key.value[0];
      if (k.size() == n + 1) key.curve = Curve(k[n]);
      // Shared by all timelines of the animation, so that it ends as the time of its very last key
      // or event.
      last = std::max(last, key.time);
      keys.push_back(key);
    }
    return keys;
  }

  void ParseAnimation(const std::string& name, const Json& a) {
    CheckKeys(a, ctx, {"duration", "bones", "sprites", "events"});
    SkeletonAnimationData anim;
    anim.name = name;
    float last = 0;
    // Finds or creates the one timeline of a bone, since both "bones" and "sprites" may name it.
    // The reference points into a vector and is good only until the next call.
    auto timelineFor = [&](int bone) -> SkeletonAnimationData::BoneTimeline& {
      for (auto& t : anim.timelines)
        if (t.bone == bone) return t;
      anim.timelines.push_back({});
      anim.timelines.back().bone = bone;
      return anim.timelines.back();
    };
    if (a.contains("bones")) {
      PathSegment seg(ctx, "bones");
      if (!a["bones"].is_object()) ctx.Fail("expected an object of timelines by bone");
      for (auto& [bone, tl] : a["bones"].items()) {
        PathSegment k(ctx, bone);
        CheckKeys(tl, ctx, {"rotate", "translate", "scale"});
        auto& t = timelineFor(BoneKey(bone));
        if (tl.contains("rotate")) {
          PathSegment s(ctx, "rotate");
          t.rotate = Keys(tl["rotate"], 1, last);
        }
        if (tl.contains("translate")) {
          PathSegment s(ctx, "translate");
          t.translate = Keys(tl["translate"], 2, last);
        }
        if (tl.contains("scale")) {
          PathSegment s(ctx, "scale");
          t.scale = Keys(tl["scale"], 2, last);
        }
      }
    }
    if (a.contains("sprites")) {
      PathSegment seg(ctx, "sprites");
      if (!a["sprites"].is_object()) ctx.Fail("expected an object of sprite keys by bone");
      for (auto& [bone, keys] : a["sprites"].items()) {
        PathSegment k(ctx, bone);
        auto& t = timelineFor(BoneKey(bone));
        if (!keys.is_array()) ctx.Fail("expected an array of keys [time, sprite]");
        for (size_t i = 0; i < keys.size(); ++i) {
          PathSegment s(ctx, std::to_string(i));
          const Json& key = keys[i];
          // Sprite keys take no curve: a sprite switches at its time and cannot be blended.
          if (!key.is_array() || key.size() != 2) ctx.Fail("expected a key [time, sprite or null]");
          const float time = Number(key[0]);
          if (time < 0) ctx.Fail("key times start at 0");
          if (!t.sprite.empty() && time < t.sprite.back().time)
            ctx.Fail("keys must be in time order");
          t.sprite.push_back({time, SpriteNamed(key[1])});
          last = std::max(last, time);
        }
      }
    }
    if (a.contains("events")) {
      PathSegment seg(ctx, "events");
      if (!a["events"].is_array()) ctx.Fail("expected an array of {\"name\", \"time\"}");
      for (size_t i = 0; i < a["events"].size(); ++i) {
        PathSegment s(ctx, std::to_string(i));
        const Json& e = a["events"][i];
        CheckKeys(e, ctx, {"name", "time"});
        if (!e.contains("name") || !e.contains("time"))
          ctx.Fail("an event needs a name and a time");
        std::string en;
        {
          PathSegment f(ctx, "name");
          en = String(e["name"], "an event name");
        }
        // Keys refer to events by index, because the vector may still grow and move while
        // animations are being parsed.
        int index = -1;
        for (size_t k = 0; k < out.m_events.size(); ++k)
          if (out.m_events[k].name == en) index = static_cast<int>(k);
        if (index < 0) {
          // Events need no declaration of their own unless they carry values.
          out.m_events.push_back({en, 0, 0, ""});
          index = static_cast<int>(out.m_events.size()) - 1;
        }
        PathSegment f(ctx, "time");
        const float time = Number(e["time"]);
        if (time < 0) ctx.Fail("event times start at 0");
        anim.events.push_back({time, index});
        last = std::max(last, time);
      }
      // Events of equal time keep their file order, and Fire reports them in the order of this
      // list.
      std::stable_sort(anim.events.begin(), anim.events.end(),
                       [](const auto& x, const auto& y) { return x.time < y.time; });
    }
    // By default the animation ends with its last key or event. A longer duration holds the end:
    // with a last key at 0.5 and a duration of 0.8, each loop rests for 0.3 s. A shorter one is
    // refused, apart from a tiny allowance for float rounding.
    anim.duration = last;
    if (a.contains("duration")) {
      PathSegment seg(ctx, "duration");
      anim.duration = Number(a["duration"]);
      if (anim.duration < last - 1e-6f)
        ctx.Fail("duration is shorter than the animation's last key or event");
    }
    out.m_animations[name] = std::move(anim);
  }
};

namespace {
std::map<std::string, std::unique_ptr<SkeletonData>, std::less<>>& Cache() {
  static std::map<std::string, std::unique_ptr<SkeletonData>, std::less<>> cache;
  return cache;
}

// On failure the half-filled data is freed and only the error text gets out, so callers see either
// a complete skeleton or null.
std::unique_ptr<SkeletonData> ParseSkeleton(const std::string& file, const Json& json,
                                            std::string& error) {
  auto data = std::make_unique<SkeletonData>();
  try {
    LoadContext ctx(file, nullptr, false);
    SkeletonParser{ctx, *data}.Parse(json);
  } catch (const AssetError& e) {
    error = e.what();
    return nullptr;
  }
  return data;
}
}  // namespace

// Only successes are cached. After a failure the next call reads the file again and reports its
// error again.
const SkeletonData* SkeletonData::Load(const std::string& name, std::string& error) {
  auto it = Cache().find(name);
  if (it != Cache().end()) return it->second.get();
  const std::string file = "skeletons/" + name + ".json";
  Json j;
  if (!Assets::ReadJson(file, j, error)) return nullptr;
  auto data = ParseSkeleton(file, j, error);
  if (!data) return nullptr;
  data->m_name = name;
  return (Cache()[name] = std::move(data)).get();
}

const SkeletonData* SkeletonData::FromJson(const std::string& file, const Json& json,
                                           std::string& error) {
  // There is no lookup by name here: each successful call parses anew and keeps one more skeleton.
  // Holding them by unique_ptr keeps the returned addresses fixed while the vector grows.
  static std::vector<std::unique_ptr<SkeletonData>> kept;
  auto data = ParseSkeleton(file, json, error);
  if (!data) return nullptr;
  data->m_name = file;
  kept.push_back(std::move(data));
  return kept.back().get();
}

int SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < m_bones.size(); ++i)
    if (m_bones[i].name == name) return static_cast<int>(i);
  return -1;
}

const SkinData* SkeletonData::FindSkin(std::string_view name) const {
  auto it = m_skins.find(name);
  return it == m_skins.end() ? nullptr : &it->second;
}

const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view name) const {
  auto it = m_animations.find(name);
  return it == m_animations.end() ? nullptr : &it->second;
}

std::vector<std::string> SkeletonData::AnimationNames() const {
  std::vector<std::string> out;
  for (auto& [n, a] : m_animations)
    out.push_back(n);
  return out;
}

std::vector<std::string> SkeletonData::SkinNames() const {
  std::vector<std::string> out;
  for (auto& [n, s] : m_skins)
    out.push_back(n);
  return out;
}

Applier<const SkeletonData*> FieldCodec<const SkeletonData*>::Parse(const Json& j,
                                                                    LoadContext& ctx) {
  if (j.is_null()) return detail::Constant<const SkeletonData*>(nullptr);
  if (!j.is_string()) ctx.Fail("expected a skeleton name (assets/skeletons/NAME.json)");
  std::string error;
  const SkeletonData* data = SkeletonData::Load(j.get<std::string>(), error);
  if (!data) ctx.Fail("skeleton '" + j.get<std::string>() + "' does not load: " + error);
  return detail::Constant(data);
}

// --- Pose ----------------------------------------------------------------------------------

float Bone::skeletonRotation() const {
  // The direction of the bone's x axis, from -180 to 180 degrees: a = 0 and b = 1 give 90. A
  // negative x scale shows up as a half turn.
  return std::atan2(world.b, world.a) * Mathf::Rad2Deg;
}

Skeleton::Skeleton(const SkeletonData* data) : m_data(data) {
  if (!data) return;
  m_bones.resize(data->bones().size());
  for (size_t i = 0; i < m_bones.size(); ++i)
    m_bones[i].data = &data->bones()[i];
  m_attachments.assign(m_bones.size(), nullptr);
  // The skin is chosen before the slots are set, since the setup sprites depend on it. The last
  // step makes the matrices usable before any animation is applied.
  if (!data->defaultSkin().empty()) m_skin = data->FindSkin(data->defaultSkin());
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
  if (!m_data) return nullptr;
  const int i = m_data->FindBone(name);
  return i < 0 ? nullptr : &m_bones[i];
}

// Looks up one step only: if A is swapped for B and B for C, asking for A gives B. A swap to null
// hides the part.
const Sprite* Skeleton::SkinVersion(const Sprite* sprite) const {
  if (!m_skin || !sprite) return sprite;
  const auto it = m_skin->swaps.find(sprite);
  return it == m_skin->swaps.end() ? sprite : it->second;
}

// An unknown name leaves the current skin in place. A change resets every attachment, so sprites
// set by an animation return only with the next Apply.
bool Skeleton::SetSkin(std::string_view name) {
  if (!m_data) return false;
  const SkinData* skin = m_data->FindSkin(name);
  if (!skin) {
    Debug::LogWarning("SKELETON: " + m_data->name() + ": no skin '" + std::string(name) + "'");
    return false;
  }
  m_skin = skin;
  SetSlotsToSetupPose();
  return true;
}

// Skeleton colour, bone colour and skin tint multiply, so each can darken or fade a part without
// knowing of the others.
Color Skeleton::PartColor(int i) const {
  Color c = m_color * m_bones[i].data->color;
  if (m_skin) c = c * m_skin->tints[i];
  return c;
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : m_bones) {
    b.x = b.data->x;
    b.y = b.data->y;
    b.rotation = b.data->rotation;
    b.scaleX = b.data->scaleX;
    b.scaleY = b.data->scaleY;
  }
}

// The skin's flag decides, not its sprite, so a replacement by null really empties the slot.
void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < m_bones.size(); ++i)
    m_attachments[i] = m_skin && m_skin->replaces[i] ? m_skin->sprites[i] : m_bones[i].data->sprite;
}

// Must run after any change to the bones' local values, or their matrices stay old. Parents come
// first in the list, so a parent's matrix is ready when its child needs it. With a root at x 10
// and a child at x 5, unrotated and unscaled, the child lands at 15; a skeleton scaleX of -1
// mirrors it to -15.
void Skeleton::UpdateWorldTransform() {
  const Affine2 root = Affine2::Scale({scaleX, scaleY});
  for (Bone& b : m_bones) {
    const Affine2 local = Affine2::TRS({b.x, b.y}, b.rotation, {b.scaleX, b.scaleY});
    b.world = (b.data->parent >= 0 ? m_bones[b.data->parent].world : root) * local;
  }
}

// --- Animation state -----------------------------------------------------------------------

const std::string& TrackEntry::animationName() const {
  static const std::string kNone;
  return animation ? animation->name : kNone;
}

// The track's time keeps growing, and this folds it into the animation. At 5 s in an animation of
// 2 s, a loop is at 1 and a single play rests at 2. A zero duration is caught first, as fmod by
// zero gives no number.
float TrackEntry::animationTime() const {
  const float d = duration();
  if (d <= 0) return 0;
  if (loop) return std::fmod(trackTime, d);
  return std::min(trackTime, d);
}

// Builds an entry without touching the tracks, so a wrong name leaves whatever is playing
// undisturbed.
std::shared_ptr<TrackEntry> AnimationState::Make(int track, std::string_view name, bool loop) {
  const SkeletonAnimationData* anim = m_data ? m_data->FindAnimation(name) : nullptr;
  if (!anim) {
    Debug::LogWarning("SKELETON: " + (m_data ? m_data->name() : std::string("(no skeleton)")) +
                      ": no animation '" + std::string(name) + "'");
    return nullptr;
  }
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = anim;
  entry->trackIndex = track;
  entry->loop = loop;
  return entry;
}

// Puts the entry on its track before telling anyone, so listeners already find the new one there.
// The old entry is held by a local pointer until its listeners have been told, and its queue goes
// with it.
void AnimationState::Begin(int track, std::shared_ptr<TrackEntry> entry) {
  if (track >= static_cast<int>(m_tracks.size())) m_tracks.resize(track + 1);
  std::shared_ptr<TrackEntry> old = m_tracks[track];
  m_tracks[track] = entry;
  if (old) {
    old->End.Invoke(*old);
    End.Invoke(*old);
    // A listener may itself change this track. Its own entry has then already been announced, and
    // starting this one would report something that no longer plays. The track is looked up by
    // index each time because a listener may also make the vector grow.
    if (m_tracks[track] != entry) return;
  }
  entry->Start.Invoke(*entry);
  if (m_tracks[track] != entry) return;
  Start.Invoke(*entry);
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  if (track < 0) return nullptr;
  auto entry = Make(track, name, loop);
  if (!entry) return nullptr;
  Begin(track, entry);
  // If a listener has already replaced the entry, nothing here keeps it alive after the return, so
  // the caller gets null and not a stale pointer.
  return m_tracks[track] == entry ? entry.get() : nullptr;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
  if (track < 0) return nullptr;
  TrackEntry* last = GetCurrent(track);
  // On an empty track there is nothing to wait for: the animation starts at once and the delay is
  // ignored.
  if (!last) return SetAnimation(track, name, loop);
  auto entry = Make(track, name, loop);
  if (!entry) return nullptr;
  while (last->m_next)
    last = last->m_next.get();
  // The delay is stored as a time on the clock of the entry before it. Zero or less counts from
  // the end of that entry's first pass: after a 2 s animation, 0 gives 2 and -0.5 gives 1.5, while
  // 3 is taken as 3. A looping entry is thus followed after one pass.
  entry->delay = delay <= 0 ? last->duration() + delay : delay;
  last->m_next = entry;
  return entry.get();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  if (track < 0 || track >= static_cast<int>(m_tracks.size())) return nullptr;
  return m_tracks[track].get();
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || track >= static_cast<int>(m_tracks.size()) || !m_tracks[track]) return;
  // The track is emptied before the listeners are told, so one of them may start a new animation
  // here without it being wiped afterwards. Entries queued behind the old one are dropped.
  std::shared_ptr<TrackEntry> old = std::move(m_tracks[track]);
  m_tracks[track] = nullptr;
  old->End.Invoke(*old);
  End.Invoke(*old);
}

void AnimationState::ClearTracks() {
  for (size_t t = 0; t < m_tracks.size(); ++t)
    ClearTrack(static_cast<int>(t));
}

// Reports the events and completions that lie between two track times. False means that a listener
// took the entry off its track, and the caller must then leave the track alone. Hence the check
// after every single call to a listener.
bool AnimationState::Fire(const std::shared_ptr<TrackEntry>& entry, float from, float to) {
  const SkeletonAnimationData* a = entry->animation;
  const bool fresh = entry->m_fresh;
  entry->m_fresh = false;
  const int track = entry->trackIndex;
  auto alive = [&] {
    return track < static_cast<int>(m_tracks.size()) && m_tracks[track] == entry;
  };
  // The start is left out and the end counted, so an event exactly on the border of two steps
  // fires once, in the earlier step. The first step also counts its start, or an event at time 0
  // would be missed.
  auto inWindow = [&](double t) { return (fresh ? t >= from : t > from) && t <= to; };
  auto event = [&](const SkeletonAnimationData::EventKey& k) {
    const EventData& d = m_data->events()[k.event];
    SkeletonEvent e{d.name, k.time, d.intValue, d.floatValue, d.stringValue, &d};
    entry->Event.Invoke(*entry, e);
    if (!alive()) return false;
    Event.Invoke(*entry, e);
    return alive();
  };
  auto complete = [&] {
    entry->Complete.Invoke(*entry);
    if (!alive()) return false;
    Complete.Invoke(*entry);
    return alive();
  };
  if (to < from) return true;
  const double d = a->duration;
  // Past the end, later windows no longer contain the duration, so Complete comes once although
  // the track's time runs on. An animation without length is handled here even when looping, as
  // the division below needs a positive duration.
  if (d <= 0 || !entry->loop) {
    for (const auto& k : a->events)
      if (inWindow(k.time) && !event(k)) return false;
    if (inWindow(d) && !complete()) return false;
    return true;
  }
  // Loop k covers [k d, (k + 1) d]; a long step may cross several (bounded, for a runaway step).
  const long long first = fresh ? 0 : static_cast<long long>(std::floor(from / d));
  const long long lastLoop = std::min(static_cast<long long>(std::floor(to / d)), first + 10000);
  // With a duration of 2 and a step from 1.5 to 4.5, loops 0 to 2 are walked. An event at 1 would
  // fall on 1, 3 and 5, so it fires once, at 3, and Complete comes at 2 and 4, in the order of
  // time.
  for (long long k = first; k <= lastLoop; ++k) {
    const double base = static_cast<double>(k) * d;
    for (const auto& key : a->events)
      if (inWindow(base + key.time) && !event(key)) return false;
    if (inWindow(base + d) && !complete()) return false;
  }
  return true;
}

void AnimationState::Update(float delta) {
  // The size is read anew on each round, since listeners may add tracks; one added during the loop
  // is still advanced in this update.
  for (size_t t = 0; t < m_tracks.size(); ++t) {
    // A copy of the pointer, so the entry outlives a listener that replaces it.
    std::shared_ptr<TrackEntry> entry = m_tracks[t];
    if (!entry) continue;
    const float from = entry->trackTime;
    entry->trackTime += delta * timeScale * entry->timeScale;
    // The track now belongs to whatever the listener put there, which starts moving with the next
    // update.
    if (!Fire(entry, from, entry->trackTime)) continue;
    // Queued entries take over once their start time comes, carrying the time past it.
    while (m_tracks[t] == entry && entry->m_next && entry->trackTime >= entry->m_next->delay) {
      // Unhooked first, so that the next entry does not stay tied to the one that is ending.
      std::shared_ptr<TrackEntry> next = std::move(entry->m_next);
      entry->m_next = nullptr;
      // An entry at 2.1 whose successor was due at 2 hands over 0.1, so no time is lost between
      // the two. The loop then looks at the new entry's own queue, so one long step can pass
      // through several short animations.
      const float carry = entry->trackTime - next->delay;
      Begin(static_cast<int>(t), next);
      if (m_tracks[t] != next) break;
      next->trackTime = carry;
      if (!Fire(next, 0, carry)) break;
      entry = next;
    }
  }
}

namespace {
// Needs at least one key. Before the first key its value holds, after the last key that one's.
void Sample(const std::vector<SkeletonAnimationData::FloatKey>& keys, float t, float out[2]) {
  if (t <= keys.front().time) {
    out[0] = keys.front().value[0];
    out[1] = keys.front().value[1];
    return;
  }
  if (t >= keys.back().time) {
    out[0] = keys.back().value[0];
    out[1] = keys.back().value[1];
    return;
  }
  size_t i = 0;
  // Stops at the last key not later than t. A next key exists, because t lies before the final
  // one. Between a value of 0 at time 0 and 10 at time 1, t = 0.25 gives 2.5 when linear and 0
  // when stepped.
  while (i + 1 < keys.size() && keys[i + 1].time <= t)
    ++i;
  const auto& k0 = keys[i];
  const auto& k1 = keys[i + 1];
  const float span = k1.time - k0.time;
  float p = span > 0 ? (t - k0.time) / span : 1.0f;
  switch (k0.curve.kind) {
    case KeyCurve::Kind::Linear:
      break;
    case KeyCurve::Kind::Eased:
      p = Ease(k0.curve.ease, p);
      break;
    case KeyCurve::Kind::Stepped:
      p = 0;
      break;
  }
  out[0] = k0.value[0] + (k1.value[0] - k0.value[0]) * p;
  out[1] = k0.value[1] + (k1.value[1] - k0.value[1]) * p;
}
}  // namespace

// Begins from the setup pose, so a bone that no track animates falls back to it, and local values
// set by hand before this call are lost. Tracks are not blended: where two animate the same
// property of a bone, the higher track wins.
void AnimationState::Apply(Skeleton& skeleton) const {
  skeleton.SetBonesToSetupPose();
  skeleton.SetSlotsToSetupPose();
  for (const auto& entry : m_tracks) {
    if (!entry || !entry->animation) continue;
    const float time = entry->animationTime();
    for (const auto& tl : entry->animation->timelines) {
      if (tl.bone < 0 || tl.bone >= static_cast<int>(skeleton.bones().size())) continue;
      Bone& bone = skeleton.bones()[tl.bone];
      float v[2];
      if (!tl.rotate.empty()) {
        Sample(tl.rotate, time, v);
        // Keys are relative to the setup pose: rotation and position add, scale multiplies. A
        // setup rotation of 30 with a key of 15 gives 45, a setup scale of 2 with a key of 0.5
        // gives 1.
        bone.rotation = bone.data->rotation + v[0];
      }
      if (!tl.translate.empty()) {
        Sample(tl.translate, time, v);
        bone.x = bone.data->x + v[0];
        bone.y = bone.data->y + v[1];
      }
      if (!tl.scale.empty()) {
        Sample(tl.scale, time, v);
        bone.scaleX = bone.data->scaleX * v[0];
        bone.scaleY = bone.data->scaleY * v[1];
      }
      // Before its first key a sprite timeline does nothing, unlike the others, which hold their
      // first value from the start. The sprite from the setup pose or a lower track stays until
      // then.
      if (!tl.sprite.empty() && time >= tl.sprite.front().time) {
        size_t i = 0;
        while (i + 1 < tl.sprite.size() && tl.sprite[i + 1].time <= time)
          ++i;
        skeleton.SetAttachment(tl.bone, skeleton.SkinVersion(tl.sprite[i].sprite));
      }
    }
  }
  skeleton.UpdateWorldTransform();
}

// --- Components ----------------------------------------------------------------------------

void SkeletonAnimation::Initialize(const SkeletonData* data) {
  // The skeleton and the state are made anew, so running tracks and listeners added to the old
  // state are gone. Listeners have to be added after this call, and the first animation's Start
  // reaches none of them.
  skeletonDataAsset = data;
  m_skeleton = Skeleton(data);
  m_state = AnimationState(data);
  if (!data) return;
  if (!initialSkinName.empty()) m_skeleton.SetSkin(initialSkinName);
  m_skeleton.SetColor(color);
  if (!animationName.empty()) m_state.SetAnimation(0, animationName, loop);
  // Gives the skeleton its first animated pose now, without waiting for an Update.
  m_state.Apply(m_skeleton);
}

void SkeletonAnimation::Awake() {
  Initialize(skeletonDataAsset);
}

void SkeletonAnimation::Update() {
  if (!valid()) return;
  m_state.Update(Time::deltaTime() * timeScale);
  m_state.Apply(m_skeleton);
}

void SkeletonAnimation::Draw(RenderContext& ctx) {
  if (!valid()) return;
  // Read from right to left, a mesh goes from its bone to the skeleton, then to the object's place
  // in the world, then to the screen.
  const Affine2 place = ctx.worldToScreen * LocalToWorld(*transform());
  const auto& bones = m_skeleton.bones();
  for (int i : m_skeleton.data()->drawOrder()) {
    const Sprite* sprite = m_skeleton.attachment(i);
    if (!sprite) continue;
    const Rgba tint = ToRgba(m_skeleton.PartColor(i));
    if (tint.a == 0) continue;
    ctx.DrawMesh(sprite->mesh, place * bones[i].world, tint);
  }
}

// Without a skeleton or such a bone the object's own position is the answer. The z is the object's
// in either case, as bones live in a plane.
Vector3 SkeletonAnimation::BoneWorldPosition(std::string_view bone) const {
  const Vector3 origin = transform()->position();
  if (!valid()) return origin;
  const int i = m_skeleton.data()->FindBone(bone);
  if (i < 0) return origin;
  const Affine2 m = LocalToWorld(*transform()) * m_skeleton.bones()[i].world;
  return {m.tx, m.ty, origin.z};
}

float SkeletonAnimation::BoneWorldRotation(std::string_view bone) const {
  if (!valid()) return transform()->eulerZ();
  const int i = m_skeleton.data()->FindBone(bone);
  if (i < 0) return transform()->eulerZ();
  // Includes the object's own rotation, so the angle fits the object's fallback above.
  const Affine2 m = LocalToWorld(*transform()) * m_skeleton.bones()[i].world;
  return std::atan2(m.b, m.a) * Mathf::Rad2Deg;
}

// The names given here are the keys that templates use, so renaming one breaks the templates that
// set it.
void SkeletonAnimation::Bind(Binder<SkeletonAnimation>& b) {
  b.Inherit<Drawable>();
  b.Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset);
  b.Field("initialSkinName", &SkeletonAnimation::initialSkinName);
  b.Field("animationName", &SkeletonAnimation::animationName);
  b.Field("loop", &SkeletonAnimation::loop);
  b.Field("timeScale", &SkeletonAnimation::timeScale);
  b.Field("color", &SkeletonAnimation::color);
}
REGISTER_COMPONENT(SkeletonAnimation);

// Runs after the Updates, in which the skeleton is posed, so the follower does not trail one frame
// behind. It keeps its own z and, unless asked to turn with the bone, its own rotation.
void BoneFollower::LateUpdate() {
  SkeletonAnimation* anim = skeletonAnimation.get();
  if (!anim || !anim->valid()) return;
  const Vector3 p = anim->BoneWorldPosition(boneName);
  transform()->SetPosition({p.x, p.y, transform()->position().z});
  if (followBoneRotation) transform()->SetEulerZ(anim->BoneWorldRotation(boneName));
}

void BoneFollower::Bind(Binder<BoneFollower>& b) {
  b.Field("skeletonAnimation", &BoneFollower::skeletonAnimation);
  b.Field("boneName", &BoneFollower::boneName);
  b.Field("followBoneRotation", &BoneFollower::followBoneRotation);
}
REGISTER_COMPONENT(BoneFollower);
