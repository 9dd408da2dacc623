#pragma once
// The device's package manager, as far as the services ask it: whether an app can be launched.
//
// On a phone this asks the current activity's package manager for the launch intent of a
// package. A desktop has no installed apps of its own, so here the apps "installed" are the ids
// listed in the setting "platform.installed_apps" (comma-separated; empty by default), which a
// deployment or a test sets.

#include <string>

namespace PackageManager {

struct LaunchIntent {
  /// The package has a launch intent (it is installed and can be started).
  bool found = false;
  /// Non-empty when the call itself failed (for instance an id that is not a package name).
  std::string error;
};

/// The launch intent of `packageId`.
LaunchIntent GetLaunchIntentForPackage(const std::string& packageId);

}  // namespace PackageManager
