/*
 * Clears crowd members out of the level: a collider tagged "CrowdTrigger" that enters leads to its
 * parent object, and that parent is destroyed unless the level, the runner or this volume would go
 * with it.
 */
#include "level_objects/CrowdRemoverController.h"

#include "core/LevelData.h"
#include "core/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"

namespace game {

void CrowdRemoverController::Describe(sd::TypeBuilder<CrowdRemoverController>& t) { SD_FIELDS(t, area); }

void CrowdRemoverController::Start() {
  if (area) area->SetActive(true);
}

void CrowdRemoverController::OnTriggerEnter(sd::Collider& other) {
  if (!other.gameObject().CompareTag("CrowdTrigger")) return;
  sd::GameObject* member = other.gameObject().parent();
  // Destruction is not immediate, so another contact from a member already on its way out ends
  // here.
  if (!member || member->isPendingDestroy()) return;
  const CarPlayer* runner = Manager::instance ? Manager::instance->carPlayer.get() : nullptr;
  // A member without a parent is refused as well, since it is a root of its own.
  if (member->GetComponent<LevelData>() || !member->parent() || (runner && runner->gameObject().IsChildOf(*member)) ||
      gameObject().IsChildOf(*member)) {
    sd::LogWarning("CrowdRemoverController: not removing " + member->path() +
                   ", which holds the level, the runner or the remover itself");
    return;
  }
  gameObject().scene()->Destroy(member);
}

}  // namespace game
