// The second runner's operations. A second runner is the same CarPlayer with
// isMain false; where the rules differ for it (no speed rule, no shared
// progress, no finish-line call, no input flags, no "ReleaseTrigger") the
// runner's own code tests isMain. These are what a level template binds to
// move it and to show the standings.
#include "platform/path/PathFollower.h"
#include "platform/reflect/TypeRegistry.h"
#include "runner/CarPlayer.h"

namespace game {

void CarPlayer::DescribeOther(sd::TypeBuilder<CarPlayer>& t) {
  SD_OPS(t, StartOther, UpdatePercent, SetWinningPos, OtherFinished);
}

void CarPlayer::StartOther() {
  if (!sp) return;
  sp->follow = true;
  SetFollowSpeed(4);
}

void CarPlayer::UpdatePercent(float percentIs) { currentPercent = percentIs; }

void CarPlayer::SetWinningPos(int posIs) { winningPos = posIs; }

void CarPlayer::OtherFinished() {
  if (sp) sp->follow = false;
}

}  // namespace game
