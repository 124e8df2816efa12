/*
 * Walks a template's object tree and gathers each broken rule as a line of text, changing nothing
 * in the template. Visit judges an object first by its tag and name, where Owner looks for the
 * required component on the parent, and then by the components the object carries itself, with
 * CheckCell taking the road cells. RegisterStackChecks hands the walk to the validator as a
 * callback, which turns a non-empty list into one LoadError.
 */
#include "level_objects/StackChecks.h"

#include <algorithm>
#include <functional>

#include "level_objects/RoadCell.h"
#include "level_objects/StackObjects.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/LoadContext.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentKinds.h"
#include "platform/ui/Text.h"
#include "runner/StackCarrier.h"

namespace game {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Looks exactly one level up; a root object and a parent without T both give null.
template <class T>
const T* OnParent(const sd::GameObject& o) {
  const sd::GameObject* p = o.parent();
  return p ? p->GetComponent<T>() : nullptr;
}

// A volume named or tagged `key` whose parent must carry T.
template <class T>
const T* Owner(const sd::GameObject& o, const char* what, const char* typeName, std::vector<std::string>& out) {
  // A null result has already been reported by the time it is returned, so callers use the pointer
  // only to go on to the owner's fields and add no message of their own.
  const T* owner = OnParent<T>(o);
  if (!owner)
    out.push_back(std::string("the ") + what + " volume " + o.path() + " has no " + typeName + " on its parent");
  return owner;
}

void CheckCell(const RoadCell& cell, const std::string& at, std::vector<std::string>& out) {
  if (!cell.emptyMat) out.push_back("the RoadCell " + at + " has no emptyMat");
  // This size test has to come first, because the minimum and maximum below read exactly 26
  // entries.
  if (cell.colorInds.size() < 26) {
    out.push_back("the RoadCell " + at + ": colorInds has " + std::to_string(cell.colorInds.size()) +
                  " entries, the letters A..Z need 26");
  } else {
    // Only the 26 letter entries are measured; any entries after them are not looked at.
    const int most = *std::max_element(cell.colorInds.begin(), cell.colorInds.begin() + 26);
    const int least = *std::min_element(cell.colorInds.begin(), cell.colorInds.begin() + 26);
    if (least < 0) out.push_back("the RoadCell " + at + ": colorInds holds a negative material index");
    // The highest index must lie below the count: index 12 is reported with 12 materials and
    // passes with 13. The cast keeps the comparison signed, since a negative index compared with
    // an unsigned size would turn into a huge one.
    if (most >= static_cast<int>(cell.cellMats.size()))
      out.push_back("the RoadCell " + at + ": colorInds uses material " + std::to_string(most) + " but cellMats has " +
                    std::to_string(cell.cellMats.size()));
    // Goes through all the materials, including those that no letter points to.
    for (size_t i = 0; i < cell.cellMats.size(); ++i)
      if (!cell.cellMats[i])
        out.push_back("the RoadCell " + at + ": cellMats entry " + std::to_string(i) + " is empty");
  }
  // Only label set 0 is checked, and its size is read only after it is known to exist.
  if (cell.labelsList.empty() || !cell.labelsList[0]) {
    out.push_back("the RoadCell " + at + " has no label set (labelsList entry 0)");
  } else if (cell.labelsList[0]->alpha.size() < 26) {
    out.push_back("the RoadCell " + at + ": its label set has " + std::to_string(cell.labelsList[0]->alpha.size()) +
                  " letters, colour ids 0..25 need 26");
  }
  // The number matters only for a start cell: 0, 25 and kEmpty pass, while 26 or -1 is reported.
  if (cell.startCell && !(cell.cellNum >= 0 && cell.cellNum <= 25) && cell.cellNum != RoadCell::kEmpty)
    out.push_back("the RoadCell " + at + ": cellNum " + std::to_string(cell.cellNum) + " is not 0..25 or 100");
}

// The kinds asked of every object, looked at once per object.
using Kinds = sd::ComponentKinds<BarrierPenisCont, RoadCell, BoxCarrierCont>;

void Visit(const sd::GameObject& o, std::vector<std::string>& out) {
  const std::string& name = o.name();
  const Kinds::Mask k = Kinds::Of(o);
  // The tag tests and the name tests are two separate chains, so an object that has both a listed
  // tag and a listed name is checked under both.
  if (o.CompareTag("ClimbTrigger")) {
    if (const auto* c = Owner<HeightChangeController>(o, "\"ClimbTrigger\"", "HeightChangeController", out))
      if (c->blocksH < 0) out.push_back("the climb " + c->gameObject().path() + " needs 0 or more blocks (blocksH)");
  } else if (o.CompareTag("MultiGate")) {
    // Messages about fields give the path of the gate itself, not that of its volume. The three
    // materials share one message, however many of them are missing.
    if (const auto* g = Owner<GateController>(o, "\"MultiGate\"", "GateController", out)) {
      const std::string at = g->gameObject().path();
      if (!g->gateText) out.push_back("the gate " + at + " has no gateText");
      if (!g->mr) out.push_back("the gate " + at + " has no renderer (mr)");
      if (!g->plusMat || !g->minusMat || !g->evenMat)
        out.push_back("the gate " + at + " needs plusMat, minusMat and evenMat");
    }
  }
  if (name == "Caps") {
    // Only a volume meets the runner: an object merely named so (the drawing
    // capsule's holder) is not one.
    if (o.GetComponent<sd::Collider>())
      if (const auto* c = Owner<CapsController>(o, "\"Caps\"", "CapsController", out))
        if (!c->capsInner) out.push_back("the cap " + c->gameObject().path() + " has no capsInner");
  } else if (name == "BarrierDrop" || name == "BarrierClear" || name == "BarrierClearEnd") {
    if (o.GetComponent<sd::Collider>()) {  // the volume, not a barrier object of that name
      // The temporary string from Quoted lives until the call to Owner has finished, and Owner
      // copies the text into its message, so the bare pointer does not outlast it.
      if (const auto* b = Owner<BarrierPenisCont>(o, Quoted(name).c_str(), "BarrierPenisCont", out))
        if (!b->barrierTop) out.push_back("the barrier " + b->gameObject().path() + " has no barrierTop");
    }
  } else if (name == "EnPiece") {
    // The result is dropped because the component's presence is the whole rule here.
    Owner<PushEnController>(o, "\"EnPiece\"", "PushEnController", out);
  } else if (name == "Trig2048" || name == "Trig2048Old") {
    Owner<RoadCell>(o, Quoted(name).c_str(), "RoadCell", out);
  }
  // Only type 2 moves its blades in BarrierPenisCont::Start, which needs both references; other
  // types may leave them empty.
  if (const auto* b = Kinds::Get<BarrierPenisCont>(o, k))
    if (b->obstType == 2 && (!b->blades || !b->posToGo))
      out.push_back("the swinging barrier " + o.path() + " (obstType 2) needs blades and posToGo");
  if (const auto* cell = Kinds::Get<RoadCell>(o, k)) CheckCell(*cell, o.path(), out);
  if (const auto* carrier = Kinds::Get<BoxCarrierCont>(o, k)) {
    if (!carrier->activeCell) out.push_back("the block carrier " + o.path() + " has no top block (activeCell)");
    // The template must carry the RoadCell on its top object, as its children are not searched.
    if (!carrier->roadCellPre)
      out.push_back("the block carrier " + o.path() + " has no block template (roadCellPre)");
    else if (!carrier->roadCellPre->GetComponent<RoadCell>())
      out.push_back("the block carrier " + o.path() + ": its block template has no RoadCell");
  }
  for (int i = 0; i < o.childCount(); ++i) Visit(*o.GetChild(i), out);
}

}  // namespace

std::vector<std::string> CheckStackPieces(const sd::GameObject& root) {
  std::vector<std::string> out;
  Visit(root, out);
  return out;
}

void RegisterStackChecks() {
  // Makes repeated calls harmless: the check is registered on the first one only, so a template's
  // problems are not gathered twice.
  static bool done = false;
  if (done) return;
  done = true;
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckStackPieces(root);
    if (problems.empty()) return;
    // Starting from the first problem puts the separator only between entries, with none at either
    // end.
    std::string reason = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
