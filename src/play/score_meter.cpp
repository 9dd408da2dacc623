/*
 * Turns the running score into a fraction of maxProgress and latches each target whose threshold
 * that fraction meets.
 */
#include "play/score_meter.h"

#include <algorithm>

REGISTER_COMPONENT(CProgress);

void CProgress::Start() {
  reachTargets.assign(targetsPercent.size(), false);
  current = 0;
  UpdateUI();
}

void CProgress::UpdateUI() {
  // Without a maximum there is no fraction to take, so the flags stay as they are.
  if (maxProgress == 0) return;
  if (reachTargets.size() != targetsPercent.size())
    reachTargets.resize(targetsPercent.size(), false);
  // With a maximum of 1000, a score of 500 gives 0.5 and just meets a 0.5 target.
  const float ratio = std::clamp(current / maxProgress, 0.0f, 1.0f);
  for (size_t i = 0; i < targetsPercent.size(); ++i)
    if (!reachTargets[i] && ratio >= targetsPercent[i]) reachTargets[i] = true;
}

int CProgress::GetReachedTarget() const {
  return 1 + static_cast<int>(std::count(reachTargets.begin(), reachTargets.end(), true));
}
