#include "platform/sdl/FramePacer.h"

namespace sd {

double FramePacer::EndFrame(double now, double frameTime) {
  if (!(frameTime > 0)) frameTime = 1.0 / 30.0;
  if (!started_) {
    started_ = true;
    deadline_ = now;
  }
  deadline_ += frameTime;
  // A frame or less behind: the next frames start at once and the rate
  // holds. Further behind: drop the debt, or a long stall (a dragged
  // window, a breakpoint) would be followed by a burst of frames.
  if (now > deadline_ + frameTime) {
    deadline_ = now;
    ++slowFrames_;
    return 0;
  }
  return deadline_ > now ? deadline_ - now : 0;
}

}  // namespace sd
