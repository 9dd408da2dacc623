/*
 * Turns tween settings from JSON into tween options, and removes an object when its move reports
 * completion.
 */
#include "widgets/move_tween.h"

#include "platform/core/easing.h"

REGISTER_COMPONENT(OnComplete);

TweenOptions TweenArgs::Options() const {
  TweenOptions options;
  options.speed = speed;
  options.loopType = loopType;
  options.ease = easeType;
  return options;
}

void TweenArgs::Bind(Binder<TweenArgs>& b) {
  b.Field("speed", &TweenArgs::speed);
  b.Custom("loopType", [](const Json& j, LoadContext& ctx) -> Applier<TweenArgs> {
    static constexpr const char* kNames[] = {"none", "loop", "pingPong"};
    if (j.is_string())
      for (int i = 0; i < 3; ++i)
        if (j.get<std::string>() == kNames[i]) {
          // The index becomes the enum value, so kNames must keep LoopType's order: "pingPong" is
          // index 2.
          const auto value = static_cast<LoopType>(i);
          // The name is parsed at load; the returned applier only copies the value into an
          // instance.
          return [value](TweenArgs& args, InstantiateContext&) { args.loopType = value; };
        }
    ctx.Fail("expected \"none\", \"loop\" or \"pingPong\"");
  });
  b.Custom("easeType", [](const Json& j, LoadContext& ctx) -> Applier<TweenArgs> {
    if (!j.is_string()) ctx.Fail("expected an ease curve name");
    const std::optional<EaseType> ease = ParseEaseType(j.get<std::string>());
    if (!ease) ctx.Fail("unknown ease curve '" + j.get<std::string>() + "'");
    // Read without a further check, which relies on Fail not returning.
    const EaseType value = *ease;
    return [value](TweenArgs& args, InstantiateContext&) { args.easeType = value; };
  });
}

OnComplete::OnComplete() {
  // Ties the message name to the method, so a sender needs only the string.
  RegisterCall("OnMoveComplete", [this] { OnMoveComplete(); });
}

void OnComplete::OnMoveComplete() {
  Destroy(gameObject());
}
