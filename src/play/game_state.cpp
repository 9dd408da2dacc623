/*
 * Keeps the level's states in one shared list, where new ones join at the back.
 */
#include "play/game_state.h"

#include <algorithm>

void GameState::Init() {
  s_states = {State::Normal};
}

bool GameState::IsNormal() {
  return s_states.size() == 1 && s_states[0] == State::Normal;
}

GameState::State GameState::GetLastState() {
  return s_states.empty() ? State::Normal : s_states.back();
}

// A state begun twice is still listed after one end.
void GameState::Remove(State s) {
  auto it = std::find(s_states.begin(), s_states.end(), s);
  if (it != s_states.end()) s_states.erase(it);
}

bool GameState::Contains(State s) {
  return std::find(s_states.begin(), s_states.end(), s) != s_states.end();
}
