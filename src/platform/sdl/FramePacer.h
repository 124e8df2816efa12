#pragma once
// Paces the window's frames to the game's frame time. Every frame advances
// the game by exactly one frame time; when the machine falls behind by more
// than a frame, the pacer lets go of the lost time instead of rushing to
// catch up, so the game slows down and never takes longer steps. A recorded
// session therefore replays headless frame for frame.

#include <cstdint>

namespace sd {

class FramePacer {
 public:
  // Call once a frame's work is done, with the wall clock `now` (seconds)
  // and the frame time the next frame runs at. Returns how long to wait
  // before starting it (0: start at once).
  double EndFrame(double now, double frameTime);

  // Frames after which the pacer gave up lost time.
  int64_t slowFrames() const { return slowFrames_; }
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  double deadline_ = 0;
  int64_t slowFrames_ = 0;
};

}  // namespace sd
