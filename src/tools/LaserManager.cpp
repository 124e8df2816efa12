/*
 * Groups child lasers by colour at creation and fires one group on request. Awake builds the lists
 * that FireLasers indexes, so a colour count or child changed later has no effect on them. Each
 * fired laser then runs its own timed routine, which opens and closes its beam.
 */
#include "tools/LaserManager.h"

#include <string>

#include "audio/AudioManager.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "tools/NetLine.h"

namespace game {

void LaserController::Describe(sd::TypeBuilder<LaserController>& t) {
  SD_FIELDS(t, colorIs);
  SD_OPS(t, Fire);
}

void LaserController::Awake() { netLine = GetComponent<NetLine>(); }

void LaserController::Fire() { StartRoutine(FireRout()); }

sd::Routine LaserController::FireRout() {
  if (netLine) netLine->StartLine();
  co_await sd::Wait(0.4f);
  // Tested again because the line may have been destroyed during the wait.
  if (netLine) netLine->StopLine();
}

void LaserManager::Describe(sd::TypeBuilder<LaserManager>& t) {
  SD_FIELDS(t, numColors);
  SD_OPS(t, FireLasers);
}

void LaserManager::Awake() {
  // The groups are created before the children are sorted, and a negative count gives none. With
  // numColors 3, colours 0, 1 and 2 are accepted.
  laserControllers.assign(numColors > 0 ? numColors : 0, {});
  for (int i = 0; i < gameObject().childCount(); ++i) {
    sd::GameObject* c = gameObject().GetChild(i);
    LaserController* lc = c->GetComponent<LaserController>();
    if (!lc) {
      sd::LogWarning("LaserManager " + gameObject().path() + ": child \"" + c->name() + "\" has no LaserController");
      continue;
    }
    if (lc->colorIs < 0 || lc->colorIs >= numColors) {
      sd::LogWarning("LaserManager " + gameObject().path() + ": laser \"" + c->name() + "\" has colour " +
                     std::to_string(lc->colorIs) + ", outside 0.." + std::to_string(numColors - 1) + "; skipped");
      continue;
    }
    laserControllers[lc->colorIs].push_back(lc);
  }
}

void LaserManager::FireLasers(int firedId) {
  sd::Log("firedId ", firedId);
  // Checked against the lists actually built in Awake, which keeps the index below in range even
  // if numColors has changed since.
  if (firedId < 0 || firedId >= static_cast<int>(laserControllers.size())) {
    sd::LogWarning("LaserManager " + gameObject().path() + ": no laser group " + std::to_string(firedId));
    return;
  }
  for (const sd::Ref<LaserController>& lc : laserControllers[firedId]) {
    if (!lc) continue;
    if (AudioManager* a = Audio()) a->Play("Zap");
    lc->Fire();
  }
}

}  // namespace game
