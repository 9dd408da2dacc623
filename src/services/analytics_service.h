#pragma once
// The analytics service as the bridge reaches it: events named by game code, sent without
// parameters through the platform's analytics (platform/analytics/analytics.h). It sits on the
// services object and registers itself in ServiceHooks while it lives.

#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"

namespace Tarnix {

class AnalyticsService : public Component, public IAnalytics {
 public:
  static void Bind(Binder<AnalyticsService>&) {}
  void Awake() override;
  void OnDestroy() override;
  void LogEvent(const std::string& name) override;
};

}  // namespace Tarnix
