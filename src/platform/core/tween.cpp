#include "platform/core/tween.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace {
// Frame deltas are floats summed in a double: sixty frames of 1/60 s may fall a hair short of
// one second. Anything closer to the end than this counts as there.
constexpr double kTimeEpsilon = 1e-5;

const char* TypeName(TweenType type) {
  switch (type) {
    case TweenType::Move:
      return "move";
    case TweenType::Scale:
      return "scale";
    case TweenType::Rotate:
      return "rotate";
    case TweenType::Shake:
      return "shake";
    case TweenType::Value:
      return "value";
  }
  return "?";
}

// Blends with the ends exact: a + (b - a) * 1 need not give b in floating point.
float Blend(float a, float b, float p, float e) {
  if (p >= 1) return b;
  if (p <= 0) return a;
  return a + (b - a) * e;
}
Vector3 Blend(Vector3 a, Vector3 b, float p, float e) {
  return {Blend(a.x, b.x, p, e), Blend(a.y, b.y, p, e), Blend(a.z, b.z, p, e)};
}
Color Blend(Color a, Color b, float p, float e) {
  return {Blend(a.r, b.r, p, e), Blend(a.g, b.g, p, e), Blend(a.b, b.b, p, e),
          Blend(a.a, b.a, p, e)};
}

// What a tween acts on. `p` is raw progress through the run (1 at its end, running back down
// on a ping-pong's return leg), `e` the eased progress.
class Track {
 public:
  virtual ~Track() = default;
  /// Reads the start values; called once, when the tween begins.
  virtual void Begin(GameObject* /*obj*/) {}
  virtual void Apply(GameObject* obj, float p, float e) = 0;
  /// The tween was stopped or replaced after it had begun.
  virtual void Stopped(GameObject* /*obj*/) {}
  /// How far a move goes, in world units, once begun (for moves timed by speed).
  virtual float Length() const { return 0; }
};

Vector3 GetPosition(GameObject* obj, bool local) {
  return local ? obj->transform()->localPosition() : obj->transform()->position();
}
void SetPosition(GameObject* obj, bool local, Vector3 p) {
  if (local) {
    obj->transform()->SetLocalPosition(p);
  } else {
    obj->transform()->SetPosition(p);
  }
}
float GetEulerZ(GameObject* obj, bool local) {
  return local ? obj->transform()->localEulerZ() : obj->transform()->eulerZ();
}
void SetEulerZ(GameObject* obj, bool local, float degrees) {
  if (local) {
    obj->transform()->SetLocalEulerZ(degrees);
  } else {
    obj->transform()->SetEulerZ(degrees);
  }
}

class MoveTrack final : public Track {
 public:
  MoveTrack(Vector3 value, bool by, bool local) : m_value(value), m_by(by), m_local(local) {}
  void Begin(GameObject* obj) override {
    m_start = GetPosition(obj, m_local);
    m_end = m_by ? m_start + m_value : m_value;
  }
  void Apply(GameObject* obj, float p, float e) override {
    SetPosition(obj, m_local, Blend(m_start, m_end, p, e));
  }
  float Length() const override { return Vector3::Distance(m_start, m_end); }

 private:
  Vector3 m_value, m_start, m_end;
  bool m_by, m_local;
};

class PathTrack final : public Track {
 public:
  PathTrack(std::vector<Vector3> path, bool local) : m_points(std::move(path)), m_local(local) {}
  void Begin(GameObject* obj) override {
    m_points.insert(m_points.begin(), GetPosition(obj, m_local));
    m_ends.clear();
    float total = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
      total += Vector3::Distance(m_points[i - 1], m_points[i]);
      m_ends.push_back(total);
    }
  }
  void Apply(GameObject* obj, float p, float e) override {
    if (m_ends.empty()) return;
    const float total = m_ends.back();
    if (p >= 1 || total <= 0) {
      SetPosition(obj, m_local, p <= 0 ? m_points.front() : m_points.back());
      return;
    }
    if (p <= 0) {
      SetPosition(obj, m_local, m_points.front());
      return;
    }
    // An overshooting curve runs on past either end along the first or last segment.
    const float d = e * total;
    size_t i = 0;
    while (i + 1 < m_ends.size() && d > m_ends[i])
      ++i;
    const float segStart = i == 0 ? 0 : m_ends[i - 1];
    const float segLength = m_ends[i] - segStart;
    const float t = segLength > 0 ? (d - segStart) / segLength : 1;
    SetPosition(obj, m_local, Vector3::LerpUnclamped(m_points[i], m_points[i + 1], t));
  }
  float Length() const override { return m_ends.empty() ? 0 : m_ends.back(); }

 private:
  std::vector<Vector3> m_points;  // the start, once begun, then the path
  std::vector<float> m_ends;      // distance along the way at the end of each segment
  bool m_local;
};

class ScaleTrack final : public Track {
 public:
  explicit ScaleTrack(Vector3 scale) : m_end(scale) {}
  void Begin(GameObject* obj) override { m_start = obj->transform()->localScale(); }
  void Apply(GameObject* obj, float p, float e) override {
    obj->transform()->SetLocalScale(Blend(m_start, m_end, p, e));
  }

 private:
  Vector3 m_start, m_end;
};

class RotateTrack final : public Track {
 public:
  RotateTrack(float degrees, bool by, bool local) : m_value(degrees), m_by(by), m_local(local) {}
  void Begin(GameObject* obj) override {
    m_start = GetEulerZ(obj, m_local);
    m_delta = m_by ? m_value : Mathf::DeltaAngle(m_start, m_value);
    // RotateTo lands on the angle asked for, not on an equivalent one 360 degrees away.
    m_land = m_by ? m_start + m_value : m_value;
  }
  void Apply(GameObject* obj, float p, float e) override {
    SetEulerZ(obj, m_local, p >= 1 ? m_land : Blend(m_start, m_start + m_delta, p, e));
  }

 private:
  float m_value, m_start = 0, m_delta = 0, m_land = 0;
  bool m_by, m_local;
};

class ShakeTrack final : public Track {
 public:
  ShakeTrack(Vector3 amount, bool local)
      : m_amount{std::fabs(amount.x), std::fabs(amount.y), std::fabs(amount.z)}, m_local(local) {}
  void Begin(GameObject* obj) override { m_rest = GetPosition(obj, m_local); }
  void Apply(GameObject* obj, float p, float /*e*/) override {
    if (p >= 1) {
      SetPosition(obj, m_local, m_rest);
      return;
    }
    const float k = 1 - p;
    // Axes without an amount draw nothing, so shaking only x and y leaves the random stream
    // as a shake of x and y alone would.
    auto offset = [k](float a) { return a > 0 ? Random::Range(-a * k, a * k) : 0.0f; };
    const float x = offset(m_amount.x);
    const float y = offset(m_amount.y);
    const float z = offset(m_amount.z);
    SetPosition(obj, m_local, m_rest + Vector3{x, y, z});
  }
  void Stopped(GameObject* obj) override { SetPosition(obj, m_local, m_rest); }

 private:
  Vector3 m_amount, m_rest;
  bool m_local;
};

template <class T>
class ValueTrack final : public Track {
 public:
  ValueTrack(T from, T to, std::function<void(T)> fn)
      : m_from(from), m_to(to), m_fn(std::move(fn)) {}
  void Apply(GameObject* /*obj*/, float p, float e) override {
    if (m_fn) m_fn(Blend(m_from, m_to, p, e));
  }

 private:
  T m_from, m_to;
  std::function<void(T)> m_fn;
};

struct Entry {
  TweenId id = 0;
  TweenType type = TweenType::Value;
  Ref<GameObject> object;
  Ref<Component> ownerComponent;  // set when a component owns the tween
  bool ownedByComponent = false;
  int64_t createdFrame = 0;
  double time = 0;
  double clock = 0;  // seconds on the tween's clock since it was created
  TweenOptions options;
  std::unique_ptr<Track> track;
  bool begun = false;
  bool dead = false;

  bool Alive() const {
    GameObject* obj = object.get();
    if (!obj || obj->IsDestroying()) return false;
    if (!ownedByComponent) return true;
    Component* c = ownerComponent.get();
    return c && !c->IsDestroying();
  }
};

class TweenSystem final : public EngineSystem {
 public:
  TweenId Add(TweenType type, Object* owner, float time, TweenOptions options,
              std::unique_ptr<Track> track) {
    GameObject* obj = dynamic_cast<GameObject*>(owner);
    Component* component = nullptr;
    if (!obj) {
      component = dynamic_cast<Component*>(owner);
      if (component) obj = component->gameObject();
    }
    if (!obj) {
      Debug::LogWarning(std::string("TWEEN: a ") + TypeName(type) +
                        " tween needs an object to run on; none was given");
      return 0;
    }
    auto e = std::make_unique<Entry>();
    e->id = m_nextId++;
    e->type = type;
    e->object = obj;
    e->ownerComponent = component;
    e->ownedByComponent = component != nullptr;
    e->createdFrame = Time::frameCount();
    e->time = std::isfinite(time) && time > 0 ? time : 0;
    e->options = std::move(options);
    if (!std::isfinite(e->options.delay) || e->options.delay < 0) e->options.delay = 0;
    if (!std::isfinite(e->options.speed) || e->options.speed < 0) e->options.speed = 0;
    e->track = std::move(track);
    m_entries.push_back(std::move(e));
    return m_entries.back()->id;
  }

  void AfterLateUpdate() override {
    // Indices, not iterators: callbacks may add tweens. Those start next frame anyway, so the
    // pass stops at the tweens that existed when it began.
    const size_t count = m_entries.size();
    m_inPass = true;
    for (size_t i = 0; i < count; ++i) {
      Entry& e = *m_entries[i];
      if (!e.dead) Advance(e);
    }
    m_inPass = false;
    Compact();
  }

  void OnSceneUnloaded() override {
    if (!m_inPass) Compact();
  }

  Entry* Find(TweenId id) {
    for (auto& e : m_entries)
      if (e->id == id) return e->dead || !e->Alive() ? nullptr : e.get();
    return nullptr;
  }

  template <class Fn>
  void ForEachLive(GameObject* obj, Fn&& fn) {
    // Stopping never adds entries, so a plain loop is safe here.
    for (auto& e : m_entries)
      if (!e->dead && e->object.get() == obj && e->Alive()) fn(*e);
  }

  void StopEntry(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    if (e.begun && e.Alive()) e.track->Stopped(e.object.get());
  }

 private:
  void Advance(Entry& e) {
    if (!e.Alive()) {
      e.dead = true;
      return;
    }
    if (e.createdFrame == Time::frameCount()) return;  // started this frame
    GameObject* obj = e.object.get();
    if (!obj->activeInHierarchy()) return;

    e.clock += e.options.ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    const double delay = e.options.delay;
    if (!e.begun) {
      if (e.clock + kTimeEpsilon < delay) return;
      Begin(e, obj);
      if (e.dead || !e.Alive()) {
        e.dead = true;
        return;
      }
    }

    const double local = std::max(0.0, e.clock - delay);
    const double T = e.time;
    float p = 1;
    bool done = false;
    if (e.options.loopType == LoopType::none || T <= kTimeEpsilon) {
      done = local + kTimeEpsilon >= T;
      p = done ? 1.0f : static_cast<float>(local / T);
    } else {
      // A cycle that ends within the tolerance counts as ended, so a ping-pong lands exactly
      // on its ends and a loop exactly on its start.
      const double cycles = std::floor((local + kTimeEpsilon) / T);
      const double into = std::max(0.0, local - cycles * T);
      p = static_cast<float>(std::min(1.0, into / T));
      if (e.options.loopType == LoopType::pingPong && std::fmod(cycles, 2.0) == 1.0) p = 1 - p;
    }
    const float eased = p >= 1 ? 1.0f : (p <= 0 ? 0.0f : Ease(e.options.ease, p));
    e.track->Apply(obj, p, eased);

    if (!done) return;
    // Marked ended before the callback, so a Count or Stop inside it no longer sees this tween.
    e.dead = true;
    if (e.options.onComplete && e.Alive()) {
      auto onComplete = std::move(e.options.onComplete);
      onComplete();
    }
  }

  void Begin(Entry& e, GameObject* obj) {
    e.begun = true;
    if (e.type != TweenType::Value) {
      for (auto& other : m_entries) {
        if (other.get() != &e && !other->dead && other->begun && other->type == e.type &&
            other->object.get() == obj)
          StopEntry(*other);
      }
    }
    // After the replaced tween let go, so a shake begun over a shake rests where the first did.
    e.track->Begin(obj);
    if (e.type == TweenType::Move && e.options.speed > 0)
      e.time = e.track->Length() / e.options.speed;
    if (e.options.onStart) {
      auto onStart = std::move(e.options.onStart);
      onStart();
    }
  }

  void Compact() {
    std::erase_if(m_entries,
                  [](const std::unique_ptr<Entry>& e) { return e->dead || !e->Alive(); });
  }

  std::vector<std::unique_ptr<Entry>> m_entries;  // creation order
  TweenId m_nextId = 1;
  bool m_inPass = false;
};

TweenSystem& System() {
  return Engine::Get().GetSystem<TweenSystem>();
}
TweenSystem* FindSystem() {
  Engine* engine = Engine::Current();
  return engine ? engine->FindSystem<TweenSystem>() : nullptr;
}
}  // namespace

namespace Tween {
TweenId MoveTo(GameObject* target, Vector3 position, float time, TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Move, target, time, std::move(options),
                      std::make_unique<MoveTrack>(position, false, local));
}

TweenId MoveBy(GameObject* target, Vector3 amount, float time, TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Move, target, time, std::move(options),
                      std::make_unique<MoveTrack>(amount, true, local));
}

TweenId MoveAlongPath(GameObject* target, std::vector<Vector3> path, float time,
                      TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Move, target, time, std::move(options),
                      std::make_unique<PathTrack>(std::move(path), local));
}

TweenId ScaleTo(GameObject* target, Vector3 scale, float time, TweenOptions options) {
  return System().Add(TweenType::Scale, target, time, std::move(options),
                      std::make_unique<ScaleTrack>(scale));
}

TweenId RotateTo(GameObject* target, float eulerZ, float time, TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Rotate, target, time, std::move(options),
                      std::make_unique<RotateTrack>(eulerZ, false, local));
}

TweenId RotateBy(GameObject* target, float degrees, float time, TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Rotate, target, time, std::move(options),
                      std::make_unique<RotateTrack>(degrees, true, local));
}

TweenId ShakePosition(GameObject* target, Vector3 amount, float time, TweenOptions options) {
  const bool local = options.isLocal;
  return System().Add(TweenType::Shake, target, time, std::move(options),
                      std::make_unique<ShakeTrack>(amount, local));
}

TweenId ValueTo(Object* owner, float from, float to, float time,
                std::function<void(float)> onUpdate, TweenOptions options) {
  return System().Add(TweenType::Value, owner, time, std::move(options),
                      std::make_unique<ValueTrack<float>>(from, to, std::move(onUpdate)));
}

TweenId ValueTo(Object* owner, Vector3 from, Vector3 to, float time,
                std::function<void(Vector3)> onUpdate, TweenOptions options) {
  return System().Add(TweenType::Value, owner, time, std::move(options),
                      std::make_unique<ValueTrack<Vector3>>(from, to, std::move(onUpdate)));
}

TweenId ValueTo(Object* owner, Color from, Color to, float time,
                std::function<void(Color)> onUpdate, TweenOptions options) {
  return System().Add(TweenType::Value, owner, time, std::move(options),
                      std::make_unique<ValueTrack<Color>>(from, to, std::move(onUpdate)));
}

void Stop(TweenId id) {
  if (TweenSystem* sys = FindSystem())
    if (Entry* e = sys->Find(id)) sys->StopEntry(*e);
}

void Stop(GameObject* target) {
  if (TweenSystem* sys = FindSystem(); sys && target)
    sys->ForEachLive(target, [sys](Entry& e) { sys->StopEntry(e); });
}

void Stop(GameObject* target, TweenType type) {
  if (TweenSystem* sys = FindSystem(); sys && target) {
    sys->ForEachLive(target, [sys, type](Entry& e) {
      if (e.type == type) sys->StopEntry(e);
    });
  }
}

int Count(GameObject* target) {
  int n = 0;
  if (TweenSystem* sys = FindSystem(); sys && target)
    sys->ForEachLive(target, [&n](Entry&) { ++n; });
  return n;
}

int Count(GameObject* target, TweenType type) {
  int n = 0;
  if (TweenSystem* sys = FindSystem(); sys && target) {
    sys->ForEachLive(target, [&n, type](Entry& e) {
      if (e.type == type) ++n;
    });
  }
  return n;
}

bool IsRunning(TweenId id) {
  TweenSystem* sys = FindSystem();
  return sys && id != 0 && sys->Find(id) != nullptr;
}
}  // namespace Tween
