#pragma once
// Multicast callbacks: a widget or a runtime raises an event, and every listener added to it runs,
// in the order added.
//
//   button->onClick.AddListener([this] { OnButtonClick(); });
//   toggle->onValueChanged.AddListener([](bool on) { ... });
//
// Two kinds of listener:
//  - runtime listeners, added by code (AddListener returns an id for RemoveListener);
//  - calls wired in a template: a list of {"target": path, "method": name, "arg": value} whose
//    method is reached by name through SendMessage (platform/messages.h). Without "arg", a call on
//    an event that carries one bool, integer or float passes that value on (false/true as 0/1);
//    otherwise the method's form without an argument is called.
//      "onClick": [{"target": "Window/Buttons", "method": "ShowDialog", "arg": 3}]
//    The target's path leads to an object of the same template (a scene root first in scenes)
//    and one of its component types must expose the method when constructed; anything else is a
//    load error naming the file and the JSON path.
// Invoke runs the wired calls first, then the runtime listeners. A listener may add or remove
// listeners (a listener added during Invoke first runs on the next Invoke; one removed before its
// turn does not run), destroy objects, or raise the event again. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"

using ListenerId = uint64_t;

/// A call wired in a template: `method` on the components of `target`, by name.
struct PersistentCall {
  Ref<GameObject> target;
  std::string method;
  std::optional<float> argument;
};

template <class... Args>
class UnityEvent {
 public:
  using Listener = std::function<void(Args...)>;

  /// Adds a runtime listener; the id removes it again.
  ListenerId AddListener(Listener fn) {
    m_listeners.push_back({m_nextId, std::move(fn), false});
    return m_nextId++;
  }
  void RemoveListener(ListenerId id) {
    for (auto& l : m_listeners)
      if (l.id == id) l.removed = true;
    Compact();
  }
  /// Removes every runtime listener; calls wired in the template stay.
  void RemoveAllListeners() {
    for (auto& l : m_listeners)
      l.removed = true;
    Compact();
  }
  /// Runtime listeners still registered.
  int GetListenerCount() const {
    int n = 0;
    for (auto& l : m_listeners)
      n += l.removed ? 0 : 1;
    return n;
  }
  int GetPersistentEventCount() const { return static_cast<int>(m_persistent.size()); }
  const std::vector<PersistentCall>& persistentCalls() const { return m_persistent; }
  void AddPersistentCall(PersistentCall call) { m_persistent.push_back(std::move(call)); }
  void SetPersistentCalls(std::vector<PersistentCall> calls) { m_persistent = std::move(calls); }

  void Invoke(Args... args) {
    // Copies: a call may change this event's lists.
    auto persistent = m_persistent;
    for (auto& call : persistent)
      RunPersistent(call, args...);
    ++m_invoking;
    const size_t n = m_listeners.size();
    for (size_t i = 0; i < n && i < m_listeners.size(); ++i) {
      if (m_listeners[i].removed) continue;
      Listener fn = m_listeners[i].fn;  // the vector may grow while it runs
      fn(args...);
    }
    --m_invoking;
    Compact();
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
    bool removed;
  };

  static void RunPersistent(const PersistentCall& call, Args... args) {
    GameObject* target = call.target.get();
    if (!target) return;
    if (call.argument) {
      SendMessage(target, call.method, *call.argument);
      return;
    }
    if constexpr (sizeof...(Args) == 1) {
      PassValue(target, call.method, args...);
    } else {
      ((void)args, ...);
      SendMessage(target, call.method);
    }
  }

  // A wired call without its own argument gets the event's value when it is a number or a bool.
  template <class A>
  static void PassValue(GameObject* target, const std::string& method, A&& value) {
    if constexpr (std::is_arithmetic_v<std::remove_cvref_t<A>>)
      SendMessage(target, method, static_cast<float>(value));
    else
      SendMessage(target, method);
  }

  void Compact() {
    if (m_invoking > 0) return;
    std::erase_if(m_listeners, [](const Entry& e) { return e.removed; });
  }

  std::vector<Entry> m_listeners;
  std::vector<PersistentCall> m_persistent;
  ListenerId m_nextId = 1;
  int m_invoking = 0;
};

namespace detail {
/// Parses a template's list of wired calls (see the top of this file).
std::vector<Applier<PersistentCall>> ParsePersistentCalls(const Json& j, LoadContext& ctx);
}  // namespace detail

template <class... Args>
struct FieldCodec<UnityEvent<Args...>> {
  static Applier<UnityEvent<Args...>> Parse(const Json& j, LoadContext& ctx) {
    auto calls = detail::ParsePersistentCalls(j, ctx);
    return [calls](UnityEvent<Args...>& field, InstantiateContext& ic) {
      std::vector<PersistentCall> out(calls.size());
      for (size_t i = 0; i < calls.size(); ++i)
        calls[i](out[i], ic);
      field.SetPersistentCalls(std::move(out));
    };
  }
};
