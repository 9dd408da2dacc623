#pragma once
// Engine objects and the weak handles that refer to them across frames.
//
// Every GameObject and Component is an Object. The engine owns them; everything else holds a
// Ref<T>, which reads as null once the object has been destroyed (at the end of the frame of a
// Destroy call, or at once for DestroyImmediate). Raw pointers are for borrowing within a frame.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace detail {
struct LifeToken {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Unique for the life of the process, in creation order.
  uint64_t GetInstanceID() const { return m_id; }
  const std::shared_ptr<detail::LifeToken>& LifeToken() const { return m_life; }

 private:
  std::shared_ptr<detail::LifeToken> m_life;
  uint64_t m_id;
};

/// A weak handle to an engine object: null once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a pointer
  Ref(T* p) : m_ptr(p) {  // NOLINT: reads like a pointer
    if (p) m_life = p->LifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT

  T* get() const { return m_life && m_life->alive ? m_ptr : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }  // NOLINT: reads like a pointer
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    m_ptr = nullptr;
    m_life.reset();
  }

 private:
  T* m_ptr = nullptr;
  std::shared_ptr<detail::LifeToken> m_life;
};
