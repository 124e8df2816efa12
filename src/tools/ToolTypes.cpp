/*
 * Registers the tool components with the type registry and installs two template checks that
 * reject a badly wired template at load. The rig check walks the template once, collects every
 * problem it finds as a line of text, and leaves it to the registered callback to turn a non-empty
 * list into a load error. The pen and shape check follows the same pattern with its own contract
 * function. Missing references thus show up with an object path at load time and not in the middle
 * of a run.
 */
#include "tools/ToolTypes.h"

#include "level_objects/EnemyGen.h"
#include "level_objects/Net.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/ComponentKinds.h"
#include "runner/CarPlayer.h"
#include "tools/ArmHolderController.h"
#include "tools/DragDir.h"
#include "tools/DragDirCreateCopy.h"
#include "tools/LaserManager.h"
#include "tools/LasersController.h"
#include "tools/NetLine.h"
#include "tools/ObjClose.h"
#include "tools/ObjController.h"
#include "tools/PenChecks.h"
#include "tools/PenController.h"
#include "tools/Piece.h"
#include "tools/RigTriggers.h"
#include "tools/ShapeTrigger.h"

namespace game {

namespace {

// An object whose colliders are all solid, or that has none, gives false.
bool HasTriggerVolume(const sd::GameObject& o) {
  for (const sd::Collider* c : o.GetComponents<sd::Collider>())
    if (c->isTrigger()) return true;
  return false;
}

std::string Q(const sd::GameObject& o) { return "\"" + o.path() + "\""; }

// The pieces asked about, gathered in one walk of the template.
using Found = sd::ComponentsInTree<LasersController, NoodleTrigger, PhysicsTrigger, CarPlayer, ObjClose, LaserManager,
                                   Net, EnemyGen>;

}  // namespace

// Returns one message per problem, and an empty list when the template passes. It does not stop at
// the first fault, so an author sees everything to be mended in one load. Component kinds that the
// template does not contain add nothing.
std::vector<std::string> CheckRigContract(const sd::GameObject& root) {
  std::vector<std::string> p;
  const Found found(root);
  for (const LasersController* lc : found.Get<LasersController>()) {
    const sd::GameObject& o = lc->gameObject();
    if (!lc->carPlayer) p.push_back(Q(o) + ": LasersController has no carPlayer");
    if (!lc->armHolder) p.push_back(Q(o) + ": LasersController has no armHolder (the arm)");
    if (!lc->leftHome) p.push_back(Q(o) + ": LasersController has no leftHome");
    // The reference alone is not enough: the template it names must carry the ArmHolderController
    // on its own root object.
    if (!lc->armHolderPre || !lc->armHolderPre->GetComponent<ArmHolderController>())
      p.push_back(Q(o) + ": LasersController's armHolderPre is not a template with an ArmHolderController");
    // The first two children are the controller's lines and are found by position, so their order
    // in the template matters. A missing child gives the same message as one without the
    // components.
    for (int i = 0; i < 2; ++i) {
      const sd::GameObject* c = o.GetChild(i);
      if (!c || !c->GetComponent<NetLine>() || !c->GetComponent<sd::LineRenderer>())
        p.push_back(Q(o) + ": LasersController's child " + std::to_string(i) + " has no NetLine with a LineRenderer");
    }
  }
  for (const NoodleTrigger* nt : found.Get<NoodleTrigger>()) {
    if (!nt->carPlayer) p.push_back(Q(nt->gameObject()) + ": NoodleTrigger has no carPlayer");
    if (!HasTriggerVolume(nt->gameObject()))
      p.push_back(Q(nt->gameObject()) + ": NoodleTrigger has no trigger collider");
  }
  const std::vector<PhysicsTrigger*>& zones = found.Get<PhysicsTrigger>();
  for (const PhysicsTrigger* z : zones)
    if (!HasTriggerVolume(z->gameObject()))
      p.push_back(Q(z->gameObject()) + ": PhysicsTrigger has no trigger collider");
  // The collider is demanded of the runner only when the template holds a zone as well, since
  // nothing else in this check depends on it.
  if (!zones.empty()) {
    // The zone knows the runner by the name of the object it meets.
    for (const CarPlayer* cp : found.Get<CarPlayer>())
      if (cp->gameObject().name() == "CarPlayer" && cp->gameObject().GetComponents<sd::Collider>().empty())
        p.push_back(Q(cp->gameObject()) +
                    ": a laser zone (PhysicsTrigger) needs a collider on the runner's own object");
  }
  for (const ObjClose* oc : found.Get<ObjClose>()) {
    const sd::GameObject& o = oc->gameObject();
    if (!o.CompareTag("PickupObj")) p.push_back(Q(o) + ": ObjClose is not tagged \"PickupObj\"");
    if (!o.GetComponent<sd::Rigidbody>()) p.push_back(Q(o) + ": ObjClose has no Rigidbody");
  }
  for (const LaserManager* lm : found.Get<LaserManager>()) {
    const sd::GameObject& o = lm->gameObject();
    for (int i = 0; i < o.childCount(); ++i) {
      const sd::GameObject* c = o.GetChild(i);
      // The tests form a chain, so a child yields at most one message. With numColors 3 the valid
      // colours are 0 to 2; colour 3 is reported as outside 0..2, and that child's NetLine is not
      // looked at.
      const LaserController* l = c->GetComponent<LaserController>();
      if (!l)
        p.push_back(Q(*c) + ": a child of a LaserManager has no LaserController");
      else if (l->colorIs < 0 || l->colorIs >= lm->numColors)
        p.push_back(Q(*c) + ": LaserController colour " + std::to_string(l->colorIs) + " is outside 0.." +
                    std::to_string(lm->numColors - 1));
      else if (!c->GetComponent<NetLine>())
        p.push_back(Q(*c) + ": LaserController has no NetLine");
    }
  }
  // The three templates are tested separately, so a Net with none of them set gives three
  // messages.
  for (const Net* n : found.Get<Net>()) {
    const sd::GameObject& o = n->gameObject();
    if (!n->top_dot || !n->top_dot->GetComponent<sd::Rigidbody>())
      p.push_back(Q(o) + ": Net's top_dot is not a template with a Rigidbody");
    if (!n->mid_dot || !n->mid_dot->GetComponent<sd::Rigidbody>())
      p.push_back(Q(o) + ": Net's mid_dot is not a template with a Rigidbody");
    if (!n->line || !n->line->GetComponent<sd::LineRenderer>() || !n->line->GetComponent<NetLine>())
      p.push_back(Q(o) + ": Net's line is not a template with a LineRenderer and a NetLine");
  }
  for (const EnemyGen* g : found.Get<EnemyGen>()) {
    const sd::GameObject& o = g->gameObject();
    if (!g->startPosTop) p.push_back(Q(o) + ": EnemyGen has no startPosTop");
    // An unset enemySmall and one without an Enemy both end as null here and share one message.
    // The animator is tested for null before its state and parameter are queried.
    const Enemy* e = g->enemySmall ? g->enemySmall->GetComponent<Enemy>() : nullptr;
    if (!e) {
      p.push_back(Q(o) + ": EnemyGen's enemySmall is not a template with an Enemy");
    } else if (!e->charAnimator || !e->charAnimator->HasState("HipHopSway") ||
               !e->charAnimator->HasParameter("DanceSpeed")) {
      p.push_back(Q(o) + ": the dancer's charAnimator needs the state \"HipHopSway\" and the parameter \"DanceSpeed\"");
    }
  }
  return p;
}

// Adds the types to the registry first, then the checks. Each check receives a template's root and
// its file name, and refuses the template by throwing.
void RegisterToolTypes(sd::TypeRegistry& r) {
  SD_REGISTER(r, DragDir, DragDirCreateCopy, ObjController, TriggerCaps);
  SD_REGISTER(r, NetLine, ArmHolderController, ObjClose, LasersController, NoodleTrigger, PhysicsTrigger,
              LaserController, LaserManager);
  SD_REGISTER(r, PenController, Piece, PieceTrigger, PatchController, ShapeTrigger, PercentGridController, PercentCell,
              VisualShapeHolder);
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckRigContract(root);
    if (problems.empty()) return;
    std::string reason = "rig: " + problems.front();
    // All problems go into one reason, the first after the prefix and the rest after semicolons,
    // as in "rig: a; b; c".
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
  // Kept apart from the rig check, so the prefix tells which contract was broken.
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckPenContract(root);
    if (problems.empty()) return;
    std::string reason = "pen and shapes: " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
