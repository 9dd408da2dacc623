#pragma once
// A small register of what the level is doing, as a list of states.

#include <vector>

class GameState {
 public:
  enum class State {
    Normal = 0,
    Flying = 1,
    Joining = 2,
    Reversing = 3,
    ReplacingPusher = 4,
    Backwarding = 5
  };

  /// The list becomes just Normal.
  static void Init();
  static void BeginFlying() { s_states.push_back(State::Flying); }
  static void BeginJoining() { s_states.push_back(State::Joining); }
  static void BeginReversing() { s_states.push_back(State::Reversing); }
  static void BeginReplacingPusher() { s_states.push_back(State::ReplacingPusher); }
  static void BeginBackwarding() { s_states.push_back(State::Backwarding); }
  /// Each End removes the first occurrence of its state, if any.
  static void EndFlying() { Remove(State::Flying); }
  static void EndJoining() { Remove(State::Joining); }
  static void EndReversing() { Remove(State::Reversing); }
  static void EndReplacingPusher() { Remove(State::ReplacingPusher); }
  static void EndBackwarding() { Remove(State::Backwarding); }
  /// Exactly one entry, and it is Normal.
  static bool IsNormal();
  static bool IsReversing() { return Contains(State::Reversing); }
  static bool IsReplacingPusher() { return Contains(State::ReplacingPusher); }
  static bool IsBackwarding() { return Contains(State::Backwarding); }
  static bool IsJoining() { return Contains(State::Joining); }
  /// The last entry; Normal when the list is empty.
  static State GetLastState();
  static const std::vector<State>& states() { return s_states; }

 private:
  static void Remove(State s);
  static bool Contains(State s);
  static inline std::vector<State> s_states{State::Normal};
};
