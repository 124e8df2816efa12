#pragma once
// The window's pointer, made into the samples the game reads: one finger
// or the left mouse button, in logical pixels. Between two frames a run of
// moves is merged into its last position, so what the game gets is exactly
// what a recording holds. A press while one is held and a release with none
// held are dropped (a second finger, a button pressed outside the window).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/InputScript.h"
#include "platform/ui/Input.h"

namespace sd {

class PointerFeed {
 public:
  // A press, a move and a release of the pointer, in logical pixels.
  void Down(Vec2 logical);
  void Move(Vec2 logical);
  void Up(Vec2 logical);
  // The window lost the pointer (focus gone, window hidden): a held press
  // ends where it was last seen, so the game never waits for a release
  // that will not come.
  void Cancel();

  // Whether the pointer is held, and where it last was.
  bool held() const { return held_; }
  Vec2 position() const { return last_; }

  // The samples since the last call, oldest first.
  std::vector<PointerSample> Take();

 private:
  std::vector<PointerSample> pending_;
  bool held_ = false;
  Vec2 last_{kScreenWidth / 2, kScreenHeight / 2};
};

// Writes the session's input as an input script: every sample the game was
// given, at the time of the frame it was given to.
class InputRecorder {
 public:
  explicit InputRecorder(std::filesystem::path file) : file_(std::move(file)) {}

  // Adds one sample at a frame's time.
  void Record(double frameTime, const PointerSample& s);
  // What it has recorded, and how many events.
  const InputScript& script() const { return script_; }
  size_t count() const { return script_.events().size(); }

  // Writes the file (atomically); false with `why` when it cannot.
  bool Save(std::string* why = nullptr) const;

 private:
  std::filesystem::path file_;
  InputScript script_;
};

}  // namespace sd
