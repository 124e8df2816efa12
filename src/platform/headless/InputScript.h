#pragma once
// Input scripts: a JSON list of pointer events at game times, in logical
// pixels (1080 x 1920, origin bottom left):
//   [ {"t": 1.0, "down": [540, 300]}, {"t": 1.2, "move": [600, 310]},
//     {"t": 1.5, "up": [600, 310]},   {"t": 2.0, "tap": "PlayButton"} ]
// Each event is queued at the first frame whose time is at or after its t,
// in file order. A tap presses at the centre of the named active UI object
// and releases there on the next frame.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace sd {

class Input;
class Scene;

struct ScriptEvent {
  enum class Kind { Down, Move, Up, Tap };
  double t = 0;
  Kind kind = Kind::Move;
  Vec2 position{0};
  std::string target;  // tap: the object's name
};

class InputScript {
 public:
  // Malformed JSON, unknown keys, wrong types and times that go backwards
  // throw LoadError naming the file, the JSON path and the reason.
  static InputScript Load(const std::filesystem::path& file);
  static InputScript Parse(std::string_view text, const std::string& fileName);

  // The events, in time order.
  const std::vector<ScriptEvent>& events() const { return events_; }
  // Appends an event (a recorder). What Parse would refuse is mended so the
  // written script always reads back: a time before the last one becomes the
  // last, a position past the limit is clamped, a non-finite one (or a tap
  // without a name) is dropped.
  void Add(ScriptEvent e);

  static constexpr size_t kMaxScriptBytes = 256u << 20;
  // The script as JSON text, one event per line, readable by Parse.
  std::string ToJsonText() const;

 private:
  std::vector<ScriptEvent> events_;
};

// Plays a script into the pointer input, one frame at a time.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(InputScript script) : script_(std::move(script)) {}

  // Call before each frame with the time of the frame about to run: queues
  // every event now due (and the release of a tap from the frame before).
  void QueueDue(double frameTime, Scene& scene, Input& input);
  bool finished() const { return next_ >= script_.events().size() && pendingUps_.empty(); }

 private:
  InputScript script_;
  size_t next_ = 0;
  std::vector<Vec2> pendingUps_;
};

}  // namespace sd
