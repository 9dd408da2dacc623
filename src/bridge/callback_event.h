#pragma once
// Callback events: the parameterless multicast callback a caller creates and hands to a service
// (an ad's closed action, a reward), and `UnityStringEvent`, the same with a product id.
//
// An event is a cheap value that shares one listener list: copies made by the services all
// invoke the listeners the caller added, in the order added. A default-made event is absent
// (`!event`), which every service accepts and never invokes. Main loop only.
//
//   bridge->ShowIntersitialAd(true, CallbackEvent([] { CUtils::LoadScene(kMenuScene, true); }));
//
// A reward is paid once per video, however often a network reports it: make its event with
// Once(), whose listener runs at most once.
//
//   bridge->ShowRewardedAd(CallbackEvent::Once([ref] { if (ref) ref->AddTime(60); }));
//
// @warning A listener that captures a component must not capture `this`: the event may fire
// after the component is gone (an ad closes after the dialog that asked for it). Capture a
// Ref<T> and check it.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/callback.h"

template <typename... Args>
class BasicCallbackEvent {
 public:
  using Listener = std::function<void(Args...)>;

  /// An absent event.
  BasicCallbackEvent() = default;
  BasicCallbackEvent(std::nullptr_t) {}  // NOLINT: reads like "no event"
  /// An event with one listener.
  template <class F,
            class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                     !std::is_same_v<std::decay_t<F>, BasicCallbackEvent> &&
                                     !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  BasicCallbackEvent(F&& listener) : m_listeners(std::make_shared<Callback<Args...>>()) {  // NOLINT
    m_listeners->Subscribe(Listener(std::forward<F>(listener)));
  }

  /// A present event with no listeners yet (a service's "empty event").
  static BasicCallbackEvent Empty() {
    BasicCallbackEvent e;
    e.m_listeners = std::make_shared<Callback<Args...>>();
    return e;
  }

  /// An event whose one listener runs at most once, however often the event is invoked.
  template <class F>
  static BasicCallbackEvent Once(F&& listener) {
    BasicCallbackEvent e = Empty();
    e.AddListenerOnce(Listener(std::forward<F>(listener)));
    return e;
  }

  /// Adds a listener; an absent event becomes present.
  void AddListener(Listener listener) {
    if (!m_listeners) m_listeners = std::make_shared<Callback<Args...>>();
    m_listeners->Subscribe(std::move(listener));
  }
  /// Adds a listener that runs at most once.
  void AddListenerOnce(Listener listener) {
    if (!m_listeners) m_listeners = std::make_shared<Callback<Args...>>();
    m_listeners->SubscribeOnce(std::move(listener));
  }

  explicit operator bool() const { return m_listeners != nullptr; }

  /// Runs the listeners in the order added; nothing for an absent event.
  void Invoke(Args... args) const {
    if (m_listeners) m_listeners->Invoke(args...);
  }

 private:
  std::shared_ptr<Callback<Args...>> m_listeners;
};

using CallbackEvent = BasicCallbackEvent<>;
/// Listeners receive a product id.
using UnityStringEvent = BasicCallbackEvent<const std::string&>;
