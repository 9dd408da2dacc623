/*
 * Takes the analytics slot if it is free, forwards event names to the platform, and on destruction
 * clears the slot only if it holds it.
 */
#include "services/analytics_service.h"

#include "platform/analytics/analytics.h"

namespace Tarnix {

void AnalyticsService::Awake() {
  if (!ServiceHooks::analytics) ServiceHooks::analytics = this;
}

void AnalyticsService::OnDestroy() {
  if (ServiceHooks::analytics == this) ServiceHooks::analytics = nullptr;
}

void AnalyticsService::LogEvent(const std::string& name) {
  Analytics::LogEvent(name);
}

REGISTER_COMPONENT(AnalyticsService);

}  // namespace Tarnix
