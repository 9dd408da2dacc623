/*
 * Turns template data into looping tweens on the component's own object. Bind fills the fields,
 * and Start reads them once to launch a separate tween for each non-zero part, all with the same
 * options and duration. Changing a field after Start has no effect on tweens already launched.
 */
#include "app/tween_loop.h"

REGISTER_COMPONENT(TweenLoop);

void TweenLoop::Start() {
  TweenOptions options;
  options.delay = delay;
  options.ease = ease;
  options.loopType = loop;
  options.isLocal = true;
  // A zero or negative time falls back to one second.
  const float seconds = time > 0.0f ? time : 1.0f;
  if (move.x != 0.0f || move.y != 0.0f) Tween::MoveBy(gameObject(), move, seconds, options);
  if (rotate != 0.0f) Tween::RotateBy(gameObject(), rotate, seconds, options);
  if (scale.x != 0.0f || scale.y != 0.0f) {
    Vector3 target = scale;
    // Template data gives only x and y, which leaves z at 0; 1 keeps the object from being
    // flattened in depth.
    if (target.z == 0.0f) target.z = 1.0f;
    Tween::ScaleTo(gameObject(), target, seconds, options);
  }
}

void TweenLoop::Bind(Binder<TweenLoop>& b) {
  b.Field("move", &TweenLoop::move);
  b.Field("rotate", &TweenLoop::rotate);
  b.Field("scale", &TweenLoop::scale);
  b.Field("time", &TweenLoop::time);
  b.Field("delay", &TweenLoop::delay);
  // The name is checked once while the data loads; the returned function only copies the finished
  // value into each instance.
  b.Custom("ease", [](const Json& j, LoadContext& ctx) -> Applier<TweenLoop> {
    if (!j.is_string()) ctx.Fail("expected the name of an ease curve");
    const auto type = ParseEaseType(j.get<std::string>());
    if (!type) ctx.Fail("unknown ease curve '" + j.get<std::string>() + "'");
    const EaseType value = *type;
    return [value](TweenLoop& t, InstantiateContext&) { t.ease = value; };
  });
  b.Custom("loop", [](const Json& j, LoadContext& ctx) -> Applier<TweenLoop> {
    const std::string name = j.is_string() ? j.get<std::string>() : "";
    if (name != "pingPong" && name != "loop") ctx.Fail("expected \"pingPong\" or \"loop\"");
    const LoopType value = name == "loop" ? LoopType::loop : LoopType::pingPong;
    return [value](TweenLoop& t, InstantiateContext&) { t.loop = value; };
  });
}
