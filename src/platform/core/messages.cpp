/*
 * Delivers calls by name to the components of a game object. Each receiver keeps two lists of
 * named functions, one per form. Both SendMessage overloads lead to Send, which takes a snapshot
 * of the target's receivers, looks the name up on each and runs a copy of the function it finds.
 */
#include "platform/core/messages.h"

#include <optional>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace {
template <class Fn, class List>
void Put(List& list, std::string name, Fn fn) {
  for (auto& e : list) {
    if (e.name == name) {
      // Replacing in place keeps each name unique within its list, so the first match in Lookup is
      // the only one.
      e.fn = std::move(fn);
      return;
    }
  }
  list.push_back({std::move(name), std::move(fn)});
}

template <class List>
auto Lookup(const List& list, std::string_view name) -> decltype(&list.front().fn) {
  // The pointer leads into the list's own storage and may dangle after the next registration, so
  // use or copy the function before that.
  for (auto& e : list)
    if (e.name == name) return &e.fn;
  return nullptr;
}

// The receivers on `target` now: a call may add or remove components, so the walk holds weak
// handles taken before the first call.
std::vector<Ref<Component>> Receivers(GameObject* target) {
  std::vector<Ref<Component>> out;
  if (!target || !target->activeInHierarchy() || target->IsDestroying()) return out;
  for (auto& c : target->components())
    if (dynamic_cast<MessageReceiver*>(c.get())) out.emplace_back(c.get());
  return out;
}

int Send(GameObject* target, std::string_view name, std::optional<float> value,
         SendMessageOptions options) {
  int taken = 0;
  for (auto& ref : Receivers(target)) {
    Component* c = ref.get();
    // An earlier call in this loop may have destroyed this component or marked it for destruction,
    // so it is checked again just before use.
    if (!c || c->IsDestroying()) continue;
    auto* receiver = dynamic_cast<MessageReceiver*>(c);
    // Copies: the call may register or replace calls on its own receiver.
    if (value) {
      if (auto* fn = receiver->FindFloatCall(name)) {
        auto call = *fn;
        ++taken;
        call(*value);
        // A component with both forms gets only the float call; without this it would be called
        // twice and counted twice.
        continue;
      }
    }
    if (auto* fn = receiver->FindCall(name)) {
      auto call = *fn;
      ++taken;
      call();
    }
  }
  // A null, inactive or dying target has no receivers, so it warns here too. With taken at 0 no
  // registered call has run, so none can have destroyed the target before its name is read.
  if (taken == 0 && options == SendMessageOptions::RequireReceiver) {
    Debug::LogWarning("MESSAGES: nothing on '" + (target ? target->name : std::string("null")) +
                      "' takes the message '" + std::string(name) + "'");
  }
  return taken;
}
}  // namespace

void MessageReceiver::RegisterCall(std::string name, std::function<void()> fn) {
  Put(m_calls, std::move(name), std::move(fn));
}

void MessageReceiver::RegisterFloatCall(std::string name, std::function<void(float)> fn) {
  Put(m_floatCalls, std::move(name), std::move(fn));
}

const std::function<void()>* MessageReceiver::FindCall(std::string_view name) const {
  return Lookup(m_calls, name);
}

const std::function<void(float)>* MessageReceiver::FindFloatCall(std::string_view name) const {
  return Lookup(m_floatCalls, name);
}

int SendMessage(GameObject* target, std::string_view name, SendMessageOptions options) {
  return Send(target, name, std::nullopt, options);
}

int SendMessage(GameObject* target, std::string_view name, float value,
                SendMessageOptions options) {
  return Send(target, name, value, options);
}

bool HasReceiver(GameObject* target, std::string_view name) {
  // The same filter as for sending: an inactive object gives false even if its components expose
  // the name.
  for (auto& ref : Receivers(target)) {
    auto* receiver = dynamic_cast<MessageReceiver*>(ref.get());
    if (receiver && receiver->HasMessage(name)) return true;
  }
  return false;
}
