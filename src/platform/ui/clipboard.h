#pragma once
// The system clipboard, for texts a player copies out of the game or pastes into it (level
// codes). In a window it is the desktop's (or the phone's) clipboard; headless runs and tests
// have no such thing, so they get a clipboard of their own that lives in the process, and can
// put a text on it as a player would before pasting.

#include <string>
#include <string_view>

namespace Clipboard {
/// Puts `text` (UTF-8) on the clipboard. False when the system refused it.
bool SetText(std::string_view text);
/// The clipboard's text (UTF-8); empty when it holds none.
std::string GetText();
}  // namespace Clipboard
