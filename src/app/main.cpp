/*
 * Parses the command line and picks the exit code: 2 with the usage on stderr for bad arguments, 0
 * after help or version, else whatever RunGame returns.
 */
#include <cstdio>

#include "app/command_line.h"
#include "app/game_app.h"
#include "platform/core/application.h"

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "grenadier: %s\n\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("grenadier %s\n", Application::version().c_str());
    return 0;
  }
  return RunGame(options);
}
