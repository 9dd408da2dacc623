#pragma once
// The Animator: a state machine of animation clips driven by parameters (triggers, bools,
// floats, integers), as dialogs, the screen fader, toasts, stars and levers use it.
//
//   anim->SetTrigger("show");                                   // a dialog opens
//   if (anim->GetCurrentAnimatorStateInfo(0).IsName("Idle")) ...
//
// Each state plays one clip (animation_clip.h) on the Animator's object and its descendants; a
// state without a clip writes nothing and lasts one second. Transitions are taken at once (no
// cross-fades), checked in the order the controller lists them, transitions from any state
// first. A transition fires when all its conditions hold and, when it has an exit time, once
// the state's normalized time (time / clip length, counting up past 1) has reached it; the
// triggers it used are then consumed. A trigger stays set until a transition consumes it (or
// ResetTrigger). Several transitions may follow one another in one evaluation (at most 8).
// An evaluation first takes the transitions that parameters set since the last one call for,
// then advances the (new) state by the step's time, then takes those whose exit time has come:
// a trigger set in an Update plays its state's first frame of time in that frame.
//
// Clock: every Animator is evaluated once per frame after LateUpdate (step 4, before tweens), by
// the frame's game time (Normal) or real time (UnscaledTime: the state machine runs while the
// game is paused, as dialogs need), times `speed`. An Animator's first evaluation, in the frame
// it was created, advances no time, so a dialog made and told to "show" in an Update is first
// drawn at the show clip's start.
//
// Controller asset: assets/animators/NAME.json
//   { "note": "free text: what objects the clips expect",
//     "parameters": {"show": "trigger", "open": {"type": "bool", "default": false}},
//     "defaultState": "Idle",
//     "states": {"Idle": {"clip": "dialog_idle"},            (a clip name, an inline clip, or
//                "show": {"clip": {...inline clip...},         none; "speed" (1), "loop"
//                         "speed": 1, "loop": false}},         (default: the clip's wrap mode))
//     "transitions": [
//       {"from": "Idle", "to": "show", "conditions": [{"trigger": "show"}]},
//       {"from": "show", "to": "Idle", "exitTime": 1},
//       {"from": "any", "to": "hide", "conditions": [{"bool": "open", "is": false}]}] }
// Conditions: {"trigger": name}, {"bool": name, "is": true|false}, {"float": name, "greater": x}
// or "less", {"int": name, "equals": n} or "notEqual", "greater", "less". Unknown states,
// parameters of the wrong type, clips that do not load or transitions with neither conditions nor
// an exit time are load errors naming the file and the JSON path.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Trigger;
  float defaultValue = 0;  ///< bools and triggers: 0 or 1
};

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  int parameter = -1;
  Mode mode = Mode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  ///< -1: any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  /// Transitions from any state into the current state are skipped unless set.
  bool canTransitionToSelf = false;
};

struct AnimatorStateData {
  std::string name;
  const AnimationClip* clip = nullptr;
  float speed = 1;
  bool loop = false;
  /// Seconds of one pass: the clip's length, or 1 without a clip (or with an empty one).
  float length() const;
};

class AnimatorController {
 public:
  /// assets/animators/NAME.json, loaded once. Null with `error` set when it fails.
  static const AnimatorController* Load(const std::string& name, std::string& error);
  /// From JSON in memory (tests); `file` names it in errors. Kept for the process.
  static const AnimatorController* FromJson(const std::string& file, const Json& json,
                                            std::string& error);

  const std::string& name() const { return m_name; }
  const std::vector<AnimatorControllerParameter>& parameters() const { return m_parameters; }
  const std::vector<AnimatorStateData>& states() const { return m_states; }
  const std::vector<AnimatorTransition>& transitions() const { return m_transitions; }
  int defaultState() const { return m_defaultState; }
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;

 private:
  friend struct ControllerParser;
  std::string m_name;
  std::vector<AnimatorControllerParameter> m_parameters;
  std::vector<AnimatorStateData> m_states;
  std::vector<AnimatorTransition> m_transitions;
  int m_defaultState = 0;
};

template <>
struct FieldCodec<const AnimatorController*> {
  static Applier<const AnimatorController*> Parse(const Json& j, LoadContext& ctx);
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
template <>
struct EnumNames<AnimatorUpdateMode> {
  static constexpr const char* names[] = {"Normal", "UnscaledTime"};
  static constexpr int count = 2;
};

/// What an Animator plays now.
struct AnimatorStateInfo {
  std::string name;
  /// Seconds in the state / its length; counts up past 1 (the whole part is the loops played).
  float normalizedTime = 0;
  /// Seconds of one pass of the state.
  float length = 0;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

/// Template fields: "controller" (a name in assets/animators), "updateMode" ("Normal" or
/// "UnscaledTime"), "speed", "enabled".
class Animator final : public Component {
 public:
  const AnimatorController* runtimeAnimatorController = nullptr;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1;

  // Parameters. An unknown name (or one of another type) logs one line and changes nothing.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;

  /// Layer 0 is the only layer.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  bool HasState(int layer, std::string_view stateName) const;
  /// Jumps to a state at `normalizedTime` (the clip is applied at the next evaluation).
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
  /// Evaluates now by `deltaTime` seconds (transitions, then the clip); the per-frame evaluation
  /// calls it.
  void Evaluate(float deltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Bind(Binder<Animator>& b);

 private:
  friend class AnimatorSystem;
  int Parameter(std::string_view name, AnimatorControllerParameterType type) const;
  bool Holds(const AnimatorCondition& c) const;
  const AnimatorTransition* NextTransition() const;
  void TakeTransitions();
  void Enter(int state, float time);
  void Setup();

  std::vector<float> m_values;  // by parameter index
  int m_state = -1;
  float m_time = 0;  // seconds in the state
  std::vector<AnimationClip::Binding> m_bindings;
  bool m_evaluated = false;
};

/// Evaluates every enabled Animator once per frame (see the top of the file).
class AnimatorSystem final : public EngineSystem {
 public:
  /// Before the tweens of step 4.
  int Order() const override { return -100; }
  void AfterLateUpdate() override;

  void Add(Animator* a);
  void Remove(Animator* a);

 private:
  std::vector<Animator*> m_animators;
};
