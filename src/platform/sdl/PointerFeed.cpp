/*
 * Collects pointer events between frames into a pending list that Take hands over once per frame,
 * and turns samples into script events for a recording.
 */
#include "platform/sdl/PointerFeed.h"

#include "platform/services/AtomicFile.h"

namespace sd {

void PointerFeed::Down(Vec2 p) {
  if (held_) return;
  held_ = true;
  last_ = p;
  pending_.push_back({PointerAction::Down, p});
}

void PointerFeed::Move(Vec2 p) {
  if (p == last_) return;
  last_ = p;
  // Only a move directly after a move is merged, so a press keeps its own position: down at 10,
  // moves to 20 and 30 give down 10, move 30.
  if (!pending_.empty() && pending_.back().action == PointerAction::Move)
    pending_.back().position = p;
  else
    pending_.push_back({PointerAction::Move, p});
}

void PointerFeed::Up(Vec2 p) {
  if (!held_) return;
  if (p != last_) Move(p);
  held_ = false;
  pending_.push_back({PointerAction::Up, p});
}

void PointerFeed::Cancel() {
  if (held_) Up(last_);
}

std::vector<PointerSample> PointerFeed::Take() {
  std::vector<PointerSample> out;
  // Only the list is emptied; held_ and last_ stay, so a press can span frames.
  out.swap(pending_);
  return out;
}

void InputRecorder::Record(double frameTime, const PointerSample& s) {
  ScriptEvent e;
  e.t = frameTime;
  e.position = s.position;
  e.kind = s.action == PointerAction::Down ? ScriptEvent::Kind::Down
           : s.action == PointerAction::Up ? ScriptEvent::Kind::Up
                                           : ScriptEvent::Kind::Move;
  script_.Add(std::move(e));
}

bool InputRecorder::Save(std::string* why) const { return WriteFileAtomically(file_, script_.ToJsonText(), why); }

}  // namespace sd
