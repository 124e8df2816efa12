/*
 * Walks a template's object tree and collects a readable reason for each broken rule about people,
 * crowd volumes, beach balls and score pads. CheckPeople starts a Checker at the root; Walk visits
 * an object, hands it to the rule functions for the components it carries, then descends into its
 * children. The rules only append to the shared problems list, so one run reports several faults
 * together. RegisterPeopleCheck hooks this into the template validator, where a non-empty list
 * becomes a single load error.
 */
#include "runner/PeopleCheck.h"

#include "level_objects/BeachBallController.h"
#include "level_objects/CrowdRemoverController.h"
#include "level_objects/OverallTrigger.h"
#include "level_objects/ScorePadsGen.h"
#include "platform/anim/CrowdAnimationPlayer.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentKinds.h"
#include "runner/CarPlayer.h"
#include "runner/MoveablePlayer.h"
#include "runner/PeopleTriggers.h"
#include "runner/SpreadCont.h"

namespace game {

namespace {

bool HasTrigger(const sd::GameObject& o) {
  for (const sd::Collider* c : o.GetComponents<sd::Collider>())
    if (c->isTrigger()) return true;
  return false;
}

// Looks at the object itself and then up through its ancestors, so a volume counts as having a
// body when the Rigidbody sits on a grandparent. ParentHas below is stricter and accepts the
// direct parent only.
bool HasBody(const sd::GameObject& o) {
  for (const sd::GameObject* at = &o; at; at = at->parent())
    if (at->GetComponent<sd::Rigidbody>()) return true;
  return false;
}

// False for an object without a parent, so a component that needs a certain parent is reported
// when it sits on the template's root.
template <class T>
bool ParentHas(const sd::GameObject& o) {
  return o.parent() && o.parent()->GetComponent<T>();
}

struct Checker {
  std::vector<std::string> problems;

  void Fail(const sd::GameObject& o, const std::string& what) { problems.push_back(o.path() + ": " + what); }

  void Person(const sd::GameObject& o, const MoveablePlayer& p) {
    if (!p.rb || !p.capsCol) Fail(o, "a MoveablePlayer needs its body (rb) and capsule (capsCol) to be knocked off");
  }

  void Container(const sd::GameObject& o, const SpreadCont& sc) {
    if (!ParentHas<CarPlayer>(o))
      Fail(o, "a SpreadCont sits directly under the runner (CarPlayer), so a laid plank lands under the KeyArea");
    // A missing person or point template is not reported here; only one that is set gets examined.
    // SpreadCont itself warns and generates nothing when it needs a template that is not set.
    if (const sd::GameObject* p = sc.spreadPlayerPrefab.get()) {
      if (!p->GetComponent<MoveablePlayer>()) Fail(o, "SpreadCont.spreadPlayerPrefab has no MoveablePlayer");
      if (p->CompareTag("PickupPerson"))
        Fail(o, "SpreadCont.spreadPlayerPrefab is tagged \"PickupPerson\": the catcher would take laid planks back");
    }
    if (const sd::GameObject* f = sc.formPointPre.get(); f && !f->GetComponent<FormPointCont>())
      Fail(o, "SpreadCont.formPointPre has no FormPointCont");
  }

  void Pads(const sd::GameObject& o, const ScorePadsGen& g) {
    // A row of the wrong length is reported with its actual size, and the remaining pad rules
    // still run.
    if (g.scorePool.size() != ScorePadsGen::kPads)
      Fail(o, "ScorePadsGen.scorePool has " + std::to_string(g.scorePool.size()) + " scores, not 20");
    if (!g.startObj) Fail(o, "ScorePadsGen has no startObj");
    bool any = false;
    for (const auto& ref : g.scorePadPre) {
      const sd::GameObject* pad = ref.get();
      // Empty entries are skipped without a complaint; the row fails only if no entry at all holds
      // a template.
      if (!pad) continue;
      any = true;
      if (!pad->GetComponent<ScorePadController>())
        Fail(o, "pad template " + pad->name() + " has no ScorePadController");
      // The child count has to be tested first: the comparison below reads children 0, 1 and 2,
      // which exist only from three up. A template with 20 floors, 20 scores and 19 texts fails
      // that comparison.
      if (pad->childCount() < 3) {
        Fail(o, "pad template " + pad->name() + " needs three children: floors, scores and texts");
      } else if (pad->GetChild(0)->childCount() != pad->GetChild(1)->childCount() ||
                 pad->GetChild(0)->childCount() != pad->GetChild(2)->childCount()) {
        Fail(o, "pad template " + pad->name() + ": its floors, scores and texts have different numbers of children");
      }
    }
    if (!any) Fail(o, "ScorePadsGen has no pad templates (scorePadPre)");
  }

  // The kinds asked of every object, looked at once per object.
  using Kinds = sd::ComponentKinds<MoveablePlayer, SpreadCont, ScorePadsGen, BeachBallController, BBTrigger,
                                   CrowdRemoverController, OverallTrigger, PickupCatcher, FoldTrigger, FrontTrigger>;

  void Walk(const sd::GameObject& o) {
    // The mask records which of the listed kinds the object carries, and the lookups below take it
    // along. A kind tested through this mask must therefore be in the Kinds list above.
    const Kinds::Mask k = Kinds::Of(o);
    const auto* person = Kinds::Get<MoveablePlayer>(o, k);
    if (person) Person(o, *person);
    // The tag alone is what PickupCatcher reacts to; without the component it logs a warning and
    // the person is not picked up.
    if (!person && o.CompareTag("PickupPerson")) Fail(o, "tagged \"PickupPerson\" without a MoveablePlayer");
    if (const auto* sc = Kinds::Get<SpreadCont>(o, k)) Container(o, *sc);
    if (const auto* g = Kinds::Get<ScorePadsGen>(o, k)) Pads(o, *g);
    if (const auto* bb = Kinds::Get<BeachBallController>(o, k)) {
      if (!bb->beachBallObj) Fail(o, "a BeachBallController needs its ball (beachBallObj)");
      if (!o.GetComponent<sd::Rigidbody>()) Fail(o, "a beach ball needs a (kinematic) Rigidbody to meet the crowd");
    }
    if ((o.CompareTag("BeachballTrigger") || o.CompareTag("CrowdJump")) && !ParentHas<BeachBallController>(o))
      Fail(o, "tagged \"" + o.tag() + "\" but its parent has no BeachBallController");
    // Separate from the tag rule above: an object that is both tagged and a BBTrigger gets two
    // reasons when its parent is wrong.
    if ((k & Kinds::bit<BBTrigger>)&&!ParentHas<BeachBallController>(o))
      Fail(o, "a BBTrigger's parent has no BeachBallController");
    if (o.CompareTag("OnCrowdTrigger") && !ParentHas<sd::CrowdAnimationPlayer>(o))
      Fail(o, "tagged \"OnCrowdTrigger\" but its parent has no CrowdAnimationPlayer");
    if ((k & (Kinds::bit<CrowdRemoverController> | Kinds::bit<OverallTrigger>)) && (!HasTrigger(o) || !HasBody(o)))
      Fail(o, "a crowd remover or crowd switch needs a trigger volume and a body to meet static crowds");
    // The fold and front triggers recognise the sea by this exact name, so the name is tested here
    // too, not a tag.
    if (o.name() == "SeaTrigger" && !HasTrigger(o)) Fail(o, "\"SeaTrigger\" has no trigger volume");
    const auto* catcher = Kinds::Get<PickupCatcher>(o, k);
    const auto* fold = Kinds::Get<FoldTrigger>(o, k);
    const auto* front = Kinds::Get<FrontTrigger>(o, k);
    if ((catcher && !catcher->carPlayer) || (fold && !fold->carPlayer) || (front && !front->carPlayer))
      Fail(o, "a people volume (PickupCatcher, FoldTrigger, FrontTrigger) needs its runner (carPlayer)");
    for (int i = 0; i < o.childCount(); ++i) Walk(*o.GetChild(i));
  }
};

}  // namespace

std::vector<std::string> CheckPeople(const sd::GameObject& root) {
  Checker c;
  c.Walk(root);
  return c.problems;
}

void RegisterPeopleCheck() {
  static bool done = false;
  if (done) return;
  done = true;
  // The reasons are joined into one message, such as "people: first; second", because the throw
  // ends the check of this template.
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckPeople(root);
    if (problems.empty()) return;
    std::string reason = "people: " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
