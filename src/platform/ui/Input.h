#pragma once
// The pointer (mouse or one finger) as the front ends feed it and the game
// reads it. Positions are logical screen pixels: 1080 x 1920, origin bottom left.

#include <vector>

#include "platform/EngineSystem.h"
#include "platform/math/Math.h"

namespace sd {

inline constexpr float kScreenWidth = 1080.0f;
inline constexpr float kScreenHeight = 1920.0f;

enum class PointerAction { Down, Move, Up };

struct PointerSample {
  PointerAction action = PointerAction::Move;
  Vec2 position{0};
};

class Input : public EngineSystem {
 public:
  // The running engine's input.
  static Input& Get();

  // Front ends queue samples at any time; they take effect at the next
  // frame's input phase, in the order queued.
  void Queue(PointerSample s) { queued_.push_back(s); }

  // The samples of this frame, in order (the event system dispatches them).
  const std::vector<PointerSample>& frameSamples() const { return frame_; }

  // Where the pointer is, in logical pixels.
  Vec2 mousePosition() const { return position_; }
  // Whether the pointer is held, went down or went up this frame (button 0 only).
  bool GetMouseButton(int button = 0) const { return button == 0 && held_; }
  bool GetMouseButtonDown(int button = 0) const { return button == 0 && wentDown_; }
  bool GetMouseButtonUp(int button = 0) const { return button == 0 && wentUp_; }

  // The system cursor; the desktop front end shows or hides it accordingly.
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }

  void OnInput(float dt) override;

 private:
  std::vector<PointerSample> queued_, frame_;
  Vec2 position_{kScreenWidth / 2, kScreenHeight / 2};
  bool held_ = false, wentDown_ = false, wentUp_ = false;
  bool cursorVisible_ = true;
};

// The game's spelling: Cursor::SetVisible(false).
struct Cursor {
  // Shows or hides the cursor on the desktop.
  static void SetVisible(bool visible) { Input::Get().SetCursorVisible(visible); }
  // Whether the cursor shows.
  static bool visible() { return Input::Get().cursorVisible(); }
};

}  // namespace sd
