/*
 * Two independent probes measure the frame rate in different ways. One runs an endless coroutine
 * that divides a frame count by the real time elapsed and keeps the rounded result. The other
 * blends each frame's time into a running average and draws it as text on every update.
 */
#include "widgets/fps.h"

#include <cmath>

#include "platform/core/application.h"
#include "platform/core/time.h"
#include "platform/data/format.h"
#include "platform/render/screen.h"
#include "platform/ui/gui.h"

REGISTER_COMPONENT(FPSComponent);
REGISTER_COMPONENT(FPSDisplay);

void FPSComponent::Bind(Binder<FPSComponent>& b) {
  b.Field("frequency", &FPSComponent::frequency);
}

void FPSComponent::Start() {
  StartCoroutine(Sample());
}

Coroutine FPSComponent::Sample() {
  for (;;) {
    const int64_t firstFrame = Time::frameCount();
    const double firstTime = Time::realtimeSinceStartupAsDouble();
    co_await WaitForSeconds{frequency};
    const double span = Time::realtimeSinceStartupAsDouble() - firstTime;
    const int64_t frames = Time::frameCount() - firstFrame;
    // A zero span would divide by zero, so the previous result stays. 31 frames in 0.52 s give
    // 59.6, stored as 60.
    if (span > 0)
      m_framesPerSec = static_cast<int>(std::lround(static_cast<double>(frames) / span));
  }
}

void FPSDisplay::Start() {
  Application::SetTargetFrameRate(60);
}

std::string FPSDisplay::Label(float deltaTime) {
  // Before the first frame has been timed there is no rate to show.
  const float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
  return StringFormat("{0:0.0} ms ({1:0.} fps)", deltaTime * 1000.0f, fps);
}

void FPSDisplay::Update() {
  // Closes a tenth of the gap per frame: from 0, steady 0.016 s frames give 0.0016, then 0.00304,
  // so the average takes some dozens of frames to settle.
  deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;
  // The label's size is in real screen pixels; labels are laid out in reference pixels.
  const int pixels = Screen::height() / 50;
  const float scale = Screen::referenceScale() > 0 ? Screen::referenceScale() : 1.0f;
  // A height of 1080 gives 21 pixels; at scale 2 that is 10.5 here and a font size of 11.
  const float height = static_cast<float>(pixels) / scale;
  GUIStyle style;
  style.fontSize = static_cast<int>(std::lround(height));
  style.textColor = {1, 1, 0, 1};
  style.alignment = TextAnchor::UpperLeft;
  GUI::Label({0, 0, Canvas::referenceWidth(), height}, Label(deltaTime), style);
}
