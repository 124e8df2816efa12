/*
 * Inspects a template without changing it and returns one text line for each broken rule, so an
 * empty result means that none was found. CheckPenContract gathers the relevant components in one
 * walk, finds the highest colour number in use, and then compares it with the colour tables of
 * each pen. CheckPen covers the references of a single pen, and the remaining loops cover shape
 * capture, grids, boulders and volumes recognised by name. Checks do not stop at the first
 * problem, so one object can yield several lines.
 */
#include "tools/PenChecks.h"

#include <algorithm>

#include "level_objects/Boulder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerEvents.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/ComponentKinds.h"
#include "platform/scene/GameObject.h"
#include "runner/CarPlayer.h"
#include "tools/PenController.h"
#include "tools/Piece.h"
#include "tools/ShapeTrigger.h"

namespace game {

namespace {

std::string Q(const sd::GameObject& o) { return "\"" + o.path() + "\""; }

// The pieces asked about, gathered in one walk of the template.
using Found = sd::ComponentsInTree<Piece, PatchController, sd::TriggerEvents, PenController, ShapeTrigger,
                                   PercentGridController, VisualShapeHolder, Boulder>;

// Succeeds as soon as one collider has the wanted trigger flag; an object with both a solid and a
// trigger collider passes for either value.
bool HasCollider(const sd::GameObject& o, bool trigger) {
  for (const sd::Collider* c : o.GetComponents<sd::Collider>())
    if (c->isTrigger() == trigger) return true;
  return false;
}

void CheckPen(const PenController& pen, std::vector<std::string>& p) {
  const sd::GameObject& o = pen.gameObject();
  const std::string at = Q(o);
  if (!pen.carPlayer) p.push_back(at + ": PenController has no carPlayer");
  if (!pen.penCont) p.push_back(at + ": PenController has no penCont");
  if (!pen.line) p.push_back(at + ": PenController has no line (a TrailRenderer)");
  // Presence alone is not enough: MoveDownRout switches to the new trail only if the copy carries
  // a TrailRenderer.
  if (!pen.newLine || !pen.newLine->GetComponent<sd::TrailRenderer>())
    p.push_back(at + ": PenController's newLine is not a template with a TrailRenderer");
  // AddPiece destroys a copy that has no Piece, so the component is checked here along with the
  // reference.
  if (!pen.piecePre || !pen.piecePre->GetComponent<Piece>())
    p.push_back(at + ": PenController's piecePre is not a template with a Piece");
  if (!pen.patchPs || !pen.patchPs->renderer())
    p.push_back(at + ": PenController's patchPs is not a ParticleSystem with a ParticleSystemRenderer");
  if (pen.pieces.empty()) p.push_back(at + ": PenController has no pieces");
  // An empty entry still counts towards the table's size, so the colour range check further down
  // would not notice it.
  for (size_t i = 0; i < pen.patchPsMats.size(); ++i)
    if (!pen.patchPsMats[i]) p.push_back(at + ": PenController's patchPsMats entry " + std::to_string(i) + " is empty");
  for (const auto& piece : pen.pieces) {
    if (!piece) {
      p.push_back(at + ": an entry of PenController's pieces is empty");
      continue;
    }
    const sd::GameObject* trig = piece->pieceTrigger ? &piece->pieceTrigger->gameObject() : nullptr;
    if (!trig || !HasCollider(*trig, true)) {
      p.push_back(Q(piece->gameObject()) + ": Piece has no pieceTrigger with a trigger collider");
    } else {
      // Climbs from the trigger for exactly three steps and compares the result with this pen.
      // Trigger, parent, grandparent, pen passes; a pen two or four levels up is reported, and a
      // tree that ends early leaves up null, which is reported too.
      const sd::GameObject* up = trig;
      for (int k = 0; k < 3 && up; ++k) up = up->parent();
      if (up != &o) p.push_back(Q(*trig) + ": a PieceTrigger's pen must be three parents up");
    }
  }
}

}  // namespace

std::vector<std::string> CheckPenContract(const sd::GameObject& root) {
  std::vector<std::string> p;
  const Found found(root);
  // Every colour number the template uses has a trail colour and a splash
  // material in every pen of the template.
  int most = -1;
  std::string mostAt;
  // Reports negative numbers and remembers the highest one with the first place that used it. For
  // 1, 3, 3 the second 3 is not greater, so mostAt keeps pointing at the first. Since most begins
  // at -1, a negative number never replaces it.
  auto use = [&](int c, const std::string& at) {
    if (c < 0) p.push_back(at + ": colour number " + std::to_string(c) + " is below 0");
    if (c > most) {
      most = c;
      mostAt = at;
    }
  };
  for (const Piece* piece : found.Get<Piece>()) use(piece->colorNum, Q(piece->gameObject()));
  for (const PatchController* pc : found.Get<PatchController>()) {
    const sd::GameObject& o = pc->gameObject();
    use(pc->colorNum, Q(o));
    if (!o.CompareTag("Patch")) p.push_back(Q(o) + ": PatchController is not tagged \"Patch\"");
    if (!HasCollider(o, true)) p.push_back(Q(o) + ": PatchController has no trigger collider");
  }
  // Pieces can also arrive at run time through AddPiece bindings, whose second argument is the
  // colour. Bindings with another argument count, or whose second argument is not an int, are
  // passed over.
  for (const sd::TriggerEvents* te : found.Get<sd::TriggerEvents>())
    for (const auto* list : {&te->onEnter, &te->onExit})
      for (const sd::EventBinding& b : *list)
        if (b.op == "AddPiece" && b.args.size() == 2)
          if (const int* c = b.args[1].as<int>()) use(*c, Q(te->gameObject()) + " (AddPiece)");
  for (const PenController* pen : found.Get<PenController>()) {
    CheckPen(*pen, p);
    // A colour needs an entry in both tables, so the shorter one sets the limit. With 4 line
    // colours and 3 splash materials the limit is 3, and colour number 3 is reported. If no colour
    // is used, most stays -1 and nothing is reported.
    const int colours = static_cast<int>(std::min(pen->lineColors.size(), pen->patchPsMats.size()));
    if (most >= colours)
      p.push_back(Q(pen->gameObject()) + ": colour number " + std::to_string(most) + " (" + mostAt +
                  ") has no entry in lineColors and patchPsMats (" + std::to_string(pen->lineColors.size()) + " and " +
                  std::to_string(pen->patchPsMats.size()) + ")");
  }

  for (const ShapeTrigger* st : found.Get<ShapeTrigger>()) {
    const sd::GameObject& o = st->gameObject();
    if (!st->triggerCellPre || !st->triggerCellPre->GetComponent<PercentCell>() ||
        !st->triggerCellPre->GetComponent<sd::BoxCollider>())
      p.push_back(Q(o) + ": ShapeTrigger's triggerCellPre is not a template with a PercentCell and a BoxCollider");
    if (!st->startCont) p.push_back(Q(o) + ": ShapeTrigger has no startCont");
    // The missing container is handled first, so the IsChildOf test never runs on a null
    // reference.
    if (!st->triggerCont)
      p.push_back(Q(o) + ": ShapeTrigger has no triggerCont");
    else if (st->triggerCont->IsChildOf(o))
      p.push_back(Q(o) + ": ShapeTrigger's triggerCont must not sit under it (captured cells would capture)");
    if (!o.GetComponent<sd::Rigidbody>())
      p.push_back(Q(o) + ": ShapeTrigger needs a Rigidbody of its own (kinematic), apart from the grid's");
  }
  for (const PercentGridController* g : found.Get<PercentGridController>()) {
    const sd::GameObject& o = g->gameObject();
    // Cells are looked for exactly two levels below the grid: the children of its children. Direct
    // children are not tested as cells, and neither is anything deeper.
    for (int i = 0; i < o.childCount(); ++i)
      for (int j = 0; j < o.GetChild(i)->childCount(); ++j) {
        const sd::GameObject& c = *o.GetChild(i)->GetChild(j);
        if (!c.GetComponent<PercentCell>() || !c.GetComponent<sd::BoxCollider>() || !c.CompareTag("GridCollider"))
          p.push_back(Q(c) + ": a grid cell needs a PercentCell, a BoxCollider and the tag \"GridCollider\"");
      }
  }
  for (const VisualShapeHolder* h : found.Get<VisualShapeHolder>())
    if (h->gameObject().childCount() == 0) p.push_back(Q(h->gameObject()) + ": VisualShapeHolder has no child 0");
  for (const Boulder* b : found.Get<Boulder>()) {
    const sd::GameObject& o = b->gameObject();
    const sd::Rigidbody* rb = o.GetComponent<sd::Rigidbody>();
    // A kinematic body is reported just like a missing one.
    if (!rb || rb->isKinematic) p.push_back(Q(o) + ": Boulder needs a dynamic Rigidbody to land");
    if (!HasCollider(o, false)) p.push_back(Q(o) + ": Boulder has no solid collider to land with");
    // A counting boulder needs two kinds of collider: a solid one from the check above and a
    // trigger as well.
    if (b->isTriggerBoulder && !HasCollider(o, true))
      p.push_back(Q(o) + ": a counting Boulder (isTriggerBoulder) has no trigger collider");
  }
  // Volumes the pen's and the rig's triggers know by name.
  std::vector<const sd::GameObject*> stack{&root};
  // Walks the whole tree, root included, with a stack instead of recursion. The last child is
  // popped first, so these lines do not follow sibling order. Names must match exactly.
  while (!stack.empty()) {
    const sd::GameObject* o = stack.back();
    stack.pop_back();
    const std::string& n = o->name();
    if ((n == "EnPieceTrigger" || n == "TopPiece" || n == "Slicer") && !HasCollider(*o, true))
      p.push_back(Q(*o) + ": an object named \"" + n + "\" needs a trigger collider");
    for (int i = 0; i < o->childCount(); ++i) stack.push_back(o->GetChild(i));
  }
  return p;
}

}  // namespace game
