#include "app/frame_pacer.h"

#include <utility>

#include "platform/core/log.h"

FramePacer::FramePacer(Clock clock, Sleep sleep)
    : m_clock(std::move(clock)), m_sleep(std::move(sleep)) {}

void FramePacer::Configure(double period, bool vsync) {
  m_period = period > 0 ? period : 1.0 / 60.0;
  m_vsync = vsync;
  m_probed = 0;
  m_deadline = -1;
}

void FramePacer::FramePresented() {
  const double now = m_clock();
  if (m_vsync) {
    if (m_probed == 0) m_probeStart = now;
    if (m_probed < kProbeFrames && ++m_probed == kProbeFrames) {
      // Presents that came much faster than the display can show them did not wait for it.
      const double mean = (now - m_probeStart) / (kProbeFrames - 1);
      if (mean < 0.5 * m_period) {
        m_vsync = false;
        Debug::Log("APP: the display's vsync does not hold the frames back; pacing by the clock");
      }
    }
    if (m_vsync) return;
  }
  if (m_deadline < 0 || now > m_deadline + m_period) {
    // The first frame, or one that ran more than a period late: start the beat again from
    // here rather than rushing the next frames to catch up.
    m_deadline = now + m_period;
  } else {
    m_deadline += m_period;
  }
  WaitUntil(m_deadline);
}

void FramePacer::WaitUntil(double deadline) {
  // A sleep that woke early (a signal) sleeps again for the rest.
  for (double left = deadline - m_clock(); left > 0; left = deadline - m_clock())
    m_sleep(left);
}
