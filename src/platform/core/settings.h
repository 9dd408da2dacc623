#pragma once
// Deployment settings: service addresses, ad ids, store links, the save store's constants.
//
// The defaults live in assets/settings.json (a flat object of dotted keys). A settings.json in the
// data folder may override any of them; an override with an unknown key or a value of another
// JSON type than the default is refused with one error line naming the file and the key, and the
// default stays in force. The save store's format constants (prefs.salt, prefs.pbkdf2_salt) are
// never overridden: every saved entry depends on them. Game code reads settings and never spells
// a deployment value itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace Settings {
/// (Re)reads the defaults and the override. Returns false, with a logged error naming the file,
/// when assets/settings.json is missing or malformed or a format constant in it has the wrong
/// kind; the program does not start then. Called by the program at start-up and by the test
/// harness; the getters load lazily when nobody did.
bool Load();
/// The error of the last Load() that returned false ("" after one that succeeded).
const std::string& LoadError();

bool Has(std::string_view key);
std::string GetString(std::string_view key, std::string_view fallback = {});
int64_t GetInt(std::string_view key, int64_t fallback = 0);
double GetFloat(std::string_view key, double fallback = 0);
bool GetBool(std::string_view key, bool fallback = false);

/// Replaces one value for the rest of the process (tests, command-line tools).
void SetForTesting(std::string_view key, const std::string& jsonValue);
}  // namespace Settings
