/*
 * Turns the queued pointer samples into this frame's samples, pointer position and button state.
 */
#include "platform/ui/Input.h"
#include "platform/Engine.h"

namespace sd {

Input& Input::Get() { return Engine::Current().Get<Input>(); }

void Input::OnInput(float) {
  frame_.clear();
  frame_.swap(queued_);
  // A Down followed by an Up in one frame sets both flags and leaves held_ false.
  wentDown_ = wentUp_ = false;
  for (const PointerSample& s : frame_) {
    position_ = s.position;
    if (s.action == PointerAction::Down) {
      held_ = true;
      wentDown_ = true;
    } else if (s.action == PointerAction::Up) {
      held_ = false;
      wentUp_ = true;
    }
  }
}

}  // namespace sd
