#include "engine/platform/frame_pacer.h"

namespace fw {

double FramePacer::SleepFor(double now, int fps) {
  if (fps <= 0) {
    m_frameEnd = 0;
    return 0;
  }
  double target = m_frameEnd + 1.0 / fps;
  if (m_frameEnd > 0 && now < target) {
    m_frameEnd = target;
    return target - now;
  }
  m_frameEnd = now;  // the first paced frame, or a late one
  return 0;
}

}  // namespace fw
