/*
 * Decides whether an app counts as installed by looking for its id in a comma-separated setting. A
 * malformed id comes back with an error before the setting is read, while a well-formed id that is
 * not listed gives found false and an empty error.
 */
#include "platform/core/package_manager.h"

#include <string_view>

#include "platform/core/settings.h"

namespace PackageManager {

namespace {
// A package name: two or more dot-separated segments of letters, digits and underscores, each
// starting with a letter.
bool IsPackageName(std::string_view id) {
  int segments = 0;
  size_t start = 0;
  // The <= gives a trailing dot its empty last segment: "a." reaches start 2, equal to its size,
  // and is refused. An empty id fails the same way on the first pass.
  while (start <= id.size()) {
    const size_t end = std::min(id.find('.', start), id.size());
    const std::string_view segment = id.substr(start, end - start);
    if (segment.empty()) return false;
    const char first = segment.front();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (const char c : segment) {
      const bool ok =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!ok) return false;
    }
    ++segments;
    start = end + 1;
  }
  return segments >= 2;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

LaunchIntent GetLaunchIntentForPackage(const std::string& packageId) {
  LaunchIntent result;
  if (!IsPackageName(packageId)) {
    result.error = "'" + packageId + "' is not a package name";
    return result;
  }
  const std::string installed = Settings::GetString("platform.installed_apps");
  // The views point into `installed`, which must outlive the loop.
  std::string_view rest = installed;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    // Without a further comma the position is npos and substr takes all that is left, so the last
    // entry is compared too. The match is exact, including case.
    const std::string_view entry = Trim(rest.substr(0, comma));
    if (entry == packageId) {
      result.found = true;
      return result;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return result;
}

}  // namespace PackageManager
