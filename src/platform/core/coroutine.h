#pragma once
// Timed sequences as C++20 coroutines.
//
// A sequence is a member function returning Coroutine, started with Component::StartCoroutine:
//
//   Coroutine GrenadeScripts::Fuse() {
//     co_await WaitForSeconds{0.6f};   // game time: stops while timeScale is 0
//     Explode();
//   }
//
// The component owns the sequence: once the component's object is destroyed or deactivated the
// sequence is dropped at its current wait and never resumes. Waits:
//   WaitForSeconds{s}          s seconds of game time (resumes on the Update pass)
//   WaitForSecondsRealtime{s}  s seconds of real time, also while the game is paused
//   NextFrame{}                the next Update pass
//   WaitForFixedUpdate{}       after the next physics step
//   WaitForEndOfFrame{}        after this frame has been drawn
//   WaitUntil{pred}            the first Update pass at which pred() is true
//   co_await OtherCoroutine()  runs a nested sequence to its end, under the same owner
//
// @warning A sequence written as a lambda must not capture locals by reference, and the lambda
// object must outlive the sequence; prefer member functions.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

/// Identifies a running sequence (0: none).
using CoroutineHandle = uint64_t;

enum class WaitKind : uint8_t {
  None,
  NextFrame,
  GameTime,
  RealTime,
  FixedUpdate,
  EndOfFrame,
  Until,
  Child
};

class [[nodiscard]] Coroutine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::NextFrame;
    double until = 0;
    std::function<bool()> predicate;
    CoroutineHandle child = 0;
    // Set while a nested sequence is being handed to the scheduler.
    std::coroutine_handle<promise_type> pendingChild;

    Coroutine get_return_object() {
      return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : m_handle(h) {}
  Coroutine(Coroutine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (m_handle) m_handle.destroy();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() {
    if (m_handle) m_handle.destroy();
  }

  /// Gives up ownership of the frame (to the scheduler).
  Handle Release() { return std::exchange(m_handle, {}); }

  // Awaiting a Coroutine runs it as a nested sequence.
  bool await_ready() const noexcept { return !m_handle; }
  void await_suspend(Handle parent) noexcept {
    parent.promise().wait = WaitKind::Child;
    parent.promise().pendingChild = Release();
  }
  void await_resume() const noexcept {}

 private:
  Handle m_handle;
};

namespace detail {
double GameTimeNow();
double RealTimeNow();

template <WaitKind K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept { h.promise().wait = K; }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept {
    h.promise().wait = WaitKind::GameTime;
    h.promise().until = detail::GameTimeNow() + seconds;
  }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept {
    h.promise().wait = WaitKind::RealTime;
    h.promise().until = detail::RealTimeNow() + seconds;
  }
  void await_resume() const noexcept {}
};

struct NextFrame : detail::SimpleWait<WaitKind::NextFrame> {};
struct WaitForFixedUpdate : detail::SimpleWait<WaitKind::FixedUpdate> {};
struct WaitForEndOfFrame : detail::SimpleWait<WaitKind::EndOfFrame> {};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Coroutine::Handle h) {
    h.promise().wait = WaitKind::Until;
    h.promise().predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};
