#pragma once
// Multicast callbacks for game events (balance changed, booster count changed, dialog closed).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// A multicast callback: listeners run in the order they subscribed. Subscribe returns a token
/// that Unsubscribe takes; an unknown or spent token is ignored. Invoke calls the listeners
/// subscribed when it starts, except those unsubscribed meanwhile, so a listener may unsubscribe
/// itself or others from inside a call. A listener subscribed with SubscribeOnce is removed as
/// its first call begins, so it runs at most once however often the callback is invoked (from
/// inside its own call too): "once" belongs to the connection, not to each listener's own flag.
template <typename... Args>
class Callback {
 public:
  using Token = uint64_t;
  using Listener = std::function<void(Args...)>;

  Token Subscribe(Listener listener) { return Add(std::move(listener), false); }
  Token SubscribeOnce(Listener listener) { return Add(std::move(listener), true); }
  void Unsubscribe(Token token) {
    std::erase_if(m_listeners, [token](const Entry& e) { return e.token == token; });
  }
  bool HasSubscribers() const { return !m_listeners.empty(); }
  void Invoke(Args... args) {
    std::vector<Entry> snapshot = m_listeners;
    for (const Entry& e : snapshot) {
      if (!IsSubscribed(e.token)) continue;
      if (e.once) Unsubscribe(e.token);
      (*e.listener)(args...);
    }
  }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<Listener> listener;  // shared, so a listener outlives its own removal
    bool once = false;
  };
  Token Add(Listener listener, bool once) {
    m_listeners.push_back({++m_lastToken, std::make_shared<Listener>(std::move(listener)), once});
    return m_lastToken;
  }
  bool IsSubscribed(Token token) const {
    for (const Entry& e : m_listeners) {
      if (e.token == token) return true;
    }
    return false;
  }
  std::vector<Entry> m_listeners;
  Token m_lastToken = 0;
};
