/*
 * Turns layer names into numbers and bit masks, and gives game code a static front to the physics
 * world. The name table is read from JSON at the first lookup; name lookups, mask building and the
 * template parser all go through it, and none of them touches the world. The Physics2D calls fetch
 * PhysicsWorld::Get() afresh and hand queries and layer rules over to it. Ignored collider pairs
 * are kept differently: each collider lists its ignored partners, and the world is asked to
 * refilter both after a change.
 */
#include "platform/physics/physics.h"

#include <array>
#include <mutex>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_world.h"

// --- Layer names ---------------------------------------------------------------------------

namespace {
// assets/layers.json: {"layers": {"0": "Default", "13": "Held", ...}}, read once per run.
const std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names;
  static std::once_flag once;
  // The early returns still count as the one run, so a failed read is logged once and leaves every
  // name empty for the rest of the run.
  std::call_once(once, [] {
    Json j;
    std::string error;
    if (!Assets::ReadJson("layers.json", j, error)) {
      Debug::LogError(error);
      return;
    }
    if (!j.is_object() || !j.contains("layers") || !j["layers"].is_object()) {
      Debug::LogError("ASSETS: layers.json: /layers: expected an object of layer names");
      return;
    }
    for (auto& [key, value] : j["layers"].items()) {
      int layer = -1;
      try {
        size_t used = 0;
        layer = std::stoi(key, &used);
        // stoi stops at the first non-digit: "12a" gives 12 with used = 2 against a size of 3, so
        // the key is rejected.
        if (used != key.size()) layer = -1;
      } catch (const std::exception&) {
        layer = -1;
      }
      if (layer < 0 || layer > 31 || !value.is_string()) {
        Debug::LogError("ASSETS: layers.json: /layers/" + key +
                        ": expected a layer number 0..31 naming a string");
        // A bad entry is skipped alone; the remaining names still load.
        continue;
      }
      names[static_cast<size_t>(layer)] = value.get<std::string>();
    }
  });
  return names;
}

bool ValidLayer(int layer) {
  return layer >= 0 && layer < 32;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers are stored as empty strings, so an empty name would otherwise match the first
  // of them.
  if (name.empty()) return -1;
  const auto& names = LayerNames();
  // If two layers share a name, the lower number wins.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return ValidLayer(layer) ? LayerNames()[static_cast<size_t>(layer)] : std::string();
}

// With "Default" on 0 and "Held" on 13 the result is 1 | 8192 = 8193. The shift is unsigned so
// that layer 31 fits.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names)
    if (int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
  return static_cast<int>(mask);
}

Applier<LayerMask> FieldCodec<LayerMask>::Parse(const Json& j, LoadContext& ctx) {
  // Relies on Fail not returning: the last branch has no return value, and a layer of -1 must
  // never reach the shifts below.
  auto layerOf = [&ctx](const Json& item) -> int {
    if (item.is_string()) {
      int layer = LayerMask::NameToLayer(item.get<std::string>());
      if (layer < 0) ctx.Fail("unknown layer '" + item.get<std::string>() + "'");
      return layer;
    }
    if (item.is_number_integer()) {
      int layer = item.get<int>();
      if (!ValidLayer(layer)) ctx.Fail("expected a layer number 0..31");
      return layer;
    }
    ctx.Fail("expected a layer name or number");
  };
  uint32_t mask = 0;
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    // Accepts both the signed and the unsigned spelling of a mask: -1 and 4294967295 each set all
    // 32 bits.
    if (v < INT32_MIN || v > UINT32_MAX) ctx.Fail("expected a 32-bit layer mask");
    mask = static_cast<uint32_t>(v);
  } else if (j.is_string()) {
    mask = 1u << layerOf(j);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) {
      PathSegment seg(ctx, std::to_string(i));
      mask |= 1u << layerOf(j[i]);
    }
  } else {
    ctx.Fail("expected a layer mask: an integer, a layer name or an array of layers");
  }
  return detail::Constant(LayerMask(static_cast<int>(mask)));
}

// --- Physics2D -----------------------------------------------------------------------------

Vector2 Physics2D::gravity() {
  return FromB2(PhysicsWorld::Get().world().GetGravity());
}

void Physics2D::SetGravity(Vector2 g) {
  if (!Finite(g)) {
    Debug::LogError("PHYSICS: SetGravity needs finite values");
    return;
  }
  b2World& w = PhysicsWorld::Get().world();
  // Setting the same gravity again must not wake every sleeping body.
  if (FromB2(w.GetGravity()) == g) return;
  w.SetGravity(ToB2(g));
  // Resting bodies must notice the change.
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
    b->SetAwake(true);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 centre, float radius, int layerMask) {
  return PhysicsWorld::Get().OverlapCircle(centre, radius, layerMask);
}

Collider2D* Physics2D::OverlapCircle(Vector2 centre, float radius, int layerMask) {
  return OverlapCircleFirst(centre, radius, layerMask, [](const Collider2D&) { return true; });
}

Collider2D* Physics2D::OverlapCircleFirst(Vector2 centre, float radius, int layerMask,
                                          const std::function<bool(const Collider2D&)>& wanted,
                                          bool* overlapsAny) {
  return PhysicsWorld::Get().OverlapCircleFirst(centre, radius, layerMask, wanted, overlapsAny);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  return PhysicsWorld::Get().OverlapPoint(point, layerMask);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
  return PhysicsWorld::Get().Raycast(origin, direction, distance, layerMask);
}

void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  if (!a || !b || a == b) {
    Debug::LogError("PHYSICS: IgnoreCollision needs two different colliders");
    return;
  }
  auto has = [](Collider2D* x, Collider2D* y) {
    return std::find(x->m_ignored.begin(), x->m_ignored.end(), y) != x->m_ignored.end();
  };
  // The lists mirror each other, so checking one side is enough. Returning here also keeps a
  // repeated ignore from adding duplicates.
  if (has(a, b) == ignore) return;
  if (ignore) {
    a->m_ignored.push_back(b);
    b->m_ignored.push_back(a);
  } else {
    std::erase(a->m_ignored, b);
    std::erase(b->m_ignored, a);
  }
  PhysicsWorld& w = PhysicsWorld::Get();
  // Both lists are already updated here, so refiltering works from the new setting.
  w.Refilter(a);
  w.Refilter(b);
}

bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
  if (!a || !b) return false;
  return std::find(a->m_ignored.begin(), a->m_ignored.end(), b) != a->m_ignored.end();
}

void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
    Debug::LogError("PHYSICS: IgnoreLayerCollision needs layers 0..31, got " +
                    std::to_string(layer1) + " and " + std::to_string(layer2));
    return;
  }
  // The world stores which layers do collide, hence the inversion here and in the getter.
  PhysicsWorld::Get().SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
  // Out-of-range layers read as not ignored, without the error the setter logs.
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
  return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

void Physics2D::SyncTransforms() {
  PhysicsWorld::Get().SyncTransforms(false);
}

void Physics2D::SetQueriesHitDestroying(bool hit) {
  PhysicsWorld::Get().queriesHitDestroying = hit;
}

bool Physics2D::queriesHitDestroying() {
  return PhysicsWorld::Get().queriesHitDestroying;
}
