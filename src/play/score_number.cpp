/*
 * Keeps the true total and the displayed number apart: AddScore passes points to the meter and
 * starts a coroutine that raises the total, then counts the display up to it.
 */
#include "play/score_number.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "play/level_link.h"
#include "play/score_meter.h"

REGISTER_COMPONENT(ScoreNumber);

void ScoreNumber::Bind(Binder<ScoreNumber>& b) {
  b.Field("progress", &ScoreNumber::progress);
  b.Field("text", &ScoreNumber::text);
}

void ScoreNumber::Awake() {
  instance = this;
  if (!text) text = GetComponent<Text>();
}

void ScoreNumber::OnDestroy() {
  // A newer counter may have taken over the pointer, so only its current owner clears it.
  if (instance == this) instance = nullptr;
}

void ScoreNumber::Start() {
  _total = 0;
  _score = 0;
  UpdateUI();
}

void ScoreNumber::AddScore(int value) {
  // The running score saturates, so no pile of points can wrap it negative (or past what the
  // score meter's float holds exactly enough to show).
  const int64_t total = std::clamp<int64_t>(int64_t{_total} + value, -kMaxScore, kMaxScore);
  // Reduced to the part that fits: at 999,999,990 an award of 20 becomes 9, and meter and counter
  // both receive 9.
  value = static_cast<int>(total - _total);
  CProgress* meter = progress.get();
  if (!meter && LevelLink::instance) meter = LevelLink::instance->ScoreMeter();
  if (meter)
    meter->SetCurrent(std::clamp(meter->Current() + static_cast<float>(value),
                                 -static_cast<float>(kMaxScore), static_cast<float>(kMaxScore)));
  StartCoroutine(Counting(value));
}

Coroutine ScoreNumber::Counting(int value) {
  _total += value;
  float t = 0;
  // Overlapping sequences share both numbers, so each heads for the newest total. A deduction that
  // leaves the total at or below the shown number skips the loop.
  while (_score < _total) {
    const float k = std::clamp(t, 0.0f, 1.0f);
    _score = static_cast<int>(static_cast<float>(_score) + static_cast<float>(_total - _score) * k);
    t += Time::deltaTime() * 0.5f;
    UpdateUI();
    co_await WaitForSecondsRealtime{0.02f};
  }
}

void ScoreNumber::UpdateUI() {
  if (text) text->text = std::to_string(_score);
}
