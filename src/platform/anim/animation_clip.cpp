/*
 * Reads animation clips from JSON into curves of timed keys and writes their values onto objects.
 * Parse checks a clip and stores it for the life of the process, so the plain pointers handed out
 * by the loaders stay valid. To play one, WrapTime turns elapsed time into clip time, Bind finds
 * the object for each curve, and Apply evaluates the curves and sets the properties.
 * SampleAnimation does the last two in one go, while a caller that poses every frame can keep the
 * bindings.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/anim/skeleton.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/ui_canvas.h"

namespace {
struct PropertyName {
  const char* name;
  AnimationClip::Property property;
  // Steers which JSON forms ParseValue accepts, and is not the count stored in the curve: scale
  // has 0 here but yields 2 values.
  int dims;  // 0: 1 or 2 (scale); 4: a colour
};
constexpr PropertyName kProperties[] = {
    {"position", AnimationClip::Property::Position, 2},
    {"position.x", AnimationClip::Property::PositionX, 1},
    {"position.y", AnimationClip::Property::PositionY, 1},
    {"scale", AnimationClip::Property::Scale, 0},
    {"scale.x", AnimationClip::Property::ScaleX, 1},
    {"scale.y", AnimationClip::Property::ScaleY, 1},
    {"rotation", AnimationClip::Property::Rotation, 1},
    {"alpha", AnimationClip::Property::Alpha, 1},
    {"color", AnimationClip::Property::Color, 4},
    {"active", AnimationClip::Property::Active, 1},
};

using detail::CheckKeys;

// Sets both outputs for a curve name, except that "stepped" leaves ease as it was. A key can thus
// undo a stepped curve: "linear" on the key sets stepped back to false. Unknown names leave
// through ctx.Fail.
bool ParseCurveName(const Json& j, LoadContext& ctx, EaseType& ease, bool& stepped) {
  if (!j.is_string()) ctx.Fail("expected a curve name");
  const std::string name = j.get<std::string>();
  stepped = name == "stepped";
  if (stepped) return true;
  auto e = ParseEaseType(name);
  if (!e) ctx.Fail("unknown curve '" + name + "' (linear, stepped or an ease name)");
  ease = *e;
  return true;
}

// Reads one key's value into `key` and returns how many numbers it had.
int ParseValue(const Json& v, LoadContext& ctx, const PropertyName& p, AnimationClip::Key& key) {
  if (p.dims == 4) {
    // The codec returns a function that writes the colour, so it is run at once on a local.
    // Colours need no object, hence the null context.
    Applier<Color> apply = FieldCodec<Color>::Parse(v, ctx);
    Color c;
    InstantiateContext ic(static_cast<GameObject*>(nullptr));
    apply(c, ic);
    key.value[0] = c.r;
    key.value[1] = c.g;
    key.value[2] = c.b;
    key.value[3] = c.a;
    return 4;
  }
  if (v.is_number()) {
    if (p.dims == 2) ctx.Fail("expected [x, y]");
    // Both slots are filled, so a scale of 2 becomes (2, 2). Single-valued properties read just
    // the first.
    key.value[0] = key.value[1] = detail::JsonFloat(v, ctx);
    return p.dims == 0 ? 2 : 1;  // a uniform scale is x and y alike
  }
  // Pairs are for position and scale.
  if (v.is_array() && v.size() == 2 && p.dims != 1) {
    for (int i = 0; i < 2; ++i) {
      PathSegment seg(ctx, std::to_string(i));
      key.value[i] = detail::JsonFloat(v[i], ctx);
    }
    return 2;
  }
  ctx.Fail(p.dims == 1   ? "expected a number"
           : p.dims == 2 ? "expected [x, y]"
                         : "expected a number or [x, y]");
}

// Owns every clip parsed. Holding them by unique_ptr keeps their addresses fixed when the vector
// grows.
std::vector<std::unique_ptr<AnimationClip>>& Kept() {
  static std::vector<std::unique_ptr<AnimationClip>> kept;
  return kept;
}

// Clips found by Load, by name. It owns nothing, and clips from FromJson or inline ones are not
// entered.
std::map<std::string, const AnimationClip*, std::less<>>& Named() {
  static std::map<std::string, const AnimationClip*, std::less<>> named;
  return named;
}

void SetAlpha(GameObject* o, float a) {
  // The first component found takes the value and the rest are left alone, so an object with a
  // CanvasGroup fades as a group and its own Graphic colour is untouched.
  if (auto* g = o->GetComponent<CanvasGroup>()) {
    g->alpha = a;
  } else if (auto* gr = o->GetComponent<Graphic>()) {
    gr->color.a = a;
  } else if (auto* sk = o->GetComponent<SkeletonAnimation>()) {
    // The skeleton's colour is set as a whole, so it is read first to keep red, green and blue.
    Color c = sk->skeleton().GetColor();
    c.a = a;
    sk->skeleton().SetColor(c);
  } else if (auto* sr = o->GetComponent<SpriteRenderer>()) {
    sr->color.a = a;
  }
}

// A CanvasGroup has no part here, unlike in SetAlpha.
void SetColor(GameObject* o, Color c) {
  if (auto* gr = o->GetComponent<Graphic>())
    gr->color = c;
  else if (auto* sk = o->GetComponent<SkeletonAnimation>())
    sk->skeleton().SetColor(c);
  else if (auto* sr = o->GetComponent<SpriteRenderer>())
    sr->color = c;
}
}  // namespace

const AnimationClip* AnimationClip::Parse(const Json& j, LoadContext& ctx, std::string name) {
  CheckKeys(j, ctx, {"length", "wrapMode", "curves", "note"});
  auto clip = std::make_unique<AnimationClip>();
  clip->m_name = std::move(name);
  if (j.contains("wrapMode")) {
    PathSegment seg(ctx, "wrapMode");
    InstantiateContext ic(static_cast<GameObject*>(nullptr));
    FieldCodec<WrapMode>::Parse(j["wrapMode"], ctx)(clip->m_wrapMode, ic);
    // WrapTime replaces Default with the clip's own mode, so the clip itself must hold a real one.
    if (clip->m_wrapMode == WrapMode::Default) clip->m_wrapMode = WrapMode::Once;
  }
  // Latest key time over all curves. It becomes the length when the file gives none.
  float last = 0;
  if (j.contains("curves")) {
    PathSegment seg(ctx, "curves");
    if (!j["curves"].is_array()) ctx.Fail("expected an array of curves");
    for (size_t i = 0; i < j["curves"].size(); ++i) {
      PathSegment c(ctx, std::to_string(i));
      const Json& cj = j["curves"][i];
      CheckKeys(cj, ctx, {"path", "property", "ease", "keys"});
      Curve curve;
      if (cj.contains("path")) {
        PathSegment p(ctx, "path");
        if (!cj["path"].is_string()) ctx.Fail("expected a path (a string; \"\" for the object)");
        curve.path = cj["path"].get<std::string>();
      }
      const PropertyName* prop = nullptr;
      {
        PathSegment p(ctx, "property");
        if (!cj.contains("property") || !cj["property"].is_string())
          ctx.Fail("expected a property name (position, scale, rotation, alpha, color, ...)");
        const std::string pn = cj["property"].get<std::string>();
        for (const auto& k : kProperties)
          if (pn == k.name) prop = &k;
        if (!prop) ctx.Fail("unknown property '" + pn + "'");
      }
      curve.property = prop->property;
      EaseType ease = EaseType::Linear;
      bool stepped = false;
      if (cj.contains("ease")) {
        PathSegment p(ctx, "ease");
        ParseCurveName(cj["ease"], ctx, ease, stepped);
      }
      PathSegment kp(ctx, "keys");
      if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
        ctx.Fail("expected an array of keys [time, value]");
      // Each key of a curve gives the same count, as a single scale number counts as 2 like a
      // pair, so keeping the last is enough.
      int dims = -1;
      for (size_t k = 0; k < cj["keys"].size(); ++k) {
        PathSegment ks(ctx, std::to_string(k));
        const Json& kj = cj["keys"][k];
        if (!kj.is_array() || kj.size() < 2 || kj.size() > 3)
          ctx.Fail("expected a key [time, value] or [time, value, curve]");
        Key key;
        {
          PathSegment t(ctx, "0");
          key.time = detail::JsonFloat(kj[0], ctx);
          if (key.time < 0) ctx.Fail("key times start at 0");
          // Equal times are allowed and make a jump: with keys at 0, 1, 1 and 2, time 1 already
          // gives the third key's value.
          if (!curve.keys.empty() && key.time < curve.keys.back().time)
            ctx.Fail("keys must be in time order");
        }
        {
          PathSegment v(ctx, "1");
          dims = ParseValue(kj[1], ctx, *prop, key);
        }
        // The curve's ease is the default, set before a third entry in the key can override it.
        key.ease = ease;
        key.stepped = stepped;
        if (kj.size() == 3) {
          PathSegment e(ctx, "2");
          ParseCurveName(kj[2], ctx, key.ease, key.stepped);
        }
        last = std::max(last, key.time);
        curve.keys.push_back(key);
      }
      curve.dims = dims;
      clip->m_curves.push_back(std::move(curve));
    }
  }
  clip->m_length = last;
  if (j.contains("length")) {
    PathSegment seg(ctx, "length");
    clip->m_length = detail::JsonFloat(j["length"], ctx);
    // The small tolerance lets a length equal to the last key pass despite rounding. A longer one
    // is fine: keys ending at 0.25 with length 0.5 hold the last value for the second half.
    if (clip->m_length < last - 1e-6f) ctx.Fail("length is shorter than the clip's last key");
  }
  // Reached once everything has parsed. A failure earlier throws, and the unfinished clip is
  // freed.
  Kept().push_back(std::move(clip));
  return Kept().back().get();
}

// Each call parses and keeps a new clip, even for a file name used before, so it is not for
// repeated use.
const AnimationClip* AnimationClip::FromJson(const std::string& file, const Json& json,
                                             std::string& error) {
  try {
    LoadContext ctx(file, nullptr, false);
    return Parse(json, ctx, file);
  } catch (const AssetError& e) {
    error = e.what();
    return nullptr;
  }
}

const AnimationClip* AnimationClip::Load(const std::string& name, std::string& error) {
  auto it = Named().find(name);
  if (it != Named().end()) return it->second;
  const std::string file = "clips/" + name + ".json";
  Json j;
  if (!Assets::ReadJson(file, j, error)) return nullptr;
  try {
    LoadContext ctx(file, nullptr, false);
    const AnimationClip* clip = Parse(j, ctx, name);
    // Failures are not remembered, so the next Load of that name reads the file again.
    Named()[name] = clip;
    return clip;
  } catch (const AssetError& e) {
    error = e.what();
    return nullptr;
  }
}

float AnimationClip::WrapTime(float time, WrapMode mode) const {
  if (mode == WrapMode::Default) mode = m_wrapMode;
  const float len = m_length;
  // Also keeps a zero length out of fmod below.
  if (len <= 0) return 0;
  switch (mode) {
    case WrapMode::Loop:
      // With length 2, time 5 gives 1, and time 2 exactly gives 0, not the end. Negative times
      // count as 0.
      return std::fmod(std::max(time, 0.0f), len);
    case WrapMode::PingPong: {
      // One round trip is twice the length. With length 2, time 3 is on the way back and gives 1.
      const float t = std::fmod(std::max(time, 0.0f), 2 * len);
      return t <= len ? t : 2 * len - t;
    }
    // Once and ClampForever both clamp here. What sets them apart is whether the player stops,
    // which Animation::Update decides.
    default:
      return std::clamp(time, 0.0f, len);
  }
}

void AnimationClip::Curve::Evaluate(float time, float out[4]) const {
  auto copy = [&](const Key& k) {
    for (int i = 0; i < 4; ++i)
      out[i] = k.value[i];
  };
  // Leaves out unwritten. Parsed curves have at least one key, so this concerns curves built by
  // hand.
  if (keys.empty()) return;
  if (time <= keys.front().time) return copy(keys.front());
  if (time >= keys.back().time) return copy(keys.back());
  size_t i = 0;
  // The two returns above put time strictly between the first and last key, so the loop stops with
  // a next key present and with keys[i].time <= time < keys[i + 1].time.
  while (i + 1 < keys.size() && keys[i + 1].time <= time)
    ++i;
  const Key& a = keys[i];
  const Key& b = keys[i + 1];
  const float span = b.time - a.time;
  // With keys 0.6 at 0 and 1 at 0.25, time 0.125 gives p = 0.5, and a linear ease gives 0.8.
  float p = span > 0 ? (time - a.time) / span : 1.0f;
  // The key that starts the segment decides its shape. Stepped holds that key's value until the
  // next key's time.
  p = a.stepped ? 0.0f : Ease(a.ease, p);
  for (int c = 0; c < 4; ++c)
    out[c] = a.value[c] + (b.value[c] - a.value[c]) * p;
}

std::vector<AnimationClip::Binding> AnimationClip::Bind(GameObject* root) const {
  std::vector<Binding> out;
  if (!root) return out;
  for (const Curve& c : m_curves) {
    GameObject* target = root;
    if (!c.path.empty()) {
      Transform* t = root->transform()->Find(c.path);
      target = t ? t->gameObject() : nullptr;
    }
    // The binding points into this clip's curves, so it must not outlive the clip. Curves whose
    // path finds no object are left out.
    if (target) out.push_back({&c, target});
  }
  return out;
}

void AnimationClip::Apply(const std::vector<Binding>& bindings, float time) const {
  for (const Binding& b : bindings) {
    GameObject* o = b.target.get();
    // The target may have been destroyed since Bind.
    if (!o || !b.curve) continue;
    float v[4];
    b.curve->Evaluate(time, v);
    Transform* t = o->transform();
    switch (b.curve->property) {
      case Property::Position: {
        // Read and written back so the parts the curve does not own survive. That is also what
        // lets separate x and y curves work on one object.
        Vector3 p = t->localPosition();
        t->SetLocalPosition({v[0], v[1], p.z});
        break;
      }
      case Property::PositionX: {
        Vector3 p = t->localPosition();
        t->SetLocalPosition({v[0], p.y, p.z});
        break;
      }
      case Property::PositionY: {
        Vector3 p = t->localPosition();
        t->SetLocalPosition({p.x, v[0], p.z});
        break;
      }
      case Property::Scale: {
        Vector3 s = t->localScale();
        t->SetLocalScale({v[0], v[1], s.z});
        break;
      }
      case Property::ScaleX: {
        Vector3 s = t->localScale();
        t->SetLocalScale({v[0], s.y, s.z});
        break;
      }
      case Property::ScaleY: {
        Vector3 s = t->localScale();
        t->SetLocalScale({s.x, v[0], s.z});
        break;
      }
      case Property::Rotation:
        t->SetLocalEulerZ(v[0]);
        break;
      case Property::Alpha:
        SetAlpha(o, v[0]);
        break;
      case Property::Color:
        SetColor(o, {v[0], v[1], v[2], v[3]});
        break;
      case Property::Active:
        // SetActive is called on a change only, not on every frame the curve is applied.
        if (o->activeSelf() != (v[0] > 0.5f)) o->SetActive(v[0] > 0.5f);
        break;
    }
  }
}

void AnimationClip::SampleAnimation(GameObject* root, float time) const {
  // Looks up every path again on each call, so it follows changes in the hierarchy at the cost of
  // the search.
  Apply(Bind(root), time);
}

Applier<const AnimationClip*> FieldCodec<const AnimationClip*>::Parse(const Json& j,
                                                                      LoadContext& ctx) {
  // An explicit null is a valid way to leave the field without a clip.
  if (j.is_null()) return detail::Constant<const AnimationClip*>(nullptr);
  if (!j.is_string()) ctx.Fail("expected a clip name (assets/clips/NAME.json)");
  std::string error;
  const AnimationClip* clip = AnimationClip::Load(j.get<std::string>(), error);
  if (!clip) ctx.Fail("clip '" + j.get<std::string>() + "' does not load: " + error);
  return detail::Constant(clip);
}
