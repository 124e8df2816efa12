#include "level_objects/JointBreaker.h"

#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Log.h"
#include "platform/ui/Input.h"

namespace game {

void JointBreaker::Describe(sd::TypeBuilder<JointBreaker>& t) { SD_FIELDS(t, layerMaskChain); }

void JointBreaker::Unlight() {
  if (sd::Renderer* r = mRendChain.get()) r->material()->SetColor("_EmissionColor", sd::Color::Black());
}

void JointBreaker::Update() {
  sd::Camera* cam = sd::Camera::main();
  if (!cam) return;
  sd::Input& input = sd::Input::Get();
  const sd::Ray ray = cam->ScreenPointToRay(input.mousePosition());
  if (sd::Physics::SphereCast(ray, kRadius, rHit, kReach, layerMaskChain)) {
    sd::GameObject* link = rHit.gameObject();
    joint = link ? link->GetComponent<sd::Joint>() : nullptr;
    if (!joint) return;  // not a link: the highlight stays as it was
    sd::Renderer* r = link->GetComponent<sd::MeshRenderer>();
    if (r && r != mRendChain.get()) {
      Unlight();
      mRendChain = r;
      sd::Material* m = r->material();
      m->EnableKeyword("_EMISSION");
      m->SetColor("_EmissionColor", kHighlight);
    }
  } else {
    // Off the chain: nothing is lit and a press cuts nothing. Forgetting the
    // link lets it light again when the pointer comes back to it.
    Unlight();
    mRendChain = nullptr;
    joint = nullptr;
  }
  if (input.GetMouseButtonDown(0) && joint) {
    sd::Log("JointBreaker cut " + joint->gameObject().path());
    joint->breakForce = 0;
    if (auto* body = joint->gameObject().GetComponent<sd::Rigidbody>()) body->WakeUp();
  }
}

}  // namespace game
