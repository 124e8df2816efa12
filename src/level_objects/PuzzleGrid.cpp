/*
 * Builds grids of cells and lets the cells learn about their neighbours through trigger contacts.
 * GenStack lays a cube and schedules DeleteUnused, which counts the shape cells, turns the others
 * into sleepers, destroys the marked ones and then calls CapSides on the shape cells. A SideTrig
 * reports what it touches to its own cell, in two stages. PuzzleController finds the generator,
 * starts the path layout, moves the grid under an enclosure and passes turns on to it.
 */
#include "level_objects/PuzzleGrid.h"

#include <algorithm>

#include "core/Manager.h"
#include "level_objects/RoadCell.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

namespace game {

// ------------------------------------------------------------------ SideTrig

void SideTrig::Describe(sd::TypeBuilder<SideTrig>& t) {
  SD_FIELDS(t, thisRc, sideName, bc, hasCaped, hasCapedNew);
  SD_OPS(t, CaptureSide, CaptureSideActive, DisableSide);
}

// The first contact with another cell's "EndCell" collider records the neighbour, and also a bound
// if that neighbour sleeps. The next contact belongs to the second stage and sets an active bound
// if the cell is awake.
void SideTrig::OnTriggerEnter(sd::Collider& other) {
  if (!other.gameObject().CompareTag("EndCell") || !thisRc) return;
  RoadCell* cell = other.gameObject().GetComponent<RoadCell>();
  if (!cell || cell == thisRc.get()) return;
  if (!hasCaped) {
    hasCaped = true;
    if (cell->isSleeper) thisRc->SetBound(sideName);
    thisRc->SetNeighbour(sideName, cell);
  } else if (!hasCapedNew) {
    // Taken even when the cell sleeps, so one contact uses up this stage until CaptureSideActive
    // clears the flag.
    hasCapedNew = true;
    if (!cell->isSleeper) thisRc->SetActiveBound(sideName);
  }
}

void SideTrig::CaptureSide() {
  if (bc) bc->SetEnabled(true);
}

// Rearms the second stage alone; the neighbour found in the first stage is kept.
void SideTrig::CaptureSideActive() {
  hasCapedNew = false;
  if (bc) bc->SetEnabled(true);
}

void SideTrig::DisableSide() {
  if (bc) bc->SetEnabled(false);
}

// ------------------------------------------------------------------ BlockGen

void BlockGen::Describe(sd::TypeBuilder<BlockGen>& t) {
  SD_FIELDS(t, startPoint, blockSize, cellPre, patType, rP, cP, origRp, origCp, vP, dist, cPdist, bridgeCp, cellIter,
            liveIter, holeIds, removeIds);
  SD_OPS(t, GenPath, GenStack, DeleteUnused);
}

RoadCell* BlockGen::MakeCell(sd::Vec3 local, int rIs, int cIs, int vIs) {
  sd::GameObject* obj = sd::Instantiate(*cellPre, &gameObject(), local, sd::Quat{1, 0, 0, 0}, sd::Space::Self);
  RoadCell* cell = obj->GetComponent<RoadCell>();
  if (!cell) {
    sd::LogWarning("BlockGen " + gameObject().path() + ": cellPre has no RoadCell; the copy is removed");
    sd::Destroy(obj);
    return nullptr;
  }
  // Ids follow the laying order, and holeIds and removeIds refer to them, so changing the loops
  // would move the holes. Counted from 0 in a cube of size 3, the cell r = 1, c = 2, v = 0 gets id
  // 7.
  const int id = cellIter++;
  const auto has = [id](const std::vector<int>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  // Removal wins over a hole when an id is in both lists. A hole cell stays in the grid, but is no
  // shape cell.
  cell->deleter = has(removeIds);
  cell->isShape = !cell->deleter && !has(holeIds);
  allCells.push_back(cell);
  cell->Create(id, allCells, rIs, cIs, vIs);
  rowList.push_back(cell);
  return cell;
}

void BlockGen::EndRow() {
  // Each cell gets its copy of the row before the list is moved away.
  for (const sd::Ref<RoadCell>& cell : rowList)
    if (cell) cell->rowList = rowList;
  rowLists.push_back(std::move(rowList));
  rowList.clear();
}

void BlockGen::GenPath() {
  if (!cellPre) {
    sd::LogWarning("BlockGen " + gameObject().path() + " has no cellPre; no path is laid");
    return;
  }
  // vP is not reset here, and it rises by dist at the end, so a second call lays its path one step
  // higher.
  rP = cP = origRp = origCp = -startPoint;
  blockSize = 3;
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < blockSize; ++col) {
      MakeCell({rP, vP, cP}, col, row, 0);
      rP += dist;
    }
    EndRow();
    // Bridge cells take no id and stay out of allCells, so DeleteUnused does not touch them. They
    // sit one, two and three steps of dist past the row, which fills the gap exactly when cPdist
    // is four times dist.
    for (int b = 1; b <= 3; ++b) {
      bridgeCp = cP + dist * static_cast<float>(b);
      sd::GameObject* obj = sd::Instantiate(*cellPre, &gameObject(), sd::Vec3{-dist, vP, bridgeCp},
                                            sd::Quat{1, 0, 0, 0}, sd::Space::Self);
      if (RoadCell* bridge = obj->GetComponent<RoadCell>()) {
        bridge->CreateBridge();
        bridgeCells.push_back(bridge);
      }
    }
    rP = origRp;
    cP += cPdist;
  }
  cP = origCp;
  vP += dist;
}

void BlockGen::GenStack() {
  // Emptied before the pattern test, so the list is also empty after a call that builds nothing.
  allCells.clear();
  if (patType != 0) return;
  if (!cellPre) {
    sd::LogWarning("BlockGen " + gameObject().path() + " has no cellPre; no stack is built");
    return;
  }
  rP = cP = origRp = origCp = -startPoint;
  CubeGen();
  // Invoke goes by name: renaming the method means changing this text too.
  Invoke("DeleteUnused", 0.1f);
}

void BlockGen::CubeGen() {
  sd::Log("CubeGen --- ");
  const int n = std::clamp(blockSize, 0, 24);  // 13,824 cells at most: a typo must not stall the frame
  if (n != blockSize)
    sd::LogWarning("BlockGen: blockSize " + std::to_string(blockSize) + " is kept to " + std::to_string(n));
  for (int v = 0; v < n; ++v) {
    for (int c = 0; c < n; ++c) {
      for (int r = 0; r < n; ++r) {
        MakeCell({rP, vP, cP}, r, c, v);
        rP += dist;
      }
      EndRow();
      rP = origRp;
      cP += dist;
    }
    cP = origCp;
    vP += dist;
  }
}

void BlockGen::DeleteUnused() {
  Manager& m = *Manager::instance;
  std::vector<sd::Ref<RoadCell>> kept;
  kept.reserve(allCells.size());
  for (const sd::Ref<RoadCell>& ref : allCells) {
    RoadCell* cell = ref.get();
    if (!cell) continue;
    // Cells marked for removal are never shape cells, so they are not counted. A cube of 27 with
    // two holes and one removal adds 24 to blocksCount and keeps 26 cells.
    if (cell->isShape)
      m.blocksCount += 1;
    else
      cell->SetSleeper();
    if (cell->deleter)
      sd::Destroy(&cell->gameObject());
    else
      kept.push_back(cell);
  }
  // A removed cell leaves every list that holds it, so later loops never visit it.
  allCells = std::move(kept);
  // A reference to a cell just destroyed may still resolve, so the deleter flag is tested as well
  // as null.
  for (auto& row : rowLists) std::erase_if(row, [](const sd::Ref<RoadCell>& c) { return !c || c->deleter; });
  for (const sd::Ref<RoadCell>& cell : allCells) {
    cell->allCells = allCells;
    std::erase_if(cell->rowList, [](const sd::Ref<RoadCell>& c) { return !c || c->deleter; });
  }
  // Runs as a separate pass, after the sleepers are set and the lists pruned, so that capturing
  // starts from the final state of the grid.
  for (const sd::Ref<RoadCell>& cell : allCells)
    if (cell->isShape) cell->CapSides();
}

// ------------------------------------------------------------------ enclosures

void AppartusController::Describe(sd::TypeBuilder<AppartusController>& t) { SD_OPS(t, Move); }

// Turns about the world's vertical axis whatever the enclosure's tilt; moveAm.y has no effect.
void AppartusController::Move(sd::Vec2 moveAm) { transform().Rotate({0, -moveAm.x, 0}, sd::Space::World); }

void PuzzleController::Describe(sd::TypeBuilder<PuzzleController>& t) {
  SD_FIELDS(t, appCont, appEnclosures, encloseNum, blockGen);
  SD_OPS(t, GenPuzzle, DumpInEnclusure, Move);
}

void PuzzleController::Awake() {
  // If child 0 or its own child 0 is missing, blockGen keeps the value it had.
  if (sd::GameObject* c0 = gameObject().GetChild(0))
    if (sd::GameObject* c00 = c0->GetChild(0)) blockGen = c00->GetComponent<BlockGen>();
}

void PuzzleController::GenPuzzle() {
  if (blockGen) blockGen->GenPath();
}

void PuzzleController::DumpInEnclusure() {
  sd::Log("DumpInEnclusure ");
  // Tested before anything changes, so a bad number leaves both appCont and the grid's parent as
  // they were.
  if (encloseNum < 0 || encloseNum >= static_cast<int>(appEnclosures.size()) || !appEnclosures[encloseNum]) {
    sd::LogWarning("PuzzleController: no enclosure " + std::to_string(encloseNum) + "; the grid stays where it is");
    return;
  }
  appCont = appEnclosures[static_cast<size_t>(encloseNum)];
  if (blockGen) blockGen->gameObject().SetParent(&appCont->gameObject(), true);
}

void PuzzleController::Move(sd::Vec2 moveAm) {
  // Without an enclosure in appCont, the move is dropped.
  if (appCont) appCont->Move(moveAm);
}

}  // namespace game
