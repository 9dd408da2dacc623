/*
 * Loads state machines from JSON and runs them on objects, one current state at a time. The parser
 * checks names once and stores states and parameters as indices, so a running Animator works with
 * plain arrays. AnimatorSystem calls Evaluate on each enabled Animator after LateUpdate. Evaluate
 * follows the transitions whose conditions hold, advances the time, checks the transitions again
 * and applies the state's clip. Setters such as SetTrigger just store a value, which takes effect
 * at the next Evaluate. Controllers are shared and read-only; the values, state and time belong to
 * each Animator.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/log.h"

float AnimatorStateData::length() const {
  // A state without a clip, or with an empty one, lasts one second. Exit times keep their meaning
  // there, and dividing by the length cannot divide by zero.
  return clip && clip->length() > 0 ? clip->length() : 1.0f;
}

// --- Loading -------------------------------------------------------------------------------

struct ControllerParser {
  LoadContext& ctx;
  // Filled in place. If parsing throws, it is left half built and ParseController discards it.
  AnimatorController& out;

  void CheckKeys(const Json& j, std::initializer_list<const char*> keys) {
    detail::CheckKeys(j, ctx, keys);
  }

  std::string String(const Json& j, const char* what) {
    if (!j.is_string()) ctx.Fail(std::string("expected ") + what + " (a string)");
    return j.get<std::string>();
  }

  // Turns a name into an index, so it works only after the states have been read.
  int State(const Json& j) {
    const std::string name = String(j, "a state name");
    const int i = out.FindState(name);
    if (i < 0) ctx.Fail("unknown state '" + name + "'");
    return i;
  }

  void Parse(const std::string& name, const Json& j) {
    out.m_name = name;  // inline clips are named after their controller
    CheckKeys(j, {"parameters", "defaultState", "states", "transitions", "note"});
    // The reading order matters, whatever the order in the file: transitions refer to parameters
    // and states by index, and defaultState to a state, so both lists must be complete first.
    if (j.contains("parameters")) {
      PathSegment seg(ctx, "parameters");
      if (!j["parameters"].is_object()) ctx.Fail("expected an object of parameters by name");
      for (auto& [name, p] : j["parameters"].items()) {
        PathSegment k(ctx, name);
        ParseParameter(name, p);
      }
    }
    {
      PathSegment seg(ctx, "states");
      if (!j.contains("states") || !j["states"].is_object() || j["states"].empty())
        ctx.Fail("expected an object of states by name (at least one)");
      for (auto& [name, s] : j["states"].items()) {
        PathSegment k(ctx, name);
        ParseState(name, s);
      }
    }
    {
      PathSegment seg(ctx, "defaultState");
      if (!j.contains("defaultState")) ctx.Fail("expected the name of the state to start in");
      out.m_defaultState = State(j["defaultState"]);
    }
    if (j.contains("transitions")) {
      PathSegment seg(ctx, "transitions");
      if (!j["transitions"].is_array()) ctx.Fail("expected an array of transitions");
      for (size_t i = 0; i < j["transitions"].size(); ++i) {
        PathSegment k(ctx, std::to_string(i));
        ParseTransition(j["transitions"][i]);
      }
    }
  }

  // Accepts the short form "speed": "float" as well as an object with "type" and an optional
  // "default".
  void ParseParameter(const std::string& name, const Json& p) {
    AnimatorControllerParameter param;
    param.name = name;
    const Json* type = &p;
    if (p.is_object()) {
      CheckKeys(p, {"type", "default"});
      if (!p.contains("type")) ctx.Fail("a parameter needs a type");
      type = &p["type"];
    }
    {
      // Errors should name "type" just in the object form, so the path segment is created
      // conditionally and lives until the end of this block.
      std::unique_ptr<PathSegment> seg;
      if (p.is_object()) seg = std::make_unique<PathSegment>(ctx, "type");
      const std::string t = String(*type, "a parameter type (trigger, bool, float or int)");
      if (t == "trigger")
        param.type = AnimatorControllerParameterType::Trigger;
      else if (t == "bool")
        param.type = AnimatorControllerParameterType::Bool;
      else if (t == "float")
        param.type = AnimatorControllerParameterType::Float;
      else if (t == "int")
        param.type = AnimatorControllerParameterType::Int;
      else
        ctx.Fail("unknown parameter type '" + t + "' (trigger, bool, float or int)");
    }
    if (p.is_object() && p.contains("default")) {
      PathSegment seg(ctx, "default");
      const Json& d = p["default"];
      // Values of all types are kept as floats, true as 1 and false as 0. A trigger with default
      // true therefore starts out set.
      if (param.type == AnimatorControllerParameterType::Bool ||
          param.type == AnimatorControllerParameterType::Trigger) {
        if (!d.is_boolean()) ctx.Fail("expected true or false");
        param.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
      } else if (param.type == AnimatorControllerParameterType::Int) {
        if (!d.is_number_integer()) ctx.Fail("expected an integer");
        // A float holds whole numbers exactly up to 16777216; beyond that neighbouring integers
        // can become equal.
        param.defaultValue = static_cast<float>(d.get<int>());
      } else {
        param.defaultValue = detail::JsonFloat(d, ctx);
      }
    }
    out.m_parameters.push_back(std::move(param));
  }

  void ParseState(const std::string& name, const Json& s) {
    CheckKeys(s, {"clip", "speed", "loop"});
    AnimatorStateData state;
    state.name = name;
    if (s.contains("clip")) {
      PathSegment seg(ctx, "clip");
      const Json& c = s["clip"];
      if (c.is_string()) {
        std::string error;
        state.clip = AnimationClip::Load(c.get<std::string>(), error);
        if (!state.clip) ctx.Fail("clip '" + c.get<std::string>() + "' does not load: " + error);
      } else if (c.is_object()) {
        // An inline clip is named after controller and state, as in "door/open". It is parsed with
        // the same context, so its errors carry the full path in this file.
        state.clip = AnimationClip::Parse(c, ctx, out.m_name + "/" + name);
      } else if (!c.is_null()) {
        // A null clip is accepted and, like a missing one, gives a state that poses nothing and
        // lasts one second.
        ctx.Fail("expected a clip name or an inline clip");
      }
    }
    // The clip's own mode is the default, and an explicit "loop" below overrides it.
    state.loop = state.clip && state.clip->isLooping();
    if (s.contains("speed")) {
      PathSegment seg(ctx, "speed");
      state.speed = detail::JsonFloat(s["speed"], ctx);
    }
    if (s.contains("loop")) {
      PathSegment seg(ctx, "loop");
      if (!s["loop"].is_boolean()) ctx.Fail("expected true or false");
      state.loop = s["loop"].get<bool>();
    }
    out.m_states.push_back(std::move(state));
  }

  void ParseTransition(const Json& t) {
    CheckKeys(t, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"});
    AnimatorTransition tr;
    {
      PathSegment seg(ctx, "from");
      if (!t.contains("from")) ctx.Fail("a transition needs \"from\" (a state or \"any\")");
      // Stored as -1, which NextTransition reads as any state. The word is taken, so a state named
      // "any" cannot be the source of a transition.
      if (t["from"].is_string() && t["from"].get<std::string>() == "any")
        tr.from = -1;
      else
        tr.from = State(t["from"]);
    }
    {
      PathSegment seg(ctx, "to");
      if (!t.contains("to")) ctx.Fail("a transition needs \"to\" (a state)");
      tr.to = State(t["to"]);
    }
    if (t.contains("exitTime")) {
      PathSegment seg(ctx, "exitTime");
      tr.hasExitTime = true;
      tr.exitTime = detail::JsonFloat(t["exitTime"], ctx);
      // Values above 1 are allowed, because state time is not wrapped: 2.5 means halfway through
      // the third play.
      if (tr.exitTime < 0) ctx.Fail("exit times are normalized times, 0 or more");
    }
    if (t.contains("canTransitionToSelf")) {
      PathSegment seg(ctx, "canTransitionToSelf");
      if (!t["canTransitionToSelf"].is_boolean()) ctx.Fail("expected true or false");
      tr.canTransitionToSelf = t["canTransitionToSelf"].get<bool>();
    }
    if (t.contains("conditions")) {
      PathSegment seg(ctx, "conditions");
      if (!t["conditions"].is_array()) ctx.Fail("expected an array of conditions");
      for (size_t i = 0; i < t["conditions"].size(); ++i) {
        PathSegment k(ctx, std::to_string(i));
        tr.conditions.push_back(ParseCondition(t["conditions"][i]));
      }
    }
    // Without either, the transition would be ready at every check and its source state would be
    // left at once.
    if (tr.conditions.empty() && !tr.hasExitTime)
      ctx.Fail("a transition needs conditions or an exitTime");
    out.m_transitions.push_back(std::move(tr));
  }

  // Checks the type at load time, so Holds can compare the stored number without asking what it
  // is.
  int Param(const Json& j, AnimatorControllerParameterType type, const char* typeName) {
    const std::string name = String(j, "a parameter name");
    const int i = out.FindParameter(name);
    if (i < 0) ctx.Fail("unknown parameter '" + name + "'");
    if (out.m_parameters[i].type != type) ctx.Fail("parameter '" + name + "' is not a " + typeName);
    return i;
  }

  AnimatorCondition ParseCondition(const Json& c) {
    using Mode = AnimatorCondition::Mode;
    using Type = AnimatorControllerParameterType;
    AnimatorCondition cond;
    if (!c.is_object()) ctx.Fail("expected a condition object");
    // The kind is chosen by which key is present, in this order, and CheckKeys then refuses keys
    // of another kind, so {"trigger", "bool"} is an error and not a silent choice.
    if (c.contains("trigger")) {
      CheckKeys(c, {"trigger"});
      PathSegment seg(ctx, "trigger");
      // The mode stays at the struct's default for triggers.
      cond.parameter = Param(c["trigger"], Type::Trigger, "trigger");
      return cond;
    }
    if (c.contains("bool")) {
      CheckKeys(c, {"bool", "is"});
      {
        PathSegment seg(ctx, "bool");
        cond.parameter = Param(c["bool"], Type::Bool, "bool");
      }
      PathSegment seg(ctx, "is");
      if (!c.contains("is") || !c["is"].is_boolean()) ctx.Fail("expected true or false");
      cond.mode = c["is"].get<bool>() ? Mode::If : Mode::IfNot;
      return cond;
    }
    const bool isFloat = c.contains("float");
    if (isFloat || c.contains("int")) {
      const char* key = isFloat ? "float" : "int";
      if (isFloat)
        CheckKeys(c, {"float", "greater", "less"});
      else
        CheckKeys(c, {"int", "greater", "less", "equals", "notEqual"});
      {
        PathSegment seg(ctx, key);
        cond.parameter = Param(c[key], isFloat ? Type::Float : Type::Int, key);
      }
      // Counts the comparisons, as the loop would otherwise let the last one win. A range takes
      // two conditions on the same parameter, one with "greater" and one with "less".
      int modes = 0;
      for (auto [name, mode] :
           {std::pair{"greater", Mode::Greater}, std::pair{"less", Mode::Less},
            std::pair{"equals", Mode::Equals}, std::pair{"notEqual", Mode::NotEqual}}) {
        if (!c.contains(name)) continue;
        PathSegment seg(ctx, name);
        cond.mode = mode;
        cond.threshold = detail::JsonFloat(c[name], ctx);
        ++modes;
      }
      if (modes != 1) ctx.Fail("expected one comparison (greater, less, equals or notEqual)");
      return cond;
    }
    ctx.Fail("expected {\"trigger\"}, {\"bool\", \"is\"}, {\"float\", ...} or {\"int\", ...}");
  }
};

namespace {
std::unique_ptr<AnimatorController> ParseController(const std::string& file,
                                                    const std::string& name, const Json& json,
                                                    std::string& error) {
  // Shared by both loaders. Parse errors arrive as exceptions and leave as null with the message
  // in error.
  auto c = std::make_unique<AnimatorController>();
  try {
    LoadContext ctx(file, nullptr, false);
    ControllerParser p{ctx, *c};
    p.Parse(name, json);
  } catch (const AssetError& e) {
    error = e.what();
    return nullptr;
  }
  return c;
}

// Owns the controllers loaded by name for the life of the process. The map holds pointers, so the
// addresses given out stay fixed as it grows.
std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>>& Controllers() {
  static std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> cache;
  return cache;
}
}  // namespace

const AnimatorController* AnimatorController::Load(const std::string& name, std::string& error) {
  auto it = Controllers().find(name);
  if (it != Controllers().end()) return it->second.get();
  const std::string file = "animators/" + name + ".json";
  Json j;
  if (!Assets::ReadJson(file, j, error)) return nullptr;
  auto c = ParseController(file, name, j, error);
  if (!c) return nullptr;
  // Reached on success only. A failed name is not cached and is read again next time.
  return (Controllers()[name] = std::move(c)).get();
}

const AnimatorController* AnimatorController::FromJson(const std::string& file, const Json& json,
                                                       std::string& error) {
  // Keeps every controller made here alive. There is no lookup, so each call builds a new one even
  // for the same file name.
  static std::vector<std::unique_ptr<AnimatorController>> kept;
  auto c = ParseController(file, file, json, error);
  if (!c) return nullptr;
  kept.push_back(std::move(c));
  return kept.back().get();
}

// Returns the position in m_states, or -1 when the name is unknown. The search is linear and
// exact.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < m_states.size(); ++i)
    if (m_states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < m_parameters.size(); ++i)
    if (m_parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

Applier<const AnimatorController*> FieldCodec<const AnimatorController*>::Parse(const Json& j,
                                                                                LoadContext& ctx) {
  // Null leaves the Animator without a controller, and its methods then do nothing or return
  // defaults.
  if (j.is_null()) return detail::Constant<const AnimatorController*>(nullptr);
  if (!j.is_string()) ctx.Fail("expected a controller name (assets/animators/NAME.json)");
  std::string error;
  const AnimatorController* c = AnimatorController::Load(j.get<std::string>(), error);
  if (!c) ctx.Fail("controller '" + j.get<std::string>() + "' does not load: " + error);
  return detail::Constant(c);
}

// --- Animator ------------------------------------------------------------------------------

void Animator::Setup() {
  // Cleared before the controller is tested, so without one m_state stays at -1, which Evaluate
  // and GetCurrentAnimatorStateInfo check for.
  m_values.clear();
  m_state = -1;
  m_time = 0;
  m_bindings.clear();
  if (!runtimeAnimatorController) return;
  // m_values runs parallel to the controller's parameters: the same index serves both.
  for (const auto& p : runtimeAnimatorController->parameters())
    m_values.push_back(p.defaultValue);
  Enter(runtimeAnimatorController->defaultState(), 0);
}

void Animator::Awake() {
  Setup();
}

void Animator::OnEnable() {
  Engine::Get().GetSystem<AnimatorSystem>().Add(this);
}

void Animator::OnDisable() {
  // Neither lookup is assumed to succeed, so disabling with no engine or no system left is
  // harmless.
  if (Engine* e = Engine::Current())
    if (AnimatorSystem* s = e->FindSystem<AnimatorSystem>()) s->Remove(this);
}

int Animator::Parameter(std::string_view name, AnimatorControllerParameterType type) const {
  const AnimatorController* c = runtimeAnimatorController;
  const int i = c ? c->FindParameter(name) : -1;
  // The size test catches calls made before Setup has filled m_values, or after a controller with
  // more parameters was assigned without it. The caller gets -1, so setters change nothing and
  // getters return false or 0.
  if (i < 0 || c->parameters()[i].type != type || i >= static_cast<int>(m_values.size())) {
    Debug::LogWarning("ANIMATOR: " + gameObject()->name + ": no parameter '" + std::string(name) +
                      "' of that type in " + (c ? c->name() : std::string("(no controller)")));
    return -1;
  }
  return i;
}

void Animator::SetTrigger(std::string_view name) {
  const int i = Parameter(name, AnimatorControllerParameterType::Trigger);
  // Stays set until a transition that uses it is taken or ResetTrigger clears it. Setting it twice
  // before that counts as once.
  if (i >= 0) m_values[i] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  const int i = Parameter(name, AnimatorControllerParameterType::Trigger);
  if (i >= 0) m_values[i] = 0;
}
void Animator::SetBool(std::string_view name, bool value) {
  const int i = Parameter(name, AnimatorControllerParameterType::Bool);
  if (i >= 0) m_values[i] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
  const int i = Parameter(name, AnimatorControllerParameterType::Bool);
  return i >= 0 && m_values[i] != 0;
}
void Animator::SetFloat(std::string_view name, float value) {
  const int i = Parameter(name, AnimatorControllerParameterType::Float);
  if (i >= 0) m_values[i] = value;
}
float Animator::GetFloat(std::string_view name) const {
  const int i = Parameter(name, AnimatorControllerParameterType::Float);
  return i >= 0 ? m_values[i] : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
  const int i = Parameter(name, AnimatorControllerParameterType::Int);
  if (i >= 0) m_values[i] = static_cast<float>(value);
}
int Animator::GetInteger(std::string_view name) const {
  const int i = Parameter(name, AnimatorControllerParameterType::Int);
  return i >= 0 ? static_cast<int>(m_values[i]) : 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
  AnimatorStateInfo info;
  if (!runtimeAnimatorController || m_state < 0) return info;
  const AnimatorStateData& s = runtimeAnimatorController->states()[m_state];
  info.name = s.name;
  info.length = s.length();
  // Not wrapped: 2.5 in a looping state is the middle of the third play. The length is at least
  // above zero, see AnimatorStateData::length.
  info.normalizedTime = m_time / info.length;
  info.loop = s.loop;
  return info;
}

bool Animator::HasState(int, std::string_view stateName) const {
  return runtimeAnimatorController && runtimeAnimatorController->FindState(stateName) >= 0;
}

// Jumps to the state whatever the transitions say. The object keeps its old pose until the next
// Evaluate.
void Animator::Play(std::string_view stateName, int, float normalizedTime) {
  if (!runtimeAnimatorController) return;
  const int s = runtimeAnimatorController->FindState(stateName);
  if (s < 0) {
    Debug::LogWarning("ANIMATOR: " + gameObject()->name + ": no state '" + std::string(stateName) +
                      "' in " + runtimeAnimatorController->name());
    return;
  }
  // The start is given as a share of the state's length: 0.5 in a state of 0.25 seconds starts at
  // 0.125.
  Enter(s, normalizedTime * runtimeAnimatorController->states()[s].length());
}

void Animator::Enter(int state, float time) {
  m_state = state;
  m_time = time;
  const AnimatorStateData& s = runtimeAnimatorController->states()[state];
  // Paths are resolved once, on entry, to save the search on each frame. Objects added or renamed
  // later are not picked up until a state is entered again.
  m_bindings = s.clip ? s.clip->Bind(gameObject()) : std::vector<AnimationClip::Binding>{};
}

bool Animator::Holds(const AnimatorCondition& c) const {
  // Parse has made sure the index exists in the controller, and Setup gave it a value.
  const float v = m_values[c.parameter];
  switch (c.mode) {
    case AnimatorCondition::Mode::If:
      return v != 0;
    case AnimatorCondition::Mode::IfNot:
      return v == 0;
    case AnimatorCondition::Mode::Greater:
      return v > c.threshold;
    case AnimatorCondition::Mode::Less:
      return v < c.threshold;
    // Exact comparison. The loader allows it for int parameters alone, whose small whole numbers
    // compare reliably as floats.
    case AnimatorCondition::Mode::Equals:
      return v == c.threshold;
    case AnimatorCondition::Mode::NotEqual:
      return v != c.threshold;
  }
  return false;
}

const AnimatorTransition* Animator::NextTransition() const {
  const AnimatorController* c = runtimeAnimatorController;
  const float normalized = m_time / c->states()[m_state].length();
  auto ready = [&](const AnimatorTransition& t) {
    // The tolerance keeps rounding from delaying an exit by one frame when the time lands on the
    // exit point.
    if (t.hasExitTime && normalized < t.exitTime - 1e-6f) return false;
    // All conditions must hold. An empty list passes, which is how a transition with just an exit
    // time works.
    for (const auto& cond : t.conditions)
      if (!Holds(cond)) return false;
    return true;
  };
  // Transitions from any state go before the current state's own, wherever they stand in the file;
  // within each group the first ready one wins. The target test stops a bool that stays true from
  // restarting its state at each check.
  for (const auto& t : c->transitions())
    if (t.from < 0 && (t.to != m_state || t.canTransitionToSelf) && ready(t)) return &t;
  // A transition from a state to itself is taken here without canTransitionToSelf, as that flag is
  // read in the loop above only.
  for (const auto& t : c->transitions())
    if (t.from == m_state && ready(t)) return &t;
  return nullptr;
}

void Animator::TakeTransitions() {
  // Several states can be crossed in one step, but the limit ends cycles. If A leads to B and B to
  // A on the same true bool, this would otherwise never return.
  for (int hop = 0; hop < 8; ++hop) {
    const AnimatorTransition* t = NextTransition();
    if (!t) return;
    // Taking the transition uses up the triggers it names. Triggers of transitions not taken stay
    // set and can fire later.
    for (const auto& cond : t->conditions)
      if (runtimeAnimatorController->parameters()[cond.parameter].type ==
          AnimatorControllerParameterType::Trigger)
        m_values[cond.parameter] = 0;
    // Time past the exit point carries into the next state.
    float carry = 0;
    // With a state of 0.5 seconds and exit time 1, reaching 0.6 starts the next state at 0.1. This
    // must be worked out before Enter, which overwrites m_state and m_time.
    if (t->hasExitTime)
      carry = std::max(
          0.0f, m_time - t->exitTime * runtimeAnimatorController->states()[m_state].length());
    Enter(t->to, carry);
  }
}

void Animator::Evaluate(float deltaTime) {
  if (!runtimeAnimatorController || m_state < 0) return;
  // Parameters set since the last evaluation act first, so the state they lead to gets this
  // step's time; exit times are then checked against the advanced time.
  TakeTransitions();
  // The state's own speed comes on top of the Animator's, which AfterLateUpdate has already
  // multiplied in.
  m_time += deltaTime * runtimeAnimatorController->states()[m_state].speed;
  TakeTransitions();
  // Fetched again, since the transitions may have changed the state.
  const AnimatorStateData& s = runtimeAnimatorController->states()[m_state];
  // Just the time given to the clip is wrapped. m_time keeps growing, which exit times above 1
  // depend on. A state without a clip leaves the object as it is.
  if (s.clip)
    s.clip->Apply(m_bindings,
                  s.clip->WrapTime(m_time, s.loop ? WrapMode::Loop : WrapMode::ClampForever));
}

void Animator::Bind(Binder<Animator>& b) {
  b.Field("controller", &Animator::runtimeAnimatorController);
  b.Field("updateMode", &Animator::updateMode);
  b.Field("speed", &Animator::speed);
  // Goes through SetEnabled where the other fields are plain assignments.
  b.Custom("enabled", [](const Json& j, LoadContext& ctx) -> Applier<Animator> {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    const bool on = j.get<bool>();
    return [on](Animator& a, InstantiateContext&) { a.SetEnabled(on); };
  });
}
REGISTER_COMPONENT(Animator);

// --- AnimatorSystem ------------------------------------------------------------------------

void AnimatorSystem::Add(Animator* a) {
  // An animator listed twice would be evaluated twice a frame and run at double speed.
  if (std::find(m_animators.begin(), m_animators.end(), a) == m_animators.end())
    m_animators.push_back(a);
}

void AnimatorSystem::Remove(Animator* a) {
  std::erase(m_animators, a);
}

void AnimatorSystem::AfterLateUpdate() {
  // Handles: a clip may switch objects on or off, which adds or removes animators.
  std::vector<Ref<Animator>> list(m_animators.begin(), m_animators.end());
  // Animators added during the pass are not in the copy and wait for the next frame.
  for (auto& ref : list) {
    Animator* a = ref.get();
    // An earlier animator in this pass may have destroyed this one or switched it off.
    if (!a || !a->isActiveAndEnabled() || a->IsDestroying()) continue;
    float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                                 : Time::deltaTime();
    // Evaluate still runs with no time, so triggers set at creation act and the first pose is
    // applied in the same frame.
    if (!a->m_evaluated) dt = 0;  // created this frame: start at the state's beginning
    a->m_evaluated = true;
    // At speed 0 the time stands still, but transitions on parameters are still taken.
    a->Evaluate(dt * a->speed);
  }
}
