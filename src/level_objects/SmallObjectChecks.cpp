// What `stackdash validate` checks of the small level objects: each has the
// references its rule needs, and the wave lines can meet their end zone.
#include <string>
#include <vector>

#include "level_objects/FixedDeltaTime.h"
#include "level_objects/RandomPos.h"
#include "level_objects/Scizzor.h"
#include "level_objects/Section.h"
#include "level_objects/SmallObjectTypes.h"
#include "level_objects/StretchTest.h"
#include "level_objects/TestLine.h"
#include "level_objects/TrolleyBlock.h"
#include "level_objects/WaveNode.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/LoadContext.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentKinds.h"
#include "tools/NetLine.h"

namespace game {

namespace {

// The search starts at the object itself and climbs to the root, so a body on any ancestor counts
// as well as its own.
bool HasBodyUp(const sd::GameObject& o) {
  for (const sd::GameObject* p = &o; p; p = p->parent())
    if (p->GetComponent<sd::Rigidbody>()) return true;
  return false;
}

// One trigger among several colliders is enough.
bool HasTrigger(const sd::GameObject& o) {
  for (const sd::Collider* c : o.GetComponents<sd::Collider>())
    if (c->isTrigger()) return true;
  return false;
}

// The kinds asked of every object, looked at once per object.
using Kinds = sd::ComponentKinds<Section, RandomPos, Scizzor, StretchTest, FixedDeltaTime, TrolleyBlock, TestLine,
                                 WaveNode, SpotController, EndTrigger>;

// Visits the object first and then its children, appending to out, so one walk gathers the
// problems of the whole tree instead of stopping at the first. The mask k tells which of the
// listed kinds the object carries, and the pointer test that opens each rule skips objects without
// that kind.
void Visit(const sd::GameObject& o, std::vector<std::string>& out) {
  const auto at = [&o] { return o.path(); };  // made only for a message
  const Kinds::Mask k = Kinds::Of(o);
  if (const auto* s = Kinds::Get<Section>(o, k); s && !s->rollPre)
    out.push_back("the Section " + at() + " has no roll template (rollPre)");
  if (const auto* r = Kinds::Get<RandomPos>(o, k); r && !r->targetBody)
    out.push_back("the RandomPos " + at() + " has no targetBody");
  if (const auto* sc = Kinds::Get<Scizzor>(o, k); sc && (!sc->lastScizzor || !sc->top))
    out.push_back("the Scizzor " + at() + " needs lastScizzor and top");
  // The mask bit is enough here, since the rule reads the child count and no field of the
  // component.
  if ((k & Kinds::bit<StretchTest>)&&o.childCount() < 2)
    out.push_back("the StretchTest " + at() + " needs two children (its points)");
  // Written as a negated "more than 0" so that a NaN would be reported too; a plain "<= 0" test
  // would let it through.
  if (const auto* f = Kinds::Get<FixedDeltaTime>(o, k); f && !(f->fixedDeltaTimeValue > 0))
    out.push_back("the FixedDeltaTime " + at() + ": fixedDeltaTimeValue must be more than 0");
  // Either a set mr or a renderer on the same object satisfies the rule.
  if (const auto* tb = Kinds::Get<TrolleyBlock>(o, k); tb && !tb->mr && !o.GetComponent<sd::Renderer>())
    out.push_back("the TrolleyBlock " + at() + " has no renderer");
  if (const auto* tl = Kinds::Get<TestLine>(o, k)) {
    // The template is looked into only once it is known to be set, so a TestLine gets at most one
    // of these two messages.
    if (!tl->line)
      out.push_back("the TestLine " + at() + " has no line template");
    else if (!tl->line->GetComponent<NetLine>())
      out.push_back("the TestLine " + at() + ": its line template has no NetLine");
  }
  if (const auto* w = Kinds::Get<WaveNode>(o, k)) {
    // The spots and the body are separate rules, so one WaveNode can be reported for both.
    if (!w->spot0 || !w->spot1) out.push_back("the WaveNode " + at() + " needs spot0 and spot1");
    // The end zone is a still volume: the spots need a body to meet it.
    if (!HasBodyUp(o))
      out.push_back("the WaveNode " + at() + " needs a Rigidbody (kinematic) for its spots to meet an end zone");
  }
  // Tag and component are checked in both directions: a tagged object needs a SpotController here,
  // and further down a SpotController needs the tag. The parent is looked at only when the
  // controller is present, so a spot lacking both gets just the first message.
  if (o.CompareTag("Wave")) {
    if (!(k & Kinds::bit<SpotController>))
      out.push_back("the \"Wave\" spot " + at() + " has no SpotController");
    else if (!o.parent() || !o.parent()->GetComponent<WaveNode>())
      out.push_back("the \"Wave\" spot " + at() + " has no WaveNode on its parent");
    // Stands outside the chain above, so a missing collider is reported in addition to either of
    // those problems.
    if (!o.GetComponent<sd::Collider>()) out.push_back("the \"Wave\" spot " + at() + " has no collider");
  }
  if ((k & Kinds::bit<SpotController>)&&!o.CompareTag("Wave"))
    out.push_back("the wave spot " + at() + " is not tagged \"Wave\": no end zone meets it");
  // A collider that is not a trigger does not satisfy this rule.
  if ((k & Kinds::bit<EndTrigger>)&&!HasTrigger(o))
    out.push_back("the EndTrigger " + at() + " has no trigger collider");
  for (int i = 0; i < o.childCount(); ++i) Visit(*o.GetChild(i), out);
}

}  // namespace

std::vector<std::string> CheckSmallObjects(const sd::GameObject& root) {
  std::vector<std::string> out;
  // The root is checked by the same rules as its descendants.
  Visit(root, out);
  return out;
}

void RegisterSmallObjectChecks() {
  // The flag outlives the call, so a second call returns at once and the same check is not
  // registered twice.
  static bool done = false;
  if (done) return;
  done = true;
  // A template passes by returning without a throw. Otherwise the problems are joined in the order
  // of the walk, so two of them read "first; second" in a single LoadError.
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckSmallObjects(root);
    if (problems.empty()) return;
    std::string reason = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
