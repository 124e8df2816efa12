/*
 * Checks a template's object tree for puzzle pieces that could not work at run time. Visit walks
 * the tree depth first and appends one sentence per broken rule to a shared list, which
 * CheckPuzzlePieces returns. The check given to the template validator joins that list into a
 * single load error. Several rules mirror code in PuzzleGrid.cpp and have to change along with it.
 */
#include "level_objects/PuzzleChecks.h"

#include <cmath>

#include "level_objects/FixedDeltaTime.h"
#include "level_objects/PuzzleGrid.h"
#include "level_objects/RandomPos.h"
#include "level_objects/RoadCell.h"
#include "level_objects/Section.h"
#include "level_objects/TestLine.h"
#include "level_objects/WaveNode.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/LoadContext.h"
#include "platform/scene/ComponentKinds.h"
#include "tools/NetLine.h"

namespace game {

namespace {

// The match is exact, so "X" or an empty name fails.
bool KnownSide(const std::string& s) { return s == "x" || s == "x1" || s == "z" || s == "z1" || s == "y" || s == "y1"; }

// The kinds asked of every object, looked at once per object.
using Kinds = sd::ComponentKinds<BlockGen, SideTrig, RoadCell, PuzzleController>;

// The kinds are tested independently, because one object may carry several of them. An object's
// own problems come before those of its children.
void Visit(const sd::GameObject& o, std::vector<std::string>& out) {
  const auto at = [&o] { return o.path(); };  // made only for a message
  const Kinds::Mask k = Kinds::Of(o);
  if (const auto* gen = Kinds::Get<BlockGen>(o, k)) {
    // Each test needs the one before it to hold, so at most one problem with the cell template is
    // reported per grid.
    if (!gen->cellPre) {
      out.push_back("the grid " + at() + " has no cell template (cellPre)");
    } else if (!gen->cellPre->GetComponent<RoadCell>()) {
      out.push_back("the grid " + at() + ": its cell template has no RoadCell");
    } else if (!gen->cellPre->CompareTag("EndCell")) {
      out.push_back("the grid " + at() + ": its cell template is not tagged \"EndCell\", so no cell finds a neighbour");
    }
    // The same range that CubeGen clamps to: a size of 25 is refused here, while at run time it
    // would be cut to 24.
    if (gen->blockSize < 0 || gen->blockSize > 24)
      out.push_back("the grid " + at() + ": blockSize " + std::to_string(gen->blockSize) + " is not 0..24");
  }
  if (const auto* side = Kinds::Get<SideTrig>(o, k)) {
    if (!side->thisRc) out.push_back("the side trigger " + at() + " has no cell (thisRc)");
    if (!side->bc) out.push_back("the side trigger " + at() + " has no collider (bc)");
    if (!KnownSide(side->sideName))
      out.push_back("the side trigger " + at() + ": side \"" + side->sideName + "\" is not x, x1, z, z1, y or y1");
  }
  if (const auto* cell = Kinds::Get<RoadCell>(o, k))
    for (const sd::Ref<sd::Collider>& c : cell->sideTrigs)
      if (c && !c->gameObject().GetComponent<SideTrig>())
        out.push_back("the RoadCell " + at() + ": its side trigger " + c->gameObject().path() + " has no SideTrig");
  // Follows the same path as PuzzleController::Awake, child 0 of child 0, so a grid placed
  // elsewhere is reported.
  if (const auto* pc = Kinds::Get<PuzzleController>(o, k)) {
    const sd::GameObject* c0 = o.GetChild(0);
    const sd::GameObject* c00 = c0 ? c0->GetChild(0) : nullptr;
    if (!c00 || !c00->GetComponent<BlockGen>())
      out.push_back("the puzzle " + at() + " has no BlockGen on child 0 of its child 0");
    // A puzzle without enclosures passes whatever its number is; with three of them, encloseNum
    // must be 0, 1 or 2.
    if (!pc->appEnclosures.empty() &&
        (pc->encloseNum < 0 || pc->encloseNum >= static_cast<int>(pc->appEnclosures.size())))
      out.push_back("the puzzle " + at() + ": encloseNum " + std::to_string(pc->encloseNum) + " is not one of its " +
                    std::to_string(pc->appEnclosures.size()) + " enclosures");
  }
  for (int i = 0; i < o.childCount(); ++i) Visit(*o.GetChild(i), out);
}

}  // namespace

std::vector<std::string> CheckPuzzlePieces(const sd::GameObject& root) {
  std::vector<std::string> out;
  Visit(root, out);
  return out;
}

void RegisterPuzzleChecks() {
  // The flag is shared by the whole process, so repeated calls add the check once.
  static bool done = false;
  if (done) return;
  done = true;
  sd::RegisterTemplateCheck([](const sd::GameObject& root, const std::string& file) {
    const std::vector<std::string> problems = CheckPuzzlePieces(root);
    if (problems.empty()) return;
    // The list is not empty here, so its first entry can open the text and the separator goes
    // before each later one.
    std::string reason = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) reason += "; " + problems[i];
    // Throwing ends the check, which is why all the problems are gathered into one reason first.
    throw sd::LoadError(file, "", reason);
  });
}

}  // namespace game
