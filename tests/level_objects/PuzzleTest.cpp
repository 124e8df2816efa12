// The road cell puzzle grid: the path and cube generators, holes and removed
// cells, neighbours from the side triggers, the hop and its win, the reset,
// pushes, colour flows, highlights and the enclosures, on the grid fixtures
// of fixtures/puzzle inside the stack test level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "level_objects/PuzzleGrid.h"
#include "level_objects/RoadCell.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

// These tests drive the puzzle through direct calls on cells and grids, then step frames and read
// the outcome from cell fields, from the manager's blocksCount and blocksMatched, and from the
// traced logs, sounds and haptics. MakeRow comes before Hopper, which places its cell from the
// row's first one. A step is one thirtieth of a second, so half a second is 15 steps and delays
// that fall between steps show up on the next one. Every test starts a fresh RunnerWorld, because
// counts and logs pile up within one.
const char* kFixture = "level_objects/fixtures/puzzle";

// The clone has no parent, so its local and world positions agree; the push tests rely on that
// when they compare localPosition.
sd::GameObject* Make(RunnerWorld& rw, const std::string& file, sd::Vec3 at = {0, 500, 0}) {
  sd::GameObject* proto = sd::AssetDatabase::Current().LoadTemplate(file);
  return sd::Instantiate(*proto, nullptr, at, sd::Quat{1, 0, 0, 0});
}

// Every call makes a new grid at the same default place, so a test that needs the same grid again
// must keep the reference.
BlockGen& Grid(RunnerWorld& rw) { return *Make(rw, "grid.json")->GetComponent<BlockGen>(); }

// Letters count from colId 0: 0 shows "A" and 5 shows "F". The cell needs at least one label with
// one text.
std::string Letter(RoadCell& c) { return c.labelsList[0]->textNums[0]->text; }
bool LabelShown(RoadCell& c) { return c.labelsList[0]->gameObject().activeSelf(); }
// A missing renderer or material gives an empty name, so a comparison fails instead of
// dereferencing null.
std::string MatName(sd::MeshRenderer* mr) { return mr && mr->sharedMaterial() ? mr->sharedMaterial()->name : ""; }

// Types come back in trace order. Records without a "type" are skipped, and a type that is not a
// string makes std::get throw.
std::vector<std::string> Haptics(RunnerWorld& rw) {
  std::vector<std::string> out;
  for (const sd::TraceRecord* r : rw.w.trace.Of("haptic"))
    if (const sd::TraceValue* v = r->Find("type")) out.push_back(std::get<std::string>(*v));
  return out;
}

// A row of three playable cells, 20 apart along x (the top layer of a 3-cube;
// the two layers below are removed), with neighbours found.
struct Row {
  BlockGen* gen = nullptr;
  // Plain pointers in x order, usable only while the world that made them lives.
  std::vector<RoadCell*> cells;
};
// holesInRow takes places in the row, 0 to 2, not cell ids.
Row MakeRow(RunnerWorld& rw, std::vector<int> holesInRow = {}) {
  Row row;
  row.gen = &Grid(rw);
  row.gen->blockSize = 3;
  for (int i = 0; i < 27; ++i) {
    const int layer = i / 9, rowIndex = (i / 3) % 3;
    // Only ids 18, 19 and 20 stay: 18 gives layer 2 and rowIndex 6 % 3 = 0, while 21 gives
    // rowIndex 7 % 3 = 1 and is removed.
    if (layer < 2 || rowIndex != 0) row.gen->removeIds.push_back(i);
  }
  // Place 2 becomes id 20. A hole stays in allCells, unlike a removed cell.
  for (int h : holesInRow) row.gen->holeIds.push_back(18 + h);
  row.gen->GenStack();
  rw.Step(5);  // DeleteUnused 0.1 s later, then the side triggers meet their neighbours
  // Copied only after the steps: until the removal has run, allCells still holds all 27 cells.
  for (const sd::Ref<RoadCell>& c : row.gen->allCells) row.cells.push_back(c.get());
  return row;
}

// A hopper 20 to the left of the row's first cell, showing "A".
RoadCell& Hopper(RunnerWorld& rw, const Row& row) {
  // One cell spacing to the left makes the row's first cell the hopper's neighbour on its x side.
  const sd::Vec3 first = row.cells[0]->transform().position();
  RoadCell& h = *Make(rw, "puzzlecell.json", first - sd::Vec3{20, 0, 0})->GetComponent<RoadCell>();
  h.cellNum = 0;
  h.Assign(0, 0, false, 0);
  // HitReset brings the hopper back to this position, unless a start marker is set.
  h.origPosition = h.transform().position();
  h.CapSides();
  // Neighbours come from the side triggers, so the hopper needs a step in place before
  // HopToNeighbour can find the first cell.
  rw.Step();
  return h;
}

// ------------------------------------------------------------------ generators

TEST(PuzzleGrid, APathIsTenRowsOfThreeJoinedByThirtyBridges) {
  RunnerWorld rw(kFixture);
  BlockGen& gen = Grid(rw);
  // The path is complete when the call returns, so no step is needed before the checks.
  gen.GenPath();
  ASSERT_EQ(gen.allCells.size(), 30u);
  ASSERT_EQ(gen.rowLists.size(), 10u);
  ASSERT_EQ(gen.bridgeCells.size(), 30u);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 3; ++col) {
      RoadCell& c = *gen.rowLists[row][col];
      // Rows lie 80 apart and columns 20, so row 9 is at z = -40 + 720 = 680.
      EXPECT_EQ(c.transform().localPosition(), (sd::Vec3{-40.0f + 20 * col, -40, -40.0f + 80 * row}));
      // On a path cell r holds the column and c the row.
      EXPECT_EQ(c.r, col);
      EXPECT_EQ(c.c, row);
      EXPECT_EQ(c.idIs, row * 3 + col);
      EXPECT_EQ(c.rowList.size(), 3u);
    }
  for (int i = 0; i < 30; ++i) {
    RoadCell& b = *gen.bridgeCells[i];
    // Three bridges follow each row in the middle column. Bridge 4 is the second after row 1: z =
    // -40 + 80 + 40 = 80, between the rows at 40 and 120. The last three lie beyond row 9.
    EXPECT_EQ(b.transform().localPosition(), (sd::Vec3{-20, -40, -40.0f + 80 * (i / 3) + 20 * (i % 3 + 1)}));
    EXPECT_EQ(MatName(b.mr.get()), "CellLit");
  }
  EXPECT_EQ(gen.blockSize, 3);
  EXPECT_EQ(rw.manager().blocksCount, 0) << "a path counts no blocks";
}

TEST(PuzzleGrid, AStackIsBuiltOnlyWithPattern0AndSortedThreeFramesLater) {
  RunnerWorld rw(kFixture);
  BlockGen& other = Grid(rw);
  other.patType = 1;
  other.GenStack();
  EXPECT_TRUE(other.allCells.empty());
  // Checked before the second grid is built, since that one logs the same line.
  EXPECT_FALSE(rw.w.Logged("CubeGen --- "));

  BlockGen& gen = Grid(rw);  // 2 to a side
  gen.holeIds = {1, 6};
  // Id 6 is both a hole and removed, to show that removal wins and that the cell is not taken off
  // the count twice.
  gen.removeIds = {6, 7};
  gen.GenStack();
  EXPECT_TRUE(rw.w.Logged("CubeGen --- "));
  ASSERT_EQ(gen.allCells.size(), 8u);
  EXPECT_EQ(gen.allCells[7]->transform().localPosition(), (sd::Vec3{-20, -20, -20}));
  EXPECT_EQ(gen.rowLists.size(), 4u);
  // Fetched before the removal; ids 6 and 7 are the last two, so index 1 would mean the same cell
  // afterwards.
  RoadCell* hole = gen.allCells[1].get();
  // A call between frames belongs to the frame to come: it is the call's
  // frame, and the sorting comes three frames after it.
  rw.Step(3);
  EXPECT_EQ(rw.manager().blocksCount, 0);
  EXPECT_FALSE(hole->isSleeper);
  rw.Step();
  // Eight cells less the two removed and the one remaining hole.
  EXPECT_EQ(rw.manager().blocksCount, 5);
  EXPECT_TRUE(hole->isSleeper);
  EXPECT_TRUE(hole->bc->isTrigger());
  EXPECT_FALSE(hole->mr->enabled());
  EXPECT_FALSE(hole->canvas->activeSelf());
  // The removed cells have left every list.
  ASSERT_EQ(gen.allCells.size(), 6u);
  for (const sd::Ref<RoadCell>& c : gen.allCells) {
    EXPECT_LT(c->idIs, 6);
    // Each cell keeps its own list of the grid's cells, which must shrink as well.
    EXPECT_EQ(c->allCells.size(), 6u);
    for (const sd::Ref<RoadCell>& n : c->rowList) EXPECT_TRUE(n);
  }
  // Ids 6 and 7 made up the fourth row. The emptied row keeps its place, so the other rows keep
  // their indexes.
  EXPECT_TRUE(gen.rowLists[3].empty());
  // Playable cells switch their side triggers on; holes keep them off.
  EXPECT_TRUE(gen.allCells[0]->sideTrigs[0]->enabled());
  EXPECT_FALSE(hole->sideTrigs[0]->enabled());
}

TEST(PuzzleGrid, NeighboursComeFromSidesXAndX1AndHolesAreBounds) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw, {2});
  ASSERT_EQ(row.cells.size(), 3u);
  RoadCell& a = *row.cells[0];
  RoadCell& b = *row.cells[1];
  RoadCell& hole = *row.cells[2];
  // Entry 0 is the neighbour towards +x and entry 1 the one towards -x; a hole is still stored as
  // a neighbour.
  EXPECT_EQ(a.neighsArray[0].get(), &b);
  EXPECT_EQ(a.neighsArray[1].get(), nullptr);
  EXPECT_EQ(b.neighsArray[0].get(), &hole);
  EXPECT_EQ(b.neighsArray[1].get(), &a);
  EXPECT_EQ(b.GetNeigh(), &hole);
  // Only a hole that was met marks a side as a bound: a has nothing at all on its x1 side, yet its
  // list stays empty.
  EXPECT_EQ(b.onSidesList, std::vector<std::string>{"x"});
  EXPECT_TRUE(a.onSidesList.empty());
  // z sides see nothing here, and would fill no entry.
  a.SetNeighbour("z", &b);
  EXPECT_EQ(a.neighsArray[2].get(), nullptr);
}

// ------------------------------------------------------------------ the hop

TEST(PuzzleGrid, TheHopTakesHalfASecondPeaksHalfWayAndColoursEachLanding) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw);
  rw.manager().blocksCount = 10;  // not won here
  RoadCell& h = Hopper(rw, row);
  const sd::Vec3 start = h.transform().position();
  const double t0 = rw.w.time();
  h.HopToNeighbour();
  EXPECT_TRUE(h.moveBullet);
  rw.Step(7);
  rw.Step();  // t = 8/30: past half way by a frame
  const sd::Vec3 mid = h.transform().position();
  const float t = 8.0f / 30 / 0.5f;
  // The arc is a parabola with its peak of 20 at t = 0.5. Here t = 0.533, so the hopper is about
  // 19.9 up and 10.7 along.
  EXPECT_NEAR(mid.y, start.y + 4 * 20 * t * (1 - t), 1e-3);
  EXPECT_NEAR(mid.x, start.x + 20 * t, 1e-3);

  // Each landing: the cell takes the next letter, one more block matched.
  std::vector<double> landed;
  // The cap of 60 steps is two seconds, enough for three hops, and ends the loop if a landing
  // never comes.
  for (int i = 0; i < 60 && landed.size() < 3; ++i) {
    const int before = rw.manager().blocksMatched;
    rw.Step();
    if (rw.manager().blocksMatched != before) landed.push_back(rw.w.time() - t0);
  }
  ASSERT_EQ(landed.size(), 3u);
  // Leaves time for the last landing's sound, which comes after the landing itself.
  rw.Step(3);
  // The tolerance can be this tight because half a second is a whole number of steps, 15.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(landed[i], 0.5 * (i + 1), 1e-6) << "landing " << i;
  EXPECT_EQ(Letter(*row.cells[0]), "A");
  EXPECT_EQ(Letter(*row.cells[1]), "B");
  EXPECT_EQ(Letter(*row.cells[2]), "C");
  EXPECT_EQ(rw.manager().blocksMatched, 3);
  EXPECT_EQ(h.blockChain.size(), 3u);
  // The row ends: the hopper is hidden on the last cell.
  EXPECT_FALSE(h.gameObject().activeSelf());
  EXPECT_EQ(h.transform().position(), row.cells[2]->transform().position());
  // The second hop turned the hopper half a turn, the third a whole one.
  EXPECT_NEAR(h.roteCounter, -540, 1e-3);
  // "RestCell" 0.07 s after each landing.
  const auto rest = rw.w.trace.Of("sound", "name", "RestCell");
  ASSERT_EQ(rest.size(), 3u);
  // 0.07 s ends between the second step (0.067) and the third (0.1), so the sound is expected at
  // 0.1, give or take a frame.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rest[i]->t - t0, 0.5 * (i + 1) + 0.1, 0.034);
  EXPECT_FALSE(rw.w.Logged("Lvelfinished"));
}

TEST(PuzzleGrid, AHoleEndsTheChainAndResetTakesEveryColourBackOnce) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw, {1});
  EXPECT_EQ(rw.manager().blocksCount, 2);
  RoadCell& h = Hopper(rw, row);
  h.HopToNeighbour();
  // Long enough for three hops, so a chain of one is the hole's doing and not a lack of time.
  rw.w.Seconds(1.5);
  EXPECT_EQ(h.blockChain.size(), 1u) << "the hole after the first cell ends the chain";
  EXPECT_FALSE(h.gameObject().activeSelf());
  EXPECT_EQ(rw.manager().blocksMatched, 1);

  h.HitReset();
  EXPECT_TRUE(h.gameObject().activeSelf());
  EXPECT_EQ(h.transform().position(), h.origPosition);
  EXPECT_EQ(rw.manager().blocksMatched, 0);
  EXPECT_EQ(row.cells[0]->colId, RoadCell::kEmpty);
  EXPECT_FALSE(LabelShown(*row.cells[0]));
  EXPECT_EQ(Letter(h), "A");
  h.HitReset();
  EXPECT_EQ(rw.manager().blocksMatched, 0) << "a second reset takes nothing";
  // With a start marker (a grid that moves), the reset goes to the marker.
  sd::GameObject* marker = rw.w.scene().CreateObject("HopStart");
  marker->transform().SetPosition(h.origPosition + sd::Vec3{0, 0, 30});
  // Once set, the marker takes precedence over origPosition.
  h.currentFromOrig = marker;
  h.HitReset();
  EXPECT_EQ(h.transform().position(), marker->transform().position());
  EXPECT_EQ(h.currentFrom.get(), marker);
  rw.manager().blocksMatched = 0;
  // The chain names two landings while the count is already 0, so taking them back must not go
  // negative.
  h.blockChain = {row.cells[0], row.cells[0]};
  h.HitReset();
  EXPECT_EQ(rw.manager().blocksMatched, 0) << "never below 0";
}

TEST(PuzzleGrid, MatchingEveryBlockWinsTheLevelOnce) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw);
  ASSERT_EQ(rw.manager().blocksCount, 3);
  // The landings bring the count to 2, 3 and 4: the second reaches blocksCount and the third goes
  // past it, yet the win must come once.
  rw.manager().blocksMatched = 1;  // a merge counted one already: the hops pass the count
  RoadCell& h = Hopper(rw, row);
  h.HopToNeighbour();
  rw.w.Seconds(1.6);
  EXPECT_EQ(rw.manager().blocksMatched, 4);
  const std::vector<std::string> logs = rw.w.Logs();
  // Gives the index of the first equal line, or the number of logs if there is none.
  const auto at = [&](const std::string& s) { return std::find(logs.begin(), logs.end(), s) - logs.begin(); };
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "Lvelfinished"), 1);
  // Whole lines are compared, so "Level fibn rout 2" is not counted here.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "Level fibn rout"), 1);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "Level fibn rout 2"), 2);
  EXPECT_LT(at("Lvelfinished"), at("Level fibn rout"));
  EXPECT_EQ(rw.w.trace.Of("sound", "name", "AllMatched2048").size(), 1u);
  EXPECT_EQ(Haptics(rw), std::vector<std::string>{"heavy"});
  EXPECT_TRUE(rw.levelManager().levelEnded());

  // Later landings pass the count again but win nothing more.
  h.HitReset();
  // The reset took three matches off the four, so these hops climb from 1 to 4 and cross
  // blocksCount a second time.
  h.HopToNeighbour();
  rw.w.Seconds(1.6);
  EXPECT_EQ(rw.LogCount("Lvelfinished"), 1);
}

TEST(PuzzleGrid, HopsStopOnACycleAndNeverStallOnABadSpeed) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw);
  // Far above what the hops can match, so only the cycle can end the chain.
  rw.manager().blocksCount = 100;
  RoadCell& a = *row.cells[0];
  RoadCell& b = *row.cells[1];
  b.neighsArray[0] = &a;  // a -> b -> a
  RoadCell& h = Hopper(rw, row);
  // With no speed a hop would never reach its end, so the hop has to put a positive speed in place
  // itself.
  h.speed = 0;
  h.speedFac = 0;
  h.HopToNeighbour();
  rw.w.Seconds(1);
  EXPECT_GT(h.speed, 0);
  // a and b once each: the chain stops instead of landing on a again.
  EXPECT_EQ(h.blockChain.size(), 2u);
  EXPECT_FALSE(h.moveBullet);
  EXPECT_FALSE(h.gameObject().activeSelf());
}

// ------------------------------------------------------------------ pushes, flows, highlights

TEST(PuzzleGrid, APushSlides120AlongItsDirectionAfterAFrameAndATenth) {
  struct Case {
    std::string dir;
    sd::Vec3 by;
  };
  // The last case, "w", is no known direction: the push still runs through its states but moves
  // the cell by nothing.
  for (const Case& k :
       {Case{"x", {120, 0, 0}}, Case{"x1", {-120, 0, 0}}, Case{"z", {0, 0, 120}}, Case{"z1", {0, 0, -120}},
        Case{"y", {0, 120, 0}}, Case{"y1", {0, -120, 0}}, Case{"w", {0, 0, 0}}}) {
    RunnerWorld rw(kFixture);
    RoadCell& c = *Make(rw, "puzzlecell.json", {0, 900, 0})->GetComponent<RoadCell>();
    c.CapSides();
    const sd::Vec3 from = c.transform().localPosition();
    c.Push(k.dir, nullptr);
    // The side triggers go off within the call itself, before the slide begins.
    EXPECT_FALSE(c.sideTrigs[0]->enabled()) << k.dir;
    EXPECT_EQ(c.origLocalPos, from);
    // The call's frame, one frame more, then 0.1 s.
    rw.Step(4);
    EXPECT_FALSE(c.isPushing) << k.dir;
    EXPECT_EQ(c.transform().localPosition(), from);
    rw.Step();
    EXPECT_TRUE(c.isPushing) << k.dir;
    rw.Step(5);
    if (k.dir != "w") {
      EXPECT_GT(glm::length(c.transform().localPosition() - from), 60) << "under way";
    }
    rw.Step(2);  // 0.2 s in all
    const sd::Vec3 to = c.transform().localPosition();
    EXPECT_NEAR(glm::length(to - (from + k.by)), 0, 1e-3) << k.dir;
  }
}

TEST(PuzzleGrid, APushedCellMergesIntoTheSameLetterAndBouncesOffAnother) {
  RunnerWorld rw(kFixture);
  RoadCell& a = *Make(rw, "puzzlecell.json", {0, 900, 0})->GetComponent<RoadCell>();
  // Half a push away from a, so the slide of 120 meets b on its way.
  RoadCell& b = *Make(rw, "puzzlecell.json", {60, 900, 0})->GetComponent<RoadCell>();
  RoadCell& c = *Make(rw, "puzzlecell.json", {0, 900, -60})->GetComponent<RoadCell>();
  a.Assign(2, 0, false, 0);
  b.Assign(2, 0, false, 0);
  c.Assign(5, 0, false, 0);
  rw.Step();
  a.Push("x", &b);
  rw.w.Seconds(1);
  EXPECT_FALSE(a.gameObject().activeSelf()) << "slid into b and hidden";
  // The merge raises b from 2 to 3, one letter on, and counts as one match.
  EXPECT_EQ(Letter(b), "D");
  EXPECT_EQ(rw.manager().blocksMatched, 1);

  // Its way to c leads through the place where a stood, which is free because a is hidden by now.
  RoadCell& d = *Make(rw, "puzzlecell.json", {0, 900, 60})->GetComponent<RoadCell>();
  d.Assign(1, 0, false, 0);
  rw.Step();
  const sd::Vec3 home = d.transform().localPosition();
  d.Push("z1", &c);
  rw.w.Seconds(1);
  EXPECT_TRUE(d.gameObject().activeSelf());
  EXPECT_NEAR(glm::length(d.transform().localPosition() - home), 0, 1e-3) << "bounced back home";
  EXPECT_EQ(Letter(c), "F");
}

TEST(PuzzleGrid, AFlowColoursTheNextCellAlongXEveryFifthOfASecond) {
  RunnerWorld rw(kFixture);
  Row row = MakeRow(rw);
  RoadCell& a = *row.cells[0];
  a.Assign(3, 0, false, 0);
  row.cells[2]->neighsArray[0] = &a;  // a cycle back to the start
  const double t0 = rw.w.time();
  a.NumberDropped();
  std::vector<double> coloured;
  for (int i = 0; i < 30; ++i) {
    // The sum changes when either cell is coloured, so one comparison catches both events.
    const int before = row.cells[1]->colId + row.cells[2]->colId;
    rw.Step();
    if (row.cells[1]->colId + row.cells[2]->colId != before) coloured.push_back(rw.w.time() - t0);
  }
  ASSERT_EQ(coloured.size(), 2u);
  EXPECT_NEAR(coloured[0], 0.2, 0.034);
  EXPECT_NEAR(coloured[1], 0.4, 0.034);
  EXPECT_EQ(Letter(*row.cells[1]), "E");
  EXPECT_EQ(Letter(*row.cells[2]), "F");
  EXPECT_EQ(a.colId, 3) << "the flow stops where it started";
  EXPECT_EQ(a.connectedCells.size(), 2u);
  // One line for each cell of the flow: the start and the two it coloured.
  EXPECT_EQ(rw.LogCount("NumberDropped -- start flow"), 3);
}

TEST(PuzzleGrid, HighlightsShowTheirMaterialAndHitsDropTheCell) {
  RunnerWorld rw(kFixture);
  RoadCell& a = *Make(rw, "puzzlecell.json", {0, 900, 0})->GetComponent<RoadCell>();
  RoadCell& b = *Make(rw, "puzzlecell.json", {60, 900, 0})->GetComponent<RoadCell>();
  a.HighLightCell(1);
  EXPECT_TRUE(a.highLighter->activeSelf());
  EXPECT_EQ(MatName(a.highLighterMr.get()), "CellLit");
  a.HighLightCell(7);  // no such material: the frame keeps its own
  EXPECT_EQ(MatName(a.highLighterMr.get()), "CellLit");
  // The unknown number still gives its haptic. This is read before b is highlighted, which would
  // add another.
  EXPECT_EQ(Haptics(rw), (std::vector<std::string>{"light", "light"}));
  b.HighLightCell(0);
  a.LastSelect(&b);
  // The two waits bracket the delay: the highlight is still on after 0.1 s and both are off after
  // 0.25 s.
  rw.w.Seconds(0.1);
  EXPECT_TRUE(b.highLighter->activeSelf());
  rw.w.Seconds(0.15);
  EXPECT_FALSE(a.highLighter->activeSelf());
  EXPECT_FALSE(b.highLighter->activeSelf());

  a.Hit();
  // No longer kinematic, the body is moved by the physics from here on.
  EXPECT_FALSE(a.rb->isKinematic);
  EXPECT_EQ(MatName(a.mr.get()), "Block4");
  b.HitDel();
  EXPECT_FALSE(b.bc->enabled());
  EXPECT_FALSE(b.mr->enabled());
}

TEST(PuzzleGrid, TheGridGoesIntoItsEnclosureWhichTurnsAboutY) {
  RunnerWorld rw(kFixture);
  PuzzleController& pc = *Make(rw, "puzzle.json")->GetComponent<PuzzleController>();
  ASSERT_TRUE(pc.blockGen);
  pc.DumpInEnclusure();
  EXPECT_TRUE(rw.w.Logged("DumpInEnclusure "));
  EXPECT_EQ(pc.appCont.get(), pc.appEnclosures[1].get());
  EXPECT_EQ(pc.blockGen->gameObject().parent(), &pc.appEnclosures[1]->gameObject());
  pc.Move({30, 5});
  // A drag of 30 turns the enclosure by -30 degrees, read back as 360 - 30 = 330; the drag's
  // second part does not affect this angle.
  EXPECT_NEAR(pc.appCont->transform().eulerAngles().y, 330, 1e-3);
  pc.encloseNum = 5;
  pc.DumpInEnclusure();  // no such enclosure: nothing moves
  EXPECT_EQ(pc.blockGen->gameObject().parent(), &pc.appEnclosures[1]->gameObject());
  pc.GenPuzzle();
  // The same ten rows of three that GenPath makes, built even after the refused enclosure.
  EXPECT_EQ(pc.blockGen->allCells.size(), 30u);
}

}  // namespace
}  // namespace game::test
