#pragma once
// Application services: quitting, the frame-rate target, opening links, and what kind of run
// this is.

#include <functional>
#include <string>

namespace Application {
/// Asks the main loop to stop after the current frame.
void Quit();
bool isQuitting();
/// Clears the quit request (a new run in the same process, tests).
void ResetQuit();

/// Frames per second the windowed loop aims for (-1: as fast as the display allows).
int targetFrameRate();
void SetTargetFrameRate(int fps);

/// True when the game runs without a window (tests, tools, --headless).
bool isHeadless();
void SetHeadless(bool headless);

/// Opens a link in the player's browser. Only http(s) links are opened; the link is never
/// passed through a shell. Tests install a handler to see what would open.
void OpenURL(const std::string& url);
void SetOpenURLHandler(std::function<void(const std::string&)> handler);

/// Whether the device can reach the internet now. A desktop always can; tests and headless
/// runs switch it off to play a phone that lost its connection.
bool internetReachable();
void SetInternetReachable(bool reachable);

/// The build's version text, e.g. "1.0.0": the CMake project's version. The log, the
/// analytics events and --version all take it from here.
std::string version();
}  // namespace Application
