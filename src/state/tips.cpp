/*
 * Keeps each tip's seen flag as a stored bool; no entry means unseen.
 */
#include "state/tips.h"

#include "state/secure_prefs.h"

bool Tips::Seen(std::string_view name) {
  return CPlayerPrefs::GetBool(Key(name), false);
}

void Tips::MarkSeen(std::string_view name) {
  CPlayerPrefs::SetBool(Key(name), true);
}
