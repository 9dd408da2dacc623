#pragma once
// Frame-rate probes for development builds: FPSComponent samples the frame rate into a number,
// FPSDisplay draws the smoothed frame time at the top left of the screen. Nothing in the game reads
// either; put them on a debug object of a scene when you want to watch the frame rate.

#include <string>

#include "platform/core/assets.h"
#include "platform/core/scene.h"

/// Every `frequency` seconds of game time, counts the frames run and the real time passed since the
/// previous sample and stores their ratio, rounded, in FramesPerSec. Sampling starts when the
/// component first runs and pauses while the game is paused (game-time waits).
class FPSComponent : public Component {
 public:
  /// Seconds of game time between samples.
  float frequency = 0.5f;

  /// Frames per second of real time over the last sample; 0 before the first one.
  int FramesPerSec() const { return m_framesPerSec; }

  static void Bind(Binder<FPSComponent>& b);
  void Start() override;

 private:
  Coroutine Sample();
  int m_framesPerSec = 0;
};

/// Shows "12.3 ms (81 fps)" in yellow at the top left, over everything, through an
/// immediate-mode label asked for every frame: the frame time smoothed over about ten frames (real
/// time), and its inverse. Asks for 60 frames per second when it first runs. The label is as wide
/// as the screen and screen height / 50 pixels tall (integer division), with text of that size.
class FPSDisplay : public Component {
 public:
  /// The smoothed frame time, seconds of real time.
  float deltaTime = 0;

  /// The label's text for a smoothed frame time.
  static std::string Label(float deltaTime);

  void Start() override;
  void Update() override;
};
