#pragma once
// Calls by name: a component exposes some of its methods under names, and others reach them
// through the object with SendMessage, without knowing the component's type. This is how a
// tween is told to "call Scale with each value" or "call ChangeAlpha at the end".
//
//   class CreateLevelAnim : public Component, public MessageReceiver {
//    public:
//     CreateLevelAnim() {
//       RegisterFloatCall("Scale", [this](float a) { Scale(a); });
//       RegisterCall("ChangeAlpha", [this] { ChangeAlpha(); });
//     }
//   };
//   SendMessage(obj, "Scale", 1.5f);
//
// Main thread only. A receiver may send messages, add or remove components and destroy objects
// from inside a call.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

/// A mix-in for components whose methods can be called by name. The calls registered usually
/// capture `this`; they live and die with the component.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;

  /// Exposes `fn` as the method `name` without an argument; registering a name again replaces
  /// the earlier call of that form.
  void RegisterCall(std::string name, std::function<void()> fn);
  /// Exposes `fn` as the method `name` taking one float.
  void RegisterFloatCall(std::string name, std::function<void(float)> fn);

  /// The registered calls of that name and form; null when there is none.
  const std::function<void()>* FindCall(std::string_view name) const;
  const std::function<void(float)>* FindFloatCall(std::string_view name) const;
  bool HasMessage(std::string_view name) const {
    return FindCall(name) != nullptr || FindFloatCall(name) != nullptr;
  }

 private:
  template <class Fn>
  struct Entry {
    std::string name;
    Fn fn;
  };
  std::vector<Entry<std::function<void()>>> m_calls;
  std::vector<Entry<std::function<void(float)>>> m_floatCalls;
};

enum class SendMessageOptions {
  RequireReceiver,      // a message nobody takes logs one line
  DontRequireReceiver,  // a message nobody takes is silently dropped
};

/// Calls the method `name` on every component of `target` that exposes it, in component order,
/// and returns how many did. Objects inactive in the hierarchy or being destroyed, and
/// components being destroyed, take no messages; disabled components do.
int SendMessage(GameObject* target, std::string_view name,
                SendMessageOptions options = SendMessageOptions::RequireReceiver);
/// As above with a value: a component's float form of `name` gets `value`; a component with
/// only the form without an argument gets that call instead (the value is dropped).
int SendMessage(GameObject* target, std::string_view name, float value,
                SendMessageOptions options = SendMessageOptions::RequireReceiver);
/// Whether some component of `target` exposes `name` in either form.
bool HasReceiver(GameObject* target, std::string_view name);
