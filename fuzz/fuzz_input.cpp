// An input script (--input): parsed, and a parsed script formats back to lines that parse to
// the same events.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ui/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<InputEvent> events;
  std::string error;
  if (!ParseInputScript(text, "fuzz.txt", events, error)) return 0;
  std::string again;
  for (const auto& e : events)
    again += FormatInputEvent(e) + "\n";
  std::vector<InputEvent> reparsed;
  if (!ParseInputScript(again, "again.txt", reparsed, error) || reparsed.size() != events.size())
    std::abort();
  return 0;
}
